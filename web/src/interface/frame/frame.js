// The application frame: built once when the page loads. It picks the engine of this host,
// builds the header, the grid of panes and the footer inside the root element, wires the
// editor, the drawing and the road of a run to the engine, and restores the person's program.
// The program pane comes with the page's script; every other pane and view is a module of its
// own, loaded when it first opens, its place holding the loading state until then.
//
// The frame's parts are built by the functions below, each on the frame `f`: one object that
// holds the frame's state (frame-state.js), its engines, operations and the panes once they
// are in, so that each part reaches the others when it needs them, not when it is built.
import { element } from '../views/dom.js';
import { exampleRequest, exampleTitle } from '../panes/program/first-example.js';
import { awaitedClient, signerOf } from './frame-engine.js';
import { onOpen } from './on-open.js';
import { programPane } from '../panes/program/program-pane.js';
import { readStored, writeStored } from '../stores/stored.js';
import { languageList, machineAssisted, paneTextsReady, text as pageText, textsReady } from '../texts/index.js';
import { createEditor } from '../../editor/setup.js';
import { Compartment } from '@codemirror/state';
import { baseEngine, shellInvoke } from '../../engine/index.js';
import { messageOf } from '../../engine/failures.js';
import { DRAFT_KEY, frameState, startingHands, startingProgram } from './frame-state.js';
import { restoreEditorPlace } from './editor-place.js';
import { editPause } from './edit-pause.js';

export { SIGNER_SHOWN, WHERE_SEGMENTS } from './frame-state.js';
// How long after the frame was built the desktop asks whether an update is waiting.
// A pane's place has said, in the place itself, that its module could not be loaded
// (on-open.js); the frame goes on without that pane, and there is nothing more to say.
const saidInItsPlace = () => null;

// 1–2: the host and its engines; the status line every part speaks through. service: the
// job-service client when the root names a service, else null.
function frameHost(root, scope, text, service) {
  const desktop = shellInvoke(scope) !== null && shellInvoke(scope) !== undefined;
  const base = baseEngine({
    pkg: root.dataset.enginePkg,
    script: root.dataset.worker ?? new URL('./worker.js', import.meta.url).href,
    scope,
  });
  const statusLine = element('p', { id: 'vl-status', class: 'vl-status', role: 'status', 'aria-live': 'polite' });
  const f = {
    root,
    scope,
    text,
    desktop,
    embedded: root.hasAttribute('data-embedded'),
    state: frameState({ desktop, service: service !== null }),
    base,
    serviceBase: service,
    statusLine,
    say: (sentence, cls = '') => {
      statusLine.textContent = sentence;
      statusLine.className = ['vl-status', cls].filter(Boolean).join(' ');
    },
    editor: null,
    program: () => (f.editor ? f.editor.text() : ''),
    setProgram: (source) => f.editor.replaceText(source),
    inputs: null,
    // The inputs the program declares as it is now: the bar reads them at each pause in the
    // typing, and again here for a call made before the pause came.
    inputValues: () => {
      f.inputs?.sync(f.program());
      return f.inputs?.values() ?? {};
    },
    // The side column's later panes (side-panes.js), once their module is in; a review the
    // Versions pane holds open blocks every replacement.
    later: null,
    studyLog: null,
    views: {},
  };
  f.state.reviewGuard(() => f.later?.versions?.busy() ?? false);
  // Exploring on one's own (the switch comes with the Versions pane's module; until then the
  // stored choice).
  f.organicOn = () => f.later?.organic?.on() ?? readStored('kiv.velmora.organic') === true;
  return f;
}

