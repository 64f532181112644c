// The assistant pane: the model server and model the person chose (kept on this device),
// Connect, how the assistant helps and when it speaks, the correctness record's section, the
// quick questions, the hint offered when the person seems stuck, and the log in which tool
// calls, retries, answers and the checked proposals appear. Every text of the model and the
// engine is set as text, never as markup.
import './assistant-area.js';
import { createAssistant } from './assistant.js';
import { STANCES, questionFor } from './assistant-prompts.js';
import { correctnessRecord, proposalFields, recordSection } from '../../stores/correctness-record.js';
import { element, setBadge } from '../../views/dom.js';
import { modelClient, withoutUserPart } from './model-client.js';
import { methodName } from '../program/job-request.js';
import { shortBits } from '../../views/result-format.js';
import { readStored, storedDefault } from '../../stores/stored.js';
import { keptRecord } from '../../stores/set-aside.js';
import { fields, oneOf, readShape, text as textShape } from '../../stores/record-shape.js';
import { setAsideNote } from '../../views/set-aside.js';
import { currentLocale, text as pageText } from '../../texts/index.js';
import { verdictBadge } from '../../views/verdict-view.js';
import { messageOf } from '../../../engine/operations.js';
import { handCredential, stuckClock } from './assistant-state.js';

const SETTINGS_KEY = 'kiv.velmora.assistant';
const ORGANIC_KEY = 'kiv.velmora.organic';
export const STUCK_MS = 45000;
export const TOOL_SHOWN = 2000;
const OUTCOMES_SHOWN = 4;
const INITIATIVES = [
  ['asked', 'ai.when_asked'],
  ['hint', 'ai.when_stuck'],
];

// The quick questions: the label's key and the question sent, the same in every language.
export const QUICK = [
  ['ai.q.question', 'Ask me one question about this program that would help me see what it does or how to make it better. Use the tools first if they help, and do not give the answer.'],
  ['ai.q.hint', 'Give me one hint toward what is wrong or could be better in this program: point at where to look, not at the fix. Use the tools to find it first.'],
  ['ai.q.explain', 'Explain what this program does, step by step, and what its result shows.'],
  ['ai.q.method', 'Why does the engine pick this method for this job, and what would make it pick another?'],
  ['ai.q.fix', 'The program has a problem. Find it with the tools and give the corrected whole program.'],
];
const HINT = QUICK[1];

// The file settings set aside are saved as.
const SET_ASIDE_FILE = 'assistant.settings.damaged.json';

// The settings as kept: the model server's address, the model, and a stance and an initiative
// of those offered.
const SETTINGS = fields(
  {},
  { endpoint: textShape, model: textShape, stance: oneOf(...STANCES.map((s) => s.key)), initiative: oneOf(...INITIATIVES.map(([key]) => key)) },
);

// The stored settings read whole and laid over the defaults: {ok: true, value} or {ok: false,
// fault} for settings that are not of their kinds, or name a stance or initiative not offered.
export function readSettings(stored) {
  const read = readShape(SETTINGS, stored);
  return read.ok ? { ...read, value: { ...storedDefault(SETTINGS_KEY), ...read.value } } : read;
}

// The name shown for a model identifier: its last path segment without a final ".gguf".
export function shownModelName(id) {
  const last = String(id ?? '').split(/[/\\]/).pop();
  return last.replace(/\.gguf$/i, '');
}

// A tool's result as the log shows it: its JSON text, the first 2000 characters and "…".
export function shownToolResult(result, limit = TOOL_SHOWN) {
  const json = JSON.stringify(result, null, 2) ?? 'null';
  return json.length <= limit ? json : `${json.slice(0, limit)}…`;
}

// The stance sent with a question: "questions" while exploring on one's own; with the
// feature "assistant_asks" on, "questions" when a study holds it, else the chosen one; with
// it off, "suggest".
export function stanceSent(chosen, { organic = false, on = true, held = false } = {}) {
  if (organic) return 'questions';
  if (!on) return 'suggest';
  return held ? 'questions' : chosen;
}

