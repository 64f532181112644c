// The application frame: built once when the page loads. It picks the engine of this host,
// builds the header, the grid of panes and the footer inside the root element, wires the
// editor, the drawing and the road of a run to the engine, and restores the person's program.
// The program pane comes with the page's script; every other pane and view is a module of its
// own, loaded when it first opens, its place holding the loading state until then.
//
// The frame's parts are built by the functions below, each on the frame `f`: one object that
// holds the frame's state (frame-state.js), its engines, operations and the panes once they
// are in, so that each part reaches the others when it needs them, not when it is built.
import { element } from '../views/dom.js';
import { download } from '../views/download.js';
import { exampleRequest, exampleTitle } from '../panes/program/examples.js';
import { awaitedClient, signerOf } from './frame-engine.js';
import { jobSettings } from '../panes/program/job-settings.js';
import { onOpen } from './on-open.js';
import { programPane } from '../panes/program/program-pane.js';
import { readStored, writeStored } from '../stores/stored.js';
import { currentLocale, languageList, machineAssisted, paneTextsReady, text as pageText, textsReady } from '../texts/index.js';
import { createEditor } from '../../editor/setup.js';
import { Compartment } from '@codemirror/state';
import { baseEngine, serviceClient, shellInvoke } from '../../engine/index.js';
import { messageOf } from '../../engine/operations.js';
import { readLocksBrief, readLocksCheck } from '../../engine/answers/frame/locks.js';
import { readSaveProgram } from '../../engine/answers/frame/save-program.js';
import { DRAFT_KEY, draftKeeper, fixFromVariants, frameState, startingHands, startingProgram } from './frame-state.js';

export { DRAFT_DELAY_MS, SIGNER_SHOWN, WHERE_SEGMENTS } from './frame-state.js';
// How long after the frame was built the desktop asks whether an update is waiting.
export const UPDATE_CHECK_MS = 3000;

// A pane's place has said, in the place itself, that its module could not be loaded
// (on-open.js); the frame goes on without that pane, and there is nothing more to say.
const saidInItsPlace = () => null;

const pick = (from, names) => Object.fromEntries(names.map((name) => [name, from[name]]));

// 1–2: the host and its engines; the status line every part speaks through.
function frameHost(root, scope, text) {
  const desktop = shellInvoke(scope) !== null && shellInvoke(scope) !== undefined;
  const base = baseEngine({
    pkg: root.dataset.enginePkg,
    script: root.dataset.worker ?? new URL('./worker.js', import.meta.url).href,
    scope,
  });
  const serviceAddress = root.dataset.service ?? null;
  const statusLine = element('p', { id: 'vl-status', class: 'vl-status', role: 'status', 'aria-live': 'polite' });
  const f = {
    root,
    scope,
    text,
    desktop,
    embedded: root.hasAttribute('data-embedded'),
    state: frameState({ desktop, service: serviceAddress !== null }),
    base,
    serviceBase: serviceAddress ? serviceClient(serviceAddress) : null,
    statusLine,
    say: (sentence, cls = '') => {
      statusLine.textContent = sentence;
      statusLine.className = ['vl-status', cls].filter(Boolean).join(' ');
    },
    editor: null,
    program: () => (f.editor ? f.editor.text() : ''),
    setProgram: (source) => f.editor.replaceText(source),
    inputs: null,
    inputValues: () => f.inputs?.values() ?? {},
    // The side column's later panes (side-panes.js), once their module is in; a review the
    // Versions pane holds open blocks every replacement.
    later: null,
    studyLog: null,
    views: {},
  };
  f.state.reviewGuard(() => f.later?.versions?.busy() ?? false);
  // Exploring on one's own (the switch comes with the Versions pane's module; until then the
  // stored choice).
  f.organicOn = () => f.later?.organic?.on() ?? readStored('kiv.velmora.organic') === true;
  return f;
}

