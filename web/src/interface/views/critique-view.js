// The critique view under the drawing: the measures of the program in the editor as chips,
// each with its change since the last run, the modelled fidelity, the Clifford badge, and the
// engine's smells, each with its place and the buttons to show it on the diagram and in the
// editor or to let the engine fix it.
import { element } from './dom.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/critique_view.js';
import zh from '../texts/zh-CN/critique_view.js';

addArea('critique_view', { en, 'zh-CN': zh });

// The measures in the order of their chips, each with its label's key; the T count's label is
// the letter "T" in every language.
export const MEASURES = [
  ['qubits', 'critique_view.qubits'],
  ['gates', 'critique_view.gates'],
  ['two_qubit', 'critique_view.two_qubit'],
  ['depth', 'critique_view.depth'],
  ['two_qubit_depth', 'critique_view.two_qubit_depth'],
  ['t_count', null],
  ['non_clifford', 'critique_view.non_clifford'],
];

// " +2" for a rise, " −1" (a minus sign) for a fall; nothing when there is no change to show.
export function deltaText(value, before) {
  if (typeof value !== 'number' || typeof before !== 'number' || value === before) return null;
  const d = value - before;
  return d > 0 ? ` +${d}` : ` \u2212${-d}`;
}

// The measure chips of a read critique, against the read critique of the last run when there
// is one. The non-Clifford chip shows only when its value is not zero.
export function measureChips(answer, baseline = null, text = pageText) {
  return MEASURES.filter(([key]) => key !== 'non_clifford' || answer[key] !== 0).map(
    ([key, label]) => {
      const delta = baseline !== null ? deltaText(answer[key], baseline[key]) : null;
      return element(
        'span',
        { class: 'vl-chip', 'data-k': key },
        element('b', { text: String(answer[key]) }),
        ` ${label ? text(label) : 'T'}`,
        delta ? element('span', { class: 'vl-delta', title: text('critique_view.since_last_run'), text: delta }) : null,
      );
    },
  );
}

// The modelled-fidelity chip of a read critique, or nothing without a fidelity model.
export function fidelityChip(answer, text = pageText) {
  const model = answer.fidelity_model;
  if (model === null) return null;
  const rates = model.rates ?? {};
  return element(
    'span',
    {
      class: 'vl-chip vl-model',
      title: text('critique_view.fidelity_title', {
        note: model.note,
        one_qubit: rates.one_qubit,
        two_qubit: rates.two_qubit,
        readout: rates.readout,
      }),
    },
    element('b', { text: Number(model.estimate).toFixed(3) }),
    ` ${text('critique_view.fidelity_modelled')}`,
  );
}

// Where a smell is: its line, its lines, else its qubits, else nothing.
export function smellPlace(smell, text = pageText) {
  const lines = Array.isArray(smell?.lines) ? smell.lines : [];
  if (lines.length === 1) return text('critique_view.line', { line: lines[0] });
  if (lines.length > 1) return text('critique_view.lines', { lines: lines.join(', ') });
  const qubits = Array.isArray(smell?.qubits) ? smell.qubits : [];
  return qubits.map((q) => `q${q}`).join(' ');
}

// onShow (smell), onFix (smell), onMark (smell or null): the frame's answers to Show, Fix and
// pointing at a smell.
export function critiqueView({ onShow = () => {}, onFix = () => {}, onMark = () => {}, text = pageText } = {}) {
  const chips = element('div', { class: 'vl-chips', id: 'vl-chips' });
  const smells = element('ul', { class: 'vl-smells', id: 'vl-smells' });
  const node = element('div', { id: 'vl-critique', class: 'vl-critique', role: 'region', 'aria-label': text('critique_view.label') }, chips, smells);
  let answer = null;
  let baseline = null;

  function smellItem(smell) {
    const show = element('button', { type: 'button', class: 'vl-btn vl-small', text: text('critique_view.show'), onclick: () => onShow(smell) });
    const fix = smell.fixable
      ? element('button', {
          type: 'button',
          class: 'vl-btn vl-small vl-fix',
          title: text('critique_view.fix_title'),
          text: text('critique_view.fix'),
          onclick: () => onFix(smell),
        })
      : null;
    return element(
      'li',
      {
        class: 'vl-smell',
        'data-kind': smell.kind,
        tabindex: -1,
        onmouseenter: () => onMark(smell),
        onmouseleave: () => onMark(null),
        onfocusin: () => onMark(smell),
        onfocusout: () => onMark(null),
      },
      element('span', { class: 'vl-smell-text', text: String(smell.message ?? '') }),
      element('span', { class: 'vl-smell-where vl-n', text: smellPlace(smell, text) }),
      element('span', { class: 'vl-smell-acts' }, show, fix),
    );
  }

  function draw() {
    if (!answer) {
      chips.replaceChildren(element('span', { class: 'vl-why', text: text('critique_view.waiting') }));
      smells.replaceChildren();
      return;
    }
    const clifford =
      answer.clifford === true
        ? element('span', { class: 'vl-badge ok', id: 'vl-clifford', title: text('critique_view.clifford_title'), text: 'Clifford' })
        : null;
    chips.replaceChildren(...[...measureChips(answer, baseline, text), clifford, fidelityChip(answer, text)].filter(Boolean));
    // The critique's reader checks the list; a smell that is no object is not drawn.
    const list = answer.smells.filter((s) => s && typeof s === 'object');
    smells.replaceChildren(...list.map(smellItem));
  }

  draw();
  return {
    node,
    // Each critique of the editor's program, read as the drawing refresh gets it ({ok, value}
    // or its failure, {ok: false, error}; null before the first). Only a critique that read
    // is drawn.
    update(given) {
      answer = given?.ok ? given.value : null;
      draw();
    },
    // A run happened: the deltas count from the program as it was then.
    ran() {
      if (!answer) return;
      baseline = structuredClone(answer);
      draw();
    },
  };
}

// What Show and pointing at a smell do in the page. svg () the diagram shown; mark (svg, class,
// operations, qubits) the drawing's marker; view: the editor's view. Show marks the smell's
// operations (its qubits when it names none) with `qc-smell`, brings the first into view,
// selects the smell's lines in the editor and gives it the focus; the mark stays on that
// drawing while other smells are pointed at and let go.
export function smellActions({ svg, mark, view }) {
  let shown = null;
  let shownOn = null;
  const marks = (smell) => {
    const diagram = svg();
    if (!diagram) return null;
    const ops = Array.isArray(smell?.ops) ? smell.ops : [];
    mark(diagram, 'qc-smell', ops, ops.length > 0 ? [] : smell?.qubits ?? []);
    return diagram;
  };
  return {
    onShow(smell) {
      shown = smell;
      shownOn = svg();
      marks(smell)?.querySelector('.qc-smell')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const { doc } = view.state;
      const lines = (Array.isArray(smell?.lines) ? smell.lines : []).filter((n) => Number.isInteger(n) && n >= 1).map((n) => Math.min(n, doc.lines));
      if (lines.length > 0) {
        const first = doc.line(Math.min(...lines));
        const last = doc.line(Math.max(...lines));
        view.dispatch({ selection: { anchor: first.from, head: last.to }, scrollIntoView: true });
      }
      view.focus();
    },
    onMark(smell) {
      marks(smell ?? (shownOn !== null && shownOn === svg() ? shown : null));
    },
  };
}
