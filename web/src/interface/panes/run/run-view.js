// The road of one run and the result pane: Run (and Mod-Enter), the optional prediction,
// the engine client chosen by where-to-run, progress and cancellation, the result shown and
// checked, the run history, the failed-run count, and Download job. One run at a time.
import { bringIntoView, element, setBadge } from '../../views/dom.js';
import { download } from '../../views/download.js';
import { formatDuration, ownWord, runTitle, savedJobName, whereWords } from '../../views/result-format.js';
import { pickerValue, replaceAtOnce } from '../program/job-request.js';
import { resultView } from '../../views/result-view.js';
import { readStored, writeStored } from '../../stores/stored.js';
import { markStale } from '../../views/panel.js';
import { text as pageText } from '../../texts/index.js';
import { verdictLine } from '../../views/verdict-view.js';
import { CANCELLED, messageOf } from '../../../engine/operations.js';
import { readCritique } from '../../../engine/answers/programs/critique.js';
import { readRun } from '../../../engine/answers/programs/run.js';
import { readSaveJob } from '../../../engine/answers/programs/save-job.js';
import { readVerdict } from '../../../engine/answers/programs/verdict.js';
import { keptEntry, runOnce, runState } from './run-state.js';

export { FAILS_BEFORE_HINT } from './run-state.js';

const PREDICT_KEY = 'kiv.velmora.predict-first';
// A run on this computer in progress: {at}, written as it starts and emptied as it ends. A
// page loaded again while it is there knows that the run it shows nothing of may still be
// computing (the shell keeps its answer for the page shown when it ends).
export const RUN_GOING_KEY = 'kiv.velmora.run-going';

// The job's JSON as the browser saves it: indented by two spaces, ending in a line break.
export const jobFileText = (job) => `${JSON.stringify(job, null, 2)}\n`;

// The pane, its badge and area, and the controls of a run the frame puts in its header.
function paneNodes(text) {
  const badge = element('span', { id: 'vl-state', class: 'vl-badge', text: text('frame.ready') });
  const area = element('div', { id: 'vl-result', class: 'vl-result' }, element('p', { class: 'vl-empty', text: text('frame.result_empty') }));
  // The pane takes the focus when what it shows replaced the control that had it.
  const node = element(
    'section',
    { id: 'vl-res', class: 'vl-pane vl-res', tabindex: -1, 'aria-labelledby': 'vl-res-h' },
    element('div', { class: 'vl-head' }, element('h2', { id: 'vl-res-h', text: text('frame.result') }), badge),
    area,
  );
  const runButton = element('button', { type: 'button', id: 'vl-run', class: 'vl-btn vl-primary', title: text('frame.run_title'), text: text('frame.run') });
  const cancelButton = element('button', { type: 'button', id: 'vl-cancel', class: 'vl-btn', hidden: true, text: text('frame.cancel') });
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
  const predictBox = element('label', { class: 'vl-check', title: text('frame.predict_title') }, predictInput, element('span', { text: text('frame.predict') }));
  return { badge, area, node, runButton, cancelButton, laterButton, predictInput, predictBox };
}

const setState = (pane, words, cls) => setBadge(pane.badge, words, cls);
const says = (pane, words, cls = 'vl-empty') => pane.area.replaceChildren(element('p', { class: cls, text: words }));

// Where the focus is lost or about to be: nowhere, on Run while it is disabled, on Cancel
// as it hides.
function focusLost(pane) {
  const active = globalThis.document?.activeElement;
  return !active || active === globalThis.document.body || active === pane.runButton || active === pane.cancelButton;
}

// What a run ended with is brought into view; it takes the focus unless the person's focus
// is still somewhere of their own (the editor, after Ctrl+Enter).
const bringResult = (pane) => bringIntoView(pane.node, { focus: focusLost(pane) ? pane.node : null, block: 'start' });

