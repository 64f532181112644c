// The application frame: built once when the page loads. It picks the engine of this host,
// builds the header, the grid of panes and the footer inside the root element, wires the
// editor, the drawing and the road of a run to the engine, and restores the person's program.
// The program pane comes with the page's script; every other pane and view is a module of its
// own, loaded when it first opens, its place holding the loading state until then.
import { element } from '../views/dom.js';
import { download } from '../views/download.js';
import { EXAMPLES, exampleRequest, exampleShows, exampleTitle } from '../panes/program/examples.js';
import { awaitedClient } from './frame-engine.js';
import { jobSettings } from '../panes/program/job-settings.js';
import { onOpen } from './on-open.js';
import { programPane } from '../panes/program/program-pane.js';
import { readStored, writeStored } from '../stores/stored.js';
import { currentLocale, languageList, machineAssisted, paneTextsReady, text as pageText, textsReady } from '../texts/index.js';
import { createEditor } from '../../editor/setup.js';
import { Compartment } from '@codemirror/state';
import { baseEngine, serviceClient, shellInvoke } from '../../engine/index.js';
import { messageOf } from '../../engine/operations.js';

const DRAFT_KEY = 'kiv.velmora.draft';
export const DRAFT_DELAY_MS = 250;
export const SIGNER_SHOWN = 32;
export const WHERE_SEGMENTS = ['local', 'service', 'hardware'];
// How long after the frame was built the desktop asks whether an update is waiting.
export const UPDATE_CHECK_MS = 3000;