// One line of the model's prose: **bold** and `code` kept as such, each $…$ pair dropped
// around its text.
function proseLine(line) {
  const nodes = [];
  let at = 0;
  for (const match of line.matchAll(/\*\*(.+?)\*\*|`([^`]+)`/g)) {
    if (match.index > at) nodes.push(line.slice(at, match.index).replace(/\$([^$]+)\$/g, '$1'));
    nodes.push(match[1] !== undefined ? element('strong', { text: match[1] }) : element('code', { text: match[2] }));
    at = match.index + match[0].length;
  }
  if (at < line.length) nodes.push(line.slice(at).replace(/\$([^$]+)\$/g, '$1'));
  return nodes;
}

// The model's text as nodes: the pieces between fence lines are program text, the others,
// when not blank, paragraphs of prose whose lines are kept apart.
const FENCE_LINE = /^```[A-Za-z0-9_+-]*[ \t]*$/;
export function modelText(answer) {
  const nodes = [];
  let code = false;
  let lines = [];
  const flush = () => {
    if (code) nodes.push(element('pre', { class: 'vl-ai-code', text: lines.join('\n') }));
    else if (lines.join('').trim() !== '') {
      const paragraph = element('p', { class: 'vl-ai-text' });
      lines.forEach((line, i) => {
        if (i > 0) paragraph.append(element('br'));
        paragraph.append(...proseLine(line));
      });
      nodes.push(paragraph);
    }
    lines = [];
  };
  for (const line of String(answer).split(/\r?\n/)) {
    if (FENCE_LINE.test(line)) {
      flush();
      code = !code;
    } else lines.push(line);
  }
  flush();
  return nodes;
}

const field = (id, value, extra = {}) =>
  element('input', { id, class: 'vl-input', value, spellcheck: 'false', autocomplete: 'off', autocapitalize: 'off', ...extra });
const labelled = (words, control) => element('label', { class: 'vl-field' }, element('span', { text: words }), control);
const button = (id, words, extra = {}) => element('button', { type: 'button', class: 'vl-btn', id, text: words, ...extra });
const line = (cls, ...children) => element('li', { class: cls }, ...children);
function list(id, choices, value) {
  const select = element('select', { id, class: 'vl-select' });
  for (const [key, words] of choices) select.append(element('option', { value: key, text: words }));
  select.value = value;
  return select;
}

// The pane's elements; aside: the note of settings set aside; quickAsk (question, label) asks
// a quick question.
function paneNodes({ text, settings, section, aside, quickAsk }) {
  const state = element('span', { id: 'vl-ai-state', class: 'vl-badge', text: text('ai.not_connected') });
  // Why the assistant is not connected, in words beside the badge (the title alone is seen
  // only under the pointer).
  const reason = element('span', { id: 'vl-ai-why', class: 'vl-ai-why', hidden: true });
  const gear = button('vl-ai-gear', text('ai.gear'), { 'aria-expanded': 'false', 'aria-controls': 'vl-ai-settings' });
  const endpoint = field('vl-ai-endpoint', settings.endpoint);
  const modelField = field('vl-ai-model', settings.model, { placeholder: text('ai.model_placeholder') });
  const connectButton = button('vl-ai-connect', text('ai.connect'));
  // Said once a user name and password typed in the address were taken out of it: under the
  // Connect button, so that its showing, which the press on Connect itself sets off (the field
  // loses focus and is read), does not move the button from under the pointer before release.
  const credentialNote = element('p', { class: 'vl-note', id: 'vl-ai-credential', hidden: true });
  const panel = element(
    'div',
    { id: 'vl-ai-settings', class: 'vl-ai-settings', hidden: true },
    labelled(text('ai.server'), endpoint),
    labelled(text('ai.model'), modelField),
    element('div', { class: 'vl-actions' }, connectButton),
    credentialNote,
    element('p', { class: 'vl-note', text: text('ai.settings_note') }),
  );
  const stanceList = list('vl-ai-stance', STANCES.map((s) => [s.key, text(s.label)]), settings.stance);
  const initiativeList = list('vl-ai-initiative', INITIATIVES.map(([key, words]) => [key, text(words)]), settings.initiative);
  const stuckButton = button('vl-ai-stuck', text('ai.stuck'), { hidden: true });
  const quick = element(
    'div',
    { id: 'vl-ai-quick', class: 'vl-ai-quick' },
    QUICK.map(([label, question]) => button(null, text(label), { onclick: () => quickAsk(question, text(label)) })),
    stuckButton,
  );
  const log = element('ol', { id: 'vl-ai-log', class: 'vl-ai-log', 'aria-live': 'polite' }, element('li', { class: 'vl-note', text: text('ai.intro') }));
  const input = element('textarea', { id: 'vl-ai-input', class: 'vl-input vl-ai-input', rows: 2, placeholder: text('ai.placeholder'), 'aria-label': text('ai.ask_label') });
  const send = element('button', { type: 'button', id: 'vl-ai-send', class: 'vl-btn vl-primary', text: text('ai.ask') });
  // Said over the question box when Ask finds it empty.
  const needed = element('p', { id: 'vl-ai-needed', class: 'vl-warn vl-ai-needed', role: 'status', hidden: true });
  const node = element(
    'section',
    { id: 'vl-ai', class: 'vl-pane vl-ai' },
    element('div', { class: 'vl-head' }, element('h2', { text: text('ai.title') }), state, reason, gear),
    aside.node,
    panel,
    element('div', { class: 'vl-ai-modes' }, labelled(text('ai.how'), stanceList), labelled(text('ai.when'), initiativeList)),
    section.node,
    quick,
    log,
    needed,
    element('div', { class: 'vl-ai-ask' }, input, send),
  );
  return { node, state, reason, gear, endpoint, modelField, connectButton, credentialNote, panel, stanceList, initiativeList, stuckButton, log, needed, input, send };
}

function badge(pane, words, cls, title = '') {
  setBadge(pane.state, words, cls);
  pane.state.title = title;
  pane.reason.hidden = true;
  pane.reason.textContent = '';
}

// The badge "not connected" after a failure, with the failure's message as its reason.
function notConnected(pane, failure) {
  const message = messageOf(failure);
  badge(pane, pane.text('ai.not_connected'), 'bad', message);
  pane.reason.textContent = pane.text('ai.why_not_connected', { error: message });
  pane.reason.hidden = false;
  pane.connected = false;
}

// The log follows what is added at its end, so that a new answer lands in view, unless the
// person has scrolled up in it to read: then it stays where they are.
const AT_END_PX = 4;
function logged(log, change, { follow = false } = {}) {
  const atEnd = log.scrollHeight - log.scrollTop - log.clientHeight <= AT_END_PX;
  change();
  if (follow || atEnd) log.scrollTop = log.scrollHeight;
}

function setNote(pane, words) {
  pane.credentialNote.textContent = words;
  pane.credentialNote.hidden = false;
}

// The user part of the server's address never stays in the field or in the page's storage:
// the desktop keeps it in its credential store and adds it to the address of each call to
// that server; the browser keeps it for the page's life. Calls wait until it is handed over.
function takeCredential(pane) {
  const { endpoint, text } = pane;
  const typed = withoutUserPart(endpoint.value);
  if (typed.credential === null) return;
  endpoint.value = typed.address;
  if (!pane.desktop) {
    pane.credential = typed.credential;
    setNote(pane, text('ai.credential_kept_browser'));
    return;
  }
  pane.handedOver = handCredential(pane.engine, endpoint.value, typed.credential).then((kept) => {
    if (kept.ok) setNote(pane, text('ai.credential_kept_desktop'));
    else pane.say(kept.error, 'bad');
  });
}

function store(pane) {
  takeCredential(pane);
  Object.assign(pane.settings, {
    endpoint: pane.endpoint.value.trim(),
    model: pane.modelField.value.trim(),
    stance: pane.stanceList.value,
    initiative: pane.initiativeList.value,
  });
  pane.keptSettings.write(pane.settings);
}

function client(pane) {
  store(pane);
  const { settings } = pane;
  const model = modelClient({ endpoint: settings.endpoint, name: settings.model, desktop: pane.desktop, engine: pane.engine, fetch: pane.fetch, text: pane.text, credential: pane.credential });
  const afterHandOver = (call) => async (...args) => {
    await pane.handedOver;
    return call(...args);
  };
  return { ...model, chat: afterHandOver(model.chat), models: afterHandOver(model.models), stream: afterHandOver(model.stream) };
}

// The assistant object, kept while the server and model stay the same (and with it the
// history of the exchange).
function assistantOf(pane) {
  const model = client(pane);
  const { current } = pane;
  if (current && current.model.endpoint === model.endpoint && current.model.name === model.name) return current;
  const { features } = pane;
  pane.current = createAssistant({
    engine: pane.engine,
    model,
    context: pane.context,
    stance: () => stanceSent(pane.stanceList.value, { organic: pane.organic(), on: features.on('assistant_asks'), held: features.held('assistant_asks') }),
    rules: pane.rules,
    text: pane.text,
  });
  return pane.current;
}

async function connect(pane) {
  const { text } = pane;
  badge(pane, text('ai.connecting'), 'run');
  try {
    const ids = await client(pane).models();
    const name = ids.length > 0 ? shownModelName(ids[0]) : '';
    badge(pane, name ? `${text('ai.connected')} · ${name}` : text('ai.connected'), 'ok', ids[0] ?? '');
    pane.connected = true;
    if (pane.modelField.value.trim() === '' && ids.length > 0) {
      pane.modelField.value = ids[0];
      store(pane);
    }
  } catch (failure) {
    notConnected(pane, failure);
  }
}

// What a proposal that reads did when it ran here: the method and the top outcomes, or why it
// did not run.
function ranWords(proposal, text) {
  if (!proposal.job) return text('ai.did_not_run', { error: proposal.error ?? '' });
  let ran = text('ai.ran_here', { method: methodName(proposal.job.method, text) });
  const counts = proposal.job.result?.counts;
  if (counts && typeof counts === 'object' && Object.keys(counts).length > 0) {
    const top = Object.entries(counts)
      .sort(([, a], [, b]) => b - a)
      .slice(0, OUTCOMES_SHOWN)
      .map(([bits, count]) => `${shortBits(bits, text)}: ${count}`);
    ran += `; ${top.join(', ')}`;
  }
  return ran;
}

function proposalBlock(pane, proposal, task, modelName) {
  const { record, text } = pane;
  const block = element('div', { class: 'vl-ai-proposal' });
  let entry = null;
  const recorded = record.record(proposalFields(proposal, { model: modelName || null, task })).then((index) => (entry = index));
  if (proposal.verdict) block.append(verdictBadge(proposal.verdict), ' ');
  const { lint } = proposal;
  if (!lint.ok) {
    block.append(element('span', { class: 'vl-badge bad', text: text('ai.does_not_parse') }), element('span', { class: 'vl-why', text: lint.error }));
  } else {
    block.append(element('span', { class: 'vl-badge ok', text: text('ai.checked', { qubits: lint.value.qubits, gates: lint.value.gates }) }), element('span', { class: 'vl-why', text: ranWords(proposal, text) }));
    if (pane.organic()) block.append(element('span', { class: 'vl-ai-held', text: text('ai.organic') }));
    else {
      const apply = button(null, text('ai.apply'), { class: 'vl-btn vl-ai-apply' });
      apply.addEventListener('click', async () => {
        await recorded;
        record.decide(entry, 'accepted');
        const hand = modelName ? { kind: 'assistant', name: modelName } : { kind: 'assistant' };
        await pane.propose(proposal.qasm, hand, text('ai.offered'));
      });
      block.append(apply);
    }
  }
  const reject = button(null, text('ai.not_this'), { class: 'vl-btn vl-ai-reject' });
  reject.addEventListener('click', async () => {
    reject.disabled = true;
    block.classList.add('vl-set-aside');
    await recorded;
    record.decide(entry, 'rejected');
  });
  block.append(reject);
  return block;
}

function answerLine(pane, event, task, modelName) {
  const { text } = pane;
  const li = line('vl-ai-answer', modelText(event.text));
  for (const proposal of event.proposals) li.append(proposalBlock(pane, proposal, task, modelName));
  if (event.unsourced.length > 0) li.append(element('p', { class: 'vl-ai-unsourced', text: text('ai.unsourced', { list: event.unsourced.join(', ') }) }));
  const usage = event.usage;
  if (usage && usage.total_tokens !== undefined && usage.total_tokens !== null) {
    li.append(element('p', { class: 'vl-note', text: text('ai.tokens', { into: usage.prompt_tokens ?? '?', out: usage.completion_tokens ?? '?' }) }));
  }
  return li;
}

// What the log shows of one event of a question, before the "thinking" line or, for the
// answer, in its place.
function logEvent(pane, event, thinking, question, modelName) {
  const { text, log } = pane;
  if (event.type === 'tool') {
    logged(log, () =>
      thinking.before(
        line('vl-ai-tool', element('details', {}, element('summary', { text: text('ai.used', { name: event.name }) }), element('pre', { class: 'vl-ai-code', text: shownToolResult(event.result) }))),
      ),
    );
  } else if (event.type === 'retry') {
    logged(log, () => thinking.before(line('vl-ai-tool', text('ai.retry', { error: event.error }))));
  } else if (event.type === 'answer') {
    pane.connected = true;
    // The server answered: an earlier failure's reason no longer holds.
    pane.reason.hidden = true;
    logged(log, () => {
      thinking.remove();
      log.append(answerLine(pane, event, question, modelName));
    });
  }
}

// A question from the box, a quick question or the stuck button; label: what the log shows.
async function ask(pane, question, label = question) {
  const { send, log, text } = pane;
  if (send.disabled) return;
  send.disabled = true;
  pane.needed.hidden = true;
  const thinking = line('vl-ai-tool', text('ai.thinking'));
  // The person's own question brings the log to its end, where its answer will come.
  logged(log, () => log.append(line('vl-ai-user', label), thinking), { follow: true });
  try {
    const helper = assistantOf(pane);
    await helper.ask(questionFor(question, pane.locale), (event) => logEvent(pane, event, thinking, question, helper.model.name));
  } catch (failure) {
    logged(log, () => {
      thinking.remove();
      log.append(line('vl-ai-error', text('ai.error', { error: messageOf(failure) })));
    });
    notConnected(pane, failure);
  } finally {
    thinking.remove();
    send.disabled = false;
  }
}

function offerHint(pane) {
  if (pane.initiativeList.value === 'hint') pane.stuckButton.hidden = false;
}

// The stuck clock's delay: the root's data-stuck-ms when it is a number, else 45 s.
function stuckDelay(root) {
  const ms = root?.dataset?.stuckMs;
  return ms !== undefined && ms !== '' && Number.isFinite(Number(ms)) ? Number(ms) : STUCK_MS;
}

function wire(pane) {
  const { gear, panel, endpoint, modelField, stanceList, initiativeList, stuckButton, input, send, text } = pane;
  gear.addEventListener('click', () => {
    panel.hidden = !panel.hidden;
    gear.setAttribute('aria-expanded', String(!panel.hidden));
  });
  pane.connectButton.addEventListener('click', () => connect(pane));
  for (const control of [endpoint, modelField, stanceList]) control.addEventListener('change', () => store(pane));
  // An address stored with its user part before it was kept apart is taken apart once.
  if (withoutUserPart(endpoint.value).credential !== null) store(pane);
  initiativeList.addEventListener('change', () => {
    store(pane);
    if (initiativeList.value === 'asked') stuckButton.hidden = true;
  });
  stuckButton.addEventListener('click', () => {
    stuckButton.hidden = true;
    ask(pane, HINT[1], text(HINT[0]));
  });
  // An empty box sends nothing: it says so over the box and takes the focus there.
  const askTyped = () => {
    if (send.disabled) return;
    const question = input.value.trim();
    if (question === '') {
      pane.needed.textContent = text('ai.question_needed');
      pane.needed.hidden = false;
      input.focus();
      return;
    }
    input.value = '';
    ask(pane, question);
  };
  input.addEventListener('input', () => (pane.needed.hidden = true));
  send.addEventListener('click', askTyped);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      askTyped();
    }
  });
}