// run: the shown run; its source is the program text it was made for (the editor's as the
// run started, or its request's), which the stale mark compares with the editor's.
function show(pane, run) {
  const { options, text } = pane;
  pane.state.show({ ...run, source: run.source ?? pane.settings.request().qasm });
  pane.onShown(run);
  setState(pane, ownWord(text, `frame.${run.job?.status ?? 'done'}_badge`, run.job?.status), 'ok');
  const view = resultView(run, {
    engine: pane.engine,
    text,
    desktop: pane.desktop,
    device: pane.device,
    serviceKey: options.serviceKey,
    ownSigner: options.ownSigner,
    checkJob: options.checkJob,
    handWord: options.handWord,
    deviceResult: options.deviceResult,
    comparison: pane.prediction?.comparison,
    onDownload: (job) => downloadJob(pane, job),
  });
  pane.area.replaceChildren(view.node);
  pane.node.classList.remove('stale');
  bringIntoView(pane.node, { block: 'start' });
  return pane.state.checking(view.checks);
}

// The result shown belongs to another text than the editor's: said first in the area, and
// taken away when the text is that program again. Nothing is marked while a run is going or
// no result is shown.
function stale(pane, source) {
  const shown = pane.state.shown();
  if (!shown || pane.state.running() || !pane.area.querySelector(':scope > .vl-result-body')) return;
  markStale(pane.node, pane.area, source === shown.source ? null : pane.text('frame.result_stale'));
}

function clientFor(pane, place) {
  if (place === 'service' && pane.serviceEngine) return pane.serviceEngine;
  if (place === 'hardware' && pane.hardwareEngine) return pane.hardwareEngine;
  return pane.engine;
}

// Whether the shell keeps the answer of a run on this client should the page go away
// meanwhile: the desktop's own engine.
const keptByShell = (pane, client) => pane.keptRun !== null && client === pane.engine;

function endRun(pane) {
  pane.state.end();
  pane.runButton.disabled = false;
  pane.cancelButton.hidden = true;
  pane.laterButton.hidden = true;
}

// The run's request as settings give it, with the device for the service and the verdict.
function runRequest(pane, place) {
  const request = pane.settings.request();
  if (request.target !== undefined && place === 'service' && pane.device) {
    request.target = pickerValue(pane.device.forService) ?? request.target;
  }
  request.verdict = true;
  return request;
}

// Run is disabled while the job runs and the prediction form gives way to it: the focus
// they held goes to Cancel, the one control of the run that stays. The area says what is
// happening until the job answers: the previous result belongs to another program. It is
// brought into view as the run starts, no further than needed and without the focus, so a
// person typing in the editor keeps typing and a pane already in view does not move.
function showStarted(pane, client) {
  const { text } = pane;
  const held = globalThis.document?.activeElement;
  const handOver = held === pane.runButton || pane.area.contains(held ?? null);
  pane.runButton.disabled = true;
  pane.cancelButton.hidden = false;
  pane.laterButton.hidden = client !== pane.hardwareEngine || !pane.hardwareEngine;
  if (handOver) pane.cancelButton.focus();
  const label = whereWords(client.where, text);
  says(pane, text('frame.result_running', { where: label }));
  setState(pane, text('frame.running'), 'run');
  bringIntoView(pane.node);
  pane.say(text('frame.running_on', { where: label }), '');
  return label;
}

// The job of one run, or null when it failed (said by `failed`).
async function runJob(pane, client, request) {
  const progress = (report) => {
    const own = typeof client.progressText === 'function' ? client.progressText(report) : null;
    pane.say(own ?? pane.text('frame.on_service', { status: report?.status }), '');
  };
  const ran = await runOnce({
    request,
    attest: pane.attest,
    cancelAsked: () => pane.state.cancelAsked(),
    whenCancelled: pane.state.whenCancelled(),
    run: (sent) => client.run(sent, progress),
    clock: pane.clock,
  });
  if (ran.ok) return ran;
  failed(pane, request, ran.failure);
  return null;
}