// The feature switches, applied as the frame starts (the first drawing waits for them); the
// controls that follow them are told again once they are in. Until then every feature is on,
// and so they stay when their module cannot be loaded: the page works as it did before them.
// The study record, built at start; a study joined fixes the switches once the engine has
// checked the stored record (a record that does not hold is set aside).
function featureSwitches(f) {
  f.features = null;
  f.featuresIn = import('../stores/feature-flags.js').then(
    (m) =>
      (f.features = m.frameFlags(f.root, {
        predictBox: () => f.road?.predictInput,
        stanceEnabled: (on) => f.later?.assistant?.setStanceEnabled(on),
        redraw: () => f.circuit?.schedule(),
      })),
    () => {},
  );
  f.featureOn = (name) => f.features?.on(name) ?? true;
  const { base } = f;
  f.studyIn = Promise.all([import('../stores/study-store.js'), f.featuresIn]).then(([m]) => {
    f.studyLog = m.studyStore();
    return f.studyLog.check({ study: (name, args) => base.study(name, args), signer: () => signerOf(base) }).then((settings) => {
      if (settings) f.features?.lock(settings);
    });
  });
}

// The generator inputs bar, under the editor, and with it the frame engine: the base engine
// (and the service's) writing a generator program out at the bar's values before each call.
// A change of a value lints and draws again.
function frameEngines(f) {
  const { base, serviceBase, text } = f;
  let generators = null;
  f.inputsPlace = onOpen({
    load: () => Promise.all([import('../views/generator-inputs.js'), import('../../engine/generator-client.js')]),
    build: ([bar, client]) => {
      f.inputs = bar.inputsBar(() => {
        f.editor?.refresh();
        f.circuit?.schedule();
      }, { text });
      f.inputs.sync(f.program());
      generators = {
        frame: client.withInputs(base, f.inputs.values),
        service: serviceBase && client.withInputs(serviceBase, f.inputs.values, base),
      };
      if (Object.keys(f.inputs.values()).length > 0) f.editor?.refresh();
      return f.inputs;
    },
    text,
  });
  // Without the module every call goes to the base engines as they are.
  const generatorsIn = () =>
    f.inputsPlace.open().then(() => generators, () => ({ frame: { ...base, instance: async (p) => p }, service: serviceBase }));
  f.engine = awaitedClient(base, () => generatorsIn().then((g) => g.frame));
  f.serviceEngine = serviceBase ? awaitedClient(serviceBase, () => generatorsIn().then((g) => g.service)) : null;
}

// The rules for proposals in the program pane, and the held lines marked in the editor and
// on the diagram once its module is in; the locks sent are empty while "rules" is off.
function frameRules(f) {
  const { engine, text } = f;
  f.heldSlot = new Compartment();
  f.rules = null;
  f.rulesPlace = onOpen({
    load: () => Promise.all([import('../panes/rules/rules-pane.js'), import('../views/circuit-svg.js')]),
    build: ([m, drawing]) =>
      (f.rules = m.editorRules({
        view: f.editor.view,
        slot: f.heldSlot,
        engine,
        inputs: f.inputValues,
        mark: (ops) => drawing.mark(f.circuit?.drawing()?.svg, 'qc-held', ops),
        say: f.say,
        saveFile: f.saveFile,
        text,
      })),
    text,
  });
  f.locks = () => (f.featureOn('rules') ? f.rules?.locks() ?? {} : {});
  // The engine's check of a proposal against the rules, change by change; an answer that
  // does not read is a failure of the check.
  f.checkRules = (base, proposed) =>
    engine.locks('check', { base, proposed, locks: f.locks(), inputs: f.inputValues() }).then((answer) => {
      const read = readLocksCheck(answer);
      if (!read.ok) throw new Error(read.error);
      return read.value;
    });
  // The rules as the assistant is told them. Told none when the engine cannot say them, the
  // assistant still proposes through the review, which checks every change against the rules.
  f.rulesBrief = () =>
    engine.locks('brief', { base: f.program(), locks: f.locks() }).then(
      (answer) => {
        const read = readLocksBrief(answer);
        return read.ok ? read.value : [];
      },
      () => [],
    );
}

