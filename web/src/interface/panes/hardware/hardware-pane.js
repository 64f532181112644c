// The "Your hardware" road, desktop only: the hardware client that runs the page's job on
// one of the person's own providers through the provider commands (the price confirmed first
// when the run is not known to be free), follows the job with growing pauses, leaves it to a
// background watch on "Wait in the background"; the cost dialog, the list of the jobs sent,
// and the where-to-run segment with its provider picker.
import { keepFitted } from '../../views/fit-select.js';
import { element } from '../../views/dom.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/hardware.js';
import zh from '../../texts/zh-CN/hardware.js';
import { desktopClient } from '../../../engine/desktop.js';
import { CANCELLED, messageOf } from '../../../engine/operations.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import {
  askProvider,
  FIRST_PAUSE_MS,
  LONGEST_PAUSE_MS,
  choose,
  followed,
  following,
  hardwareState,
  nextPause,
  startWatching,
  stopWatching,
  stopWith,
} from './hardware-state.js';

addArea('hardware', { en, 'zh-CN': zh });

export { FIRST_PAUSE_MS, LONGEST_PAUSE_MS };
// Where the desktop reads the provider list when the listing does not say (the configuration
// folder's kiv/zuverur-providers.json; KIV_ZUVERUR_PROVIDERS names another).
const DEFAULT_REGISTRY = '~/.config/kiv/zuverur-providers.json';
// The least list of one provider, shown when there is none.
const LIST_FORM = '{"version": 1, "providers": [{"name": "lab", "kind": "process", "command": ["/path/to/program"]}]}';

// The one request a provider gets: every other member of the page's request (method,
// observables, noise, target, intent, verdict, history) stays on this computer.
export const providerRequest = (request, provider) => ({
  qasm: request.qasm,
  shots: request.shots,
  seed: request.seed,
  provider,
});

// True unless the estimate says the run is known to be free.
export const needsConfirmation = (estimate) => estimate.free !== true;

// One entry of the provider list as the picker offers it: "name (kind)", or, for an entry the
// desktop cannot use, its problem (which names it), not to be chosen.
export const providerOption = (entry) =>
  entry.problem
    ? { value: entry.name ?? '', text: entry.problem, disabled: true }
    : { value: entry.name, text: `${entry.name} (${entry.kind})`, disabled: false };

// The cost of an estimate in words.
export function costText(estimate, text = pageText) {
  const cost = estimate.estimate;
  if (cost.unknown !== undefined && cost.unknown !== null) return text('hardware.cost_unknown', { why: cost.unknown });
  if (cost.free === true) return text('hardware.free');
  const amount = `${cost.amount ?? ''} ${cost.currency ?? ''}`;
  let words = cost.at_least === true ? text('hardware.at_least', { amount }) : amount;
  if (cost.unit) words += text('hardware.billed_by', { unit: cost.unit });
  if (cost.seconds !== undefined && cost.seconds !== null) words += text('hardware.about_seconds', { seconds: cost.seconds });
  return words;
}

// The four paragraphs of the cost dialog.
export function confirmLines(estimate, text = pageText) {
  const { provider, plan } = estimate;
  const { compile } = plan;
  return [
    text('hardware.confirm_run', { name: provider.name, device: provider.device, provenance: provider.provenance }),
    text('hardware.confirm_cost', { cost: costText(estimate, text) }),
    text('hardware.confirm_compiled', {
      gates: compile.native_gates,
      basis: compile.basis,
      swaps: compile.swaps,
      shots: plan.shots,
    }),
    text('hardware.confirm_spend'),
  ];
}

// A modal dialog appended to the root while it is open; `build (close)` answers its parts
// and the control focused first. Escape closes it with `onEscape`.
function modal(root, { id, titleId, title, build, onEscape }) {
  const dialog = element('dialog', { id, class: 'vl-dialog vl-hw', 'aria-labelledby': titleId });
  const close = () => {
    if (dialog.open) dialog.close();
    dialog.remove();
  };
  const { parts, focus } = build(close);
  dialog.append(element('h2', { id: titleId, text: title }), ...parts);
  dialog.addEventListener('cancel', (event) => {
    event.preventDefault();
    onEscape();
    close();
  });
  root.append(dialog);
  if (typeof dialog.showModal === 'function') dialog.showModal();
  else dialog.setAttribute('open', '');
  focus?.focus();
  return { dialog, close };
}

