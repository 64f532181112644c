// The compile view under the circuit: the program through the engine's passes, each checked,
// with the signed certificate read back: the verdict and bound of the whole compile, what each
// pass did to the counts and how it was checked, the circuit after any pass, the certificate's
// check by `verify`, and the compiled program offered for review.
import { draw } from './circuit-svg.js';
import { element, note } from './dom.js';
import { markStale, panelBox, showMessage } from './panel.js';
import { ownWord } from './result-format.js';
import { addArea, countText, text as pageText } from '../texts/index.js';
import en from '../texts/en/compile_view.js';
import zh from '../texts/zh-CN/compile_view.js';
import { messageOf } from '../../engine/operations.js';
import { valueOf } from '../../engine/answers/value-of.js';
import { readCompile } from '../../engine/answers/views/compile.js';
import { readLayout } from '../../engine/answers/views/layout.js';
import { readVerify } from '../../engine/answers/views/verify.js';
import { compileState } from './compile-view-state.js';

// The view's own words travel with it.
addArea('compile_view', { en, 'zh-CN': zh });

export const CLIFFORD_T = 'Clifford+T';
export const LEVELS = [0, 1, 2];
const COUNTS = ['gates', 'cnots', 't_count', 'rotations'];
const OFF_CHECKS = new Set(['rejected', 'skipped']);
const SUPERSCRIPT = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };
const given = (value) => value !== undefined && value !== null;

// A small number (a distance, bound, budget or share): two decimals in exponential form, a
// negative exponent written as a power of ten in superscript (1.00·10⁻⁶), any other kept plain
// (2.50e+0); 0 is "0" and a missing value nothing.
export function smallNumber(value) {
  if (!given(value) || value === '') return '';
  const n = Number(value);
  if (n === 0) return '0';
  if (!Number.isFinite(n)) return String(value);
  const [mantissa, exponent] = n.toExponential(2).split('e');
  if (!exponent.startsWith('-')) return `${mantissa}e${exponent}`;
  return `${mantissa}·10${[...exponent].map((c) => SUPERSCRIPT[c]).join('')}`;
}

// A count column: the value after the pass when the pass left it alone, else before→after.
export function countCell(before, after) {
  const b = given(before) ? String(before) : '';
  const a = given(after) ? String(after) : '';
  return b === a || b === '' ? a : `${b}→${a}`;
}

// The check's verdict in the interface's words (a verdict the tables do not know stands as the
// engine wrote it), with its distance when there is one.
export function checkCell(check, text = pageText) {
  const verdict = check.verdict === undefined || check.verdict === null ? '' : ownWord(text, `compile_view.check_${check.verdict}`, check.verdict);
  return given(check.distance) ? `${verdict} · ${smallNumber(check.distance)}` : verdict;
}

export function checkTitle(check) {
  const how = String(check.how ?? '');
  return given(check.why) && check.why !== '' ? `${how}: ${check.why}` : how;
}

export function basisName(basis, text = pageText) {
  return basis === 'standard' ? text('compile_view.the_standard_gates') : CLIFFORD_T;
}

// The sentence above the passes: the verdict, the bound within its budget, what was spent on
// rotations, the whole output's distance when measured, and whether the certificate verifies.
export function summaryText(certificate, valid, text = pageText) {
  const verdict = certificate.verdict;
  const word = verdict === 'approximate' ? 'approximate' : verdict === 'exact' ? 'exact' : 'proved';
  const eps = certificate.epsilon ?? {};
  const rotations = Number(eps.rotations) || 0;
  const spent =
    rotations > 0
      ? text(rotations === 1 ? 'compile_view.spent_one' : 'compile_view.spent_other', { n: rotations, each: smallNumber(eps.each) })
      : text('compile_view.nothing_approximated');
  const distance = certificate.whole?.distance;
  return text('compile_view.summary', {
    verdict: text(`compile_view.verdict_${word}`),
    bound: smallNumber(eps.bound),
    budget: smallNumber(eps.budget),
    spent,
    whole: given(distance) ? text('compile_view.whole', { distance: smallNumber(distance) }) : '',
    certificate: text(valid ? 'compile_view.cert_verifies' : 'compile_view.cert_fails'),
  });
}

