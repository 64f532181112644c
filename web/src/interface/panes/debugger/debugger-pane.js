// The step debugger: the current program stepped on the engine's debugger, forward and back
// along a path of measurement outcomes the person chooses, with the state at each step, the
// reduced state of a few chosen qubits, the noiseless twin under noise and the tree of every
// branch of the program's measurements in the middle.
import { element, note, setBadge, svgElement } from '../../views/dom.js';
import { ownWord } from '../../views/result-format.js';
import { methodName } from '../program/job-request.js';
import { amplitudeTable, densityTable, fixedText, noiseOverlay, qubitFigures } from './state-views.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/debugger.js';
import zh from '../../texts/zh-CN/debugger.js';
import {
  askBranches as askBranchesOf,
  askOutline as askOutlineOf,
  askStepOrNearest,
  begin,
  branchesFor,
  debuggerState,
  forgetBranches,
  isNewest,
  keepBranches,
  keepOutline,
  keepShown,
  nextAsk,
  outlineFor,
  picksFitFor,
} from './debugger-state.js';

addArea('debugger', { en, 'zh-CN': zh });

export const MOST_PICKED = 6;
export const SLIDER_WAIT_MS = 60;

// Where the drawing shows the next step: a gate by its operation number; a measurement or a
// reset (which have none) as the n-th item drawn on its wire, counted along the outline of the
// drawn steps, since each item on a wire is drawn in a column right of the one before it.
// null: nothing to mark (the end, or no outline to count along).
export function drawnPlace(next, outline) {
  if (!next) return null;
  if (Number.isInteger(next.op)) return { op: next.op };
  const qubit = next.qubits?.[0];
  const at = outline?.findIndex((s) => s.step === next.step) ?? -1;
  if (!Number.isInteger(qubit) || at < 0) return null;
  return { qubit, nth: outline.slice(0, at).filter((s) => s.qubits.includes(qubit)).length };
}

// The qubits picked for a program of n qubits: the earlier pick while it still fits, else
// the first two (one for a one-qubit program).
export function pickFor(picked, n) {
  if (picked.length > 0 && picked.every((q) => q < n)) return picked;
  return n > 1 ? [0, 1] : n === 1 ? [0] : [];
}

// A leaf's final text: each outcome with p, then how many more there are.
export function finalText(leaf, text = pageText) {
  const final = (leaf?.final ?? []).map((e) => `${e.bits} ${fixedText(e.p, 4)}`).join(', ');
  const more = Number(leaf?.final_outcomes) - (leaf?.final ?? []).length;
  return text('debugger.final', { final, more: more > 0 ? text('debugger.more', { n: more }) : '' });
}

const byWords = { recorded: 'debugger.by_recorded', likelier: 'debugger.by_likelier' };
const lineText = (line, text) => (line === null || line === undefined ? '' : text('debugger.line', { line }));

// The path line: the outcomes so far, the weight, the classical bits and the decision taken
// at the step just before this position.
export function pathText(answer, text = pageText) {
  const outcomes = answer.outcomes ?? [];
  const last = (answer.decisions ?? []).at(-1);
  const read =
    last && last.position + 1 === answer.position
      ? text('debugger.just_now', {
          kind: ownWord(text, `debugger.kind_${last.kind}`, last.kind),
          qubit: last.qubit,
          line: lineText(last.line, text),
          outcome: last.outcome,
          p: fixedText(last.p, 4),
          by: text(byWords[last.by] ?? 'debugger.by_certain'),
        })
      : '';
  return text('debugger.path', {
    outcomes: outcomes.length > 0 ? text('debugger.outcomes', { outcomes: outcomes.join(' ') }) : text('debugger.no_measurement'),
    weight: fixedText(answer.weight, 6),
    bits: answer.bits ? answer.classical : text('debugger.no_bits'),
    read,
  });
}

export function entanglementText(record, text = pageText) {
  if (!record) return '';
  const cut = (record.cut ?? []).join(' q');
  if (record.entropy_bits !== undefined) {
    return text('debugger.entangled', { cut, bits: fixedText(record.entropy_bits, 6), rank: record.schmidt_rank });
  }
  if (record.log_negativity !== undefined) return text('debugger.negativity', { cut, value: fixedText(record.log_negativity, 6) });
  return record.note ?? '';
}

