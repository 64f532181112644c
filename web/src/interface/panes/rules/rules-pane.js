// The rules for proposals: which gates a proposal may add, which gates and text it must not
// bring in, whether the qubit declarations are held, and which lines the next proposal must
// keep to; the block in the program pane that states them, kept on the device, and the one
// locks object they travel to the engine as. Held lines are read from the program text itself.
import { element } from '../../views/dom.js';
import { keptRecord } from '../../stores/set-aside.js';
import { setAsideNote } from '../../views/set-aside.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/rules.js';
import zh from '../../texts/zh-CN/rules.js';
import { LOCK, UNLOCK, heldLineMarks, holdChanges, selectedLines } from '../../../editor/held-lines.js';
import { askHeld, isRegion, locksOf, readRules, ruleCount, rulesState } from './rules-state.js';

addArea('rules', { en, 'zh-CN': zh });

const RULES_KEY = 'kiv.velmora.rules';
// The file rules set aside are saved as.
const SET_ASIDE_FILE = 'rules.damaged.json';

// selection () → [first, last] of the editor's main selection; hold (first, last) marks those
// lines held; changed () after any rule changes; refused () when the device refuses to keep them;
// setAside (): told when kept rules did not read and were set aside; saveFile (name, text,
// type): where a text set aside was saved.
export function rulesPane({ selection, hold, changed = () => {}, refused = () => {}, setAside = () => {}, saveFile = async (name) => name, text = pageText, store } = {}) {
  const kept = keptRecord(RULES_KEY, { store, read: readRules });
  const state = rulesState(kept.value);
  // Rules the device refuses to keep still hold for this page's life; the person is told.
  const save = () => {
    if (!kept.write(state)) refused();
  };
  // Said while kept rules that did not read are kept aside; opened in the page that set them aside.
  const aside = setAsideNote({ id: 'vl-rules-aside', sentence: 'rules.set_aside', download: 'rules.download_set_aside', file: SET_ASIDE_FILE, save: saveFile, text });
  aside.show(kept.asides());

  const badge = element('span', { class: 'vl-badge', id: 'vl-rules-count' });
  const field = (key, id, label, placeholder) => {
    const input = element('input', { type: 'text', id, class: 'vl-input', placeholder, spellcheck: 'false' });
    input.value = state[key];
    input.addEventListener('change', () => change(key, input.value));
    return element('label', { class: 'vl-field' }, element('span', { text: label }), input);
  };
  const qubits = element('input', { type: 'checkbox', id: 'vl-rules-qubits' });
  qubits.checked = state.qubits;
  qubits.addEventListener('change', () => change('qubits', qubits.checked));
  const holdButton = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-rules-hold',
    title: text('rules.hold_title', { lock: LOCK, unlock: UNLOCK }),
    text: text('rules.hold'),
  });
  holdButton.addEventListener('click', () => hold(...selection()));
  const regionButton = element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-rules-keep', text: text('rules.region') });
  regionButton.addEventListener('click', () => setRegion(selection()));
  const regionLine = element('div', { class: 'vl-chips', id: 'vl-rules-region' });

  const node = element(
    'details',
    { id: 'vl-rules', class: 'vl-rules' },
    element('summary', {}, element('span', { text: text('rules.title') }), badge),
    element(
      'div',
      { class: 'vl-rules-body' },
      aside.node,
      element('p', { class: 'vl-note', text: text('rules.note', { lock: LOCK, unlock: UNLOCK }) }),
      field('gates', 'vl-rules-gates', text('rules.gates'), text('rules.gates_any')),
      field('avoid_gates', 'vl-rules-avoid-gates', text('rules.avoid_gates'), text('rules.none')),
      field('avoid_text', 'vl-rules-avoid-text', text('rules.avoid_text'), text('rules.avoid_text_placeholder')),
      element('label', { class: 'vl-check' }, qubits, element('span', { text: text('rules.qubits') })),
      element('div', { class: 'vl-actions' }, holdButton, regionButton),
      regionLine,
    ),
  );

  const locks = () => locksOf(state);

  // The held regions last counted stand until the engine counts them again: a change of
  // another rule leaves them as they were.
  let heldCount = 0;
  // The chip is built anew only when its lines change: an engine's count arriving while the
  // person presses its ✕ must not swap the button under the press and lose the click.
  let chipFor = null;
  function show(held = heldCount) {
    heldCount = held;
    const count = ruleCount(locks(), held);
    badge.textContent = count > 0 ? String(count) : '';
    badge.classList.toggle('ok', count > 0);
    const shown = state.region ? state.region.join(':') : null;
    if (shown === chipFor) return;
    chipFor = shown;
    if (!state.region) {
      regionLine.replaceChildren();
      return;
    }
    const [first, last] = state.region;
    const clear = element('button', { type: 'button', class: 'vl-chip-x', 'aria-label': text('rules.clear_region'), text: '✕' });
    clear.addEventListener('click', () => setRegion(null));
    regionLine.replaceChildren(element('span', { class: 'vl-chip' }, text('rules.only_lines', { first, last }), clear));
  }

  function change(key, value) {
    state[key] = value;
    save();
    show();
    changed();
  }

  function setRegion(region) {
    change('region', isRegion(region) ? [...region] : null);
  }

  show();
  if (kept.unread) {
    node.open = true;
    setAside();
  }
  return { node, locks, setRegion, show, region: () => (state.region ? [...state.region] : null) };
}

// The held lines of the program as the engine reads them: `locks` "held" on the text with
// the generator inputs; when the text is still the same, its held operations are marked and
// the number of held regions shown. A failed call marks nothing and reports none held.
export async function markHeld({ engine, source, inputs = {}, current, mark, show }) {
  const read = await askHeld(engine, source, inputs);
  if (current() !== source) return;
  mark(read.ok ? read.value.ops : []);
  show(read.ok ? read.value.held.length : 0);
}

// The rules pane as the frame places it, bound to the editor: the held lines marked in the
// editor (through the slot the editor keeps for them) and, after each drawing and each change
// of the rules, on the diagram. view: the editor's view; engine; inputs () the generator
// inputs; mark (operations) marks them held on the diagram; say: the status line.
export function editorRules({ view, slot, engine, inputs, mark, say, saveFile, text = pageText, store }) {
  view.dispatch({ effects: slot.reconfigure(heldLineMarks) });
  const current = () => view.state.doc.toString();
  const refresh = () => markHeld({ engine, source: current(), inputs: inputs(), current, mark, show: (n) => pane.show(n) });
  const pane = rulesPane({
    selection: () => selectedLines(view.state),
    hold(first, last) {
      view.dispatch({ changes: holdChanges(view.state.doc, first, last), userEvent: 'input' });
      say(text('frame.held', { a: first, z: last }), 'ok');
    },
    changed: refresh,
    refused: () => say(text('rules.not_kept'), 'bad'),
    setAside: () => say(text('rules.set_aside'), 'bad'),
    saveFile,
    text,
    store,
  });
  refresh();
  return { ...pane, markHeld: refresh };
}