// The `ask` of the hardware client: the cost dialog, answering true for "Run it" and false
// for Cancel or Escape.
export function confirmDialog(root, text = pageText) {
  return (estimate) =>
    new Promise((resolve) => {
      modal(root, {
        id: 'vl-hw-confirm',
        titleId: 'vl-hw-confirm-title',
        title: text('hardware.not_free_title'),
        onEscape: () => resolve(false),
        build: (close) => {
          const answer = (yes) => () => {
            close();
            resolve(yes);
          };
          const no = element('button', { type: 'button', id: 'vl-hw-no', class: 'vl-btn', text: text('hardware.cancel'), onclick: answer(false) });
          const yes = element('button', {
            type: 'button',
            id: 'vl-hw-yes',
            class: 'vl-btn vl-primary',
            text: text('hardware.run_it'),
            onclick: answer(true),
          });
          return {
            parts: [...confirmLines(estimate, text).map((line) => element('p', { text: line })), element('div', { class: 'vl-row vl-actions' }, no, yes)],
            focus: no,
          };
        },
      });
    });
}

const stateWord = (status, text) => {
  const key = `hardware.state_${status}`;
  const word = text(key);
  return word === key ? String(status) : word;
};

export function jobLine(entry, text = pageText, locale = undefined) {
  const when = Number.isFinite(entry.submitted_ms) ? new Date(entry.submitted_ms).toLocaleString(locale) : '';
  return text('hardware.job_line', {
    id: entry.id,
    provider: entry.provider,
    shots: entry.shots,
    state: stateWord(entry.status, text),
    when,
  });
}

function laterFailure(message) {
  const failure = new Error(message);
  failure.later = true;
  return failure;
}

// One provider command, its answer checked by its reader (hardware-state.js): what it read, or
// a failure with the reason the answer gives.
const ask = async (client, operation, ...values) => valueOf(await askProvider(client.commands, operation, ...values));

const askAfter = (client, id, cancelIt = false) => ask(client, 'providerJob', id, cancelIt === true).then((read) => read.job);

function nap(client, ms) {
  return new Promise((resolve) => {
    const timer = client.setTimer(() => resolve(), ms);
    client.wake = () => {
      client.clearTimer(timer);
      resolve();
    };
  });
}

// Asks after a running job with growing pauses until it ends, Cancel or "Wait in the
// background" ending a pause at once; answers the job done.
async function follow(client, job, progress = () => {}) {
  following(client, job.id);
  let pause = client.first;
  let asks = 0;
  let lastFailure = null;
  try {
    while (job.status === 'running') {
      progress(job, asks, lastFailure);
      if (client.stop === null) await nap(client, pause);
      if (client.stop === 'later') {
        watch(client, job.id);
        throw laterFailure(client.text('hardware.left_waiting', { id: job.id, provider: job.request.provider }));
      }
      const cancelling = client.stop === 'cancel';
      try {
        job = await askAfter(client, job.id, cancelling);
        lastFailure = null;
      } catch (failure) {
        if (cancelling) {
          watch(client, job.id);
          throw failure;
        }
        // The job is still at the provider: the failed ask shows in the progress line.
        lastFailure = messageOf(failure);
      }
      asks += 1;
      pause = nextPause(client, pause);
    }
  } finally {
    followed(client);
  }
  if (job.status === 'done') return job;
  if (job.status === 'cancelled') throw new Error(CANCELLED);
  throw new Error(job.error ?? `the job ${job.status}`);
}

// The run of the page's request on the chosen provider: priced, confirmed when not free
// (again whenever the provider's price moved from the one shown), started, followed.
async function run(client, request, progress = () => {}) {
  if (!client.provider) throw new Error(client.text('hardware.choose_provider'));
  const sent = providerRequest(request, client.provider);
  let shown = (await estimate(client, sent)).estimate;
  let confirmed = false;
  for (;;) {
    if (needsConfirmation(shown)) {
      if (!(await client.ask(shown))) throw new Error(CANCELLED);
      confirmed = true;
    }
    stopWith(client, null);
    const started = await ask(client, 'runOnProvider', client.provider, sent, confirmed, confirmed ? shown : null);
    if (started.reprice) {
      shown = started.reprice;
      continue;
    }
    return follow(client, started.job, (job, asks, failure) => progress({ job, asks, failure, status: job.status }));
  }
}

const estimate = (client, request) => ask(client, 'providerEstimate', client.provider, { ...request, provider: client.provider });

function progressText(client, report) {
  const job = report?.job ?? report;
  let words = client.text('hardware.waiting', { id: job?.id, provider: job?.request?.provider, asked: report?.asks ?? 0 });
  if (report?.failure) words += ` ${client.text('hardware.ask_failed', { why: report.failure })}`;
  return words;
}

// Follows one job in the background until it ends; a failed ask is passed over (the next
// pause asks again).
async function watch(client, id) {
  if (!startWatching(client, id)) return;
  let pause = client.first;
  for (;;) {
    await new Promise((resolve) => client.setTimer(resolve, pause));
    pause = nextPause(client, pause);
    let job;
    try {
      job = await askAfter(client, id, false);
    } catch {
      continue;
    }
    if (job.status === 'running') continue;
    stopWatching(client, id);
    if (job.status === 'done') client.onFinished(job);
    else client.onEnded(job);
    return;
  }
}