// The pane's nodes: the head with the method badge and Start, the controls, the lines and
// the folded parts (qubits, amplitudes, reduced state, noise, branches).
function debuggerParts(text) {
  const method = element('span', { id: 'vl-debug-method', class: 'vl-badge', text: text('debugger.not_started') });
  const start = element('button', {
    type: 'button',
    id: 'vl-debug-start',
    class: 'vl-btn vl-primary',
    title: text('debugger.start_title'),
    text: text('debugger.start'),
  });
  const empty = element('p', { id: 'vl-debug-empty', class: 'vl-dbg-empty vl-why', text: text('debugger.empty') });
  // The four glyphs are drawn: the fonts of many systems lack ⏮ and ⏭.
  const glyph = (path) =>
    svgElement('svg', { class: 'vl-glyph', viewBox: '0 0 12 12', 'aria-hidden': 'true', focusable: 'false' }, svgElement('path', { d: path }));
  const button = (path, key) =>
    element('button', { type: 'button', class: 'vl-btn', title: text(key), 'aria-label': text(key), disabled: true }, glyph(path));
  const toStart = button('M2 2h2v8H2zM10 2 4 6l6 4z', 'debugger.to_start');
  const back = button('M9 2 3 6l6 4z', 'debugger.back');
  const forward = button('M3 2l6 4-6 4z', 'debugger.forward');
  const toEnd = button('M2 2l6 4-6 4zM8 2h2v8H8z', 'debugger.to_end');
  const slider = element('input', {
    type: 'range',
    id: 'vl-debug-slider',
    min: 0,
    max: 0,
    step: 1,
    value: 0,
    disabled: true,
    'aria-label': text('debugger.slider'),
  });
  const position = element('span', { id: 'vl-debug-pos', class: 'vl-n' });
  const next = element('p', { id: 'vl-debug-next', class: 'vl-dbg-next' });
  const pathLine = element('p', { id: 'vl-debug-path', class: 'vl-why' });
  const qubitsBox = element('div', { class: 'vl-dbg-box' });
  const entanglement = element('p', { id: 'vl-debug-ent', class: 'vl-why' });
  const ampsBox = element('div', { class: 'vl-dbg-box' });
  const pick = element('div', { id: 'vl-debug-pick', class: 'vl-dbg-pick', role: 'group', 'aria-label': text('debugger.pick') });
  const density = element('div', { id: 'vl-debug-density', class: 'vl-dbg-box' });
  const overlayBox = element('div', { class: 'vl-dbg-box' });
  const treeBox = element('div', { class: 'vl-dbg-box' });
  const part = (key, open, ...children) =>
    element('details', { class: 'vl-dbg-part', open }, element('summary', { text: text(key) }), children);
  const noise = part('debugger.against_noiseless', true, overlayBox);
  noise.id = 'vl-debug-noise';
  noise.hidden = true;
  const body = element(
    'div',
    { id: 'vl-debug-body', class: 'vl-dbg-body', hidden: true },
    element('div', { class: 'vl-dbg-controls' }, toStart, back, slider, forward, toEnd, position),
    next,
    pathLine,
    part('debugger.qubits', true, qubitsBox, entanglement),
    part('debugger.amplitudes', true, ampsBox),
    part('debugger.reduced', false, pick, density),
    noise,
    part('debugger.branches', true, treeBox),
  );
  const node = element(
    'section',
    { id: 'vl-debug', class: 'vl-pane vl-debug' },
    element('div', { class: 'vl-head' }, element('h2', { id: 'vl-debug-h', text: text('debugger.title') }), element('span', { class: 'vl-grow' }), method, start),
    empty,
    body,
  );
  return {
    node, method, start, empty, body, toStart, back, forward, toEnd, slider, position, next, pathLine,
    qubitsBox, entanglement, ampsBox, pick, density, noise, overlayBox, treeBox, checkboxes: [],
  };
}

const noiseOf = (dbg) => dbg.job()?.noise ?? null;

// Steps to a position (a number or "end"); only the newest answer is shown. A refused step is
// asked again at the path's end, or without picks the program may lack (debugger-state.js).
// reveal: the person stepped (not an edit asking again), so the step shown is brought into
// the window.
async function ask(dbg, to, reveal = true) {
  const { state, parts } = dbg;
  const mine = nextAsk(state);
  const qasm = dbg.program();
  const key = outlineKey(dbg, qasm);
  const session = { qasm, noise: noiseOf(dbg), inputs: dbg.inputs(), path: state.path, picked: state.picked, to };
  const newest = () => isNewest(state, mine);
  const { read, asked } = await askStepOrNearest(dbg.engine, session, { picksFit: picksFitFor(state, key), newest });
  if (!newest()) return;
  if (!read.ok) {
    setBadge(parts.method, dbg.text('debugger.refused'), 'bad');
    parts.next.replaceChildren(read.error);
    return;
  }
  keepShown(state, key, read.value);
  // Answered without the picks: the answer tells how many qubits there are to pick from, and
  // the picks that still fit are asked again.
  if (asked.picked.length < state.picked.length) parts.checkboxes = [];
  show(dbg, read.value, qasm, reveal);
}