// The note that goes with the compiled program when it is offered.
export function offerNote(certificate, asked, text = pageText) {
  const eps = certificate.epsilon ?? {};
  return text('compile_view.offer_note', {
    basis: basisName(certificate.basis ?? asked.basis, text),
    level: certificate.level ?? asked.level,
    bound: smallNumber(eps.bound),
    budget: smallNumber(eps.budget),
    t: certificate.output?.counts?.t_count ?? '',
  });
}

function chooser(id, options, chosen) {
  return element(
    'select',
    { class: 'vl-select vl-small-input', id },
    options.map(([value, words]) => element('option', { value, text: words, selected: String(value) === String(chosen) })),
  );
}

function passRow(pass, index, choose, text) {
  const chooseButton = element('button', { type: 'button', class: 'vl-btn vl-small', title: text('compile_view.draw_title'), text: pass.pass });
  chooseButton.addEventListener('click', () => choose(index));
  return element(
    'tr',
    { class: OFF_CHECKS.has(pass.check.verdict) ? 'off' : '', title: checkTitle(pass.check), 'data-pass': index },
    element('td', {}, chooseButton),
    COUNTS.map((key) => element('td', { class: 'num', text: countCell(pass.before[key], pass.after[key]) })),
    element('td', { text: checkCell(pass.check, text) }),
  );
}

// The caption under the pass table: which pass, its counts after it, and how much is drawn.
function captionText({ pass, after, of }, index, partial, text) {
  return text('compile_view.caption', {
    pass: pass?.pass ?? '',
    number: index + 1,
    of,
    gates: countText('compile_view.gates', after.gates ?? '?', {}, text),
    cnots: countText('compile_view.cnots', after.cnots ?? '?', {}, text),
    t: after.t_count ?? '?',
    rotations: countText('compile_view.rotations', after.rotations ?? '?', {}, text),
    partial,
  });
}

// Draws the circuit after one pass; only the latest choice draws.
async function drawPass(index, { state, engine, rows, caption, diagram, text }) {
  const ticket = state.choose(index);
  rows.forEach((row, i) => row.classList.toggle('on', i === index));
  const chosen = state.pass(index);
  caption.textContent = captionText(chosen, index, '', text);
  try {
    const drawing = draw(valueOf(readLayout(await engine.layout(chosen.qasm))));
    if (!state.latest(ticket)) return;
    diagram.replaceChildren(drawing.svg);
    if (drawing.drawn < drawing.total) caption.textContent = captionText(chosen, index, text('compile_view.caption_partial', { drawn: drawing.drawn, total: drawing.total }), text);
  } catch (failure) {
    if (!state.latest(ticket)) return;
    diagram.replaceChildren(note(messageOf(failure), { class: 'bad' }));
  }
}

// The compile shown: the summary, the passes, the circuit after the chosen one and "Use".
function showCompile(body, { state, engine, offer, useNow, text }) {
  const { compiled, valid, asked } = state.shown();
  const { certificate, passes } = compiled;
  const caption = element('p', { class: 'vl-why', id: 'vl-compile-caption' });
  const diagram = element('div', { class: 'vl-diagram vl-compile-diagram', id: 'vl-compile-diagram' });
  const rows = [];
  const choose = (index) => drawPass(index, { state, engine, rows, caption, diagram, text });
  passes.forEach((pass, i) => rows.push(passRow(pass, i, choose, text)));
  const heads = ['col_pass', 'col_gates', 'col_cnots', null, 'col_rotations', 'col_check'].map((key) => element('th', { text: key ? text(`compile_view.${key}`) : 'T' }));
  const use = element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-compile-use', title: text('compile_view.use_title'), text: text('compile_view.use'), 'data-applies': true });
  // The note says the compiled program is within the bound of the program compiled: it is
  // offered only while the editor holds that program (made for it, the review checks again).
  use.addEventListener('click', () => {
    if (!useNow()) return;
    offer(compiled.qasm, offerNote(certificate, asked, text), state.compiledFor());
  });
  body.replaceChildren(
    element('p', { id: 'vl-compile-summary', class: ['vl-why', valid ? '' : 'bad'], text: summaryText(certificate, valid, text) }),
    element('div', { class: 'vl-scroll' }, element('table', { class: 'vl-table vl-passes' }, element('thead', {}, element('tr', {}, heads)), element('tbody', {}, rows))),
    caption,
    diagram,
    element('div', { class: 'vl-row' }, element('span', { class: 'vl-note vl-grow', text: text('compile_view.note') }), use),
  );
  if (passes.length > 0) choose(passes.length - 1);
}