// The frame's operations the panes are given: replacing the program, a visual edit, saving a
// file, offering a program for review and the fix of one smell.
function frameOperations(f) {
  const { state, say, text } = f;
  const refused = () => {
    say(text('frame.choose_first'), 'bad');
  };
  // Replacing the program by something that did not come from editing; refused while a
  // proposal is under review. name: what runs of the new text are called, when it has a name.
  f.replaceWithOrigin = async (origin, change, name = null) => {
    if (state.reviewOpen()) return (refused(), false);
    const versions = f.later?.versions;
    await versions?.record().catch(versions.failed);
    await change();
    state.nameAs(name, f.program());
    await versions?.record({ kind: 'origin', name: origin }).catch(versions.failed);
    return true;
  };
  // The visual editor's text change, applied as the person's own edit; refused while a
  // proposal is under review.
  f.apply = (answer) => {
    if (state.reviewOpen()) return (refused(), false);
    const { from_utf16: from, to_utf16: to, insert } = answer.edit;
    f.editor.view.dispatch({ changes: { from, to, insert }, userEvent: 'input' });
    return true;
  };
  f.saveFile = async (name, body, type) => {
    if (f.desktop) {
      const read = readSaveProgram(await f.engine.saveProgram(name, body));
      if (!read.ok) throw new Error(read.error);
      return read.value;
    }
    download(name, body, type);
    return name;
  };
  // Offering a program for review: the versions pane shows it change by change; its outcome
  // is said in the status line and answered to the caller. A failed review is said, no outcome.
  f.propose = async (source, hand = { kind: 'person' }, note = null, options = {}) => {
    if (state.reviewOpen()) return (refused(), null);
    try {
      const pane = await f.sideIn.then((s) => s.versionsPlace.open());
      const outcome = await pane.review(source, hand, note, options);
      if (outcome) {
        f.programView.shows(note ?? '');
        say(pane.outcomeSentence(outcome, hand), 'ok');
      }
      return outcome;
    } catch (failure) {
      say(messageOf(failure), 'bad');
      return null;
    }
  };
  f.fixSmell = (smell) => fixSmell(f, smell);
}

// The one-click fix of a smell: the engine's rewrite of that smell alone, offered for review.
async function fixSmell(f, smell) {
  const { say, text } = f;
  const before = f.program();
  try {
    const fix = fixFromVariants(await f.engine.variants(before), smell.message);
    if (!fix.ok) {
      say(fix.error, 'bad');
      return null;
    }
    const candidate = fix.value;
    if (!candidate) {
      say(text('frame.no_rewrite'), 'bad');
      return null;
    }
    if (f.program() !== before) return null;
    const outcome = await f.propose(candidate.qasm, { kind: 'engine', name: 'a fix' }, `Fixed: ${smell.message}`, { all: true });
    if (!outcome) return null;
    if (!(outcome.accepted > 0)) {
      f.programView.shows('');
      say(text('frame.fix_blocked', { version: outcome.version }), 'bad');
      return outcome;
    }
    const why = candidate.equivalence.why ?? candidate.equivalence.verdict;
    f.programView.shows(text('frame.fixed_shows', { message: smell.message, why }));
    say(text('frame.fixed', { version: outcome.version }), 'ok');
    return outcome;
  } catch (failure) {
    say(messageOf(failure), 'bad');
    return null;
  }
}

// The device-target picker in the job settings: its module loads as the frame starts; until
// it is in, no target is chosen and its place holds the loading state.
function deviceTarget(f) {
  const { engine, say, desktop, text } = f;
  f.device = null;
  f.deviceModule = null;
  f.devicePlace = onOpen({
    load: () => import('../panes/device/device-pane.js'),
    build: (m) => {
      f.deviceModule = m;
      return (f.device = m.devicePane({ engine, changed: (value) => f.settings.targetChanged(value), say, desktop, text }));
    },
    text,
  });
  f.devicePicker = {
    get node() {
      return f.device?.node ?? f.devicePlace.node;
    },
    target: () => f.device?.target() ?? null,
    forService: () => f.device?.forService() ?? null,
    set: (value) => f.devicePlace.open().then((pane) => pane.set(value)),
    showPlacement: (placement, noise) => f.device?.showPlacement(placement, noise),
  };
}

