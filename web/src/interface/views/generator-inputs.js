// The generator inputs bar: a program that declares integer inputs (`input uint[8] n;`) stands
// for one circuit per value, and the bar holds the values it is read at, one field per input,
// kept on the device for the next start.
import { element } from './dom.js';
import { keptRecord } from '../stores/set-aside.js';
import { mapOf, matching, readShape, whole } from '../stores/record-shape.js';
import { setAsideNote } from './set-aside.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/generators.js';
import zh from '../texts/zh-CN/generators.js';

addArea('generators', { en, 'zh-CN': zh });

const INPUTS_KEY = 'kiv.velmora.inputs';
export const INPUT_MAX = 4096;
// The value of an input the person has not set.
export const INPUT_DEFAULT = 4;
// The file values set aside are saved as.
const SET_ASIDE_FILE = 'generator.inputs.damaged.json';

// The values as kept: a whole number from 0 to 4096 for each input named.
const INPUTS = mapOf(whole(0, INPUT_MAX), matching(/^[A-Za-z_][A-Za-z0-9_]*$/));
// The stored values read whole: {ok: true, value} or {ok: false, fault}.
export const readInputs = (value) => readShape(INPUTS, value);

// One declaration on a line of its own: `input`, `int` or `uint` with an optional width, the
// name, then ";" (a comment may follow).
const DECLARATION = /^[ \t]*input\s+u?int(?:\[[^\]\n]*\])?\s+([A-Za-z_][A-Za-z0-9_]*)\s*;/;

// The names a program declares as integer inputs, in the order of their lines.
export function declaredInputs(program) {
  if (typeof program !== 'string') return [];
  const names = [];
  for (const line of program.split('\n')) {
    const name = DECLARATION.exec(line)?.[1];
    if (name !== undefined && !names.includes(name)) names.push(name);
  }
  return names;
}

// What a field's text comes to: rounded to a whole number, 0 when it is not a number,
// within 0..4096.
export function clampInput(raw) {
  const number = typeof raw === 'number' ? raw : Number(String(raw ?? '').trim());
  if (Number.isNaN(number)) return 0;
  return Math.min(INPUT_MAX, Math.max(0, Math.round(number)));
}

// The value of one input: the stored one when it is a finite number, else the default.
export function inputValue(stored, name) {
  const value = stored?.[name];
  return typeof value === 'number' && Number.isFinite(value) ? value : INPUT_DEFAULT;
}

// onChange (): called after the person changed a value; save (name, text, type): where a
// text set aside was saved; store: the local storage (the page's unless given). Answers {node,
// values () → {name: value} for the declared inputs of the last synced program, sync (program
// text)}. Values kept that did not read are set aside as they were and said in the bar, which
// then shows whether or not the program has inputs.
export function inputsBar(onChange = () => {}, { text = pageText, save = async (name) => name, store } = {}) {
  const kept = keptRecord(INPUTS_KEY, { store, read: readInputs });
  // Values of names no longer declared stay, for when they come back.
  const stored = { ...kept.value };
  let names = [];
  const fields = element('span', { class: 'vl-inputs-fields' });
  const aside = setAsideNote({ id: 'vl-inputs-aside', sentence: 'generators.set_aside', download: 'generators.download_set_aside', file: SET_ASIDE_FILE, save, text, record: kept });
  const asides = kept.asides();
  aside.show(asides);
  const node = element(
    'div',
    { id: 'vl-inputs', class: 'vl-inputs', role: 'group', 'aria-label': text('generators.inputs'), hidden: asides.length === 0 },
    element('span', { text: text('generators.read_at') }),
    fields,
    element('span', { text: text('generators.one_circuit') }),
    aside.node,
  );

  function field(name) {
    const input = element('input', {
      type: 'number',
      id: `vl-input-${name}`,
      min: 0,
      max: INPUT_MAX,
      step: 1,
      'aria-label': text('generators.value_of', { name }),
    });
    input.value = String(inputValue(stored, name));
    input.addEventListener('change', () => {
      const value = clampInput(input.value);
      input.value = String(value);
      stored[name] = value;
      kept.write(stored);
      onChange();
    });
    return element('label', { class: 'vl-inputs-one' }, `${name} = `, input);
  }

  // The fields are built again only when the declared names change, so typing elsewhere in
  // the program keeps them and their focus.
  function sync(program) {
    const declared = declaredInputs(program);
    if (declared.join(',') === names.join(',')) return;
    names = declared;
    node.hidden = names.length === 0 && asides.length === 0;
    fields.replaceChildren(...names.map(field));
  }

  const values = () => Object.fromEntries(names.map((name) => [name, inputValue(stored, name)]));

  return { node, values, sync };
}
