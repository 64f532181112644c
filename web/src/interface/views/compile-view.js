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
  const verdict = check?.verdict === undefined || check?.verdict === null ? '' : ownWord(text, `compile_view.check_${check.verdict}`, check.verdict);
  return given(check?.distance) ? `${verdict} · ${smallNumber(check.distance)}` : verdict;
}

export function checkTitle(check) {
  const how = String(check?.how ?? '');
  return given(check?.why) && check.why !== '' ? `${how}: ${check.why}` : how;
}

export function basisName(basis, text = pageText) {
  return basis === 'standard' ? text('compile_view.the_standard_gates') : CLIFFORD_T;
}

// The sentence above the passes: the verdict, the bound within its budget, what was spent on
// rotations, the whole output's distance when measured, and whether the certificate verifies.
export function summaryText(certificate, valid, text = pageText) {
  const verdict = certificate?.verdict;
  const word = verdict === 'approximate' ? 'approximate' : verdict === 'exact' ? 'exact' : 'proved';
  const eps = certificate?.epsilon ?? {};
  const rotations = Number(eps.rotations) || 0;
  const spent =
    rotations > 0
      ? text(rotations === 1 ? 'compile_view.spent_one' : 'compile_view.spent_other', { n: rotations, each: smallNumber(eps.each) })
      : text('compile_view.nothing_approximated');
  const distance = certificate?.whole?.distance;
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
  const eps = certificate?.epsilon ?? {};
  return text('compile_view.offer_note', {
    basis: basisName(certificate?.basis ?? asked.basis, text),
    level: certificate?.level ?? asked.level,
    bound: smallNumber(eps.bound),
    budget: smallNumber(eps.budget),
    t: certificate?.output?.counts?.t_count ?? '',
  });
}

function chooser(id, options, chosen) {
  return element(
    'select',
    { class: 'vl-select vl-small-input', id },
    options.map(([value, words]) => element('option', { value, text: words, selected: String(value) === String(chosen) })),
  );
}

// engine: its `compile` (request), `verify` (answer) and `layout` (qasm); program (): the editor
// text; offer (text, note): opens the review of the compiled program.
export function compileView({ engine, program, offer = () => {}, text = pageText }) {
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
  const { node, body } = panelBox({ id: 'vl-compile-panel', class: 'vl-shortcuts vl-compile' }, text('compile_view.heading'), controls);
  body.id = 'vl-compile-body';
  let running = false;
  let compiledFor = null;
  let choice = 0;

  function passRow(pass, index, choose) {
    const check = pass?.check ?? {};
    const before = pass?.before ?? {};
    const after = pass?.after ?? {};
    const chooseButton = element('button', { type: 'button', class: 'vl-btn vl-small', title: text('compile_view.draw_title'), text: String(pass?.pass ?? '') });
    chooseButton.addEventListener('click', () => choose(index));
    return element(
      'tr',
      { class: OFF_CHECKS.has(check.verdict) ? 'off' : '', title: checkTitle(check), 'data-pass': index },
      element('td', {}, chooseButton),
      COUNTS.map((key) => element('td', { class: 'num', text: countCell(before[key], after[key]) })),
      element('td', { text: checkCell(check, text) }),
    );
  }

  function showResult(answer, valid, asked) {
    const result = answer?.result ?? {};
    const certificate = result.certificate ?? {};
    const passes = Array.isArray(certificate.passes) ? certificate.passes : [];
    const stages = Array.isArray(result.stages) ? result.stages : Array.isArray(answer?.stages) ? answer.stages : [];
    const caption = element('p', { class: 'vl-why', id: 'vl-compile-caption' });
    const diagram = element('div', { class: 'vl-diagram vl-compile-diagram', id: 'vl-compile-diagram' });
    const rows = [];

    // Draws the circuit after one pass; only the latest choice draws.
    async function choose(index) {
      const mine = (choice += 1);
      rows.forEach((row, i) => row.classList.toggle('on', i === index));
      const after = passes[index]?.after ?? {};
      const words = (partial) =>
        text('compile_view.caption', {
          pass: passes[index]?.pass ?? '',
          number: index + 1,
          of: passes.length,
          gates: countText('compile_view.gates', after.gates ?? '?', {}, text),
          cnots: countText('compile_view.cnots', after.cnots ?? '?', {}, text),
          t: after.t_count ?? '?',
          rotations: countText('compile_view.rotations', after.rotations ?? '?', {}, text),
          partial,
        });
      caption.textContent = words('');
      try {
        const drawing = draw(await engine.layout(stages[index]?.qasm ?? ''));
        if (mine !== choice) return;
        diagram.replaceChildren(drawing.svg);
        if (drawing.drawn < drawing.total) caption.textContent = words(text('compile_view.caption_partial', { drawn: drawing.drawn, total: drawing.total }));
      } catch (failure) {
        if (mine !== choice) return;
        diagram.replaceChildren(note(messageOf(failure), { class: 'bad' }));
      }
    }

    passes.forEach((pass, i) => rows.push(passRow(pass, i, choose)));
    const heads = ['col_pass', 'col_gates', 'col_cnots', null, 'col_rotations', 'col_check'].map((key) => element('th', { text: key ? text(`compile_view.${key}`) : 'T' }));
    const use = element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-compile-use', title: text('compile_view.use_title'), text: text('compile_view.use') });
    use.addEventListener('click', () => offer(String(result.qasm ?? ''), offerNote(certificate, asked, text)));
    body.replaceChildren(
      element('p', { id: 'vl-compile-summary', class: ['vl-why', valid ? '' : 'bad'], text: summaryText(certificate, valid, text) }),
      element('div', { class: 'vl-scroll' }, element('table', { class: 'vl-table vl-passes' }, element('thead', {}, element('tr', {}, heads)), element('tbody', {}, rows))),
      caption,
      diagram,
      element('div', { class: 'vl-row' }, element('span', { class: 'vl-note vl-grow', text: text('compile_view.note') }), use),
    );
    if (passes.length > 0) choose(passes.length - 1);
  }

  function stale(source) {
    if (running || compiledFor === null) return;
    markStale(node, body, source === compiledFor ? null : text('compile_view.stale'));
  }

  async function compile() {
    if (running) return;
    const epsilon = Number(eps.value);
    if (!(Number.isFinite(epsilon) && epsilon > 0)) {
      showMessage(body, text('compile_view.bad_eps'), 'bad');
      compiledFor = null;
      markStale(node, body, null);
      return;
    }
    running = true;
    button.disabled = true;
    compiledFor = null;
    markStale(node, body, null);
    showMessage(body, text('compile_view.compiling'));
    const source = program();
    const asked = { qasm: source, epsilon, level: Number(level.value), basis: basis.value, stages: true };
    try {
      const answer = await engine.compile(asked);
      const verified = await engine.verify(answer);
      showResult(answer, verified?.valid === true, asked);
      compiledFor = source;
    } catch (failure) {
      showMessage(body, messageOf(failure), 'bad');
    } finally {
      running = false;
      button.disabled = false;
    }
    stale(program());
  }

  button.addEventListener('click', () => compile());
  return { node, compile, stale };
}
