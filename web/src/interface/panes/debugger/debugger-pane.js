// The step debugger: the current program stepped on the engine's debugger, forward and back
// along a path of measurement outcomes the person chooses, with the state at each step, the
// reduced state of a few chosen qubits, the noiseless twin under noise and the tree of every
// branch of the program's measurements in the middle.
import { element, note, setBadge, svgElement } from '../../views/dom.js';
import { amplitudeTable, densityTable, fixedText, noiseOverlay, qubitFigures } from './state-views.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/debugger.js';
import zh from '../../texts/zh-CN/debugger.js';
import { messageOf } from '../../../engine/operations.js';

addArea('debugger', { en, 'zh-CN': zh });

export const TOP_OUTCOMES = 64;
export const MOST_PICKED = 6;
export const SLIDER_WAIT_MS = 60;
// The engine's refusal of a position past the end of the chosen path.
const PATH_ENDS = 'ends at position';
// The engine's refusal of picked qubits the program does not have (it has fewer than before).
const PICKS_REFUSED = 'probe.qubits:';

const hasMembers = (value) => value !== null && typeof value === 'object' && Object.keys(value).length > 0;

// What the branches request carries: the program, the probe of the picked qubits, and the
// inputs and the job's noise when there are any.
export function branchesArgs({ qasm, noise, inputs, picked }) {
  const probe = { top: TOP_OUTCOMES };
  if (picked.length > 0) probe.qubits = [...picked];
  const args = { qasm, probe };
  if (hasMembers(inputs)) args.inputs = inputs;
  if (hasMembers(noise)) args.noise = noise;
  return args;
}

