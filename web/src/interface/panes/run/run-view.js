// The road of one run and the result pane: Run (and Mod-Enter), the optional prediction,
// the engine client chosen by where-to-run, progress and cancellation, the result shown and
// checked, the run history, the failed-run count, and Download job. One run at a time.
import { bringIntoView, element, setBadge } from '../../views/dom.js';
import { download } from '../../views/download.js';
import { formatDuration, ownWord, runTitle, savedJobName, whereWords } from '../../views/result-format.js';
import { pickerValue, replaceAtOnce } from '../program/job-settings.js';
import { resultView } from '../../views/result-view.js';
import { readStored, writeStored } from '../../stores/stored.js';
import { text as pageText } from '../../texts/index.js';
import { verdictLine } from '../../views/verdict-view.js';
import { CANCELLED, messageOf } from '../../../engine/operations.js';

const PREDICT_KEY = 'kiv.velmora.predict-first';

// Two failed runs in a row offer the assistant's hint.
export const FAILS_BEFORE_HINT = 2;

// The job's JSON as the browser saves it: indented by two spaces, ending in a line break.
export const jobFileText = (job) => `${JSON.stringify(job, null, 2)}\n`;

// settings: the job settings (request ()). engine: the frame engine; serviceEngine and
// hardwareEngine: the other clients, or none; where (): "local", "service" or "hardware";
// desktop: the page is in the desktop window; device: the device-target picker (its
// forService for service runs); say (text, class): the status line; history: the run
// history and drawHistory () its pane's redraw; attest () and checkJob (job): the versions
// pane's; offerHint (): the assistant's; ranRun (): tells the critique view a run happened;
// prediction: {form (width, submit), comparison (prediction, counts, omitted shots)} of the
// predict-first form; serviceKey () and ownSigner (); handWord (hand); deviceResult (target, ideal);
// queuedText and collectedText: the provider pane's words; onShown (shown): the frame keeps
// the shown run; runName (qasm): the name of the example or file the program came from while
// it is unchanged, or null.
export function runView(options) {
  const {
    settings,
    engine,
    serviceEngine = null,
    hardwareEngine = null,
    where = () => 'local',
    desktop = false,
    device = null,
    say = () => {},
    history = null,
    drawHistory = () => {},
    attest = null,
    offerHint = () => {},
    ranRun = () => {},
    prediction = null,
    onShown = () => {},
    replaceWithOrigin = replaceAtOnce,
    runName = () => null,
    text = pageText,
    now = () => Date.now(),
    clock = () => performance.now(),
  } = options;

  const badge = element('span', { id: 'vl-state', class: 'vl-badge', text: text('frame.ready') });
  const area = element(
    'div',
    { id: 'vl-result', class: 'vl-result' },
    element('p', { class: 'vl-empty', text: text('frame.result_empty') }),
  );
  // The pane takes the focus when what it shows replaced the control that had it.
  const node = element(
    'section',
    { id: 'vl-res', class: 'vl-pane vl-res', tabindex: -1, 'aria-labelledby': 'vl-res-h' },
    element('div', { class: 'vl-head' }, element('h2', { id: 'vl-res-h', text: text('frame.result') }), badge),
    area,
  );
  const runButton = element('button', {
    type: 'button',
    id: 'vl-run',
    class: 'vl-btn vl-primary',
    title: text('frame.run_title'),
    text: text('frame.run'),
  });
  const cancelButton = element('button', {
    type: 'button',
    id: 'vl-cancel',
    class: 'vl-btn',
    hidden: true,
    text: text('frame.cancel'),
  });
  const laterButton = element('button', {
    type: 'button',
    id: 'vl-later',
    class: 'vl-btn',
    hidden: true,
    title: text('hardware.later_title'),
    text: text('hardware.later'),
  });
  const predictInput = element('input', { type: 'checkbox', id: 'vl-predict-first' });
  predictInput.checked = readStored(PREDICT_KEY) === true;
  predictInput.addEventListener('change', () => writeStored(PREDICT_KEY, predictInput.checked));
  const predictBox = element(
    'label',
    { class: 'vl-check', title: text('frame.predict_title') },
    predictInput,
    element('span', { text: text('frame.predict') }),
  );

  let running = null;
  // Cancel pressed before the client's run began (while the versions pane attests): the
  // client has nothing to stop yet, so the run must not begin at all.
  let cancelAsked = false;
  let shown = null;
  let failedRuns = 0;
  let lastChecks = Promise.resolve();

  const setState = (words, cls) => setBadge(badge, words, cls);
  const says = (words, cls = 'vl-empty') => area.replaceChildren(element('p', { class: cls, text: words }));
  // Where the focus is lost or about to be: nowhere, on Run while it is disabled, on Cancel
  // as it hides.
  const focusLost = () => {
    const active = globalThis.document?.activeElement;
    return !active || active === globalThis.document.body || active === runButton || active === cancelButton;
  };
  // What a run ended with is brought into view; it takes the focus unless the person's focus
  // is still somewhere of their own (the editor, after Ctrl+Enter).
  const bringResult = () => bringIntoView(node, { focus: focusLost() ? node : null, block: 'start' });

  function show(run) {
    shown = run;
    onShown(run);
    setState(ownWord(text, `frame.${run.job?.status ?? 'done'}_badge`, run.job?.status), 'ok');
    const view = resultView(run, {
      engine,
      text,
      desktop,
      device,
      serviceKey: options.serviceKey,
      ownSigner: options.ownSigner,
      checkJob: options.checkJob,
      handWord: options.handWord,
      deviceResult: options.deviceResult,
      comparison: prediction?.comparison,
      onDownload: downloadJob,
    });
    area.replaceChildren(view.node);
    bringIntoView(node, { block: 'start' });
    lastChecks = view.checks;
    return view.checks;
  }

  function clientFor(place) {
    if (place === 'service' && serviceEngine) return serviceEngine;
    if (place === 'hardware' && hardwareEngine) return hardwareEngine;
    return engine;
  }

  function endRun() {
    running = null;
    runButton.disabled = false;
    cancelButton.hidden = true;
    laterButton.hidden = true;
  }

  async function runWithPrediction(predicted = null) {
    if (running) return;
    const place = where();
    const request = settings.request();
    if (request.target !== undefined && place === 'service' && device) {
      request.target = pickerValue(device.forService) ?? request.target;
    }
    request.verdict = true;
    const client = clientFor(place);
    running = client;
    cancelAsked = false;
    // Run is disabled while the job runs and the prediction form gives way to it: the focus
    // they held goes to Cancel, the one control of the run that stays.
    const held = globalThis.document?.activeElement;
    const handOver = held === runButton || area.contains(held ?? null);
    runButton.disabled = true;
    cancelButton.hidden = false;
    laterButton.hidden = client !== hardwareEngine || !hardwareEngine;
    if (handOver) cancelButton.focus();
    const label = whereWords(client.where, text);
    // The previous run's result and verdict belong to another program, or to this one as it
    // was: the area says what is happening until this job answers.
    says(text('frame.result_running', { where: label }));
    setState(text('frame.running'), 'run');
    say(text('frame.running_on', { where: label }), '');
    let finished = null;
    try {
      if (attest) {
        try {
          const attestation = await attest();
          if (attestation !== undefined && attestation !== null) request.history = attestation;
        } catch {
          // A run goes without the account when the versions pane cannot attest.
        }
      }
      if (cancelAsked) {
        failed(request, new Error(CANCELLED));
        return;
      }
      const started = clock();
      const progress = (report) => {
        const own = typeof client.progressText === 'function' ? client.progressText(report) : null;
        say(own ?? text('frame.on_service', { status: report?.status }), '');
      };
      let job;
      try {
        job = await client.run(request, progress);
      } catch (failure) {
        failed(request, failure);
        return;
      }
      finished = { job, took: clock() - started };
    } finally {
      endRun();
      if (finished === null) bringResult();
    }
    // The run is over once its answer is in: keeping it in the history must not hold back the
    // next Run, which would otherwise be ignored while the history is written.
    if (finished === null) return;
    const { job, took } = finished;
    failedRuns = 0;
    ranRun();
    show({ job, where: client.where, took, prediction: predicted });
    bringResult();
    say(text('frame.done', { where: label, took: formatDuration(took, text) }), 'ok');
    await keep(job, job?.result?.receipt?.digest ?? String(now()), client.where, request.qasm);
  }

  // A run kept in the history under a title that tells it from the runs kept before it.
  async function keep(job, key, label, qasm) {
    if (!history) return;
    const program = qasm ?? job?.request?.qasm;
    const others = (await history.list().catch(() => [])).map((entry) => entry.job?.request?.qasm);
    const title = runTitle(program, { name: runName(program), result: job?.result, others }, text);
    await history.add({ key, saved: now(), where: label, title, job });
    drawHistory();
  }

  function failed(request, failure) {
    const message = messageOf(failure);
    if (failure?.later) {
      setState(options.queuedText ?? text('hardware.queued_badge'), 'run');
      say(message, 'bad');
      says(message);
      return;
    }
    const cancelled = message === CANCELLED;
    setState(text(cancelled ? 'frame.cancelled_badge' : 'frame.refused'), 'bad');
    if (cancelled) {
      say(text('frame.cancelled'), 'bad');
      says(text('frame.result_cancelled'));
      return;
    }
    // The refusal stands in the area until the engine's verdict of it replaces it.
    says(message, 'vl-empty bad');
    failedRuns += 1;
    if (failedRuns >= FAILS_BEFORE_HINT) offerHint();
    say(message, 'bad');
    lastChecks = engine.verdict({ request, error: message }, null).then(
      (verdict) => {
        if (!verdict) return;
        area.replaceChildren(
          element(
            'div',
            { class: 'vl-block', id: 'vl-verdict' },
            element('div', { class: 'vl-k', text: text('frame.verdict') }),
            verdictLine(verdict, { sealed: false }),
          ),
        );
      },
      () => {},
    );
  }

  async function run() {
    if (running) return;
    if (!predictInput.checked || !prediction?.form) {
      await runWithPrediction(null);
      return;
    }
    let critique = null;
    try {
      critique = await engine.critique(settings.request().qasm);
    } catch {
      critique = null;
    }
    const width = critique?.ok ? Number(critique.bits) || 0 : 0;
    const form = prediction.form(width, (predicted) => runWithPrediction(predicted));
    area.replaceChildren(form);
    setState(text('frame.your_prediction'), 'run');
    bringIntoView(node, { focus: form.querySelector('input, select, button'), block: 'start' });
  }

  async function cancel() {
    if (!running) return;
    cancelAsked = true;
    await running.cancel?.();
  }

  async function later() {
    if (!running) return;
    await running.later?.();
  }

  async function downloadJob(job = shown?.job) {
    if (!job) return null;
    const name = savedJobName(job);
    if (desktop) {
      try {
        const saved = await engine.saveJob(name, job);
        say(text('frame.saved', { path: saved?.path ?? name }), 'ok');
      } catch (failure) {
        say(messageOf(failure), 'bad');
      }
    } else {
      download(name, jobFileText(job), 'application/json');
      say(text('frame.saved_job', { name }), 'ok');
    }
    return name;
  }

  async function showCollected(job) {
    const provider = job?.request?.provider;
    const done = await replaceWithOrigin(`the job ${job?.id} on ${provider}`, () => settings.fill(job?.request ?? {}));
    if (!done) return;
    const label = providerLabel(job);
    show({ job, where: label, took: 0, prediction: null });
    say(options.collectedText ?? text('hardware.collected', { id: job?.id, provider }), 'ok');
    await keepProviderJob(job);
  }

  function providerLabel(job) {
    const provider = job?.request?.provider;
    return typeof provider === 'string' && provider !== '' ? `your provider ${provider}` : 'your hardware';
  }

  // A provider's finished job kept in the history under its provider, by its receipt, else its id.
  function keepProviderJob(job) {
    const key = job?.result?.receipt?.digest ?? (job?.id !== undefined && job?.id !== null ? String(job.id) : String(now()));
    return keep(job, key, providerLabel(job), job?.request?.qasm);
  }

  runButton.addEventListener('click', () => run());
  cancelButton.addEventListener('click', () => cancel());
  laterButton.addEventListener('click', () => later());

  return {
    node,
    badge,
    area,
    runButton,
    cancelButton,
    laterButton,
    predictBox,
    predictInput,
    run,
    runWithPrediction,
    cancel,
    later,
    show,
    showCollected,
    keepProviderJob,
    downloadJob,
    running: () => running !== null,
    shown: () => shown,
    failedRuns: () => failedRuns,
    // Settles once the checks of the latest shown result (or refusal verdict) wrote their rows.
    settled: () => lastChecks,
  };
}
