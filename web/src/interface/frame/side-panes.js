// The panes of the side column the person reaches for once the page is up: Found and the
// Alternatives gallery, the Versions pane, the assistant and its answer views, the run
// history and the study pane, and the course pane under the header. The frame loads this
// module as it starts, so their places and the wiring between them stay out of the page's
// first script; each pane's own module still loads when it first opens.
//
// Each group of panes is built by a function below on `built`, which holds each pane once its
// module has built it, so that the panes reach each other when they need to.
import { element } from '../views/dom.js';
import { methodName } from '../panes/program/job-request.js';
import { onOpen } from './on-open.js';
import { signerOf } from './frame-engine.js';
import { currentLocale } from '../texts/index.js';

// A pane one pane waits for has said, in its own place, that its module could not be loaded;
// the pane that waited goes on without it (the gallery without Found, the Workbench without
// the gallery's taste store, the answer views without the assistant's model, the study
// without the version history).
const withoutIt = () => null;

// frame: what the panes take from the frame (its engines, the editor and program, the job
// settings, the run pane, its operations and the switches). Answers the places by group, for
// the frame to put where they go, and the built panes as getters once their modules are in.
export function sidePanes(frame) {
  const built = {};
  const found = foundAndGallery(frame, built);
  const assistant = assistantPanes(frame, built);
  const historyPlace = historyPane(frame, built);
  const versions = versionsAndStudy(frame, built);
  const getters = Object.fromEntries(
    ['workbench', 'found', 'gallery', 'taste', 'assistant', 'course', 'historyView', 'versions', 'organic', 'study'].map((name) => [
      name,
      { get: () => built[name] ?? null, enumerable: true },
    ]),
  );
  return Object.defineProperties(
    {
      places: {
        // Before the run pane, after the run pane's folds, and under the header.
        first: [found.galleryPlace.node, found.foundPlace.node, found.workbenchFold],
        later: [versions.versionsPlace.node, assistant.assistantPlace.node, assistant.answersPlace.node, historyPlace.node, versions.studyPlace.node],
        course: [assistant.coursePlace.node],
      },
      ...found,
      ...assistant,
      historyPlace,
      ...versions,
    },
    getters,
  );
}

const pick = (from, names) => Object.fromEntries(names.map((name) => [name, from[name]]));

// The side panes of the frame `f` (frame.js): what they take from it, the later parts as
// getters of what the frame holds when they ask.
export function framesSidePanes(f) {
  return sidePanes({
    ...pick(f, ['engine', 'base', 'desktop', 'root', 'program', 'setProgram', 'programView', 'settings', 'roadPlace', 'runHistory']),
    ...pick(f, ['replaceWithOrigin', 'saveFile', 'say', 'propose', 'checkRules', 'rulesBrief', 'locks', 'featureOn', 'featuresIn']),
    ...pick(f, ['studyIn', 'organicOn', 'text']),
    inputs: f.inputValues,
    editor: () => f.editor,
    road: () => f.road,
    rules: () => f.rules,
    features: () => f.features,
    studyLog: () => f.studyLog,
  });
}