// engine: the frame engine; desktop: the window's commands carry the model's requests;
// context () → {qasm, job, last}; rules () → the person's rules; saveFile, say, propose: the
// frame's; organic () and features {on (name), held (name)}: exploring on one's own and the
// feature flags; failedRuns (): the run view's count; root: the page's root element.
export function assistantPane(options) {
  const {
    engine,
    desktop = false,
    context = () => ({}),
    rules = async () => [],
    saveFile = async () => null,
    say = () => {},
    propose = async () => null,
    organic = () => readStored(ORGANIC_KEY) === true,
    features = { on: () => true, held: () => false },
    failedRuns = () => 0,
    root = null,
    fetch,
    locale = currentLocale(),
    store,
    text = pageText,
  } = options;
  const keptSettings = keptRecord(SETTINGS_KEY, { store, read: readSettings });
  const settings = keptSettings.value;
  const record = correctnessRecord({ engine, store });
  const section = recordSection({ record, saveFile, say, text });
  const pane = { engine, desktop, context, rules, say, propose, organic, features, fetch, locale, text, settings, keptSettings, record };
  // Said while settings kept on this device that did not read are kept aside.
  const aside = setAsideNote({ id: 'vl-ai-aside', sentence: 'ai.settings_set_aside', download: 'ai.download_settings_set_aside', file: SET_ASIDE_FILE, save: saveFile, text, record: keptSettings });
  aside.show(keptSettings.asides());
  Object.assign(pane, paneNodes({ text, settings, section, aside, quickAsk: (question, label) => ask(pane, question, label) }));
  Object.assign(pane, { connected: false, current: null, credential: null, handedOver: Promise.resolve() });
  const stuck = stuckClock({ delay: () => stuckDelay(root), onStuck: () => offerHint(pane) });
  wire(pane);

  // The lint's word on the program: a problem starts the stuck clock, a reading stops it.
  function linted(ok) {
    if (!ok) return stuck.problem();
    stuck.reads();
    if (failedRuns() === 0) pane.stuckButton.hidden = true;
  }

  return {
    node: pane.node,
    ask: (question, label) => ask(pane, question, label),
    connect: () => connect(pane),
    offerHint: () => offerHint(pane),
    linted,
    record,
    client: () => client(pane),
    connected: () => pane.connected,
    assistant: () => (pane.connected ? assistantOf(pane) : null),
    setStanceEnabled: (enabled) => (pane.stanceList.disabled = !enabled),
  };
}
