// The Workbench's specification form: the task, sizes, gates, connectivity, the four weights
// and the map's two axes; filled from a form value, read back as one, folded under a line
// saying what a specification asks, and a rule loosened when an aberration points one out.
import { element } from '../../views/dom.js';
import { MEASURES, WEIGHED, gateNames, measureWord } from './workbench.js';

export const DEFAULT_FORM = {
  task: 'prepares',
  sizes: 'n = 3, 5, 8',
  gates: 'h, cx',
  connectivity: 'all',
  weights: { depth: 1, two_qubit: 0.1, t_count: 0, gates: 0 },
  axes: ['two_qubit', 'depth'],
};

function controls(text) {
  const option = (value, words) => element('option', { value, text: words });
  const measureOptions = () => MEASURES.map((m) => option(m, measureWord(m, text)));
  return {
    task: element('select', { class: 'vl-input', id: 'vl-wb-task' }, option('prepares', text('workbench.task_prepares')), option('equivalent', text('workbench.task_equivalent'))),
    sizes: element('input', { type: 'text', class: 'vl-input', id: 'vl-wb-sizes', spellcheck: 'false' }),
    gates: element('input', { type: 'text', class: 'vl-input', id: 'vl-wb-gates', spellcheck: 'false', placeholder: text('workbench.gates_any') }),
    conn: element('select', { class: 'vl-input', id: 'vl-wb-conn' }, option('all', text('workbench.conn_all')), option('line', text('workbench.conn_line'))),
    weights: Object.fromEntries(
      WEIGHED.map((m) => [
        m,
        element('input', { type: 'number', class: 'vl-input vl-wb-w', id: `vl-wb-w-${m}`, min: 0, step: 0.1, 'aria-label': text('workbench.weight_label', { measure: measureWord(m, text) }) }),
      ]),
    ),
    axisX: element('select', { class: 'vl-input', id: 'vl-wb-x', 'aria-label': text('workbench.axis_first') }, measureOptions()),
    axisY: element('select', { class: 'vl-input', id: 'vl-wb-y', 'aria-label': text('workbench.axis_second') }, measureOptions()),
  };
}

// The line a folded specification shows: what each member must do, where, with what, on what.
function foldLine(spec, text) {
  const inputs = Object.entries(spec.inputs ?? {}).map(([name, list]) => `${name} = ${list.join(', ')}`);
  const taskWords = text(spec.task === 'equivalent' ? 'workbench.task_equivalent' : 'workbench.task_prepares');
  const using = spec.gates?.length ? spec.gates.join(', ') : text('workbench.gates_any');
  const on = text(spec.connectivity === 'line' ? 'workbench.conn_line' : 'workbench.conn_all');
  const parts = [`· ${text('workbench.each_member_must')} ${taskWords}`];
  if (inputs.length > 0) parts.push(`${text('workbench.checked_at')} ${inputs.join('; ')}`);
  parts.push(`${text('workbench.using')} ${using}`, `${text('workbench.on')} ${on}`);
  return parts.join(', ');
}

// Answers {node, fill (form), read (), fold (spec), loosen (broke): the change in words}.
export function workbenchForm(text) {
  const c = controls(text);
  const field = (words, control) => element('label', {}, element('span', { text: words }), control);
  const specLine = element('span', { class: 'vl-note', id: 'vl-wb-spec-line' });
  const node = element(
    'details',
    { class: 'vl-wb-spec', id: 'vl-wb-spec', open: true },
    element('summary', {}, text('workbench.spec'), ' ', specLine),
    element(
      'div',
      { class: 'vl-wb-form' },
      field(text('workbench.task_label'), c.task),
      field(text('workbench.sizes_label'), c.sizes),
      field(text('workbench.gates_label'), c.gates),
      field(text('workbench.conn_label'), c.conn),
      element('div', { class: 'vl-wb-cost' }, element('span', { text: text('workbench.cost_summed') }), WEIGHED.map((m) => element('span', {}, `${measureWord(m, text)} `, c.weights[m]))),
      element('label', {}, element('span', { text: text('workbench.map') }), c.axisX, element('span', { text: text('workbench.against') }), c.axisY),
    ),
  );
  const form = {
    node,
    fill(value) {
      c.task.value = value.task;
      c.sizes.value = value.sizes;
      c.gates.value = value.gates;
      c.conn.value = value.connectivity;
      for (const m of WEIGHED) c.weights[m].value = String(value.weights[m] ?? 0);
      [c.axisX.value, c.axisY.value] = value.axes;
    },
    read: () => ({
      task: c.task.value,
      sizes: c.sizes.value,
      gates: c.gates.value,
      connectivity: c.conn.value,
      weights: Object.fromEntries(WEIGHED.map((m) => [m, Number(c.weights[m].value)])),
      axes: [c.axisX.value, c.axisY.value],
    }),
    // The specification folded, its summary line saying what it asks.
    fold(spec) {
      specLine.textContent = foldLine(spec, text);
      node.open = false;
    },
    // A rule loosened in the form; the archive stays as it was built.
    loosen(broke) {
      node.open = true;
      if (broke.kind === 'gates') {
        c.gates.value = [...new Set([...gateNames(c.gates.value), broke.gate])].join(', ');
        return text('workbench.loosened_allows', { gate: broke.gate });
      }
      c.conn.value = 'all';
      return text('workbench.loosened_any_pair');
    },
  };
  form.fill(DEFAULT_FORM);
  return form;
}
