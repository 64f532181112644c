// The circuit column's places: the circuit pane with the visual editor's palette above its
// diagram, the step debugger under it, and the views under the drawing (critique, shortcuts,
// rewrites, compile, estimate). A module the frame loads with import() as it starts, its
// places put where a comment mark holds them, so their wiring stays out of the page's first
// script; each pane's and view's own module still loads when it first opens.
import { onOpen } from './on-open.js';
import { writeStored } from '../stores/stored.js';
import { DRAFT_KEY } from './frame-state.js';

// The views under the drawing, each added to f.views once its module has built it; each is
// told of the text of every drawing refresh.
function drawingViews(f) {
  const { engine, program, propose, views, text } = f;
  f.critiqued = null;
  f.viewPlaces = Object.entries({
    critique: {
      load: () => Promise.all([import('../views/critique-view.js'), import('../views/circuit-svg.js')]),
      build: ([m, drawing]) => {
        const shown = m.smellActions({ svg: () => f.circuit?.drawing()?.svg, mark: drawing.mark, view: f.editor.view });
        const view = m.critiqueView({ ...shown, onFix: f.fixSmell, text });
        view.update(f.critiqued);
        return view;
      },
    },
    shortcuts: {
      load: () => import('../views/shortcuts-view.js'),
      build: (m) => m.shortcutsView({ engine, program, text }),
    },
    rewrites: {
      load: () => Promise.all([import('../views/rewrite-view.js'), import('../views/circuit-svg.js')]),
      build: ([m, drawing]) =>
        m.rewriteView({
          engine,
          program,
          onMark: (ops) => drawing.mark(f.circuit?.drawing()?.svg, 'qc-rewrite', ops),
          offer: (source, note, madeFor) => propose(source, { kind: 'engine', name: 'Rewrite lens' }, note, { madeFor }),
          say: f.say,
          text,
        }),
    },
    compile: {
      load: () => import('../views/compile-view.js'),
      build: (m) =>
        m.compileView({
          engine,
          program,
          offer: (source, note, madeFor) => propose(source, { kind: 'engine', name: 'Compile' }, note, { madeFor }),
          text,
        }),
    },
    estimate: {
      load: () => import('../views/estimate-view.js'),
      build: (m) => m.estimateView({ engine, program, text }),
    },
  }).map(([key, { load, build }]) => onOpen({ load, build: (m) => (views[key] = build(m)), text }));
}

// The circuit pane, the visual editor's palette above the diagram and the step debugger
// under it; each re-attached or told after every new diagram.
function circuitPanes(f) {
  const { engine, program, say, text } = f;
  f.visual = null;
  f.debug = null;
  f.circuit = null;
  f.visualPlace = onOpen({
    load: () => import('../panes/circuit/visual-editor.js'),
    build: (m) => {
      f.visual = m.visualEditor({ engine, program, apply: f.apply, status: say, text });
      f.visual.bind(f.circuit.diagram);
      const shown = f.circuit.drawing();
      if (shown) f.visual.attach(shown.svg, shown.geometry, shown.source);
      return f.visual;
    },
    text,
  });
  f.debugPlace = onOpen({
    load: () => Promise.all([import('../panes/debugger/debugger-pane.js'), import('../views/circuit-svg.js')]),
    build: ([m, drawing]) =>
      (f.debug = m.debuggerPane({
        engine,
        program,
        job: () => f.settings.request(),
        inputs: f.inputValues,
        // A step of another text than the one drawn has no place in this drawing: the mark
        // goes until the drawing of its text is in, which steps it again. A step the person
        // stepped to is brought into the window (the drawing stands above the debugger, which
        // the person may have scrolled to), by the least that shows it.
        onStep: (step, place, qasm, { reveal = false } = {}) => {
          const shown = f.circuit?.drawing();
          const item = drawing.markPlace(shown?.svg, 'qc-step', shown?.source === qasm ? place : null);
          if (reveal) drawing.revealInWindow(item, f.root.querySelector('.vl-side'));
        },
        text,
      })),
    text,
  });
  f.circuitPlace = onOpen({
    load: () => import('../panes/circuit/circuit-pane.js'),
    build: (m) =>
      (f.circuit = m.circuitPane({
        engine,
        program,
        saveFile: f.saveFile,
        desktop: f.desktop,
        say,
        plan: f.settings.plan,
        planRefresh: () => f.settings.refreshPlan?.(),
        onDrawn: (source) => {
          writeStored(DRAFT_KEY, source);
          for (const view of Object.values(f.views)) view.stale?.(source);
          f.road?.stale(source);
          f.later?.gallery?.stale(source);
        },
        critique: (answer, source) => {
          f.critiqued = answer;
          f.critiquedFor = source;
          f.views.critique?.update(answer);
        },
        critiqueOn: () => f.featureOn('critique'),
        views: f.viewPlaces.map((place) => place.node),
        palette: f.visualPlace.node,
        onDiagram: (shown) => {
          f.visual?.attach(shown.svg, shown.geometry, shown.source);
          f.debug?.stale();
          f.rules?.markHeld();
        },
        text,
      })),
    text,
  });
}

// Builds the places on the frame f (f.circuitPlace, f.visualPlace, f.debugPlace, f.viewPlaces)
// and answers the nodes that go where the frame's mark is: the circuit pane, then the debugger.
export function circuitPlaces(f) {
  drawingViews(f);
  circuitPanes(f);
  return [f.circuitPlace.node, f.debugPlace.node];
}