function compileControls(text) {
  const basis = chooser('vl-compile-basis', [['clifford_t', CLIFFORD_T], ['standard', text('compile_view.standard')]], 'clifford_t');
  basis.title = text('compile_view.basis_title');
  const level = chooser('vl-compile-level', LEVELS.map((n) => [n, text('compile_view.level_option', { level: n })]), 1);
  level.title = text('compile_view.level_title');
  const eps = element('input', { type: 'text', class: 'vl-input vl-small-input', id: 'vl-compile-eps', value: '1e-6', title: text('compile_view.eps_title'), spellcheck: 'false' });
  const button = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-compile-run',
    title: text('compile_view.compile_title'),
    text: text('compile_view.compile'),
  });
  const controls = [
    element('label', { class: 'vl-inline' }, text('compile_view.basis_label'), basis),
    element('label', { class: 'vl-inline' }, text('compile_view.level_label'), level),
    element('label', { class: 'vl-inline' }, 'ε', eps),
    button,
  ];
  return { basis, level, eps, button, controls };
}

// engine: its `compile` (request), `verify` (answer) and `layout` (qasm); program (): the editor
// text; offer (text, note, madeFor): opens the review of the compiled program, made for the
// program text compiled.
export function compileView({ engine, program, offer = () => {}, text = pageText }) {
  const { basis, level, eps, button, controls } = compileControls(text);
  const { node, body } = panelBox({ id: 'vl-compile-panel', class: 'vl-shortcuts vl-compile' }, text('compile_view.heading'), controls);
  body.id = 'vl-compile-body';
  const state = compileState();

  function stale(source) {
    const staleness = state.staleness(source);
    if (staleness !== 'none') markStale(node, body, staleness === 'fresh' ? null : text('compile_view.stale'));
  }

  // Use goes ahead only for the program compiled; pressed for another (before the drawing's
  // refresh has marked the view), it marks the view stale instead.
  function useNow() {
    const source = program();
    stale(source);
    return state.staleness(source) === 'fresh';
  }

  async function compile() {
    const epsilon = Number(eps.value);
    if (state.running()) return;
    if (!(Number.isFinite(epsilon) && epsilon > 0)) {
      showMessage(body, text('compile_view.bad_eps'), 'bad');
      state.refuse();
      markStale(node, body, null);
      return;
    }
    state.begin();
    button.disabled = true;
    markStale(node, body, null);
    showMessage(body, text('compile_view.compiling'));
    const source = program();
    const asked = { qasm: source, epsilon, level: Number(level.value), basis: basis.value, stages: true };
    try {
      const compiled = valueOf(readCompile(await engine.compile(asked)));
      const verified = valueOf(readVerify(await engine.verify(compiled.job)));
      state.finish(source, compiled, verified.valid, asked);
      showCompile(body, { state, engine, offer, useNow, text });
    } catch (failure) {
      showMessage(body, messageOf(failure), 'bad');
    } finally {
      state.settle();
      button.disabled = false;
    }
    stale(program());
  }

  button.addEventListener('click', () => compile());
  return { node, compile, stale, state };
}