// The feature switches, applied as the frame starts (the first drawing waits for them); the
// controls that follow them are told again once they are in. Until then every feature is on,
// and so they stay when their module cannot be loaded: the page works as it did before them.
// The study record, built at start; a study joined fixes the switches once the engine has
// checked the stored record (a record that does not hold is set aside).
function featureSwitches(f) {
  f.features = null;
  f.featuresIn = import('../stores/feature-flags.js').then(
    (m) =>
      (f.features = m.frameFlags(f.root, {
        predictBox: () => f.road?.predictInput,
        stanceEnabled: (on) => f.later?.assistant?.setStanceEnabled(on),
        redraw: () => f.circuit?.schedule(),
      })),
    () => {},
  );
  f.featureOn = (name) => f.features?.on(name) ?? true;
  const { base } = f;
  f.studyIn = Promise.all([import('../stores/study-store.js'), f.featuresIn]).then(([m]) => {
    f.studyLog = m.studyStore();
    return f.studyLog.check({ study: (name, args) => base.study(name, args), signer: () => signerOf(base) }).then((settings) => {
      if (settings) f.features?.lock(settings);
    });
  });
}

// The generator inputs bar, under the editor, and with it the frame engine: the base engine
// (and the service's) writing a generator program out at the bar's values before each call.
// A change of a value lints and draws again.
function frameEngines(f) {
  const { base, serviceBase, text } = f;
  let generators = null;
  f.inputsPlace = onOpen({
    load: () => import('./inputs-road.js'),
    build: (m) => {
      ({ inputs: f.inputs, generators } = m.inputsOf(f));
      if (Object.keys(f.inputs.values()).length > 0) f.editor?.refresh();
      return f.inputs;
    },
    text,
  });
  // Without the module every call goes to the base engines as they are.
  const generatorsIn = () =>
    f.inputsPlace.open().then(() => generators, () => ({ frame: { ...base, instance: async (p) => p }, service: serviceBase }));
  f.engine = awaitedClient(base, () => generatorsIn().then((g) => g.frame));
  f.serviceEngine = serviceBase ? awaitedClient(serviceBase, () => generatorsIn().then((g) => g.service)) : null;
}

// The rules for proposals in the program pane, and the held lines marked in the editor and
// on the diagram once its module is in; the locks sent are empty while "rules" is off.
function frameRules(f) {
  const { text } = f;
  f.heldSlot = new Compartment();
  f.rules = null;
  const road = () => import('./rules-road.js');
  f.rulesPlace = onOpen({ load: road, build: (m) => (f.rules = m.rulesOf(f)), text });
  f.locks = () => (f.featureOn('rules') ? f.rules?.locks() ?? {} : {});
  f.checkRules = (base, proposed) => road().then((m) => m.checkRules(f, base, proposed));
  // Told none when the rules' module cannot be loaded; see rulesBrief.
  f.rulesBrief = () => road().then((m) => m.rulesBrief(f), () => []);
}

// The frame's operations the panes are given: replacing the program, a visual edit, saving a
// file, offering a program for review and the fix of one smell. Replacing, saving and
// offering come in a module of their own (frame-operations.js) with the first of them.
function frameOperations(f) {
  const { state, say, text } = f;
  const operations = () => import('./frame-operations.js');
  // Whether a proposal is under review, which refuses any other change of the program; the
  // refusal is said at once, so that a press never waits for a module it will not use.
  const inReview = () => {
    if (!state.reviewOpen()) return false;
    say(text('frame.choose_first'), 'bad');
    return true;
  };
  f.refusedInReview = inReview;
  f.replaceWithOrigin = (...args) => (inReview() ? Promise.resolve(false) : operations().then((m) => m.replaceWithOrigin(f, ...args)));
  f.saveFile = (...args) => operations().then((m) => m.saveFile(f, ...args));
  // A failed review is said, no outcome: so too when its module cannot be loaded.
  f.propose = (...args) =>
    inReview()
      ? Promise.resolve(null)
      : operations().then(
          (m) => m.propose(f, ...args),
          (failure) => (say(messageOf(failure), 'bad'), null),
        );
  // The visual editor's text change, applied as the person's own edit; refused while a
  // proposal is under review.
  f.apply = (answer) => {
    if (inReview()) return false;
    const { from_utf16: from, to_utf16: to, insert } = answer.edit;
    f.editor.view.dispatch({ changes: { from, to, insert }, userEvent: 'input' });
    return true;
  };
  // The one-click fix of a smell, in a module of its own: the critique offers it only once its
  // own module is in.
  f.fixSmell = (smell) => Promise.all([import('./smell-fix.js'), paneTextsReady()]).then(([m]) => m.fixSmell(f, smell));
}

