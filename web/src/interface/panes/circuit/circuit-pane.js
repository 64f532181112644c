// The circuit pane: the engine's drawing of the program as a diagram and as text, its legend
// and description, the Text toggle, the SVG and LaTeX export; and the debounced refresh that
// asks the engine for all of them at once after an edit.
import { annotate, draw, mark } from '../../views/circuit-svg.js';
import { element, note } from '../../views/dom.js';
import { text as pageText } from '../../texts/index.js';
import { messageOf } from '../../../engine/operations.js';
import { askDrawing, askPicture, beginRefresh, circuitState, descriptionOf, isNewest } from './circuit-state.js';

export const REFRESH_DELAY_MS = 250;
const CHAR_PX = 7.8;
const EXPORTS = {
  svg: { name: 'circuit.svg', type: 'image/svg+xml' },
  latex: { name: 'circuit.tex', type: 'text/x-tex' },
};

// The text drawing's width in characters from the width of its box in pixels.
export function drawWidth(pixels) {
  const chars = Math.floor(pixels / CHAR_PX);
  return Math.max(chars === 0 ? 80 : chars, 40);
}

// The legend line: the layout's entries numbered from 1, then the note on a cut drawing.
export function legendText(entries, drawn, total, text = pageText) {
  const parts = (entries ?? []).map((entry, i) => `${i + 1}: ${entry}`);
  if (drawn < total) parts.push(text('frame.columns_cut', { drawn, total }));
  return parts.join(' · ');
}

// Operations and qubits of a read critique's smells: every operation they name, and the
// qubits of the smells that name qubits and no operation. A failed critique marks nothing.
export function smellMarks(critique) {
  const operations = [];
  const qubits = [];
  for (const smell of critique.ok ? critique.value.smells : []) {
    const ops = smell.ops ?? [];
    if (ops.length > 0) operations.push(...ops);
    else qubits.push(...(smell.qubits ?? []));
  }
  return { operations, qubits };
}

// The pane's nodes: the head with its buttons, the diagram, its description for a screen
// reader, the text drawing and the legend, then the views that stand under the drawing.
function circuitParts({ plan, palette, views, text }) {
  const toggle = element('button', {
    type: 'button',
    class: 'vl-btn',
    id: 'vl-text-toggle',
    'aria-pressed': 'false',
    title: text('frame.text_title'),
    text: text('frame.text'),
  });
  const svgButton = element('button', { type: 'button', class: 'vl-btn', id: 'vl-svg', title: text('frame.svg_title'), text: 'SVG' });
  const latexButton = element('button', { type: 'button', class: 'vl-btn', id: 'vl-latex', title: text('frame.latex_title'), text: 'LaTeX' });
  const describe = element('p', { id: 'vl-describe', class: 'vl-sr' });
  // The diagram takes the focus, so it carries a name: the drawing's own once there is one,
  // the pane's heading until then and when the engine could not draw.
  const diagram = element('div', {
    id: 'vl-diagram',
    class: 'vl-diagram',
    tabindex: 0,
    role: 'figure',
    'aria-label': text('frame.circuit'),
    'aria-describedby': 'vl-describe',
  });
  const circuitText = element('pre', {
    id: 'vl-circuit',
    class: 'vl-circuit',
    tabindex: 0,
    'aria-label': text('frame.circuit_text_label'),
    hidden: true,
  });
  const legend = element('p', { id: 'vl-legend', class: 'vl-legend' });
  const node = element(
    'section',
    { id: 'vl-circ', class: 'vl-pane vl-circ' },
    element('div', { class: 'vl-head' }, element('h2', { text: text('frame.circuit') }), element('span', { class: 'vl-grow' }), plan, toggle, svgButton, latexButton),
    palette,
    diagram,
    describe,
    circuitText,
    legend,
    views,
  );
  return { node, toggle, svgButton, latexButton, describe, diagram, circuitText, legend };
}

function showFailure(parts, message, { text, critique }) {
  parts.circuitText.textContent = message;
  parts.circuitText.classList.add('stale');
  parts.diagram.replaceChildren(note(message));
  parts.diagram.setAttribute('aria-label', text('frame.circuit'));
  parts.diagram.classList.add('stale');
  // The words a screen reader hears for the drawing are those of the program as it is now,
  // never the last one that read.
  parts.describe.textContent = message;
  parts.legend.textContent = '';
  critique({ ok: false, error: message });
}