// Watches again the jobs the ledger lists as running; a ledger that cannot be read leaves
// none to watch (Your jobs says why when it is opened).
async function resume(client) {
  let listed = [];
  try {
    listed = await jobs(client);
  } catch {
    listed = [];
  }
  for (const entry of listed) if (entry.status === 'running') watch(client, entry.id);
}

const listing = (client) => ask(client, 'providerJobs');
const jobs = (client) => listing(client).then((read) => read.jobs);

async function providers(client) {
  const read = await ask(client, 'providersList');
  if (read.registry !== null) client.listedRegistry = read.registry;
  return read.providers;
}

function halt(client, how) {
  stopWith(client, how);
  client.wake();
}

// invoke: the desktop bridge's command call; ask (estimate): the confirmation; first, most:
// the first and the longest pause between two asks of a running job, in milliseconds;
// setTimer / clearTimer: the page's timers (a test's fake ones).
export function hardwareClient({
  invoke,
  ask: confirm,
  first = FIRST_PAUSE_MS,
  most = LONGEST_PAUSE_MS,
  setTimer = (f, ms) => setTimeout(f, ms),
  clearTimer = (t) => clearTimeout(t),
  text = pageText,
} = {}) {
  const client = Object.assign(hardwareState({ first, most }), {
    invoke,
    ask: confirm,
    commands: desktopClient(invoke),
    setTimer,
    clearTimer,
    text,
    // Where the provider list is read from, as the last listing named it.
    listedRegistry: null,
    wake: () => {},
    onFinished: () => {},
    onEnded: () => {},
  });
  return Object.assign(client, {
    providers: () => providers(client),
    registry: () => client.listedRegistry,
    select: (name) => choose(client, name),
    estimate: (request) => estimate(client, request).then((read) => read.estimate),
    run: (request, progress) => run(client, request, progress),
    follow: (job, progress) => follow(client, job, progress),
    nap: (ms) => nap(client, ms),
    progressText: (report) => progressText(client, report),
    cancel: () => halt(client, 'cancel'),
    later: () => halt(client, 'later'),
    jobs: () => jobs(client),
    // The jobs and the ledger's records that could not be read.
    listing: () => listing(client),
    askAfter: (id, cancelIt) => askAfter(client, id, cancelIt),
    resume: () => resume(client),
    watch: (id) => watch(client, id),
    methods: async () => ({ methods: [] }),
  });
}

// The list of the jobs sent from this computer; show (job): the frame shows a finished one.
export function jobsDialog(root, client, { show = () => {}, say = () => {}, text = pageText, locale } = {}) {
  const list = element('ul', { id: 'vl-hw-jobs-list', class: 'vl-hw-jobs' });
  let close = () => {};
  const failed = (failure) => say(messageOf(failure), 'bad');

  async function fill() {
    let entries = [];
    let unread = [];
    try {
      ({ jobs: entries, unread } = await client.listing());
    } catch (failure) {
      failed(failure);
    }
    if (entries.length === 0 && unread.length === 0) {
      list.replaceChildren(element('li', { class: 'vl-note', text: text('hardware.jobs_empty') }));
      return;
    }
    list.replaceChildren(...entries.map(item), ...unread.map(unreadItem));
  }

  // A record of the ledger that could not be read: a job sent, maybe still running and paid
  // for at its provider, is never dropped from the list unseen.
  const unreadItem = ({ where, why }) =>
    element('li', { class: 'vl-note bad', 'data-unread': '' }, where === null ? text('hardware.unread_somewhere', { why }) : text('hardware.unread', { why, where }));

  function item(entry) {
    const showIt = (job) => {
      show(job);
      close();
    };
    let action = null;
    if (entry.status === 'done') {
      action = element('button', {
        type: 'button',
        class: 'vl-btn',
        text: text('hardware.show'),
        onclick: () => client.askAfter(entry.id).then(showIt, failed),
      });
    } else if (entry.status === 'running') {
      action = element('button', {
        type: 'button',
        class: 'vl-btn',
        text: text('hardware.cancel_job'),
        onclick: () =>
          client.askAfter(entry.id, true).then((job) => {
            if (job.status === 'done') {
              showIt(job);
              return;
            }
            say(text('hardware.ended', { id: job.id ?? entry.id, provider: job.request.provider ?? entry.provider, why: job.error ?? job.status }), '');
            fill();
          }, failed),
      });
    }
    return element(
      'li',
      { 'data-id': entry.id, 'data-status': entry.status },
      element('span', { text: jobLine(entry, text, locale) }),
      entry.error ? element('span', { class: 'vl-note', text: ` ${entry.error}` }) : null,
      action,
    );
  }

  const opened = modal(root, {
    id: 'vl-hw-jobs',
    titleId: 'vl-hw-jobs-title',
    title: text('hardware.jobs'),
    onEscape: () => {},
    build: (closeIt) => {
      close = closeIt;
      const closeButton = element('button', { type: 'button', class: 'vl-btn', text: text('hardware.close'), onclick: closeIt });
      return { parts: [list, element('div', { class: 'vl-row vl-actions' }, closeButton)], focus: closeButton };
    },
  });
  return { dialog: opened.dialog, close: opened.close, filled: fill() };
}