// The device-target picker in the job settings: its module loads as the frame starts; until
// it is in, no target is chosen and its place holds the loading state.
function deviceTarget(f) {
  const { engine, say, desktop, text } = f;
  f.device = null;
  f.deviceModule = null;
  f.devicePlace = onOpen({
    load: () => import('../panes/device/device-pane.js'),
    build: (m) => {
      f.deviceModule = m;
      return (f.device = m.devicePane({ engine, changed: (value) => f.settings.targetChanged(value), say, desktop, save: f.saveFile, text }));
    },
    text,
  });
  f.devicePicker = {
    get node() {
      return f.device?.node ?? f.devicePlace.node;
    },
    target: () => f.device?.target() ?? null,
    forService: () => f.device?.forService() ?? null,
    set: (value) => f.devicePlace.open().then((pane) => pane.set(value)),
    showPlacement: (placement, noise) => f.device?.showPlacement(placement, noise),
  };
}

// The provider road (desktop only): the hardware client, wrapped like the frame engine so
// that a generator is written out here first, and the where-to-run segment with its picker.
// Without it the page runs here and on the service; the status line says why it is missing.
function hardwareRoad(f) {
  f.hardware = null;
  f.hardwarePicker = null;
  if (!f.desktop) {
    f.hardwareIn = Promise.resolve(null);
    return;
  }
  const { say, text } = f;
  f.hardwareIn = Promise.all([import('./hardware-road.js'), f.inputsPlace.open().catch(saidInItsPlace)])
    .then(([m]) => (f.hardware = m.hardwareRoadOf(f)))
    .catch((failure) => {
      say(text('frame.hardware_unloaded', { error: messageOf(failure) }), 'bad');
      return null;
    });
}

// The circuit pane with the visual editor's palette, the step debugger and the views under
// the drawing: their places come in a module of their own, which the page loads as it starts.
function circuitColumn(f) {
  f.circuitMark = document.createComment('circuit panes');
  // The circuit pane shows the settings' plan line: its places are built once they are in.
  f.circuitIn = Promise.all([import('./circuit-places.js'), f.settingsIn]).then(([m]) => f.circuitMark.replaceWith(...m.circuitPlaces(f)));
}

// The run and result pane; its Run, Cancel, Later and predict-first controls take the place
// of a Run button that waits, disabled, in the header until the pane's module is in. The run
// history, shared by the run pane and the history pane, is opened with the first of them.
function runRoad(f) {
  const { text } = f;
  let historyStore = null;
  f.runHistory = () => (historyStore ??= import('../stores/run-history.js').then((m) => m.createRunHistory()));
  f.road = null;
  f.roadControls = element('button', { type: 'button', class: 'vl-btn vl-primary', disabled: true, text: text('frame.run') });
  f.roadPlace = onOpen({
    load: () =>
      Promise.all([
        import('./run-road.js'),
        f.runHistory(),
        f.settingsIn,
        f.hardwareIn,
        // Without the device picker no target is chosen; its place says why.
        f.devicePlace.open().catch(saidInItsPlace),
      ]),
    build: ([m, history, , hardwareEngine]) => {
      f.road = m.runRoadView(f, history, hardwareEngine);
      f.roadControls.replaceWith(f.road.predictBox, f.road.runButton, f.road.cancelButton, f.road.laterButton);
      f.features?.follow();
      return f.road;
    },
    text,
  });
  f.runRoad = () => f.roadPlace.open().then((pane) => pane.run());
}

