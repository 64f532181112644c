// The frame's start past its first view: the side column's panes opened, the signer line,
// the service's description, the first drawing and lint, the update banner, and the page
// handle, `window.velmora`. It comes in a module of its own as the frame starts.
import { download } from '../views/download.js';
import { messageOf } from '../../engine/failures.js';
import { paneTextsReady } from '../texts/index.js';

export const UPDATE_CHECK_MS = 3000;

// A pane's place has said, in the place itself, that its module could not be loaded
// (on-open.js); the frame goes on without that pane, and there is nothing more to say.
const saidInItsPlace = () => null;

// On the desktop, the update banner asks once, a while after start, and goes first. An update
// the page cannot ask about is no news to the person: the banner shows only an update that is
// available, and a failed check (or a banner that cannot load) shows nothing.
function offerUpdate(f) {
  setTimeout(() => {
    Promise.all([import('./update-banner.js'), paneTextsReady()])
      .then(([m]) => {
        const banner = m.updateBanner({ engine: f.base, say: f.say, text: f.text });
        f.root.prepend(banner.node);
        return banner.check();
      })
      // Nothing to offer: see above.
      .catch(() => {});
  }, UPDATE_CHECK_MS);
}

// 12: the side column's panes are open from the start; each says in its place when its
// module cannot be loaded.
function openPanes(f) {
  const { sideOpen } = f;
  return [
    f.inputsPlace.open().catch(saidInItsPlace),
    f.devicePlace.open().catch(saidInItsPlace),
    f.roadPlace.open().catch(saidInItsPlace),
    Promise.all([sideOpen('assistantPlace'), sideOpen('answersPlace')])
      .then(() => f.features?.follow())
      .catch(saidInItsPlace),
    f.sideIn
      .then((s) => s.historyPlace.open())
      .then(
        (pane) => pane.draw().catch((failure) => f.say(f.text('frame.history_unread', { error: messageOf(failure) }), 'bad')),
        saidInItsPlace,
      ),
    Promise.all([f.rulesPlace.open(), sideOpen('foundPlace'), sideOpen('galleryPlace')]).catch(saidInItsPlace),
    sideOpen('coursePlace').catch(saidInItsPlace),
    sideOpen('studyPlace').catch(saidInItsPlace),
  ];
}

// 14: the signer line. An engine that names no signer leaves the line empty: runs are then
// not signed here, and each run's own answer says so where it is shown.
function showSigner(f) {
  return Promise.resolve()
    .then(() => f.engine.signer())
    .then((did) => {
      const line = f.state.signed(did, f.text);
      if (line !== null) f.signer.textContent = line;
    })
    // No signer to show: the line stays empty, as above.
    .catch(() => {});
}

// 15: the service's description; a service that does not answer is out of reach.
function describeService(f) {
  if (!f.serviceEngine) return Promise.resolve();
  return Promise.resolve()
    .then(() => f.serviceEngine.describe())
    .then((answer) => f.state.described(answer))
    .catch(() => {
      f.state.unanswered();
      f.segments.service.disabled = true;
      f.segments.service.title = f.text('frame.service_silent');
    });
}

// 16: the first drawing keeps the shows line of step 10; then one lint. The views under the
// drawing open with the circuit pane; each pane says in its place what could not be drawn.
function firstDrawing(f) {
  const drawn = Promise.all([f.circuitIn.then(() => f.circuitPlace.open()), f.featuresIn])
    .then(() =>
      Promise.all([f.circuit.refreshNow(), f.visualPlace.open(), f.debugPlace.open(), ...f.viewPlaces.map((place) => place.open())]),
    )
    .catch(saidInItsPlace)
    .finally(() => f.state.drawn());
  f.editor.refresh();
  return drawn;
}

// The page handle, `window.velmora`: the frame's operations and the parts a test or a later
// pane reaches for, each pane once its module has built it.
function pageHandle(f, ready) {
  const { state } = f;
  return {
    view: f.editor.view,
    run: f.runRoad,
    fill: (request) => f.settings.fill(request),
    request: () => f.settings.request(),
    propose: (source, hand, note) => f.propose(source, hand, note),
    fixSmell: f.fixSmell,
    say: f.say,
    status: f.say,
    replaceWithOrigin: f.replaceWithOrigin,
    saveFile: f.saveFile,
    download,
    choose: f.choose,
    where: state.where,
    desktop: f.desktop,
    program: f.program,
    setProgram: f.setProgram,
    shows: f.programView.shows,
    programView: f.programView,
    // The generator inputs in force: {name: value} for the program's declared inputs.
    inputs: f.inputValues,
    get circuit() {
      return f.circuit;
    },
    views: f.views,
    get settings() {
      return f.settings;
    },
    apply: f.apply,
    get debug() {
      return f.debug;
    },
    get visual() {
      return f.visual;
    },
    get device() {
      return f.device;
    },
    get hardware() {
      return f.hardware;
    },
    get road() {
      return f.road;
    },
    get features() {
      return f.features;
    },
    get rules() {
      return f.rules;
    },
    get found() {
      return f.later?.found ?? null;
    },
    get gallery() {
      return f.later?.gallery ?? null;
    },
    get taste() {
      return f.later?.taste ?? null;
    },
    get workbench() {
      return f.later?.workbench ?? null;
    },
    get versions() {
      return f.later?.versions ?? null;
    },
    // The study pane and its record; whether the person explores on their own.
    get study() {
      return f.later?.study ?? null;
    },
    get studyLog() {
      return f.studyLog;
    },
    organicOn: f.organicOn,
    // The engine's check of a proposal against the rules; the rules as the assistant is told them.
    checkRules: f.checkRules,
    rulesBrief: f.rulesBrief,
    get assistant() {
      return f.later?.assistant ?? null;
    },
    get course() {
      return f.later?.course ?? null;
    },
    ready,
    reviewGuard: (open) => {
      state.reviewGuard(open);
      return open;
    },
    failure: messageOf,
  };
}

// f: the frame as buildFrame has built it. Answers the page handle.
export function startFrame(f) {
  if (f.desktop) offerUpdate(f);
  f.settings.refreshMethods?.();
  const shown = openPanes(f);
  const ready = Promise.all([showSigner(f), describeService(f), firstDrawing(f), ...shown, f.begun, f.hardwareIn, f.foldsIn]);
  return pageHandle(f, ready);
}