// Found, the Alternatives pane with its taste store, and the Workbench in its fold.
function foundAndGallery(frame, built) {
  const { engine, base, desktop, program, propose, featureOn, organicOn, saveFile, text } = frame;
  // The Found pane: what the engine finds worth a second look, each opened through the review.
  const foundPlace = onOpen({
    load: () => import('../panes/found/found-pane.js'),
    build: (m) => (built.found = m.foundPane({ open: (item) => propose(item.source, item.by, text('novelty.found_note', { title: item.title })), save: saveFile, text })),
    text,
  });
  // What the Alternatives pane and the Workbench share: the draft, the model, the review,
  // exploring on one's own, the feature switches and the study record's choice log.
  const proposing = () => ({
    draft: program,
    model: () => built.assistant?.assistant() ?? null,
    apply: (source, note, hand, madeFor = null) => propose(source, hand, note, { madeFor }),
    paused: () => organicOn(),
    features: { on: featureOn },
    onChoice: (entry) => frame.studyLog()?.choice(entry),
    text,
  });
  // The Alternatives pane, with the taste store it teaches (on the base engine); its choices go
  // to the study record's log, and exploring on one's own keeps the model out of it.
  const galleryPlace = onOpen({
    load: () => Promise.all([import('../panes/gallery/gallery-pane.js'), import('../stores/taste.js'), foundPlace.open().catch(withoutIt)]),
    build: ([m, t, foundPane]) => {
      built.taste = t.tasteStore({ engine: base });
      return (built.gallery = m.galleryPane({ ...proposing(), engine, check: frame.checkRules, found: foundPane, taste: built.taste }));
    },
    text,
  });
  // The Workbench, folded, closed at first: its module loads when it is first opened (its
  // words come first, for the fold's heading). It proposes through the review, takes the
  // model from the assistant, the taste store from the gallery, and logs its choices.
  const workbenchPlace = onOpen({
    load: () => Promise.all([import('../panes/workbench/workbench-pane.js'), galleryPlace.open().catch(withoutIt)]),
    build: ([m]) =>
      (built.workbench = m.workbenchPane({ ...proposing(), engine: base, desktop, signer: () => signerOf(base), save: saveFile, found: built.found, taste: built.taste })),
    text,
  });
  const workbenchHeading = element('h2', { id: 'vl-wb-h' });
  const workbenchFold = element('details', { id: 'vl-wb', class: 'vl-pane vl-wb' }, element('summary', { class: 'vl-head' }, workbenchHeading));
  // Without its words the fold stays unheaded until opened, and its place then says why.
  import('../panes/workbench/workbench.js').then(() => (workbenchHeading.textContent = text('workbench.title')), () => {});
  workbenchFold.addEventListener('toggle', () => {
    if (!workbenchFold.open || workbenchFold.childElementCount > 1) return;
    workbenchFold.append(workbenchPlace.node);
    // A Workbench that cannot be loaded says so in its place, now in the open fold.
    workbenchPlace.open().catch(() => {});
  });
  return { foundPlace, galleryPlace, workbenchPlace, workbenchFold };
}

// The assistant pane, the answer views sharing its model client, and the course pane whose
// hint is the assistant's first answer.
function assistantPanes(frame, built) {
  const { engine, base, desktop, root, program, programView, settings, saveFile, say, propose, featureOn, organicOn, text } = frame;
  // The assistant pane: its model client on this host, its context the program, the job
  // settings' request and the run shown; its engine the frame engine, never a provider.
  const assistantPlace = onOpen({
    load: () => import('../panes/assistant/assistant-pane.js'),
    build: (m) =>
      (built.assistant = m.assistantPane({
        engine,
        desktop,
        context: () => ({ qasm: program(), job: settings.request(), last: frame.road()?.shown()?.job ?? null }),
        saveFile,
        say,
        propose: (source, hand, note) => propose(source, hand, note),
        failedRuns: () => frame.road()?.failedRuns() ?? 0,
        features: { on: featureOn, held: (name) => frame.features()?.held(name) ?? false },
        organic: organicOn,
        rules: frame.rulesBrief,
        root,
        text,
      })),
    text,
  });
  // The course pane, across the page under the header, hidden until its button in the header
  // opens it; it works on whole programs, so it takes the base engine. The assistant's hint is
  // the first answer of one question to the assistant pane's assistant.
  const firstAnswer = async (prompt) => {
    let first = null;
    await built.assistant.assistant().ask(prompt, (event) => {
      if (event.type === 'answer') first ??= { text: event.text, proposals: event.proposals ?? [] };
    });
    return first ?? { text: '', proposals: [] };
  };
  const coursePlace = onOpen({
    load: () => import('../panes/course/course-pane.js'),
    build: (m) => {
      built.course = m.coursePane({
        engine: base,
        program,
        load: m.starterLoader({ replaceWithOrigin: frame.replaceWithOrigin, setProgram: frame.setProgram, shows: programView.shows, text }),
        ask: { available: () => built.assistant?.connected() ?? false, hint: firstAnswer },
        status: say,
        save: saveFile,
        text,
      });
      settings.examples.after(built.course.button);
      return built.course;
    },
    text,
  });
  // The answer views, sharing the assistant's model client and correctness record.
  const answersPlace = onOpen({
    load: () => Promise.all([import('../panes/answers/answer-views.js'), assistantPlace.open().catch(withoutIt)]),
    build: ([m, pane]) => m.answersPane({ engine, model: () => pane?.client(), program, record: pane?.record, saveFile, desktop, text }),
    text,
  });
  return { assistantPlace, coursePlace, answersPlace };
}