// The error-correction, energy-landscape and pulse panes, folded in the side column: their
// folds come in a module of their own, which the page loads as it starts.
function foldedPlaces(f) {
  f.foldsMark = document.createComment('folded panes');
  f.foldsIn = import('./folded-panes.js').then((m) => {
    f.foldsMark.replaceWith(...m.framesFoldedPanes(f));
  });
}

// Found, the gallery, the Versions, assistant, answers, history and study panes and the
// course: their places come in a module of their own, which the page loads as it starts.
function sidePlaces(f) {
  f.sideMarks = { first: document.createComment('side panes'), later: document.createComment('later panes'), course: document.createComment('course') };
  f.sideIn = Promise.all([import('./side-panes.js'), f.settingsIn]).then(([m]) => {
    f.later = m.framesSidePanes(f);
    for (const [key, mark] of Object.entries(f.sideMarks)) mark.replaceWith(...f.later.places[key]);
    return f.later;
  });
  f.sideOpen = (name) => f.sideIn.then((s) => s[name].open());
}

// The job settings under the editor and the examples list of the header: their module loads
// as the frame starts, its place under the editor holding the loading state until it is in.
// Until then (or without it) the settings are a stand-in: a request is the program with the
// engine's defaults, and every other call is answered once the module is in.
function settingsPlace(f) {
  const { text } = f;
  f.examplesMark = document.createComment('examples');
  const place = onOpen({
    load: () => import('./settings-road.js'),
    build: (m) => {
      const settings = m.settingsOf(f);
      f.examplesMark.replaceWith(settings.examples);
      return settings;
    },
    text,
  });
  f.settingsIn = place.open().then((settings) => (f.settings = settings), () => null);
  const later = (name) => (...args) => f.settingsIn.then((settings) => settings?.[name](...args));
  f.settings = {
    node: place.node,
    examples: f.examplesMark,
    plan: null,
    request: () => ({ qasm: f.program() }),
    ...Object.fromEntries(
      ['fill', 'restoreKept', 'loadExample', 'targetChanged', 'refreshMethods', 'refreshPlan', 'schedulePlan'].map((name) => [name, later(name)]),
    ),
  };
}

// The where-to-run segments; choosing one sets where the next run goes.
function whereToRun(f) {
  const { desktop, state, text } = f;
  f.segments = {
    local: element('button', { type: 'button', class: 'vl-seg on', 'data-where': 'local', 'aria-pressed': 'true', text: desktop ? text('frame.this_computer') : text('frame.this_browser') }),
    service: element('button', { type: 'button', class: 'vl-seg', 'data-where': 'service', 'aria-pressed': 'false', disabled: f.serviceEngine ? null : true, text: text('frame.the_service') }),
  };
  f.choose = (place) => {
    if (!state.choose(place)) return;
    for (const [name, segment] of Object.entries(f.segments)) {
      segment.classList.toggle('on', name === place);
      segment.setAttribute('aria-pressed', String(name === place));
    }
    // The provider choice and Your jobs belong to runs on your hardware: hidden, and out of
    // the tab order, for the others.
    if (f.hardwarePicker) f.hardwarePicker.hidden = place !== 'hardware';
    f.settings.refreshMethods?.();
    f.settings.refreshPlan?.();
  };
  for (const segment of Object.values(f.segments)) {
    segment.addEventListener('click', () => f.choose(segment.dataset.where));
  }
  f.whereGroup = element('div', { class: 'vl-where', role: 'group', 'aria-label': text('frame.run_on') }, Object.values(f.segments));
}