// The provider road (desktop only): the hardware client, wrapped like the frame engine so
// that a generator is written out here first, and the where-to-run segment with its picker.
// Without it the page runs here and on the service; the status line says why it is missing.
function hardwareRoad(f) {
  f.hardware = null;
  f.hardwarePicker = null;
  if (!f.desktop) {
    f.hardwareIn = Promise.resolve(null);
    return;
  }
  const { root, scope, say, text } = f;
  f.hardwareIn = Promise.all([
    import('../panes/hardware/hardware-pane.js'),
    import('../../engine/generator-client.js'),
    f.inputsPlace.open().catch(saidInItsPlace),
  ])
    .then(([m, generator]) =>
      (f.hardware = m.hardwareRoad({
        invoke: shellInvoke(scope),
        root,
        wrap: (client) => generator.withInputs(client, f.inputValues, f.base),
        place: (seg, picker) => {
          f.segments.hardware = seg;
          f.hardwarePicker = picker;
          f.whereGroup.append(seg, picker);
        },
        choose: f.choose,
        road: () => f.roadPlace.open(),
        say,
        locale: currentLocale(),
        text,
      })),
    )
    .catch((failure) => {
      say(text('frame.hardware_unloaded', { error: messageOf(failure) }), 'bad');
      return null;
    });
}

// The views under the drawing, each added to f.views once its module has built it; each is
// told of the text of every drawing refresh.
function drawingViews(f) {
  const { engine, program, propose, views, text } = f;
  f.critiqued = null;
  f.viewPlaces = Object.entries({
    critique: {
      load: () => Promise.all([import('../views/critique-view.js'), import('../views/circuit-svg.js')]),
      build: ([m, drawing]) => {
        const shown = m.smellActions({ svg: () => f.circuit?.drawing()?.svg, mark: drawing.mark, view: f.editor.view });
        const view = m.critiqueView({ ...shown, onFix: f.fixSmell, text });
        view.update(f.critiqued);
        return view;
      },
    },
    shortcuts: {
      load: () => import('../views/shortcuts-view.js'),
      build: (m) => m.shortcutsView({ engine, program, text }),
    },
    rewrites: {
      load: () => Promise.all([import('../views/rewrite-view.js'), import('../views/circuit-svg.js')]),
      build: ([m, drawing]) =>
        m.rewriteView({
          engine,
          program,
          onMark: (ops) => drawing.mark(f.circuit?.drawing()?.svg, 'qc-rewrite', ops),
          offer: (source, note) => propose(source, { kind: 'engine', name: 'Rewrite lens' }, note),
          text,
        }),
    },
    compile: {
      load: () => import('../views/compile-view.js'),
      build: (m) =>
        m.compileView({
          engine,
          program,
          offer: (source, note) => propose(source, { kind: 'engine', name: 'Compile' }, note),
          text,
        }),
    },
    estimate: {
      load: () => import('../views/estimate-view.js'),
      build: (m) => m.estimateView({ engine, program, text }),
    },
  }).map(([key, { load, build }]) => onOpen({ load, build: (m) => (views[key] = build(m)), text }));
}

// The circuit pane, the visual editor's palette above the diagram and the step debugger
// under it; each re-attached or told after every new diagram.
function circuitPanes(f) {
  const { engine, program, say, text } = f;
  f.visual = null;
  f.debug = null;
  f.circuit = null;
  f.visualPlace = onOpen({
    load: () => import('../panes/circuit/visual-editor.js'),
    build: (m) => {
      f.visual = m.visualEditor({ engine, program, apply: f.apply, status: say, text });
      f.visual.bind(f.circuit.diagram);
      const shown = f.circuit.drawing();
      if (shown) f.visual.attach(shown.svg, shown.geometry);
      return f.visual;
    },
    text,
  });
  f.debugPlace = onOpen({
    load: () => Promise.all([import('../panes/debugger/debugger-pane.js'), import('../views/circuit-svg.js')]),
    build: ([m, drawing]) =>
      (f.debug = m.debuggerPane({
        engine,
        program,
        job: () => f.settings.request(),
        inputs: f.inputValues,
        onStep: (step) => drawing.mark(f.circuit?.drawing()?.svg, 'qc-step', step.next ? [step.next.op] : []),
        text,
      })),
    text,
  });
  f.circuitPlace = onOpen({
    load: () => import('../panes/circuit/circuit-pane.js'),
    build: (m) =>
      (f.circuit = m.circuitPane({
        engine,
        program,
        saveFile: f.saveFile,
        desktop: f.desktop,
        say,
        plan: f.settings.plan,
        planRefresh: () => f.settings.refreshPlan?.(),
        onDrawn: (source) => {
          writeStored(DRAFT_KEY, source);
          for (const view of Object.values(f.views)) view.stale?.(source);
        },
        critique: (answer) => {
          f.critiqued = answer;
          f.views.critique?.update(answer);
        },
        critiqueOn: () => f.featureOn('critique'),
        views: f.viewPlaces.map((place) => place.node),
        palette: f.visualPlace.node,
        onDiagram: (shown) => {
          f.visual?.attach(shown.svg, shown.geometry);
          f.debug?.stale();
          f.rules?.markHeld();
        },
        text,
      })),
    text,
  });
}