// The run history pane, sharing the run pane's history; an entry chosen goes back to the
// editor, the job settings and the run pane.
function historyPane(frame, built) {
  const { replaceWithOrigin, settings, say, saveFile, text } = frame;
  return onOpen({
    load: () => Promise.all([import('../panes/history/history-pane.js'), import('../views/result-format.js'), frame.runHistory()]),
    build: ([m, format, history]) =>
      (built.historyView = m.historyPane({
        history,
        save: saveFile,
        text,
        locale: currentLocale(),
        methodName: (method) => methodName(method, text),
        whereWords: (w) => format.whereWords(w, text),
        frame: { replaceWithOrigin, fill: (request) => settings.fill(request), show: (shown) => frame.roadPlace.open().then((pane) => pane.show(shown)), say },
      })),
    text,
  });
}

// The Versions pane, with the switch for exploring on one's own and the "Your own way"
// block under the version list; the study pane, with the feature list at its foot.
function versionsAndStudy(frame, built) {
  const { engine, base, desktop, program, setProgram, inputs, programView, saveFile, say, locks, organicOn, text } = frame;
  let convergence = null;
  const versionsPlace = onOpen({
    load: () => Promise.all([import('../panes/versions/versions-pane.js'), import('../panes/versions/converge.js')]),
    build: ([m, own]) => {
      built.organic = own.organicSwitch();
      const editor = frame.editor();
      const versions = (built.versions = m.versionsPane({
        engine,
        heldHistories: desktop,
        // Both hosts' engines hold the histories they answered.
        namesHeld: true,
        signer: () => signerOf(base),
        program,
        setProgram,
        inputs,
        lock: (on) => {
          editor.setReadOnly(on);
          programView.editorHost.classList.toggle('vl-locked', on);
          // A review closed from its own buttons hands the focus back to the program it decided.
          if (!on && programView.review.contains(globalThis.document?.activeElement ?? null)) editor.view.focus();
        },
        reviewHost: programView.review,
        onHands: (blame) => editor.showHands(blame),
        save: saveFile,
        status: say,
        rules: locks,
        taken: () => frame.rules()?.setRegion(null),
        editNote: () => (organicOn() ? own.ORGANIC_NOTE : null),
        onRender: () => convergence?.show(),
        text,
      }));
      convergence = own.convergenceView({ engine: base, namesHeld: true, history: () => versions.history(), inputs, organic: built.organic, text });
      versions.node.append(convergence.node);
      return versions;
    },
    text,
  });
  const studyPlace = onOpen({
    load: () =>
      Promise.all([import('../panes/study/study-pane.js'), import('../stores/feature-flags.js'), frame.studyIn, frame.featuresIn, versionsPlace.open().catch(withoutIt)]),
    build: ([m, flagsModule]) =>
      (built.study = m.studyPane({
        engine: base,
        log: frame.studyLog(),
        flags: frame.features(),
        history: () => built.versions?.history() ?? null,
        inputs,
        signer: () => signerOf(engine),
        save: saveFile,
        organic: built.organic,
        featuresView: flagsModule.featuresView(frame.features(), { text, save: saveFile }).node,
        text,
      })),
    text,
  });
  return { versionsPlace, studyPlace };
}