// The engine's answers shown: the text drawing, the diagram with the critique's marks, the
// description and the legend, from the read answers.
function showDrawing(parts, state, { drawing, layout, smells, described }, { text, critique, critiqueOn, onDiagram }, source) {
  parts.circuitText.textContent = drawing.ok ? drawing.value.text : '';
  parts.circuitText.classList.remove('stale');
  const lastDrawing = (state.lastDrawing = draw(layout));
  // The text drawn: what the drawing's places and operation numbers are of.
  lastDrawing.source = source;
  parts.diagram.replaceChildren(lastDrawing.svg);
  parts.diagram.setAttribute('aria-label', lastDrawing.svg.getAttribute('aria-label') || text('frame.circuit'));
  parts.diagram.classList.remove('stale');
  parts.describe.textContent = descriptionOf(described);
  parts.legend.textContent = legendText(layout.legend, lastDrawing.drawn, lastDrawing.total, text);
  critique(smells, source);
  const on = critiqueOn();
  const marks = on ? smellMarks(smells) : { operations: [], qubits: [] };
  mark(lastDrawing.svg, 'qc-flag', marks.operations, marks.qubits);
  // Each operation a smell names carries its message in its title.
  for (const smell of on && smells.ok ? smells.value.smells : []) for (const op of smell?.ops ?? []) annotate(lastDrawing.svg, op, smell.message);
  onDiagram(lastDrawing);
}

// Draws the text as it is now; a newer refresh makes an older one's answers moot.
async function refresh(parts, state, options) {
  const { engine, program, onDrawn, planRefresh } = options;
  const source = program();
  const mine = beginRefresh(state);
  onDrawn(source);
  const box = parts.circuitText.hidden ? parts.diagram : parts.circuitText;
  const width = drawWidth(box.clientWidth);
  try {
    const asked = await askDrawing(engine, source, width);
    if (!isNewest(state, mine)) return;
    showDrawing(parts, state, asked, options, source);
  } catch (failure) {
    if (!isNewest(state, mine)) return;
    showFailure(parts, messageOf(failure), options);
  }
  planRefresh();
}

// The drawing in one format saved as a file; a refusal or a failed save is said.
async function exportPicture(format, { engine, program, saveFile, desktop, say, text }) {
  const { name, type } = EXPORTS[format];
  try {
    const read = await askPicture(engine, program(), format);
    if (!read.ok) throw new Error(read.error);
    const saved = await saveFile(name, read.value, type);
    say(desktop ? text('frame.saved', { path: saved }) : text('frame.saved_drawing', { name }), 'ok');
  } catch (failure) {
    say(messageOf(failure), 'bad');
  }
}

// engine: the frame engine; program (); saveFile (name, text, type); desktop; say;
// onDrawn (text) after each refresh (draft, stale views); critique (answer, text) the critique
// view's, of the text drawn; each new drawing carries the text drawn as its `source`;
// critiqueOn () the feature "critique"; planRefresh () the plan line's; views: the nodes of the
// views that stand under the drawing, in order; palette: the node above the diagram;
// onDiagram (drawing) after each new diagram.
export function circuitPane({
  engine,
  program,
  saveFile,
  desktop = false,
  say = () => {},
  onDrawn = () => {},
  critique = () => {},
  critiqueOn = () => true,
  planRefresh = () => {},
  plan = null,
  views = [],
  palette = null,
  onDiagram = () => {},
  text = pageText,
}) {
  const options = { engine, program, saveFile, desktop, say, onDrawn, critique, critiqueOn, planRefresh, onDiagram, text };
  const parts = circuitParts({ plan, palette, views, text });
  const { node, toggle, svgButton, latexButton, diagram, circuitText, legend } = parts;
  const state = circuitState();
  const exportAs = (format) => exportPicture(format, options);

  // One refresh asks the engine at a time: a text changed while one is asked is drawn once
  // that one has answered (only the newest then), so edits made faster than the engine draws
  // never pile its calls up.
  function refreshNow() {
    if (state.asking) {
      state.again = true;
      return state.asking;
    }
    state.asking = refresh(parts, state, options).finally(() => {
      state.asking = null;
      if (!state.again) return;
      state.again = false;
      refreshNow();
    });
    return state.asking;
  }

  function schedule() {
    clearTimeout(state.timer);
    state.timer = setTimeout(() => {
      state.timer = null;
      refreshNow();
    }, REFRESH_DELAY_MS);
  }

  // The editor's text rested after an edit (the frame waited for the pause): drawn now, or
  // once the refresh being asked has answered.
  function edited() {
    clearTimeout(state.timer);
    state.timer = null;
    return refreshNow();
  }

  function showText(on) {
    circuitText.hidden = !on;
    diagram.hidden = on;
    toggle.setAttribute('aria-pressed', String(on));
    toggle.textContent = on ? text('frame.diagram') : text('frame.text');
  }

  toggle.addEventListener('click', () => showText(circuitText.hidden));
  svgButton.addEventListener('click', () => exportAs('svg'));
  latexButton.addEventListener('click', () => exportAs('latex'));

  return {
    node,
    diagram,
    legend,
    circuitText,
    refreshNow,
    schedule,
    edited,
    showText,
    exportAs,
    drawing: () => state.lastDrawing,
  };
}
