// The answer views: an answer in the engine's answer language, drawn statement by statement
// as it arrives, each view's engine call carried out here (a number the model wrote itself
// is refused by the engine with its code). The person pastes an answer and draws it, or asks
// the model for one; a finished answer is kept in the correctness record and can be taken,
// set aside or saved with its receipt. Every text of the model and the engine is set as text.
import { draw as drawCircuit } from '../../views/circuit-svg.js';
import { element, note, setBadge } from '../../views/dom.js';
import { methodName } from '../program/job-request.js';
import { amplitudesBlock, countsBlock, expectationsBlock } from '../../views/result-view.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/answer_views.js';
import zh from '../../texts/zh-CN/answer_views.js';
import { equivalenceBadge, verdictLine } from '../../views/verdict-view.js';
import { callFailed, messageOf } from '../../../engine/operations.js';
import { isObject } from '../../../engine/answers/reading.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import { answerState, askLayout, askMarker, askPrompt, askReading, askVerify, statementValue } from './answer-views-state.js';

addArea('answer_views', { en, 'zh-CN': zh });

export const ANSWER_FILE = 'answer.kqa';
// The placeholder: a sample in the answer language, whose words are its own in every language.
const SAMPLE = `root = Answer([bell, counts])\n${'```'}qasm bell\n…\ncounts = Histogram(@Sample(bell, 1000))`;
const JSON_SHOWN = 400;
const FENCE = '```';
const PROGRAM_OPENS = /^```(?:qasm|openqasm)\s+([A-Za-z_][A-Za-z0-9_]*)$/;

// The program block still open in a text that is still arriving: the last fence line (among
// all lines but the last) that opens a named program and that no later line of three
// backticks alone closes. Answers {name, text} or null.
export function openProgram(received) {
  const lines = received.split('\n').slice(0, -1);
  for (let i = lines.length - 1; i >= 0; i -= 1) {
    const line = lines[i].trim();
    if (line === FENCE) return null;
    const opens = PROGRAM_OPENS.exec(line);
    if (opens) return { name: opens[1], text: lines.slice(i + 1).join('\n') };
  }
  return null;
}

// The note that ends an answer: "{n} statements; {e} error(s)[ and {w} note(s)].".
export function endedNote(reading, text = pageText) {
  const e = Number(reading.errors ?? 0);
  const w = Number(reading.warnings ?? 0);
  return text('answer_views.ended', {
    n: reading.statements.length,
    errors: text(e === 1 ? 'answer_views.error' : 'answer_views.errors', { e }),
    notes: w > 0 ? text(w === 1 ? 'answer_views.warning' : 'answer_views.warnings', { w }) : '',
  });
}

// The saved answer: its text ending in exactly one line break, the marker and a line break.
export const savedAnswer = (answerText, marker) => `${answerText.replace(/\n*$/, '')}\n${marker}\n`;

// A correctness-record entry from a finished answer.
export function answerFields(reading, values) {
  const { statements } = reading;
  const codes = reading.diagnostics.map((d) => d.code);
  for (const value of Object.values(values)) for (const code of value.codes ?? []) if (!codes.includes(code)) codes.push(code);
  const fields = { codes: codes.filter((c) => typeof c === 'string' && c !== '') };
  const program = statements.find((s) => s.kind === 'program' && s.reads);
  if (program) fields.program = program.qasm;
  const okOf = (view) => statements.find((s) => s.view === view && values[s.name]?.ok === true);
  const receipt = okOf('Receipt');
  const digest = receipt && values[receipt.name].value?.result?.receipt?.digest;
  if (digest !== undefined && digest !== null) fields.receipt = digest;
  const verdict = okOf('Verdict');
  if (verdict) {
    const v = values[verdict.name].value;
    fields.verdict = { level: v?.level, holds: v?.holds };
    const check = verdict.expr?.args?.[0];
    const target = check?.call === 'Check' ? check.args?.[1] : undefined;
    const qasmOf = (ref) => statements.find((s) => s.name === ref)?.qasm;
    if (target?.ref !== undefined) fields.intent = { equivalent: qasmOf(target.ref) };
    else if (target?.object) {
      // An object reads as its [member, expression] pairs in order.
      const members = Array.isArray(target.object) ? target.object : [];
      const [only] = members;
      if (members.length === 1 && ['equivalent', 'prepares'].includes(only[0]) && only[1]?.ref !== undefined) {
        fields.intent = { [only[0]]: qasmOf(only[1].ref) };
      } else fields.intent = { distribution: Object.fromEntries(members.map(([k, v]) => [k, v?.value])) };
    }
  }
  return fields;
}

// The body of a card from its value.
function body(view, value, { engine, text }) {
  const box = element('div', { class: 'vl-av-body' });
  if (!value || value.ok === false) {
    box.append(element('p', { class: 'vl-warn', text: value?.error ?? text('answer_views.no_value') }));
    if (value?.code) box.append(note(text('answer_views.refusal', { code: value.code, outcome: value.outcome ?? '', meaning: value.meaning ?? '' })));
    return box;
  }
  const v = value.value ?? {};
  const noIds = (node) => {
    node.removeAttribute('id');
    return node;
  };
  switch (view) {
    case 'Text':
      box.append(element('p', { class: 'vl-ai-text', text: v.text ?? '' }));
      break;
    case 'Circuit':
    case 'program':
      box.append(v.layout ? element('div', { class: 'vl-av-circuit' }, drawCircuit(v.layout).svg) : note(v.why ?? text('answer_views.not_drawn')));
      if (v.description) box.append(element('details', {}, element('summary', { text: text('answer_views.in_words') }), element('p', { text: v.description })));
      break;
    case 'Histogram':
      box.append(note(`${methodName(v.method, text)}: ${v.why ?? ''}`));
      if (v.result?.counts) box.append(noIds(countsBlock(v.result, text)));
      break;
    case 'Expectation':
      if (Array.isArray(v.result?.expectations)) box.append(noIds(expectationsBlock(v.result, text)));
      break;
    case 'Amplitudes':
      if (Array.isArray(v.result?.amplitudes)) box.append(noIds(amplitudesBlock(v.result, text)));
      break;
    case 'Verdict':
      box.append(verdictLine(v, { sealed: false }));
      break;
    case 'Equivalence': {
      const seen = equivalenceBadge(v);
      box.append(element('p', {}, element('span', { class: ['vl-badge', seen.class], text: seen.text }), ' ', seen.why));
      break;
    }
    case 'Plan':
      box.append(element('p', {}, element('strong', { text: methodName(v.method, text) }), ' ', v.why ?? ''));
      break;
    case 'Compile': {
      const c = v.certificate ?? {};
      box.append(
        note(text('answer_views.compile', { verdict: c.verdict ?? '', gates: c.output?.counts?.gates ?? '', t_count: c.output?.counts?.t_count ?? '', bound: c.epsilon?.bound ?? '', budget: c.epsilon?.budget ?? '' })),
      );
      break;
    }
    case 'Receipt':
      box.append(...receiptBody(value.value, { engine, text }));
      break;
    default: {
      const json = JSON.stringify(v) ?? '';
      box.append(note(json.length > JSON_SHOWN ? json.slice(0, JSON_SHOWN) : json));
    }
  }
  return box;
}

// A Seal's value is computed unsigned (only the person's save signs it, with their key), so
// the engine's "no_receipt" is a receipt still to come, not one that fails; "invalid" is kept
// for a receipt that is there and does not verify. A check that answers after the answer was
// saved leaves the card saying what the saved file holds.
function receiptBody(sealed, { engine, text }) {
  const badge = element('span', { class: 'vl-badge', 'data-receipt': 'checking', text: text('answer_views.checking') });
  const words = element('span', { class: 'vl-why', text: text('answer_views.checking_here') });
  const receipt = sealed?.result?.receipt;
  const signedBy = isObject(receipt) ? note(text('answer_views.signed_by', { key: String(receipt.key ?? '').slice(0, 16) })) : null;
  askVerify(engine, sealed)
    .then(valueOf)
    .then(
      (answer) => {
        if (badge.dataset.receipt === 'saved') return;
        if (!isObject(receipt) && answer.reasons.includes('no_receipt')) {
          badge.dataset.receipt = 'unsigned';
          setBadge(badge, text('answer_views.unsigned'), '');
          words.textContent = text('answer_views.signed_on_save');
          return;
        }
        const { valid } = answer;
        badge.dataset.receipt = valid ? 'valid' : 'invalid';
        setBadge(badge, text(valid ? 'answer_views.valid' : 'answer_views.invalid'), valid ? 'ok' : 'bad');
        words.textContent = valid ? text('answer_views.seals', { names: (sealed?.request?.sealed ?? []).join(', ') }) : text('answer_views.does_not_verify');
      },
      (failure) => {
        if (badge.dataset.receipt === 'saved') return;
        badge.dataset.receipt = 'unchecked';
        setBadge(badge, text('answer_views.unchecked'), '');
        words.textContent = text('answer_views.not_checked', { message: messageOf(failure) });
      },
    );
  return [element('p', {}, badge, ' ', words), signedBy].filter(Boolean);
}

// A Receipt card once its answer is saved: what the file holds (the answer and its receipt's
// marker, signed by the key the marker names) in place of a receipt still to come; a card
// that already judged a receipt keeps its judgement and adds what the file holds.
function markSaved(card, { file, signer }, text) {
  const badge = card?.querySelector('[data-receipt]');
  if (!badge) return;
  const holds = signer ? text('answer_views.saved_holds', { file, key: signer.slice(0, 16) }) : text('answer_views.saved_holds_unsigned', { file });
  if (['unsigned', 'checking'].includes(badge.dataset.receipt)) {
    badge.dataset.receipt = 'saved';
    setBadge(badge, text('answer_views.saved_badge'), 'ok');
    badge.parentElement.querySelector('.vl-why').textContent = holds;
    return;
  }
  const shown = card.querySelector('.vl-av-saved');
  if (shown) shown.textContent = holds;
  else card.querySelector('.vl-av-body').append(element('p', { class: 'vl-note vl-av-saved', text: holds }));
}

const setCard = (card, state, words) => {
  card.dataset.state = state;
  card.querySelector('.vl-av-body').replaceWith(element('div', { class: 'vl-av-body' }, note(words)));
};

// A statement's value (answer-views-state.js asks it); an answer that does not read is the
// card's failure.
const evaluate = async (statement, complete, { engine, state }) => valueOf(await statementValue(engine, statement, state.received(), complete));

// A card for each statement the reading names that has none yet.
function addCards(reading, { els, cards, text }) {
  const byName = new Map(reading.statements.map((s) => [s.name, s]));
  for (const name of reading.order) {
    if (cards.has(name)) continue;
    const s = byName.get(name);
    const view = s?.kind === 'program' ? 'program' : s?.view;
    const card = element(
      'div',
      { class: 'vl-av-card', 'data-name': name, 'data-state': 'waiting' },
      element('div', { class: 'vl-av-what' }, element('strong', { text: name }), view ? ` · ${view}` : ''),
      element('div', { class: 'vl-av-body' }, note(text('answer_views.waiting'))),
    );
    cards.set(name, card);
    els.shell.append(card);
  }
}

// Each statement's card as the reading leaves it: left out, waiting on names, or drawn from
// its value.
async function settleCards(reading, complete, view) {
  const { state, cards, text } = view;
  for (const { name, statement, step, waiting } of state.steps(reading)) {
    const card = cards.get(name);
    if (step === 'dropped') setCard(card, 'dropped', text('answer_views.left_out'));
    else if (step === 'pending') setCard(card, 'pending', text('answer_views.pending', { names: waiting.length > 0 ? waiting.join(', ') : text('answer_views.what_it_names') }));
    else {
      setCard(card, 'running', text('answer_views.running'));
      const kind = statement.kind === 'program' ? 'program' : statement.view;
      let value;
      try {
        value = await evaluate(statement, complete, view);
      } catch (failure) {
        value = callFailed(failure);
      }
      state.keep(name, value);
      card.querySelector('.vl-av-body').replaceWith(body(kind, value, view));
      card.dataset.state = value.ok === false ? 'refused' : 'drawn';
      card.dataset.view = kind ?? '';
    }
  }
}

// The program still arriving, drawn under its name; a drawing that fails leaves what was shown.
async function drawArriving(complete, { engine, state, els, text }) {
  const open = complete ? null : openProgram(state.received());
  if (open && open.text !== '') {
    try {
      const layout = valueOf(await askLayout(engine, open.text));
      els.live.replaceChildren(element('p', { class: 'vl-note', text: text('answer_views.arriving', { name: open.name }) }), drawCircuit(layout).svg);
    } catch {
      // the arriving area keeps what it showed: the program is still being written
    }
  } else if (!open) els.live.replaceChildren();
}

function showDiagnostics(reading, { els, text }) {
  els.diags.replaceChildren(
    ...reading.diagnostics.map((d) =>
      element(
        'li',
        { class: ['vl-av-diag', d.severity], 'data-code': d.code, 'data-severity': d.severity },
        element('span', { class: ['vl-badge', d.severity === 'error' ? 'bad' : ''], text: d.code }),
        text('answer_views.line', { line: d.line, message: d.message }),
      ),
    ),
  );
}

// Reads the answer received so far (the whole of it when complete) and shows what it holds.
async function update(complete, view) {
  const { engine, state, els, node } = view;
  const reading = valueOf(await askReading(engine, complete, state.received()));
  if (reading.error !== null) {
    els.diags.replaceChildren(element('li', { class: 'vl-av-diag error', text: reading.error }));
    return reading;
  }
  node.dataset.root = reading.root;
  addCards(reading, view);
  await settleCards(reading, complete, view);
  await drawArriving(complete, view);
  showDiagnostics(reading, view);
  return reading;
}

// A reading that failed as a whole (the engine could not be asked) says so in the problems list.
function showFailure(failure, { els, text }) {
  els.diags.replaceChildren(element('li', { class: 'vl-av-diag error', text: text('answer_views.failed', { message: messageOf(failure) }) }));
}

// The answer view. engine: a client with `answer`, `layout` and `verify`; ended ({answer,
// failure, text, values}): called when an answer ends (answer null and the failure when its
// last reading failed).
export function answerView({ engine, ended = () => {}, text = pageText }) {
  const els = {
    shell: element('div', { class: 'vl-av-shell' }),
    live: element('div', { class: 'vl-av-live' }),
    diags: element('ul', { class: 'vl-av-diags' }),
  };
  const node = element('div', { id: 'vl-av', class: 'vl-av' }, els.shell, els.live, els.diags);
  const state = answerState();
  const view = { engine, text, state, els, node, cards: new Map() };
  let chain = Promise.resolve();

  // Readings run one after another.
  const queue = (complete) => {
    const next = chain.then(() => update(complete, view));
    // Each failure reaches whoever awaits that reading (feed and end show it); the chain only
    // keeps the order, and goes on after a failure.
    chain = next.catch(() => undefined);
    return next;
  };

  return {
    node,
    feed(piece) {
      if (!state.add(piece)) return chain;
      return queue(false).catch((failure) => showFailure(failure, view));
    },
    async end() {
      let failure = null;
      const final = await queue(true).catch((failed) => {
        failure = failed;
        showFailure(failed, view);
        return null;
      });
      for (const name of state.unsettled([...view.cards.keys()])) setCard(view.cards.get(name), 'dropped', text('answer_views.never'));
      node.dataset.done = 'true';
      ended({ answer: final, failure, text: state.received(), values: state.values() });
    },
    reset() {
      state.reset();
      view.cards = new Map();
      els.shell.replaceChildren();
      els.live.replaceChildren();
      els.diags.replaceChildren();
      delete node.dataset.done;
      delete node.dataset.root;
    },
    text: () => state.received(),
    // saving (name): the card of statement `name` as it stands when a save begins, answered as
    // the function that marks it saved ({file, signer}), so an answer drawn meanwhile is left alone.
    saving: (name) => {
      const card = view.cards.get(name);
      return (saved) => markSaved(card, saved, text);
    },
  };
}

// The answer saved with its receipt: the marker asked of the engine, the file written by the
// frame's save (a path on the desktop, a download's name in the browser). The status note says
// where it went and the Receipt card what it holds; a failure says why and changes no card.
async function saveWithReceipt({ engine, saveFile, desktop, view, status, text }, answerText, seal, sealed) {
  const markSavedCard = view.saving(seal);
  let marked;
  let where;
  try {
    marked = valueOf(await askMarker(engine, { text: answerText, statement: seal, sealed }));
    where = await saveFile(ANSWER_FILE, savedAnswer(answerText, marked.marker), 'text/plain');
  } catch (failure) {
    status.textContent = text('answer_views.not_saved', { message: messageOf(failure) });
    return;
  }
  const file = typeof where === 'string' && where !== '' ? where : ANSWER_FILE;
  status.textContent = desktop ? text('answer_views.saved', { path: file }) : text('answer_views.downloaded', { name: file });
  markSavedCard({ file, signer: marked.signer });
}

// The pane. engine: the frame engine; model (): the assistant's model client; program ():
// the editor text; record: the correctness record; saveFile: the frame's (answering the path
// written on the desktop, the download's name in the browser); desktop: the page is in the
// desktop window.
export function answersPane({ engine, model = () => null, program = () => '', record = null, saveFile = async () => null, desktop = false, text = pageText }) {
  const question = element('input', { id: 'vl-av-q', class: 'vl-input', placeholder: text('answer_views.question'), 'aria-label': text('answer_views.question_label') });
  const askButton = element('button', { type: 'button', class: 'vl-btn', text: text('answer_views.ask') });
  const input = element('textarea', { id: 'vl-av-input', class: 'vl-input vl-av-input', rows: 6, spellcheck: 'false', 'aria-label': text('answer_views.input_label'), lang: 'en', placeholder: SAMPLE });
  const drawButton = element('button', { type: 'button', class: 'vl-btn', text: text('answer_views.draw') });
  const status = element('p', { id: 'vl-av-status', class: 'vl-note' });
  const after = element('div', { id: 'vl-av-after', class: 'vl-actions', hidden: true });
  let task = null;
  let modelName = null;

  const view = answerView({
    engine,
    text,
    ended: async ({ answer, failure, text: answerText, values }) => {
      if (!answer) {
        status.textContent = text('answer_views.failed', { message: messageOf(failure) });
        return;
      }
      if (answer.error !== null) return;
      status.textContent = endedNote(answer, text);
      const entry = record ? await record.record({ ...answerFields(answer, values), model: modelName, task: task ?? '' }) : null;
      const action = (words, onClick) => element('button', { type: 'button', class: 'vl-btn', text: words, onclick: onClick });
      const buttons = [
        action(text('answer_views.take'), () => {
          record?.decide(entry, 'accepted');
          status.textContent = text('answer_views.taken');
        }),
        action(text('answer_views.not_this'), () => {
          record?.decide(entry, 'rejected');
          status.textContent = text('answer_views.set_aside');
        }),
      ];
      const seal = answer.statements.find((s) => s.view === 'Receipt' && values[s.name]?.ok === true);
      if (seal) {
        // A press while the save is under way is dropped.
        let saving = false;
        buttons.push(
          action(text('answer_views.save'), async () => {
            if (saving) return;
            saving = true;
            try {
              await saveWithReceipt({ engine, saveFile, desktop, view, status, text }, answerText, seal.name, values[seal.name].value);
            } finally {
              saving = false;
            }
          }),
        );
      }
      after.replaceChildren(...buttons);
      after.hidden = false;
    },
  });

  function start(words) {
    view.reset();
    after.hidden = true;
    status.textContent = words;
  }

  async function draw(answerText = input.value) {
    start(text('answer_views.drawing'));
    task = null;
    modelName = null;
    for (const line of answerText.match(/[^\n]*\n|[^\n]+$/g) ?? []) await view.feed(line);
    await view.end();
  }

  async function ask() {
    const asked = question.value.trim();
    if (asked === '') return;
    const client = model();
    start(text('answer_views.asking'));
    task = asked;
    modelName = client?.name || null;
    try {
      const { prompt } = valueOf(await askPrompt(engine));
      const body = {
        temperature: 0,
        messages: [
          { role: 'system', content: `${prompt}\nWrite only the answer, in the layer; prose goes in Text views.` },
          { role: 'user', content: `${asked}\n\n(The program in the editor:)\n${FENCE}qasm\n${program()}\n${FENCE}` },
        ],
      };
      if (client?.name) body.model = client.name;
      await client.stream(body, (piece) => view.feed(piece));
      await view.end();
    } catch (failure) {
      status.textContent = text('answer_views.could_not', { message: messageOf(failure) });
    }
  }

  drawButton.addEventListener('click', () => draw());
  askButton.addEventListener('click', ask);
  const node = element(
    'details',
    { id: 'vl-answers', class: 'vl-pane vl-answers' },
    element('summary', { text: text('answer_views.title') }),
    note(text('answer_views.note')),
    element('div', { class: 'vl-row' }, question, askButton),
    input,
    element('div', { class: 'vl-actions' }, drawButton),
    status,
    view.node,
    after,
  );
  return { node, view, draw, ask };
}