async function runWithPrediction(pane, predicted = null) {
  if (pane.state.running()) return;
  const place = pane.where();
  const request = runRequest(pane, place);
  const client = clientFor(pane, place);
  pane.state.begin(client);
  const kept = keptByShell(pane, client);
  if (kept) writeStored(RUN_GOING_KEY, { at: pane.now() });
  const label = showStarted(pane, client);
  const source = request.qasm;
  let finished = null;
  try {
    finished = await runJob(pane, client, request);
  } finally {
    if (kept) writeStored(RUN_GOING_KEY, {});
    endRun(pane);
    if (finished === null) bringResult(pane);
  }
  // The run is over once its answer is in: keeping it in the history must not hold back the
  // next Run, which would otherwise be ignored while the history is written.
  if (finished === null) return;
  const { job, checks, took, digest } = finished;
  pane.state.succeeded();
  pane.ranRun();
  show(pane, { job, where: client.where, took, prediction: predicted, source, ...checks });
  bringResult(pane);
  pane.say(pane.text('frame.done', { where: label, took: formatDuration(took, pane.text) }), 'ok');
  await keep(pane, job, digest ?? String(pane.now()), client.where, request.qasm);
}

// A run kept in the history under a title that tells it from the runs kept before it.
async function keep(pane, job, key, where, qasm) {
  const { history, text } = pane;
  if (!history) return;
  const title = (program, others) => runTitle(program, { name: pane.runName(program), result: job?.result, others }, text);
  await history.add(await keptEntry({ history, job, key, where, qasm, saved: pane.now(), title }));
  pane.drawHistory();
}

function failed(pane, request, failure) {
  const { text } = pane;
  const message = messageOf(failure);
  if (failure?.later) {
    setState(pane, pane.options.queuedText ?? text('hardware.queued_badge'), 'run');
    pane.say(message, 'bad');
    says(pane, message);
    return;
  }
  const cancelled = message === CANCELLED;
  setState(pane, text(cancelled ? 'frame.cancelled_badge' : 'frame.refused'), 'bad');
  if (cancelled) {
    pane.say(text('frame.cancelled'), 'bad');
    says(pane, text('frame.result_cancelled'));
    return;
  }
  // The refusal stands in the area until the engine's verdict of it replaces it.
  says(pane, message, 'vl-empty bad');
  if (pane.state.failed()) pane.offerHint();
  pane.say(message, 'bad');
  pane.state.checking(showRefusalVerdict(pane, request, message));
}

// The run the page before this one started on this computer and did not live to see (its
// web process died, or it was loaded again) may still compute: until the shell has said
// whether it does, the pane holds the one run's place, so that no Run starts a second job
// beside it (Run stays disabled). Answers the hold, with the shown run it found, to tell
// whether anything newer was shown meanwhile; null when a run of this page already holds it.
function holdForKept(pane) {
  const client = { where: pane.engine.where, cancel: () => pane.engine.cancel?.() };
  if (!pane.state.begin(client)) return null;
  pane.runButton.disabled = true;
  return { shownBefore: pane.state.shown() };
}

// The kept run shown running, with Cancel, until the shell gives its answer.
function showKeptRunning(pane) {
  const { text } = pane;
  const label = whereWords(pane.engine.where, text);
  pane.cancelButton.hidden = false;
  says(pane, text('frame.kept_running', { where: label }));
  setState(pane, text('frame.running'), 'run');
  pane.say(text('frame.running_on', { where: label }), '');
}

// Whether a run of the page before still computes: the shell's word (asked at once), else the
// mark the page before left (a shell that cannot say).
async function keptStillRuns(pane, keptRunning) {
  const marked = readStored(RUN_GOING_KEY)?.at !== undefined;
  if (!keptRunning) return marked;
  try {
    return (await keptRunning()) || marked;
  } catch {
    return marked;
  }
}