// The "step" request for a position (a number or "end"): the same, along the path.
export function stepArgs({ path, to, ...session }) {
  return { ...branchesArgs(session), outcomes: [...path], length: true, to };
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
          kind: last.kind,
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

// engine: the frame engine; program () the current text; job () the page's job request;
// inputs () the page's input values; onStep (answer) after every step answer shown.
export function debuggerPane({ engine, program, job = () => ({}), inputs = () => ({}), onStep = () => {}, text = pageText }) {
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

  let started = false;
  let path = [];
  let last = null;
  // {key, answer} or {key, error}: the branches of one program, noise and inputs.
  let branches = null;
  let picked = [];
  let checkboxes = [];
  let counter = 0;
  let sliderTimer = null;

  const noiseOf = () => job()?.noise ?? null;

  async function ask(to) {
    const mine = (counter += 1);
    const args = stepArgs({ qasm: program(), noise: noiseOf(), inputs: inputs(), path, picked, to });
    try {
      const answer = await engine.debug('step', args);
      if (mine !== counter) return;
      last = answer;
      show(answer);
    } catch (failure) {
      if (mine !== counter) return;
      const message = messageOf(failure);
      if (message.includes(PATH_ENDS) && to !== 'end') {
        ask('end');
        return;
      }
      // Asked again without them: the answer tells how many qubits there are to pick from.
      if (message.startsWith(PICKS_REFUSED) && picked.length > 0) {
        picked = [];
        checkboxes = [];
        ask(to);
        return;
      }
      setBadge(method, text('debugger.refused'), 'bad');
      next.replaceChildren(message);
    }
  }

  function show(answer) {
    node.classList.remove('stale');
    setBadge(method, `${answer.method} · ${answer.accuracy?.class ?? ''}`, 'ok');
    method.title = answer.accuracy?.note ?? '';
    slider.max = String(answer.length);
    slider.value = String(answer.position);
    slider.disabled = false;
    toStart.disabled = back.disabled = answer.position === 0;
    forward.disabled = toEnd.disabled = answer.at_end === true;
    position.textContent = text('debugger.position', { position: answer.position, length: answer.length });
    next.replaceChildren(
      ...(answer.next
        ? [element('b', { text: text('debugger.next') }), `${answer.next.label}${lineText(answer.next.line, text)}`]
        : [text('debugger.end')]),
    );
    pathLine.textContent = pathText(answer, text);
    qubitsBox.replaceChildren(qubitFigures(answer.bloch, answer.ideal?.bloch ?? null, text));
    entanglement.textContent = entanglementText(answer.entanglement, text);
    ampsBox.replaceChildren(amplitudeTable(answer.state, text));
    if (checkboxes.length !== answer.qubits) {
      picked = pickFor(picked, answer.qubits);
      buildCheckboxes(answer.qubits);
      if (picked.length > 0 && !answer.reduced) {
        ask(answer.position);
        return;
      }
    }
    density.replaceChildren(densityTable(answer.reduced ?? null, text));
    noise.hidden = !answer.ideal;
    overlayBox.replaceChildren(answer.ideal ? noiseOverlay(answer.state, answer.ideal, text) ?? '' : '');
    drawTree();
    onStep(answer);
  }

  function buildCheckboxes(n) {
    checkboxes = Array.from({ length: n }, (_, i) =>
      element('input', { type: 'checkbox', id: `vl-debug-q${i}`, 'data-q': i, checked: picked.includes(i) }),
    );
    pick.replaceChildren(
      ...checkboxes.map((box, i) => element('label', { for: `vl-debug-q${i}` }, box, ` q${i}`)),
    );
    for (const box of checkboxes) box.addEventListener('change', () => pickChanged(box));
  }

  // At least one qubit and at most six: a change past either is undone and asks nothing.
  function pickChanged(box) {
    const chosen = checkboxes.filter((b) => b.checked).map((b) => Number(b.dataset.q));
    if (chosen.length === 0 || chosen.length > MOST_PICKED) {
      box.checked = !box.checked;
      return;
    }
    picked = chosen;
    ask(Number(slider.value));
  }

  const branchesKey = () => JSON.stringify([program(), noiseOf(), inputs()]);

  async function askBranches() {
    const key = branchesKey();
    if (branches?.key === key) {
      drawTree();
      return;
    }
    const args = branchesArgs({ qasm: program(), noise: noiseOf(), inputs: inputs(), picked });
    try {
      const answer = await engine.debug('branches', args);
      branches = { key, answer };
    } catch (failure) {
      branches = { key, error: messageOf(failure) };
    }
    drawTree();
  }

  function drawTree() {
    if (!branches) {
      treeBox.replaceChildren();
      return;
    }
    if (branches.error !== undefined) {
      treeBox.replaceChildren(note(branches.error, { class: 'bad' }));
      return;
    }
    const { leaves = [], weights, tree } = branches.answer ?? {};
    const count = note(text(leaves.length === 1 ? 'debugger.branch_count_one' : 'debugger.branch_count', { n: leaves.length, weights }));
    if (!tree) {
      treeBox.replaceChildren(count, note(text('debugger.one_path', { final: finalText(leaves[0], text) }), { id: 'vl-debug-one' }));
      return;
    }
    const shown = last?.outcomes ?? [];
    const nodeOf = (n, way) => {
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
          path = leaf ? [...(leaf.outcomes ?? [])] : to;
          ask(Number(slider.value));
        });
        return element('li', {}, choice, leaf ? note(finalText(leaf, text)) : null, b.then ? nodeOf(b.then, to) : null);
      });
      return element(
        'div',
        { class: 'vl-dbg-node' },
        element('span', { text: `${n.label}${lineText(n.line, text)}` }),
        element('ul', {}, entries),
      );
    };
    const root = element('div', { id: 'vl-debug-tree', class: 'vl-dbg-tree vl-dbg-root', role: 'group', 'aria-label': text('debugger.tree_label') }, nodeOf(tree, []));
    treeBox.replaceChildren(count, root);
  }

  function begin() {
    started = true;
    path = [];
    empty.hidden = true;
    body.hidden = false;
    start.textContent = text('debugger.again');
    ask(0);
    askBranches();
  }

  // After the program was drawn again: the current position and the branches asked anew.
  function stale() {
    if (!started) return;
    node.classList.add('stale');
    branches = null;
    ask(Number(slider.value));
    askBranches();
  }

  start.addEventListener('click', begin);
  toStart.addEventListener('click', () => ask(0));
  back.addEventListener('click', () => ask(Math.max(0, Number(slider.value) - 1)));
  forward.addEventListener('click', () => ask(Number(slider.value) + 1));
  toEnd.addEventListener('click', () => ask('end'));
  slider.addEventListener('input', () => {
    clearTimeout(sliderTimer);
    sliderTimer = setTimeout(() => ask(Number(slider.value)), SLIDER_WAIT_MS);
  });

  return { node, stale, answer: () => last, start: begin };
}