// The run and result pane; its Run, Cancel, Later and predict-first controls take the place
// of a Run button that waits, disabled, in the header until the pane's module is in. The run
// history, shared by the run pane and the history pane, is opened with the first of them.
function runRoad(f) {
  const { state, text } = f;
  let historyStore = null;
  f.runHistory = () => (historyStore ??= import('../stores/run-history.js').then((m) => m.createRunHistory()));
  f.road = null;
  f.roadControls = element('button', { type: 'button', class: 'vl-btn vl-primary', disabled: true, text: text('frame.run') });
  f.roadPlace = onOpen({
    load: () =>
      Promise.all([
        import('../panes/run/run-view.js'),
        f.runHistory(),
        import('../panes/run/predict.js'),
        f.hardwareIn,
        // Without the device picker no target is chosen; its place says why.
        f.devicePlace.open().catch(saidInItsPlace),
      ]),
    build: ([m, history, predict, hardwareEngine]) => {
      f.road = m.runView({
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
        checkJob: (job) => f.later.versions.checkJob(job),
        handWord: (kind) => f.later?.versions?.handWord(kind) ?? String(kind),
        offerHint: () => f.later?.assistant?.offerHint(),
        ranRun: () => f.views.critique?.ran(),
        prediction: {
          form: (width, submit) => predict.predictForm({ width, onRun: submit, text }),
          comparison: (predicted, counts, omitted) => predict.predictedBlock(predicted, { counts, omitted_shots: omitted }, { text }),
        },
        text,
      });
      f.roadControls.replaceWith(f.road.predictBox, f.road.runButton, f.road.cancelButton, f.road.laterButton);
      f.features?.follow();
      return f.road;
    },
    text,
  });
  f.runRoad = () => f.roadPlace.open().then((pane) => pane.run());
}

// The error-correction, energy-landscape and pulse panes, folded in the side column: their
// folds come in a module of their own, which the page loads as it starts.
function foldedPlaces(f) {
  f.foldsMark = document.createComment('folded panes');
  f.foldsIn = import('./folded-panes.js').then((m) => {
    f.foldsMark.replaceWith(
      ...m.foldedPanes({
        engine: f.engine,
        serviceEngine: f.serviceEngine,
        where: f.state.where,
        program: f.program,
        load: (source) => f.replaceWithOrigin(f.text('frame.origin_pulse'), () => f.setProgram(source)),
        text: f.text,
      }),
    );
  });
}

// Found, the gallery, the Versions, assistant, answers, history and study panes and the
// course: their places come in a module of their own, which the page loads as it starts.
function sidePlaces(f) {
  f.sideMarks = { first: document.createComment('side panes'), later: document.createComment('later panes'), course: document.createComment('course') };
  f.sideIn = import('./side-panes.js').then((m) => {
    f.later = m.sidePanes({
      ...pick(f, ['engine', 'base', 'desktop', 'root', 'program', 'setProgram', 'programView', 'settings', 'roadPlace', 'runHistory']),
      ...pick(f, ['replaceWithOrigin', 'saveFile', 'say', 'propose', 'checkRules', 'rulesBrief', 'locks', 'featureOn', 'featuresIn']),
      ...pick(f, ['studyIn', 'organicOn', 'text']),
      inputs: f.inputValues,
      editor: () => f.editor,
      road: () => f.road,
      rules: () => f.rules,
      features: () => f.features,
      studyLog: () => f.studyLog,
    });
    for (const [key, mark] of Object.entries(f.sideMarks)) mark.replaceWith(...f.later.places[key]);
    return f.later;
  });
  f.sideOpen = (name) => f.sideIn.then((s) => s[name].open());
}