// The answers of runs that the page before this one started and did not live to see (its
// web process died, or it was loaded again), each kept in the history under its own program,
// and shown, or said to be cancelled or refused, unless something newer took the area
// meanwhile: a run of this page, or a run brought back from the history. Asked for until none
// is left.
async function takeKept(pane, keptRun, keptRunning) {
  const { text } = pane;
  const where = pane.engine.where;
  const label = whereWords(where, text);
  let waiting = holdForKept(pane);
  if (waiting && !(await keptStillRuns(pane, keptRunning))) {
    endRun(pane);
    waiting = null;
  }
  if (waiting) showKeptRunning(pane);
  for (;;) {
    let answer;
    try {
      answer = await keptRun();
    } catch {
      answer = null;
    }
    const awaited = waiting;
    waiting = null;
    if (awaited) {
      writeStored(RUN_GOING_KEY, {});
      endRun(pane);
    }
    // Nothing newer in the area: the run waited for, or, with none waited for, no run of
    // this page going or shown.
    const takesArea = awaited ? pane.state.shown() === awaited.shownBefore : !pane.state.running() && pane.state.shown() === null;
    if (answer === null || answer === undefined) {
      if (awaited && takesArea) {
        setState(pane, text('frame.ready'), '');
        says(pane, text('frame.kept_gone'));
        pane.say(text('frame.kept_gone'), '');
      }
      return;
    }
    const read = readRun(answer);
    if (!read.ok) {
      if (!takesArea) continue;
      const cancelled = read.error === CANCELLED;
      setState(pane, text(cancelled ? 'frame.cancelled_badge' : 'frame.refused'), 'bad');
      const words = cancelled ? text('frame.kept_cancelled') : text('frame.kept_refused', { error: read.error });
      says(pane, words, 'vl-empty bad');
      pane.say(words, 'bad');
      continue;
    }
    const { job, receiptCheck, accountCheck } = read.value;
    const program = read.value.request?.qasm ?? '';
    if (takesArea) {
      show(pane, { job, where, took: 0, prediction: null, source: program, receiptCheck, accountCheck });
      stale(pane, pane.settings.request().qasm);
      pane.say(text('frame.kept_done', { where: label }), 'ok');
    } else {
      pane.say(text('frame.kept_history', { where: label }), 'ok');
    }
    await keep(pane, job, job.result?.receipt?.digest ?? String(pane.now()), where, program);
  }
}

// The engine's verdict on a refusal, in place of the refusal's words. Without a verdict the
// refusal stays as it is shown, in the area and on the status line: the verdict would only
// have stated it again.
async function showRefusalVerdict(pane, request, message) {
  let verdict;
  try {
    verdict = readVerdict(await pane.engine.verdict({ request, error: message }, null));
  } catch {
    return;
  }
  if (!verdict.ok) return;
  pane.area.replaceChildren(
    element(
      'div',
      { class: 'vl-block', id: 'vl-verdict' },
      element('div', { class: 'vl-k', text: pane.text('frame.verdict') }),
      verdictLine(verdict.value, { sealed: false }),
    ),
  );
}

// The classical width the prediction form checks outcomes against: the program's measured
// bits, or none when the engine cannot critique it (the form then takes any outcome, and the
// run itself says what the engine could not read).
async function predictionWidth(pane) {
  let critique;
  try {
    critique = readCritique(await pane.engine.critique(pane.settings.request().qasm));
  } catch {
    return 0;
  }
  return critique.ok ? critique.value.bits : 0;
}

async function run(pane) {
  if (pane.state.running()) return;
  if (!pane.predictInput.checked || !pane.prediction?.form) {
    await runWithPrediction(pane, null);
    return;
  }
  const width = await predictionWidth(pane);
  const form = pane.prediction.form(width, (predicted) => runWithPrediction(pane, predicted));
  pane.area.replaceChildren(form);
  setState(pane, pane.text('frame.your_prediction'), 'run');
  bringIntoView(pane.node, { focus: form.querySelector('input, select, button'), block: 'start' });
}

async function downloadJob(pane, job = pane.state.shown()?.job) {
  if (!job) return null;
  const { text } = pane;
  const name = savedJobName(job);
  if (!pane.desktop) {
    download(name, jobFileText(job), 'application/json');
    pane.say(text('frame.saved_job', { name }), 'ok');
    return name;
  }
  let saved;
  try {
    saved = readSaveJob(await pane.engine.saveJob(name, job), name);
  } catch (failure) {
    saved = { ok: false, error: messageOf(failure) };
  }
  if (saved.ok) pane.say(text('frame.saved', { path: saved.value }), 'ok');
  else pane.say(saved.error, 'bad');
  return name;
}