// qasm: the program text the step is of. A text edited since is stepped again once the
// drawing of it is in (stale); until then the pane says it shows an earlier version.
function show(dbg, step, qasm, reveal) {
  const { parts, state, text } = dbg;
  parts.node.classList.toggle('stale', qasm !== dbg.program());
  setBadge(parts.method, `${methodName(step.method, text)} · ${ownWord(text, `accuracy.class_${step.accuracy.class}`, step.accuracy.class)}`, 'ok');
  parts.method.title = step.accuracy.note;
  parts.slider.max = String(step.length);
  parts.slider.value = String(step.position);
  parts.slider.disabled = false;
  parts.toStart.disabled = parts.back.disabled = step.position === 0;
  parts.forward.disabled = parts.toEnd.disabled = step.at_end === true;
  parts.position.textContent = text('debugger.position', { position: step.position, length: step.length });
  parts.next.replaceChildren(
    ...(step.next ? [element('b', { text: text('debugger.next') }), `${stepLabel(step.next, text)}${lineText(step.next.line, text)}`] : [text('debugger.end')]),
  );
  parts.pathLine.textContent = pathText(step, text);
  parts.qubitsBox.replaceChildren(qubitFigures(step.bloch, step.ideal?.bloch ?? null, text));
  parts.entanglement.textContent = entanglementText(step.entanglement, text);
  parts.ampsBox.replaceChildren(amplitudeTable(step.state, text));
  if (parts.checkboxes.length !== step.qubits) {
    state.picked = pickFor(state.picked, step.qubits);
    buildCheckboxes(dbg, step.qubits);
    if (state.picked.length > 0 && !step.reduced) {
      ask(dbg, step.position, reveal);
      return;
    }
  }
  parts.density.replaceChildren(densityTable(step.reduced, text));
  parts.noise.hidden = !step.ideal;
  parts.overlayBox.replaceChildren(step.ideal ? noiseOverlay(step.state, step.ideal, text) ?? '' : '');
  drawTree(dbg);
  markNext(dbg, step, qasm, reveal);
}

// A step as the page's words name it: a measurement or a reset in the page's language, a
// gate as the program writes it (the engine's label).
function stepLabel(next, text) {
  const [qubit] = next.qubits ?? [];
  if (next.kind === 'measure' && Number.isInteger(qubit) && Number.isInteger(next.bit)) return text('debugger.measure_into', { qubit, bit: next.bit });
  if (next.kind === 'reset' && Number.isInteger(qubit)) return text('debugger.reset_qubit', { qubit });
  return next.label;
}

const outlineKey = (dbg, qasm) => JSON.stringify([qasm, dbg.inputs()]);

// The next step handed to the frame with its place in the drawing and the text it is of (the
// frame marks only a drawing of that text); a step that only the outline places asks for the
// outline first (once per program and inputs) and is handed on again when it comes, unless
// another step was shown meanwhile.
function markNext(dbg, step, qasm, reveal) {
  const { state } = dbg;
  const key = outlineKey(dbg, qasm);
  const known = outlineFor(state, key);
  dbg.onStep(step, drawnPlace(step.next, known), qasm, { reveal });
  if (!step.next || Number.isInteger(step.next.op) || known) return;
  askOutline(dbg, key, qasm).then(() => {
    if (state.last === step) dbg.onStep(step, drawnPlace(step.next, outlineFor(state, key)), qasm, { reveal });
  });
}

function askOutline(dbg, key, qasm) {
  const { state } = dbg;
  if (state.outline?.key === key) return state.outline.asked;
  // Kept refused or not (a refused one is no steps), so it is not asked again for this program.
  const asked = askOutlineOf(dbg.engine, { qasm, inputs: dbg.inputs() }).then((steps) => keepOutline(state, key, steps));
  state.outline = { key, steps: null, asked };
  return asked;
}

function buildCheckboxes(dbg, n) {
  const { parts, state } = dbg;
  parts.checkboxes = Array.from({ length: n }, (_, i) =>
    element('input', { type: 'checkbox', id: `vl-debug-q${i}`, 'data-q': i, checked: state.picked.includes(i) }),
  );
  parts.pick.replaceChildren(...parts.checkboxes.map((box, i) => element('label', { for: `vl-debug-q${i}` }, box, ` q${i}`)));
  for (const box of parts.checkboxes) box.addEventListener('change', () => pickChanged(dbg, box));
}

// At least one qubit and at most six: a change past either is undone and asks nothing.
function pickChanged(dbg, box) {
  const chosen = dbg.parts.checkboxes.filter((b) => b.checked).map((b) => Number(b.dataset.q));
  if (chosen.length === 0 || chosen.length > MOST_PICKED) {
    box.checked = !box.checked;
    return;
  }
  dbg.state.picked = chosen;
  ask(dbg, Number(dbg.parts.slider.value));
}

const branchesKey = (dbg) => JSON.stringify([dbg.program(), noiseOf(dbg), dbg.inputs()]);