// The where-to-run segments; choosing one sets where the next run goes.
function whereToRun(f) {
  const { desktop, state, text } = f;
  f.segments = {
    local: element('button', { type: 'button', class: 'vl-seg on', 'data-where': 'local', 'aria-pressed': 'true', text: desktop ? text('frame.this_computer') : text('frame.this_browser') }),
    service: element('button', { type: 'button', class: 'vl-seg', 'data-where': 'service', 'aria-pressed': 'false', disabled: f.serviceEngine ? null : true, text: text('frame.the_service') }),
  };
  f.choose = (place) => {
    if (!state.choose(place)) return;
    for (const [name, segment] of Object.entries(f.segments)) {
      segment.classList.toggle('on', name === place);
      segment.setAttribute('aria-pressed', String(name === place));
    }
    // The provider choice and Your jobs belong to runs on your hardware: hidden, and out of
    // the tab order, for the others.
    if (f.hardwarePicker) f.hardwarePicker.hidden = place !== 'hardware';
    f.settings.refreshMethods?.();
    f.settings.refreshPlan?.();
  };
  for (const segment of Object.values(f.segments)) {
    segment.addEventListener('click', () => f.choose(segment.dataset.where));
  }
  f.whereGroup = element('div', { class: 'vl-where', role: 'group', 'aria-label': text('frame.run_on') }, Object.values(f.segments));
}

// The header: the brand, the examples, where to run, the run's controls and the languages.
function frameHeader(f) {
  const brand = element(
    'div',
    { class: 'vl-brand' },
    element('span', { class: 'vl-mark', 'aria-hidden': 'true', text: '⟨ψ⟩' }),
    element(f.embedded ? 'span' : 'h1', { class: 'vl-title', text: f.text('frame.velmora') }),
  );
  return element('header', { class: 'vl-top' }, brand, f.settings.examples, f.whereGroup, f.roadControls, languageList());
}

// The footer: the signer line, the status line and, for a machine-assisted translation, its note.
function frameFooter(f) {
  f.signer = element('p', { id: 'vl-signer', class: 'vl-signer' });
  return element(
    'footer',
    { class: 'vl-foot' },
    f.signer,
    f.statusLine,
    machineAssisted() ? element('p', { class: 'vl-note', text: f.text('frame.machine_assisted') }) : null,
  );
}

// The page's parts in their places: the header, the course, the grid of the program pane and
// the side column, the footer.
function compose(f) {
  f.programView.node.append(element('div', { class: 'vl-below' }, f.inputsPlace.node, f.rulesPlace.node, f.settings.node));
  const side = element(
    'div',
    { class: 'vl-side' },
    f.circuitPlace.node,
    f.debugPlace.node,
    f.sideMarks.first,
    f.roadPlace.node,
    f.foldsMark,
    f.sideMarks.later,
  );
  const grid = element('div', { class: 'vl-grid' }, f.programView.node, side);
  f.root.classList.add('vl');
  f.root.replaceChildren(frameHeader(f), f.sideMarks.course, grid, frameFooter(f));
}

// On the desktop, the update banner asks once, a while after start, and goes first. An update
// the page cannot ask about is no news to the person: the banner shows only an update that is
// available, and a failed check (or a banner that cannot load) shows nothing.
function offerUpdate(f) {
  setTimeout(() => {
    Promise.all([import('./update-banner.js'), paneTextsReady()])
      .then(([m]) => {
        const banner = m.updateBanner({ engine: f.base, say: f.say, text: f.text });
        f.root.prepend(banner.node);
        return banner.check();
      })
      // Nothing to offer: see above.
      .catch(() => {});
  }, UPDATE_CHECK_MS);
}