// The provider jobs here are read by the provider readers: each has its request as an object.
function providerLabel(job) {
  const { provider } = job.request;
  return typeof provider === 'string' && provider !== '' ? `your provider ${provider}` : 'your hardware';
}

// A provider's finished job kept in the history under its provider, by its receipt, else its id.
function keepProviderJob(pane, job) {
  const key = job.result?.receipt?.digest ?? (job.id !== undefined && job.id !== null ? String(job.id) : String(pane.now()));
  return keep(pane, job, key, providerLabel(job), job.request.qasm);
}

async function showCollected(pane, job) {
  const { provider } = job.request;
  const done = await pane.replaceWithOrigin(pane.text('frame.origin_job', { id: job.id, provider }), () => pane.settings.fill(job.request));
  if (!done) return;
  show(pane, { job, where: providerLabel(job), took: 0, prediction: null });
  pane.say(pane.options.collectedText ?? pane.text('hardware.collected', { id: job.id, provider }), 'ok');
  await keepProviderJob(pane, job);
}

// settings: the job settings (request ()). engine: the frame engine; serviceEngine and
// hardwareEngine: the other clients, or none; where (): "local", "service" or "hardware";
// desktop: the page is in the desktop window; device: the device-target picker (its
// forService for service runs); say (text, class): the status line; history: the run
// history and drawHistory () its pane's redraw; attest () and checkJob (job, carried): the
// versions pane's, carried the check of the account a run's answer brought, or null;
// offerHint (): the assistant's; ranRun (): tells the critique view a run happened;
// prediction: {form (width, submit), comparison (prediction, counts, omitted shots)} of the
// predict-first form; serviceKey () and ownSigner (); handWord (hand); deviceResult (target, ideal);
// queuedText and collectedText: the provider pane's words; onShown (shown): the frame keeps
// the shown run; runName (qasm): the name of the example or file the program came from while
// it is unchanged, or null; keptRun (): the shell's kept answer of a run on the engine, null
// when none (the desktop's keptRun), or null on a host whose runs end with their page;
// keptRunning (): whether such a run still computes, answered at once (the desktop's).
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
    keptRun = null,
    keptRunning = null,
  } = options;
  const nodes = paneNodes(text);
  const state = runState();
  const pane = {
    ...nodes,
    ...{ options, settings, engine, serviceEngine, hardwareEngine, where, desktop, device, say, history, drawHistory, attest },
    ...{ offerHint, ranRun, prediction, onShown, replaceWithOrigin, runName, text, now, clock, state, keptRun },
  };
  const cancel = async () => {
    if (!state.running()) return;
    state.askCancel();
    await state.running().cancel?.();
  };
  const later = async () => {
    if (!state.running()) return;
    await state.running().later?.();
  };
  nodes.runButton.addEventListener('click', () => run(pane));
  nodes.cancelButton.addEventListener('click', () => cancel());
  nodes.laterButton.addEventListener('click', () => later());

  return {
    ...nodes,
    run: () => run(pane),
    runWithPrediction: (predicted) => runWithPrediction(pane, predicted),
    cancel,
    later,
    show: (run) => show(pane, run),
    showCollected: (job) => showCollected(pane, job),
    keepProviderJob: (job) => keepProviderJob(pane, job),
    downloadJob: (job) => downloadJob(pane, job),
    running: () => state.running() !== null,
    shown: () => state.shown(),
    failedRuns: () => state.failedRuns(),
    // Settles once the checks of the latest shown result (or refusal verdict) wrote their rows.
    settled: () => state.settled(),
    // Takes the runs the page before this one left unseen, from the keptRun option.
    takeKept: () => (keptRun ? takeKept(pane, keptRun, keptRunning) : Promise.resolve()),
    // The editor's text after an edit: a result made for another one says so.
    stale: (source) => stale(pane, source),
  };
}