async function askBranches(dbg) {
  const key = branchesKey(dbg);
  if (branchesFor(dbg.state, key)) {
    drawTree(dbg);
    return;
  }
  keepBranches(dbg.state, key, await askBranchesOf(dbg.engine, { qasm: dbg.program(), noise: noiseOf(dbg), inputs: dbg.inputs(), picked: dbg.state.picked }));
  drawTree(dbg);
}

function drawTree(dbg) {
  const { parts, state, text } = dbg;
  const read = state.branches?.read;
  if (!read) {
    parts.treeBox.replaceChildren();
    return;
  }
  if (!read.ok) {
    parts.treeBox.replaceChildren(note(read.error, { class: 'bad' }));
    return;
  }
  const { leaves, weights, tree } = read.value;
  const count = note(text(leaves.length === 1 ? 'debugger.branch_count_one' : 'debugger.branch_count', { n: leaves.length, weights }));
  if (!tree) {
    parts.treeBox.replaceChildren(count, note(text('debugger.one_path', { final: finalText(leaves[0], text) }), { id: 'vl-debug-one' }));
    return;
  }
  const shown = state.last?.outcomes ?? [];
  const root = element(
    'div',
    { id: 'vl-debug-tree', class: 'vl-dbg-tree vl-dbg-root', role: 'group', 'aria-label': text('debugger.tree_label') },
    treeNode(dbg, { leaves, shown }, tree, []),
  );
  parts.treeBox.replaceChildren(count, root);
}

// One measurement of the tree and its outcomes, each a choice of the path through it.
function treeNode(dbg, { leaves, shown }, n, way) {
  const { text } = dbg;
  const entries = (n.branches ?? []).map((b) => {
    const to = [...way, b.outcome];
    const on = to.every((o, i) => shown[i] === o);
    const leaf = b.leaf === undefined || b.leaf === null ? null : leaves[b.leaf];
    const choice = element('button', {
      type: 'button',
      class: ['vl-btn', 'vl-dbg-branch', on ? 'on' : '', leaf ? 'vl-dbg-leaf' : ''],
      'aria-pressed': String(on),
      text: text('debugger.reads', {
        outcome: b.outcome,
        p: b.p_exact ?? fixedText(b.p, 4),
        weight: b.weight_exact ?? fixedText(b.weight, 4),
      }),
    });
    choice.addEventListener('click', () => {
      dbg.state.path = leaf ? [...(leaf.outcomes ?? [])] : to;
      ask(dbg, Number(dbg.parts.slider.value));
    });
    return element('li', {}, choice, leaf ? note(finalText(leaf, text)) : null, b.then ? treeNode(dbg, { leaves, shown }, b.then, to) : null);
  });
  return element('div', { class: 'vl-dbg-node' }, element('span', { text: `${n.label}${lineText(n.line, text)}` }), element('ul', {}, entries));
}

function startDebugging(dbg) {
  const { parts } = dbg;
  begin(dbg.state);
  parts.empty.hidden = true;
  parts.body.hidden = false;
  parts.start.textContent = dbg.text('debugger.again');
  ask(dbg, 0);
  askBranches(dbg);
}

// After the program was drawn again: the current position and the branches asked anew.
function stale(dbg) {
  if (!dbg.state.started) return;
  dbg.parts.node.classList.add('stale');
  forgetBranches(dbg.state);
  ask(dbg, Number(dbg.parts.slider.value), false);
  askBranches(dbg);
}

// engine: the frame engine; program () the current text; job () the page's job request;
// inputs () the page's input values; onStep (step, place, qasm, {reveal}) after every step
// answer shown, with where the drawing shows its next step ({op}, {qubit, nth} or null; see
// drawnPlace), the program text the step is of, and whether the person stepped to it (the
// frame then brings it into the window).
export function debuggerPane({ engine, program, job = () => ({}), inputs = () => ({}), onStep = () => {}, text = pageText }) {
  const parts = debuggerParts(text);
  const state = debuggerState();
  const dbg = { engine, program, job, inputs, onStep, text, parts, state };
  const { slider } = parts;
  parts.start.addEventListener('click', () => startDebugging(dbg));
  parts.toStart.addEventListener('click', () => ask(dbg, 0));
  parts.back.addEventListener('click', () => ask(dbg, Math.max(0, Number(slider.value) - 1)));
  parts.forward.addEventListener('click', () => ask(dbg, Number(slider.value) + 1));
  parts.toEnd.addEventListener('click', () => ask(dbg, 'end'));
  slider.addEventListener('input', () => {
    clearTimeout(state.sliderTimer);
    state.sliderTimer = setTimeout(() => ask(dbg, Number(slider.value)), SLIDER_WAIT_MS);
  });
  return { node: parts.node, stale: () => stale(dbg), answer: () => state.last, start: () => startDebugging(dbg) };
}