// 9: the editor; each edit clears the shows line (after the first drawing), lints, keeps the
// draft a while later and draws again.
function frameEditor(f) {
  const draft = draftKeeper((source) => writeStored(DRAFT_KEY, source));
  f.editor = createEditor(f.programView.editorHost, {
    lint: (view) => f.programView.lint(view),
    run: f.runRoad,
    cancel: () => f.road?.cancel(),
    running: () => f.road?.running() ?? false,
    diagram: () => f.circuit?.diagram.querySelector('svg') ?? null,
    held: f.heldSlot.of([]),
    changed: () => {
      if (!f.state.firstDrawing()) f.programView.shows('');
      f.inputs?.sync(f.program());
      draft.edited(f.program);
      f.later?.versions?.edited();
      // Before the circuit pane is in, its first drawing takes the text as it is then.
      f.circuit?.schedule();
    },
  });
  f.scope.document?.addEventListener('visibilitychange', () => {
    if (f.scope.document.visibilityState === 'hidden') draft.keep(f.program);
  });
}

// 10–11: the program it starts with, and the versions history begun with its hand.
function restoreProgram(f) {
  const { settings, programView, text } = f;
  const start = startingProgram(f.scope.location?.hash, readStored(DRAFT_KEY), text);
  const title = start.from === 'example' ? exampleTitle(start.example, text) : null;
  if (start.from === 'example') {
    settings.fill(exampleRequest(start.example));
    f.state.nameAs(title, f.program());
  } else f.setProgram(start.source);
  programView.shows(start.shows);
  return f
    .sideOpen('versionsPlace')
    .then((pane) => pane.begin(...startingHands(start, title, text)))
    .catch((failure) => (f.later?.versions ? f.later.versions.failed(failure) : f.say(messageOf(failure), 'bad')));
}

// 12: the side column's panes are open from the start; each says in its place when its
// module cannot be loaded.
function openPanes(f) {
  const { sideOpen } = f;
  return [
    f.inputsPlace.open().catch(saidInItsPlace),
    f.devicePlace.open().catch(saidInItsPlace),
    f.roadPlace.open().catch(saidInItsPlace),
    Promise.all([sideOpen('assistantPlace'), sideOpen('answersPlace')])
      .then(() => f.features?.follow())
      .catch(saidInItsPlace),
    f.sideIn
      .then((s) => s.historyPlace.open())
      .then(
        (pane) => pane.draw().catch((failure) => f.say(f.text('frame.history_unread', { error: messageOf(failure) }), 'bad')),
        saidInItsPlace,
      ),
    Promise.all([f.rulesPlace.open(), sideOpen('foundPlace'), sideOpen('galleryPlace')]).catch(saidInItsPlace),
    sideOpen('coursePlace').catch(saidInItsPlace),
    sideOpen('studyPlace').catch(saidInItsPlace),
  ];
}

// 14: the signer line. An engine that names no signer leaves the line empty: runs are then
// not signed here, and each run's own answer says so where it is shown.
function showSigner(f) {
  return Promise.resolve()
    .then(() => f.engine.signer())
    .then((did) => {
      const line = f.state.signed(did, f.text);
      if (line !== null) f.signer.textContent = line;
    })
    // No signer to show: the line stays empty, as above.
    .catch(() => {});
}

// 15: the service's description; a service that does not answer is out of reach.
function describeService(f) {
  if (!f.serviceEngine) return Promise.resolve();
  return Promise.resolve()
    .then(() => f.serviceEngine.describe())
    .then((answer) => f.state.described(answer))
    .catch(() => {
      f.state.unanswered();
      f.segments.service.disabled = true;
      f.segments.service.title = f.text('frame.service_silent');
    });
}

// 16: the first drawing keeps the shows line of step 10; then one lint. The views under the
// drawing open with the circuit pane; each pane says in its place what could not be drawn.
function firstDrawing(f) {
  const drawn = Promise.all([f.circuitPlace.open(), f.featuresIn])
    .then(() =>
      Promise.all([f.circuit.refreshNow(), f.visualPlace.open(), f.debugPlace.open(), ...f.viewPlaces.map((place) => place.open())]),
    )
    .catch(saidInItsPlace)
    .finally(() => f.state.drawn());
  f.editor.refresh();
  return drawn;
}

