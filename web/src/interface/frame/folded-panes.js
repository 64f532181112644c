// The panes folded in the side column after the run's: error correction, the energy
// landscape and pulses. Each fold is closed at first, headed in the page's language; its
// pane's module, which brings the pane's words in both languages, loads when it is first
// opened. The frame loads this module as it starts, so these folds and their clients stay out
// of the page's first script.
import { element } from '../views/dom.js';
import { onOpen } from './on-open.js';
import { paneTextsReady } from '../texts/index.js';

// A pane's engine (error correction, energy landscape, pulse): its named operations go where
// runs go when that is the service; every seal is checked on this host, as a run's receipt is.
export function paneClient(engine, serviceEngine, where, names) {
  const client = { verify: (job) => engine.verify(job) };
  for (const name of names) {
    client[name] = (...args) => (where() === 'service' && serviceEngine ? serviceEngine : engine)[name](...args);
  }
  return client;
}

export const qecClient = (engine, serviceEngine, where) => paneClient(engine, serviceEngine, where, ['qec']);

// A pane folded in the side column, closed at first, whose heading's words (the frame's,
// which come with the first pane) are in as soon as they are: its place goes in, and its
// module loads, when it is first opened.
function foldedPane({ id, cls, headingId, heading, note }, place, text) {
  const title = element('h2', { id: headingId });
  const about = note ? element('span', { class: 'vl-note' }) : null;
  paneTextsReady().then(() => {
    title.textContent = text(heading);
    if (about) about.textContent = text(note);
  }, () => {});
  const fold = element(
    'details',
    { id, class: ['vl-pane', cls] },
    element('summary', { class: 'vl-head' }, title, about),
  );
  fold.addEventListener('toggle', () => {
    if (!fold.open || fold.childElementCount > 1) return;
    fold.append(place.node);
    // A pane that cannot be loaded says so in its place, now in the open fold.
    place.open().catch(() => {});
  });
  return fold;
}

// The three folds in their order. engine / serviceEngine: the frame's clients; where(): where
// runs go; program(): the editor's text; load(source): puts a pulse example in the editor.
export function foldedPanes({ engine, serviceEngine, where, program, load, text }) {
  const qecPlace = onOpen({
    load: () => import('../panes/qec/qec-pane.js'),
    build: (m) => {
      const pane = m.qecPane({ engine: qecClient(engine, serviceEngine, where), text });
      pane.show();
      return pane;
    },
    text,
  });
  const qecFold = foldedPane({ id: 'vl-qec-pane', cls: 'vl-qec-details', headingId: 'vl-qec-h', heading: 'frame.fold_qec' }, qecPlace, text);
  const landscapePlace = onOpen({
    load: () => import('../panes/landscape/landscape-pane.js'),
    build: (m) => m.landscapePane({ engine: paneClient(engine, serviceEngine, where, ['landscape']), text }),
    text,
  });
  const landscapeFold = foldedPane(
    {
      id: 'vl-land-pane',
      cls: 'vl-qec-details',
      headingId: 'vl-land-h',
      heading: 'frame.fold_landscape',
      note: 'frame.fold_landscape_note',
    },
    landscapePlace,
    text,
  );
  // The pulse pane draws the program's schedule when it is first opened.
  const pulsePlace = onOpen({
    load: () => import('../panes/pulse/pulse-pane.js'),
    build: (m) => {
      const pane = m.pulsePane({
        engine: paneClient(engine, serviceEngine, where, ['pulse', 'run']),
        source: program,
        load,
        text,
      });
      pane.show();
      return pane;
    },
    text,
  });
  const pulseFold = foldedPane(
    {
      id: 'vl-pulse-pane',
      cls: 'vl-pulse-details',
      headingId: 'vl-pulse-h',
      heading: 'frame.fold_pulse',
      note: 'frame.fold_pulse_note',
    },
    pulsePlace,
    text,
  );
  return [qecFold, landscapeFold, pulseFold];
}

// The folded panes of the frame `f` (frame.js); a pulse example loaded replaces the program
// as any other origin does.
export function framesFoldedPanes(f) {
  return foldedPanes({
    engine: f.engine,
    serviceEngine: f.serviceEngine,
    where: f.state.where,
    program: f.program,
    load: (source) => f.replaceWithOrigin(f.text('frame.origin_pulse'), () => f.setProgram(source)),
    text: f.text,
  });
}
