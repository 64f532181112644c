// The run and result pane as the frame builds it: the run view given the frame's settings,
// engines, device picker, run history and the later panes it tells of each run, the
// predict-first form, and the runs the page before this one left unseen. A module loaded
// with the run pane, so the wiring stays out of the page's first script.
import { runView } from '../panes/run/run-view.js';
import { predictForm, predictedBlock } from '../panes/run/predict.js';

// Ctrl+Enter (⌘+Enter) runs from anywhere in the frame, as Run's title says: the editor's own
// key and a pane that gives the key a meaning of its own (the assistant's question) take it
// first and mark it handled.
function runFromAnywhere(f) {
  f.scope.document?.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || event.key !== 'Enter' || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
    const { body } = f.scope.document;
    if (!f.root.contains(event.target) && event.target !== body) return;
    event.preventDefault();
    f.runRoad();
  });
}

// f: the frame; history: the run history; hardwareEngine: the provider road's client, or null.
export function runRoadView(f, history, hardwareEngine) {
  const { state, text } = f;
  const view = runView({
    settings: f.settings,
    engine: f.engine,
    serviceEngine: f.serviceEngine,
    hardwareEngine,
    device: f.devicePicker,
    deviceResult: (target, ideal) => f.deviceModule?.deviceResult(target, ideal, text) ?? null,
    where: state.where,
    desktop: f.desktop,
    say: f.say,
    history,
    drawHistory: () => f.later?.historyView?.draw(),
    serviceKey: state.serviceKey,
    ownSigner: state.ownSigner,
    replaceWithOrigin: f.replaceWithOrigin,
    runName: state.runName,
    attest: () => f.later?.versions?.attest(),
    checkJob: (job, carried) => f.later.versions.checkJob(job, carried),
    handWord: (kind) => f.later?.versions?.handWord(kind) ?? String(kind),
    offerHint: () => f.later?.assistant?.offerHint(),
    ranRun: () => f.views.critique?.ran(),
    prediction: {
      form: (width, submit) => predictForm({ width, onRun: submit, text }),
      comparison: (predicted, counts, omitted) => predictedBlock(predicted, { counts, omitted_shots: omitted }, { text, save: f.saveFile }),
    },
    // A run the page before this one started may still compute, or have ended while no page
    // was there to show it.
    keptRun: typeof f.base?.keptRun === 'function' ? f.base.keptRun : null,
    keptRunning: typeof f.base?.keptRunning === 'function' ? f.base.keptRunning : null,
    text,
  });
  view.takeKept();
  runFromAnywhere(f);
  return view;
}
