// The panes of the side column the person reaches for once the page is up: Found and the
// Alternatives gallery, the Versions pane, the assistant and its answer views, the run
// history and the study pane, and the course pane under the header. The frame loads this
// module as it starts, so their places and the wiring between them stay out of the page's
// first script; each pane's own module still loads when it first opens.
import { element } from '../views/dom.js';
import { methodName } from '../panes/program/job-request.js';
import { onOpen } from './on-open.js';
import { currentLocale } from '../texts/index.js';

// frame: what the panes take from the frame (its engines, the editor and program, the job
// settings, the run pane, its operations and the switches). Answers the places by group, for
// the frame to put where they go, and the built panes as getters once their modules are in.
export function sidePanes(frame) {
  const { engine, base, desktop, root, program, setProgram, inputs, programView, settings, text } = frame;
  const { replaceWithOrigin, saveFile, say, propose, checkRules, rulesBrief, locks, featureOn, organicOn } = frame;
  const road = () => frame.road();
  const features = () => frame.features();

  // The Found pane: what the engine finds worth a second look, each opened through the review.
  let found = null;
  const foundPlace = onOpen({
    load: () => import('../panes/found/found-pane.js'),
    build: (m) => (found = m.foundPane({ open: (item) => propose(item.source, item.by, `${item.title}, from Found.`), text })),
    text,
  });
  // What the Alternatives pane and the Workbench share: the draft, the model, the review,
  // exploring on one's own, the feature switches and the study record's choice log.
  const proposing = () => ({
    draft: program,
    model: () => assistant?.assistant() ?? null,
    apply: (source, note, hand) => propose(source, hand, note),
    paused: () => organicOn(),
    features: { on: featureOn },
    onChoice: (entry) => frame.studyLog()?.choice(entry),
    text,
  });
  // The Alternatives pane, with the taste store it teaches (on the base engine); its choices go
  // to the study record's log, and exploring on one's own keeps the model out of it.
  let taste = null;
  let gallery = null;
  const galleryPlace = onOpen({
    load: () => Promise.all([import('../panes/gallery/gallery-pane.js'), import('../stores/taste.js'), foundPlace.open().catch(() => null)]),
    build: ([m, t, foundPane]) => {
      taste = t.tasteStore({ engine: base });
      return (gallery = m.galleryPane({ ...proposing(), engine, check: checkRules, found: foundPane, taste }));
    },
    text,
  });
  // The Workbench, folded, closed at first: its module loads when it is first opened (its
  // words come first, for the fold's heading). It proposes through the review, takes the
  // model from the assistant, the taste store from the gallery, and logs its choices.
  let workbench = null;
  const workbenchPlace = onOpen({
    load: () => Promise.all([import('../panes/workbench/workbench-pane.js'), galleryPlace.open().catch(() => null)]),
    build: ([m]) =>
      (workbench = m.workbenchPane({ ...proposing(), engine: base, save: saveFile, found, taste })),
    text,
  });
  const workbenchHeading = element('h2', { id: 'vl-wb-h' });
  const workbenchFold = element('details', { id: 'vl-wb', class: 'vl-pane vl-wb' }, element('summary', { class: 'vl-head' }, workbenchHeading));
  import('../panes/workbench/workbench.js').then(() => (workbenchHeading.textContent = text('workbench.title')), () => {});
  workbenchFold.addEventListener('toggle', () => {
    if (!workbenchFold.open || workbenchFold.childElementCount > 1) return;
    workbenchFold.append(workbenchPlace.node);
    workbenchPlace.open().catch(() => {});
  });
  // The assistant pane: its model client on this host, its context the program, the job
  // settings' request and the run shown; its engine the frame engine, never a provider.
  let assistant = null;
  const assistantPlace = onOpen({
    load: () => import('../panes/assistant/assistant-pane.js'),
    build: (m) =>
      (assistant = m.assistantPane({
        engine,
        desktop,
        context: () => ({ qasm: program(), job: settings.request(), last: road()?.shown()?.job ?? null }),
        saveFile,
        say,
        propose: (source, hand, note) => propose(source, hand, note),
        failedRuns: () => road()?.failedRuns() ?? 0,
        features: { on: featureOn, held: (name) => features()?.held(name) ?? false },
        organic: organicOn,
        rules: rulesBrief,
        root,
        text,
      })),
    text,
  });
  // The course pane, across the page under the header, hidden until its button in the header
  // opens it; it works on whole programs, so it takes the base engine. The assistant's hint is
  // the first answer of one question to the assistant pane's assistant.
  let course = null;
  const firstAnswer = async (prompt) => {
    let first = null;
    await assistant.assistant().ask(prompt, (event) => {
      if (event.type === 'answer') first ??= { text: event.text, proposals: event.proposals ?? [] };
    });
    return first ?? { text: '', proposals: [] };
  };
  const coursePlace = onOpen({
    load: () => import('../panes/course/course-pane.js'),
    build: (m) => {
      course = m.coursePane({
        engine: base,
        program,
        load: m.starterLoader({ replaceWithOrigin, setProgram, shows: programView.shows, text }),
        ask: { available: () => assistant?.connected() ?? false, hint: firstAnswer },
        status: say,
        text,
      });
      settings.examples.after(course.button);
      return course;
    },
    text,
  });
  // The answer views, sharing the assistant's model client and correctness record.
  const answersPlace = onOpen({
    load: () => Promise.all([import('../panes/answers/answer-views.js'), assistantPlace.open().catch(() => null)]),
    build: ([m, pane]) => m.answersPane({ engine, model: () => pane?.client(), program, record: pane?.record, saveFile, text }),
    text,
  });
  let historyView = null;
  const historyPlace = onOpen({
    load: () => Promise.all([import('../panes/history/history-pane.js'), import('../views/result-format.js'), frame.runHistory()]),
    build: ([m, format, history]) =>
      (historyView = m.historyPane({
        history,
        text,
        locale: currentLocale(),
        methodName: (method) => methodName(method, text),
        whereWords: (w) => format.whereWords(w, text),
        frame: { replaceWithOrigin, fill: (request) => settings.fill(request), show: (shown) => frame.roadPlace.open().then((pane) => pane.show(shown)), say },
      })),
    text,
  });

  // The Versions pane, with the switch for exploring on one's own and the "Your own way"
  // block under the version list.
  let versions = null;
  let organic = null;
  let convergence = null;
  const versionsPlace = onOpen({
    load: () => Promise.all([import('../panes/versions/versions-pane.js'), import('../panes/versions/converge.js')]),
    build: ([m, own]) => {
      organic = own.organicSwitch();
      const editor = frame.editor();
      versions = m.versionsPane({
        engine,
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
      });
      convergence = own.convergenceView({ engine: base, history: () => versions.history(), inputs, organic, text });
      versions.node.append(convergence.node);
      return versions;
    },
    text,
  });
  // The study pane, with the feature list at its foot.
  let study = null;
  const studyPlace = onOpen({
    load: () =>
      Promise.all([import('../panes/study/study-pane.js'), import('../stores/feature-flags.js'), frame.studyIn, frame.featuresIn, versionsPlace.open().catch(() => null)]),
    build: ([m, flagsModule]) =>
      (study = m.studyPane({
        engine: base,
        log: frame.studyLog(),
        flags: features(),
        history: () => versions?.history() ?? null,
        inputs,
        signer: () => engine.signer(),
        save: saveFile,
        organic,
        featuresView: flagsModule.featuresView(features(), { text }).node,
        text,
      })),
    text,
  });

  return {
    places: {
      // Before the run pane, after the run pane's folds, and under the header.
      first: [galleryPlace.node, foundPlace.node, workbenchFold],
      later: [versionsPlace.node, assistantPlace.node, answersPlace.node, historyPlace.node, studyPlace.node],
      course: [coursePlace.node],
    },
    foundPlace,
    galleryPlace,
    assistantPlace,
    coursePlace,
    answersPlace,
    historyPlace,
    versionsPlace,
    studyPlace,
    workbenchPlace,
    workbenchFold,
    get workbench() {
      return workbench;
    },
    get found() {
      return found;
    },
    get gallery() {
      return gallery;
    },
    get taste() {
      return taste;
    },
    get assistant() {
      return assistant;
    },
    get course() {
      return course;
    },
    get historyView() {
      return historyView;
    },
    get versions() {
      return versions;
    },
    get organic() {
      return organic;
    },
    get study() {
      return study;
    },
  };
}