// The where-to-run segment "Your hardware" and its picker (the provider list and Your jobs).
export function hardwareSwitch({ desktop, client = null, onPick = () => {}, say = () => {}, jobs = () => {}, text = pageText } = {}) {
  const seg = element('button', {
    type: 'button',
    id: 'vl-where-hardware',
    class: 'vl-seg',
    'data-where': 'hardware',
    'aria-pressed': 'false',
    title: desktop ? text('hardware.segment_title') : text('hardware.note'),
    text: text('hardware.segment'),
  });
  const select = element('select', { id: 'vl-provider', class: 'vl-select', 'aria-label': text('hardware.provider_label') });
  const jobsButton = element('button', {
    type: 'button',
    id: 'vl-hw-jobs-open',
    class: 'vl-btn',
    title: text('hardware.jobs_title'),
    text: text('hardware.jobs'),
  });
  const picker = element('span', { class: 'vl-hw', hidden: true }, select, jobsButton);

  async function pick() {
    if (!desktop || !client) {
      say(text('hardware.note'), '');
      return;
    }
    try {
      const listed = await client.providers();
      if (listed.length === 0) {
        say(text('hardware.no_providers', { registry: client.registry?.() ?? DEFAULT_REGISTRY, form: LIST_FORM }), '');
        return;
      }
      select.replaceChildren(...listed.map((p) => element('option', providerOption(p))));
      // A sentence of an earlier try (no providers, a list that did not read) no longer holds.
      say('', '');
      picker.hidden = false;
      fit();
      // With every entry unusable the picker shows why, and nothing is chosen.
      if (!listed.some((p) => !providerOption(p).disabled)) return;
      client.select(select.value);
      onPick();
    } catch (failure) {
      say(messageOf(failure), 'bad');
    }
  }

  // As wide as the provider chosen: a long line among the choices (the problem of an entry
  // that cannot be chosen) would push the header's controls out of their row.
  const fit = keepFitted(select);
  seg.addEventListener('click', () => pick());
  select.addEventListener('change', () => client?.select(select.value));
  jobsButton.addEventListener('click', () => jobs());
  return { seg, picker, select, pick };
}

// What becomes of a job that finished in the background: kept in the history through the run
// view, and said in the status line; a job that could not be kept is said too, with why, so
// its result is known to be at the provider still (Your jobs shows it).
export function keepFinished({ road, say, text = pageText }) {
  return (job) => {
    const named = { id: job.id, provider: job.request.provider };
    return road()
      .then((view) => view.keepProviderJob(job))
      .then(
        () => say(text('hardware.finished', named), 'ok'),
        (failure) => say(text('hardware.not_kept', { ...named, why: messageOf(failure) }), 'bad'),
      );
  };
}

// The provider road as the frame builds it in the desktop window: the client (`wrap` makes it
// write a generator out first, its `where` still the client's own), the segment and picker
// (`place` puts them in the where-to-run group), a finished background job kept in the
// history, an ended one said, and the jobs left running at the last close watched again.
// road (): a promise of the run view. Answers the wrapped client, the run view's hardware engine.
export function hardwareRoad({ invoke, root, wrap = (c) => c, place, choose, road, say, locale, text = pageText }) {
  const client = hardwareClient({ invoke, ask: confirmDialog(root, text), text });
  const engine = Object.defineProperty(wrap(client), 'where', { get: () => client.where, enumerable: true });
  const picker = hardwareSwitch({
    desktop: true,
    client,
    onPick: () => choose('hardware'),
    say,
    jobs: () => jobsDialog(root, client, { show: (job) => road().then((view) => view.showCollected(job)), say, text, locale }),
    text,
  });
  place(picker.seg, picker.picker);
  client.onFinished = keepFinished({ road, say, text });
  client.onEnded = (job) => say(text('hardware.ended', { id: job.id, provider: job.request.provider, why: job.error ?? job.status }), 'bad');
  client.resume();
  return engine;
}