// The header: the brand, the examples, where to run, the run's controls and the languages.
function frameHeader(f) {
  const brand = element(
    'div',
    { class: 'vl-brand' },
    element('span', { class: 'vl-mark', 'aria-hidden': 'true', text: '⟨ψ⟩' }),
    element(f.embedded ? 'span' : 'h1', { class: 'vl-title', text: f.text('frame.velmora') }),
  );
  return element('header', { class: 'vl-top' }, brand, f.settings.examples, f.whereGroup, f.roadControls, languageListKeepingKeys(f));
}

// The language list. A key typed into the editor a moment before the list was clicked may
// reach the page after the click; it is the editor's (the editor's own order of keys and
// clicks), never the list's type-ahead.
// A language chosen: the page loads again once the keys typed before the choice are in,
// with the editor's place handed over; without that module, at once.
function languageListKeepingKeys(f) {
  return languageList({
    reload: (locale) =>
      import('./language-reload.js').then(
        (m) => m.reloadWhenKeysAreIn(f, locale),
        // The keys already in are kept in the draft; the page loads again as it did before.
        () => {
          f.keepDraft();
          f.scope.location.reload();
        },
      ),
  });
}

// The footer: the signer line, the status line and, for a machine-assisted translation, its note.
function frameFooter(f) {
  f.signer = element('p', { id: 'vl-signer', class: 'vl-signer' });
  return element(
    'footer',
    { class: 'vl-foot' },
    f.signer,
    f.statusLine,
    machineAssisted() ? element('p', { class: 'vl-note', text: f.text('frame.machine_assisted') }) : null,
  );
}

// The page's parts in their places: the header, the course, the grid of the program pane and
// the side column, the footer.
function compose(f) {
  f.programView.node.append(element('div', { class: 'vl-below' }, f.inputsPlace.node, f.rulesPlace.node, f.settings.node));
  const side = element(
    'div',
    { class: 'vl-side' },
    f.circuitMark,
    f.sideMarks.first,
    f.roadPlace.node,
    f.foldsMark,
    f.sideMarks.later,
  );
  const grid = element('div', { class: 'vl-grid' }, f.programView.node, side);
  f.root.classList.add('vl');
  f.root.replaceChildren(frameHeader(f), f.sideMarks.course, grid, frameFooter(f));
}


// 9: the editor. A key costs the frame one timer restarted (edit-pause.js): once the typing
// rests, the shows line is cleared (after the first drawing), the inputs bar reads the
// declarations, the draft is kept, the versions pane hears of the edit and the drawing is
// asked for. The draft is also kept in the idle time right after each key and when the page
// is hidden or left (a language chosen, a reload), so a page loaded again for any reason (a
// web process that died and came back among them) finds the last key typed.
function frameEditor(f) {
  const keepDraft = () => writeStored(DRAFT_KEY, f.program());
  f.edits = editPause({
    keepDraft,
    rested: () => {
      if (!f.state.firstDrawing()) f.programView.shows('');
      f.inputs?.sync(f.program());
      keepDraft();
      f.later?.versions?.edited();
      // Before the circuit pane is in, its first drawing takes the text as it is then.
      f.circuit?.edited();
    },
  });
  f.editor = createEditor(f.programView.editorHost, {
    lint: (view) => f.programView.lint(view),
    run: f.runRoad,
    cancel: () => f.road?.cancel(),
    running: () => f.road?.running() ?? false,
    diagram: () => f.circuit?.diagram.querySelector('svg') ?? null,
    held: f.heldSlot.of([]),
    // A key typed waits (its draft in the idle time after it); a program put in whole (an
    // example, a file, a version, a replacement) is one change, kept in the draft at once.
    changed: (update) => {
      f.edits.edited();
      if (!update.transactions.some((tr) => tr.isUserEvent('input') || tr.isUserEvent('delete') || tr.isUserEvent('undo') || tr.isUserEvent('redo'))) keepDraft();
    },
    // The editor is read-only while a proposal is under review.
    refused: () => f.say(f.text('frame.choose_first'), 'bad'),
  });
  f.keepDraft = keepDraft;
  f.scope.document?.addEventListener('visibilitychange', () => {
    if (f.scope.document.visibilityState === 'hidden') keepDraft();
  });
  f.scope.addEventListener?.('pagehide', keepDraft);
  // What took the focus from the editor last: a language list chosen with the pointer takes
  // it a moment before the page loads again, and the editor should have it back after.
  f.editorLeftFor = null;
  f.editor.view.contentDOM.addEventListener('focusout', (event) => {
    f.editorLeftFor = event.relatedTarget;
  });
}