// The program to start with: the link's, else the stored draft, else the first example.
// Answers {source, shows, from: "link" | "draft" | "example"}.
export function startingProgram(hash, draft, text = pageText) {
  const linked = new URLSearchParams(String(hash ?? '').replace(/^#/, '')).get('qasm');
  if (linked) return { source: linked, shows: text('frame.from_link'), from: 'link' };
  if (typeof draft === 'string' && draft !== '') return { source: draft, shows: '', from: 'draft' };
  const [first] = EXAMPLES;
  return { source: exampleRequest(first).qasm, shows: exampleShows(first, text), from: 'example', example: first };
}

// The engine's candidate that fixes exactly this one smell, or null. Only a candidate the
// engine found equivalent to the program is a fix: one it could not check ("unchecked", as
// for a wide program that is not all Clifford) may change what the program does, and the
// Fix button promises a result checked to be the same circuit.
export function fixFor(variants, message) {
  const fixes = (c) => Array.isArray(c.changes) && c.changes.length === 1 && c.changes[0] === message;
  return (variants?.candidates ?? []).find((c) => fixes(c) && c.equivalence?.verdict === 'equivalent') ?? null;
}

export function signerLine(did, desktop, text = pageText) {
  const whose = desktop ? text('frame.key_computer') : text('frame.key_made_browser');
  return text('frame.signs_as', { did: String(did).slice(0, SIGNER_SHOWN), whose });
}

export function buildFrame(root, { scope = globalThis, text = pageText } = {}) {
  // 1–2: the host and its engines.
  const desktop = shellInvoke(scope) !== null && shellInvoke(scope) !== undefined;
  const embedded = root.hasAttribute('data-embedded');
  const base = baseEngine({
    pkg: root.dataset.enginePkg,
    script: root.dataset.worker ?? new URL('./worker.js', import.meta.url).href,
    scope,
  });
  const serviceAddress = root.dataset.service ?? null;
  const serviceBase = serviceAddress ? serviceClient(serviceAddress) : null;
  let where = 'local';
  let serviceKey = null;
  let ownSigner = null;
  // The side column's later panes (side-panes.js), once their module is in; a review the
  // Versions pane holds open blocks every replacement.
  let later = null;
  let reviewOpen = () => later?.versions?.busy() ?? false;
  let studyLog = null; // the study record, once the study pane's store is built
  // Exploring on one's own (the switch comes with the Versions pane's module; until then the
  // stored choice).
  const organicOn = () => later?.organic?.on() ?? readStored('kiv.velmora.organic') === true;

  const statusLine = element('p', { id: 'vl-status', class: 'vl-status', role: 'status', 'aria-live': 'polite' });
  const say = (sentence, cls = '') => {
    statusLine.textContent = sentence;
    statusLine.className = ['vl-status', cls].filter(Boolean).join(' ');
  };

  let editor = null;
  const program = () => (editor ? editor.text() : '');

  // The feature switches, applied as the frame starts (the first drawing waits for them); the
  // controls that follow them are told again once they are in. Until then every feature is on.
  let features = null;
  const featuresIn = import('../stores/feature-flags.js').then(
    (m) =>
      (features = m.frameFlags(root, {
        predictBox: () => road?.predictInput,
        stanceEnabled: (on) => later?.assistant?.setStanceEnabled(on),
        redraw: () => circuit?.schedule(),
      })),
    () => {},
  );
  const featureOn = (name) => features?.on(name) ?? true;
  // The study record, built at start; a study joined fixes the switches once the engine has
  // checked the stored record (a record that does not hold is set aside).
  const studyIn = Promise.all([import('../stores/study-store.js'), featuresIn]).then(([m]) => {
    studyLog = m.studyStore();
    return studyLog.check({ study: (name, args) => base.study(name, args), signer: () => base.signer() }).then((settings) => {
      if (settings) features?.lock(settings);
    });
  });
  const setProgram = (source) => editor.replaceText(source);

  // The generator inputs bar, under the editor, and with it the frame engine: the base engine
  // (and the service's) writing a generator program out at the bar's values before each call.
  // A change of a value lints and draws again.
  let inputs = null;
  let generators = null;
  const inputsPlace = onOpen({
    load: () => Promise.all([import('../views/generator-inputs.js'), import('../../engine/generator-client.js')]),
    build: ([bar, client]) => {
      inputs = bar.inputsBar(() => {
        editor?.refresh();
        circuit?.schedule();
      }, { text });
      inputs.sync(program());
      generators = {
        frame: client.withInputs(base, inputs.values),
        service: serviceBase && client.withInputs(serviceBase, inputs.values, base),
      };
      if (Object.keys(inputs.values()).length > 0) editor?.refresh();
      return inputs;
    },
    text,
  });
  // Without the module every call goes to the base engines as they are.
  const generatorsIn = () =>
    inputsPlace.open().then(() => generators, () => ({ frame: { ...base, instance: async (p) => p }, service: serviceBase }));
  const engine = awaitedClient(base, () => generatorsIn().then((g) => g.frame));
  const serviceEngine = serviceBase ? awaitedClient(serviceBase, () => generatorsIn().then((g) => g.service)) : null;

  // The rules for proposals in the program pane, and the held lines marked in the editor and
  // on the diagram once its module is in; the locks sent are empty while "rules" is off.
  const heldSlot = new Compartment();
  let rules = null;
  const rulesPlace = onOpen({
    load: () => Promise.all([import('../panes/rules/rules-pane.js'), import('../views/circuit-svg.js')]),
    build: ([m, drawing]) =>
      (rules = m.editorRules({
        view: editor.view,
        slot: heldSlot,
        engine,
        inputs: () => inputs?.values() ?? {},
        mark: (ops) => drawing.mark(circuit?.drawing()?.svg, 'qc-held', ops),
        say,
        text,
      })),
    text,
  });
  const locks = () => (featureOn('rules') ? rules?.locks() ?? {} : {});
  // The engine's check of a proposal against the rules, change by change; the rules as the
  // assistant is told them.
  const checkRules = (base, proposed) => engine.locks('check', { base, proposed, locks: locks(), inputs: inputs?.values() ?? {} });
  const rulesBrief = () => engine.locks('brief', { base: program(), locks: locks() }).then((a) => a?.rules ?? [], () => []);

  // The name runs of the program take in the history while it is the text an example, a file
  // or an earlier run put in the editor.
  let named = null;
  const nameAs = (name) => (named = name ? { name, source: program() } : null);

  // Replacing the program by something that did not come from editing; refused while a
  // proposal is under review. name: what runs of the new text are called, when it has a name.
  async function replaceWithOrigin(origin, change, name = null) {
    if (reviewOpen()) {
      say(text('frame.choose_first'), 'bad');
      return false;
    }
    const versions = later?.versions;
    await versions?.record().catch(versions.failed);
    await change();
    nameAs(name);
    await versions?.record({ kind: 'origin', name: origin }).catch(versions.failed);
    return true;
  }

  // The visual editor's text change, applied as the person's own edit; refused while a
  // proposal is under review.
  function apply(answer) {
    if (reviewOpen()) {
      say(text('frame.choose_first'), 'bad');
      return false;
    }
    const { from_utf16: from, to_utf16: to, insert } = answer.edit;
    editor.view.dispatch({ changes: { from, to, insert }, userEvent: 'input' });
    return true;
  }

  async function saveFile(name, body, type) {
    if (desktop) return (await engine.saveProgram(name, body)).path;
    download(name, body, type);
    return name;
  }

  // Offering a program for review: the versions pane shows it change by change; its outcome
  // is said in the status line and answered to the caller. A failed review is said, no outcome.
  async function propose(source, hand = { kind: 'person' }, note = null, options = {}) {
    if (reviewOpen()) {
      say(text('frame.choose_first'), 'bad');
      return null;
    }
    try {
      const pane = await sideIn.then((s) => s.versionsPlace.open());
      const outcome = await pane.review(source, hand, note, options);
      if (outcome) {
        programView.shows(note ?? '');
        say(pane.outcomeSentence(outcome, hand), 'ok');
      }
      return outcome;
    } catch (failure) {
      say(messageOf(failure), 'bad');
      return null;
    }
  }

  // The one-click fix of a smell: the engine's rewrite of that smell alone, offered for review.
  async function fixSmell(smell) {
    const before = program();
    try {
      const candidate = fixFor(await engine.variants(before), smell.message);
      if (!candidate) {
        say(text('frame.no_rewrite'), 'bad');
        return null;
      }
      if (program() !== before) return null;
      const outcome = await propose(candidate.qasm, { kind: 'engine', name: 'a fix' }, `Fixed: ${smell.message}`, { all: true });
      if (!outcome) return null;
      if (!(outcome.accepted > 0)) {
        programView.shows('');
        say(text('frame.fix_blocked', { version: outcome.version }), 'bad');
        return outcome;
      }
      const why = candidate.equivalence?.why ?? candidate.equivalence?.verdict ?? '';
      programView.shows(text('frame.fixed_shows', { message: smell.message, why }));
      say(text('frame.fixed', { version: outcome.version }), 'ok');
      return outcome;
    } catch (failure) {
      say(messageOf(failure), 'bad');
      return null;
    }
  }

  // 3–5: the header's controls, the panes.
  const programView = programPane({
    engine,
    program,
    setProgram,
    replaceWithOrigin,
    saveFile,
    desktop,
    say,
    inputs: () => inputs?.values() ?? {},
    onLint: (ok) => later?.assistant?.linted(ok),
  });
  // The device-target picker in the job settings: its module loads as the frame starts; until
  // it is in, no target is chosen and its place holds the loading state.
  let device = null;
  let deviceModule = null;
  const devicePlace = onOpen({
    load: () => import('../panes/device/device-pane.js'),
    build: (m) => {
      deviceModule = m;
      return (device = m.devicePane({ engine, changed: (value) => settings.targetChanged(value), say, desktop, text }));
    },
    text,
  });
  const devicePicker = {
    get node() {
      return device?.node ?? devicePlace.node;
    },
    target: () => device?.target() ?? null,
    forService: () => device?.forService() ?? null,
    set: (value) => devicePlace.open().then((pane) => pane.set(value)),
    showPlacement: (placement, noise) => device?.showPlacement(placement, noise),
  };
  // The provider road (desktop only): the hardware client, wrapped like the frame engine so
  // that a generator is written out here first, and the where-to-run segment with its picker.
  let hardware = null;
  let hardwarePicker = null;
  const hardwareIn = desktop
    ? Promise.all([import('../panes/hardware/hardware-pane.js'), import('../../engine/generator-client.js'), inputsPlace.open().catch(() => null)])
        .then(([m, generator]) =>
          (hardware = m.hardwareRoad({
            invoke: shellInvoke(scope),
            root,
            wrap: (client) => generator.withInputs(client, () => inputs?.values() ?? {}, base),
            place: (seg, picker) => {
              segments.hardware = seg;
              hardwarePicker = picker;
              whereGroup.append(seg, picker);
            },
            choose,
            road: () => roadPlace.open(),
            say,
            locale: currentLocale(),
            text,
          })),
        )
        .catch(() => null)
    : Promise.resolve(null);
  const settings = jobSettings({
    engine,
    serviceEngine,
    where: () => where,
    device: devicePicker,
    hardwareEngine: () => hardware,
    program,
    setProgram,
    replaceWithOrigin,
    shows: (sentence) => programView.shows(sentence),
    text,
  });
  let firstRefresh = true;
  let circuit = null;
  // The views under the drawing, each added here once its module has built it; each is told
  // of the text of every drawing refresh.
  const views = {};
  let critiqued = null;
  const viewPlaces = Object.entries({
    critique: {
      load: () => Promise.all([import('../views/critique-view.js'), import('../views/circuit-svg.js')]),
      build: ([m, drawing]) => {
        const shown = m.smellActions({ svg: () => circuit?.drawing()?.svg, mark: drawing.mark, view: editor.view });
        const view = m.critiqueView({ ...shown, onFix: fixSmell, text });
        view.update(critiqued);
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
          onMark: (ops) => drawing.mark(circuit?.drawing()?.svg, 'qc-rewrite', ops),
          offer: (source, note) => propose(source, { kind: 'engine', name: 'Rewrite lens' }, note),
          text,
        }),
    },
    compile: {
      load: () => import('../views/compile-view.js'),
      build: (m) =>
        m.compileView({
          engine,
          program,
          offer: (source, note) => propose(source, { kind: 'engine', name: 'Compile' }, note),
          text,
        }),
    },
    estimate: {
      load: () => import('../views/estimate-view.js'),
      build: (m) => m.estimateView({ engine, program, text }),
    },
  }).map(([key, { load, build }]) => onOpen({ load, build: (m) => (views[key] = build(m)), text }));
  // The visual editor's palette above the diagram and the step debugger under the circuit
  // pane; each re-attached or told after every new diagram.
  let visual = null;
  let debug = null;
  const visualPlace = onOpen({
    load: () => import('../panes/circuit/visual-editor.js'),
    build: (m) => {
      visual = m.visualEditor({ engine, program, apply, status: say, text });
      visual.bind(circuit.diagram);
      const shown = circuit.drawing();
      if (shown) visual.attach(shown.svg, shown.geometry);
      return visual;
    },
    text,
  });
  const debugPlace = onOpen({
    load: () => Promise.all([import('../panes/debugger/debugger-pane.js'), import('../views/circuit-svg.js')]),
    build: ([m, drawing]) =>
      (debug = m.debuggerPane({
        engine,
        program,
        job: () => settings.request(),
        inputs: () => inputs?.values() ?? {},
        onStep: (step) => drawing.mark(circuit?.drawing()?.svg, 'qc-step', step.next ? [step.next.op] : []),
        text,
      })),
    text,
  });
  const circuitPlace = onOpen({
    load: () => import('../panes/circuit/circuit-pane.js'),
    build: (m) =>
      (circuit = m.circuitPane({
        engine,
        program,
        saveFile,
        desktop,
        say,
        plan: settings.plan,
        planRefresh: () => settings.refreshPlan?.(),
        onDrawn: (source) => {
          writeStored(DRAFT_KEY, source);
          for (const view of Object.values(views)) view.stale?.(source);
        },
        critique: (answer) => {
          critiqued = answer;
          views.critique?.update(answer);
        },
        critiqueOn: () => featureOn('critique'),
        views: viewPlaces.map((place) => place.node),
        palette: visualPlace.node,
        onDiagram: (shown) => {
          visual?.attach(shown.svg, shown.geometry);
          debug?.stale();
          rules?.markHeld();
        },
        text,
      })),
    text,
  });
  // The run history, shared by the run pane and the history pane, opened with the first of them.
  let historyStore = null;
  const runHistory = () => (historyStore ??= import('../stores/run-history.js').then((m) => m.createRunHistory()));
  // The run and result pane; its Run, Cancel, Later and predict-first controls take the place
  // of a Run button that waits, disabled, in the header until the pane's module is in.
  let road = null;
  const roadControls = element('button', { type: 'button', class: 'vl-btn vl-primary', disabled: true, text: text('frame.run') });
  const roadPlace = onOpen({
    load: () =>
      Promise.all([import('../panes/run/run-view.js'), runHistory(), import('../panes/run/predict.js'), hardwareIn, devicePlace.open().catch(() => null)]),
    build: ([m, history, predict, hardwareEngine]) => {
      road = m.runView({
        settings,
        engine,
        serviceEngine,
        hardwareEngine,
        device: devicePicker,
        deviceResult: (target, ideal) => deviceModule?.deviceResult(target, ideal, text) ?? null,
        where: () => where,
        desktop,
        say,
        history,
        drawHistory: () => later?.historyView?.draw(),
        serviceKey: () => serviceKey,
        ownSigner: () => ownSigner,
        replaceWithOrigin,
        runName: (qasm) => (named?.source === qasm ? named.name : null),
        attest: () => later?.versions?.attest(),
        checkJob: (job) => later.versions.checkJob(job),
        handWord: (kind) => later?.versions?.handWord(kind) ?? String(kind),
        offerHint: () => later?.assistant?.offerHint(),
        ranRun: () => views.critique?.ran(),
        prediction: {
          form: (width, submit) => predict.predictForm({ width, onRun: submit, text }),
          comparison: (predicted, counts, omitted) => predict.predictedBlock(predicted, { counts, omitted_shots: omitted }, { text }),
        },
        text,
      });
      roadControls.replaceWith(road.predictBox, road.runButton, road.cancelButton, road.laterButton);
      features?.follow();
      return road;
    },
    text,
  });
  const runRoad = () => roadPlace.open().then((pane) => pane.run());
  // The error-correction pane folds, closed at first: its module loads, and its first code
  // with it, when it is first opened.
  // The error-correction, energy-landscape and pulse panes, folded in the side column: their
  // folds come in a module of their own, which the page loads as it starts.
  const foldsMark = document.createComment('folded panes');
  const foldsIn = import('./folded-panes.js').then((m) => {
    foldsMark.replaceWith(
      ...m.foldedPanes({
        engine,
        serviceEngine,
        where: () => where,
        program,
        load: (source) => replaceWithOrigin('a pulse example', () => setProgram(source)),
        text,
      }),
    );
  });
  // Found, the gallery, the Versions, assistant, answers, history and study panes and the
  // course: their places come in a module of their own, which the page loads as it starts.
  const sideMarks = { first: document.createComment('side panes'), later: document.createComment('later panes'), course: document.createComment('course') };
  const sideIn = import('./side-panes.js').then((m) => {
    later = m.sidePanes({
      engine,
      base,
      desktop,
      root,
      program,
      setProgram,
      inputs: () => inputs?.values() ?? {},
      editor: () => editor,
      programView,
      settings,
      road: () => road,
      roadPlace,
      runHistory,
      replaceWithOrigin,
      saveFile,
      say,
      propose,
      checkRules,
      rulesBrief,
      locks,
      rules: () => rules,
      featureOn,
      features: () => features,
      featuresIn,
      studyIn,
      studyLog: () => studyLog,
      organicOn,
      text,
    });
    for (const [key, mark] of Object.entries(sideMarks)) mark.replaceWith(...later.places[key]);
    return later;
  });
  const sideOpen = (name) => sideIn.then((s) => s[name].open());

  // The where-to-run segments.
  const segments = {
    local: element('button', { type: 'button', class: 'vl-seg on', 'data-where': 'local', 'aria-pressed': 'true', text: desktop ? text('frame.this_computer') : text('frame.this_browser') }),
    service: element('button', { type: 'button', class: 'vl-seg', 'data-where': 'service', 'aria-pressed': 'false', disabled: serviceEngine ? null : true, text: text('frame.the_service') }),
  };
  function choose(place) {
    where = place;
    for (const [name, segment] of Object.entries(segments)) {
      segment.classList.toggle('on', name === place);
      segment.setAttribute('aria-pressed', String(name === place));
    }
    // The provider choice and Your jobs belong to runs on your hardware: hidden, and out of
    // the tab order, for the others.
    if (hardwarePicker) hardwarePicker.hidden = place !== 'hardware';
    settings.refreshMethods?.();
    settings.refreshPlan?.();
  }
  for (const segment of Object.values(segments)) {
    segment.addEventListener('click', () => choose(segment.dataset.where));
  }
  const whereGroup = element('div', { class: 'vl-where', role: 'group', 'aria-label': text('frame.run_on') }, Object.values(segments));

  const brand = element(
    'div',
    { class: 'vl-brand' },
    element('span', { class: 'vl-mark', 'aria-hidden': 'true', text: '⟨ψ⟩' }),
    element(embedded ? 'span' : 'h1', { class: 'vl-title', text: text('frame.velmora') }),
  );
  const header = element(
    'header',
    { class: 'vl-top' },
    brand,
    settings.examples,
    whereGroup,
    roadControls,
    languageList(),
  );
  programView.node.append(element('div', { class: 'vl-below' }, inputsPlace.node, rulesPlace.node, settings.node));
  const side = element(
    'div',
    { class: 'vl-side' },
    circuitPlace.node,
    debugPlace.node,
    sideMarks.first,
    roadPlace.node,
    foldsMark,
    sideMarks.later,
  );
  const grid = element('div', { class: 'vl-grid' }, programView.node, side);
  const signer = element('p', { id: 'vl-signer', class: 'vl-signer' });
  const footer = element(
    'footer',
    { class: 'vl-foot' },
    signer,
    statusLine,
    machineAssisted() ? element('p', { class: 'vl-note', text: text('frame.machine_assisted') }) : null,
  );
  root.classList.add('vl');
  root.replaceChildren(header, sideMarks.course, grid, footer);
  // On the desktop, the update banner asks once, a while after start, and goes first.
  if (desktop) {
    setTimeout(() => {
      Promise.all([import('./update-banner.js'), paneTextsReady()])
        .then(([m]) => {
          const banner = m.updateBanner({ engine: base, say, text });
          root.prepend(banner.node);
          return banner.check();
        })
        .catch(() => {});
    }, UPDATE_CHECK_MS);
  }

  // 9: the editor.
  let draftTimer = null;
  const keepDraft = () => writeStored(DRAFT_KEY, program());
  editor = createEditor(programView.editorHost, {
    lint: (view) => programView.lint(view),
    run: runRoad,
    cancel: () => road?.cancel(),
    running: () => road?.running() ?? false,
    diagram: () => circuit?.diagram.querySelector('svg') ?? null,
    held: heldSlot.of([]),
    changed: () => {
      if (!firstRefresh) programView.shows('');
      inputs?.sync(program());
      clearTimeout(draftTimer);
      draftTimer = setTimeout(keepDraft, DRAFT_DELAY_MS);
      later?.versions?.edited();
      // Before the circuit pane is in, its first drawing takes the text as it is then.
      circuit?.schedule();
    },
  });

  // 10: the program.
  const start = startingProgram(scope.location?.hash, readStored(DRAFT_KEY), text);
  if (start.from === 'example') {
    settings.fill(exampleRequest(start.example));
    nameAs(exampleTitle(start.example, text));
  } else setProgram(start.source);
  programView.shows(start.shows);
  // 11: the history begins with the hand of the first text.
  const origin = (name) => ({ kind: 'origin', name });
  const begun = sideOpen('versionsPlace')
    .then((pane) =>
      start.from === 'draft'
        ? pane.begin(origin('the draft kept here'), { kind: 'person' })
        : pane.begin(origin(start.from === 'link' ? 'a link' : `the example ${exampleTitle(start.example, text)}`)),
    )
    .catch((failure) => (later?.versions ? later.versions.failed(failure) : say(messageOf(failure), 'bad')));
  scope.document?.addEventListener('visibilitychange', () => {
    if (scope.document.visibilityState === 'hidden') keepDraft();
  });

  // 12: method and history lists; the side column's panes are open from the start.
  settings.refreshMethods?.();
  const inputsShown = inputsPlace.open().catch(() => {});
  const deviceShown = devicePlace.open().catch(() => {});
  const roadShown = roadPlace.open().catch(() => {});
  const assistantShown = Promise.all([sideOpen('assistantPlace'), sideOpen('answersPlace')])
    .then(() => features?.follow())
    .catch(() => {});
  const sideShown = Promise.all([rulesPlace.open(), sideOpen('foundPlace'), sideOpen('galleryPlace')]).catch(() => {});
  const courseShown = sideOpen('coursePlace').catch(() => {});
  const studyShown = sideOpen('studyPlace').catch(() => {});
  const historyShown = sideOpen('historyPlace')
    .then((pane) => pane.draw())
    .catch(() => {});

  // 14: the signer line.
  const signed = Promise.resolve()
    .then(() => engine.signer())
    .then((did) => {
      if (typeof did !== 'string' || did === '') return;
      ownSigner = did;
      signer.textContent = signerLine(did, desktop, text);
    })
    .catch(() => {});

  // 15: the service's description.
  const described = serviceEngine
    ? Promise.resolve()
        .then(() => serviceEngine.describe())
        .then((answer) => {
          serviceKey = answer?.receipt_key ?? null;
        })
        .catch(() => {
          segments.service.disabled = true;
          segments.service.title = text('frame.service_silent');
        })
    : Promise.resolve();

  // 16: the first drawing keeps the shows line of step 10; then one lint. The views under the
  // drawing open with the circuit pane.
  const drawn = Promise.all([circuitPlace.open(), featuresIn])
    .then(() => Promise.all([circuit.refreshNow(), visualPlace.open(), debugPlace.open(), ...viewPlaces.map((place) => place.open())]))
    .catch(() => {})
    .finally(() => {
      firstRefresh = false;
    });
  editor.refresh();

  const handle = {
    view: editor.view,
    run: runRoad,
    fill: (request) => settings.fill(request),
    request: () => settings.request(),
    propose: (source, hand, note) => propose(source, hand, note),
    fixSmell,
    // The frame's operations and the parts a test or a later pane reaches for.
    say,
    status: say,
    replaceWithOrigin,
    saveFile,
    download,
    choose,
    where: () => where,
    desktop,
    program,
    setProgram,
    shows: programView.shows,
    programView,
    // The generator inputs in force: {name: value} for the program's declared inputs.
    inputs: () => inputs?.values() ?? {},
    // The circuit pane once its module has built it.
    get circuit() {
      return circuit;
    },
    views,
    settings,
    apply,
    // The step debugger and the visual editor once their modules have built them.
    get debug() {
      return debug;
    },
    get visual() {
      return visual;
    },
    // The device-target picker and the provider client once their modules have built them.
    get device() {
      return device;
    },
    get hardware() {
      return hardware;
    },
    // The run and result pane once its module has built it.
    get road() {
      return road;
    },
    // The feature switches, the rules pane and the Found pane once their modules are in; the
    // engine's check of a proposal against the rules.
    get features() {
      return features;
    },
    get rules() {
      return rules;
    },
    get found() {
      return later?.found ?? null;
    },
    // The Alternatives pane and the taste store once their modules are in.
    get gallery() {
      return later?.gallery ?? null;
    },
    get taste() {
      return later?.taste ?? null;
    },
    // The Workbench once it has been opened.
    get workbench() {
      return later?.workbench ?? null;
    },
    // The versions pane once its module is in.
    get versions() {
      return later?.versions ?? null;
    },
    // The study pane and its record; whether the person explores on their own.
    get study() {
      return later?.study ?? null;
    },
    get studyLog() {
      return studyLog;
    },
    organicOn,
    checkRules,
    rulesBrief,
    // The assistant pane once its module has built it.
    get assistant() {
      return later?.assistant ?? null;
    },
    // The course pane once its module has built it.
    get course() {
      return later?.course ?? null;
    },
    ready: Promise.all([signed, described, drawn, inputsShown, deviceShown, roadShown, assistantShown, historyShown, sideShown, begun, hardwareIn, courseShown, studyShown, foldsIn]),
    reviewGuard: (open) => (reviewOpen = open),
    failure: messageOf,
  };
  return handle;
}

// The page's entry: build the frame in the root element when there is one, once the chosen
// language's texts are in (at once for English). Answers a promise of the page handle.
export function startPage(scope = globalThis) {
  const root = scope.document?.getElementById('velmora');
  if (!root) return null;
  return textsReady.then(() => {
    scope.velmora = buildFrame(root, { scope });
    return scope.velmora;
  });
}