export function buildFrame(root, { scope = globalThis, text = pageText } = {}) {
  const f = frameHost(root, scope, text);
  featureSwitches(f);
  frameEngines(f);
  frameRules(f);
  frameOperations(f);
  // 3–5: the header's controls, the panes.
  f.programView = programPane({
    engine: f.engine,
    program: f.program,
    setProgram: f.setProgram,
    replaceWithOrigin: f.replaceWithOrigin,
    saveFile: f.saveFile,
    desktop: f.desktop,
    say: f.say,
    inputs: f.inputValues,
    onLint: (ok) => f.later?.assistant?.linted(ok),
  });
  deviceTarget(f);
  whereToRun(f);
  hardwareRoad(f);
  f.settings = jobSettings({
    engine: f.engine,
    serviceEngine: f.serviceEngine,
    where: f.state.where,
    device: f.devicePicker,
    hardwareEngine: () => f.hardware,
    program: f.program,
    setProgram: f.setProgram,
    replaceWithOrigin: f.replaceWithOrigin,
    shows: (sentence) => f.programView.shows(sentence),
    text,
  });
  drawingViews(f);
  circuitPanes(f);
  runRoad(f);
  foldedPlaces(f);
  sidePlaces(f);
  compose(f);
  if (f.desktop) offerUpdate(f);
  frameEditor(f);
  const begun = restoreProgram(f);
  f.settings.refreshMethods?.();
  const shown = openPanes(f);
  const ready = Promise.all([showSigner(f), describeService(f), firstDrawing(f), ...shown, begun, f.hardwareIn, f.foldsIn]);
  return pageHandle(f, ready);
}

// The page handle, `window.velmora`: the frame's operations and the parts a test or a later
// pane reaches for, each pane once its module has built it.
function pageHandle(f, ready) {
  const { settings, state } = f;
  return {
    view: f.editor.view,
    run: f.runRoad,
    fill: (request) => settings.fill(request),
    request: () => settings.request(),
    propose: (source, hand, note) => f.propose(source, hand, note),
    fixSmell: f.fixSmell,
    say: f.say,
    status: f.say,
    replaceWithOrigin: f.replaceWithOrigin,
    saveFile: f.saveFile,
    download,
    choose: f.choose,
    where: state.where,
    desktop: f.desktop,
    program: f.program,
    setProgram: f.setProgram,
    shows: f.programView.shows,
    programView: f.programView,
    // The generator inputs in force: {name: value} for the program's declared inputs.
    inputs: f.inputValues,
    get circuit() {
      return f.circuit;
    },
    views: f.views,
    settings,
    apply: f.apply,
    get debug() {
      return f.debug;
    },
    get visual() {
      return f.visual;
    },
    get device() {
      return f.device;
    },
    get hardware() {
      return f.hardware;
    },
    get road() {
      return f.road;
    },
    get features() {
      return f.features;
    },
    get rules() {
      return f.rules;
    },
    get found() {
      return f.later?.found ?? null;
    },
    get gallery() {
      return f.later?.gallery ?? null;
    },
    get taste() {
      return f.later?.taste ?? null;
    },
    get workbench() {
      return f.later?.workbench ?? null;
    },
    get versions() {
      return f.later?.versions ?? null;
    },
    // The study pane and its record; whether the person explores on their own.
    get study() {
      return f.later?.study ?? null;
    },
    get studyLog() {
      return f.studyLog;
    },
    organicOn: f.organicOn,
    // The engine's check of a proposal against the rules; the rules as the assistant is told them.
    checkRules: f.checkRules,
    rulesBrief: f.rulesBrief,
    get assistant() {
      return f.later?.assistant ?? null;
    },
    get course() {
      return f.later?.course ?? null;
    },
    ready,
    reviewGuard: (open) => {
      state.reviewGuard(open);
      return open;
    },
    failure: messageOf,
  };
}

// The page's entry: build the frame in the root element when there is one, once the chosen
// language's texts are in (at once for English). Answers a promise of the page handle.
export function startPage(scope = globalThis) {
  const root = scope.document?.getElementById('velmora');
  if (!root) return null;
  return textsReady.then(() => {
    scope.velmora = buildFrame(root, { scope });
    return scope.velmora;
  });
}