// 10–11: the program it starts with, and the versions history begun with its hand.
function restoreProgram(f) {
  const { settings, programView, text } = f;
  const start = startingProgram(f.scope.location?.hash, readStored(DRAFT_KEY), text);
  const title = start.from === 'example' ? exampleTitle(start.example, text) : null;
  // The example's program shows at once; its settings fill in once their module is in.
  let filled = null;
  if (start.from === 'example') {
    const request = exampleRequest(start.example);
    f.setProgram(request.qasm);
    f.state.nameAs(title, f.program());
    filled = settings.fill(request);
  } else f.setProgram(start.source);
  // The settings typed with the draft come back with it.
  if (start.from === 'draft') filled = settings.restoreKept();
  programView.shows(start.shows);
  return Promise.all([f.sideOpen('versionsPlace'), filled])
    .then(([pane]) => pane.begin(...startingHands(start, title, text)))
    .catch((failure) => (f.later?.versions ? f.later.versions.failed(failure) : f.say(messageOf(failure), 'bad')));
}





// Builds the frame in the root element; answers a promise of the page handle.
export function buildFrame(root, { scope = globalThis, text = pageText, service = null } = {}) {
  const f = frameHost(root, scope, text, service);
  featureSwitches(f);
  frameEngines(f);
  frameRules(f);
  frameOperations(f);
  // 3–5: the header's controls, the panes.
  f.programView = programPane({
    engine: f.engine,
    program: f.program,
    setProgram: f.setProgram,
    replaceWithOrigin: f.replaceWithOrigin,
    saveFile: f.saveFile,
    desktop: f.desktop,
    say: f.say,
    inputs: f.inputValues,
    onLint: (ok) => f.later?.assistant?.linted(ok),
  });
  deviceTarget(f);
  whereToRun(f);
  hardwareRoad(f);
  settingsPlace(f);
  circuitColumn(f);
  runRoad(f);
  foldedPlaces(f);
  sidePlaces(f);
  compose(f);
  frameEditor(f);
  f.begun = restoreProgram(f);
  restoreEditorPlace(f);
  // The rest of the start (the panes opened, the signer, the first drawing and lint, the page
  // handle) comes in a module of its own; the frame is built once its first view is whole,
  // the settings in.
  return Promise.all([import('./frame-start.js'), f.settingsIn]).then(
    ([m]) => m.startFrame(f),
    (failure) => {
      f.say(text('frame.pane_unloaded', { error: messageOf(failure) }), 'bad');
      throw failure;
    },
  );
}


// The job-service client when the root names a service: its module loads only for a page
// that names one. A module that cannot be loaded leaves the page without the service, whose
// segment then stays disabled.
function serviceOf(root) {
  const address = root.dataset.service;
  if (address === undefined) return Promise.resolve(null);
  return import('../../engine/service.js').then(
    (m) => m.serviceClient(address),
    () => null,
  );
}

// The page's entry: build the frame in the root element when there is one, once the chosen
// language's texts (at once for English) and the service's client, if any, are in. Answers a
// promise of the page handle.
export function startPage(scope = globalThis) {
  const root = scope.document?.getElementById('velmora');
  if (!root) return null;
  return Promise.all([textsReady, serviceOf(root)])
    .then(([, service]) => buildFrame(root, { scope, service }))
    .then((handle) => {
      scope.velmora = handle;
      return handle;
    });
}
