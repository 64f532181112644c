// What the Workbench holds, without the page: the specification and the archive the engine
// last answered with its summary (the engine keeps nothing between calls, so this is the only
// copy), the log, whether a proposal action runs, the entry shown and the one last opened;
// and the discovery calls that hand the engine that archive.
import { logged } from './workbench.js';
import { readDiscoverNovelty } from '../../../engine/answers/records/discover-novelty.js';
import { readDiscoverSearch } from '../../../engine/answers/records/discover-search.js';
import { readDiscoverStart } from '../../../engine/answers/records/discover-start.js';
import { readDiscoverSubmit } from '../../../engine/answers/records/discover-submit.js';

// Answers the state and its transitions; the archive answers given are read ones.
export function workbenchState() {
  let spec = null;
  let archive = null;
  let summary = null;
  let log = [];
  let busy = false;
  let selected = null;
  let opened = null;

  return {
    spec: () => spec,
    archive: () => archive,
    summary: () => summary,
    log: () => log,
    busy: () => busy,
    selected: () => selected,
    opened: () => opened,
    // An answer's archive and summary replace the ones in hand.
    took(read) {
      archive = read.archive;
      summary = read.summary;
    },
    // A new archive from this specification: nothing shown, opened or logged from before.
    started(newSpec, read) {
      spec = newSpec;
      this.took(read);
      selected = null;
      opened = null;
      log = [];
    },
    // The archive kept on the device taken up, unless one was started meanwhile.
    resumed(keptSpec, read) {
      if (archive) return false;
      spec = keptSpec;
      this.took(read);
      return true;
    },
    said(line) {
      log = logged(log, line);
    },
    setBusy(on) {
      busy = on;
    },
    select(id) {
      selected = id;
    },
    open(entry) {
      opened = entry;
    },
    keptCount: () => summary?.stats.kept ?? 0,
    // What is kept on the device.
    kept: () => ({ spec, archive }),
    // The state in hand, for the frame and its tests.
    snapshot: () => ({ spec, archive, summary, log: log.map((line) => line.text), busy }),
  };
}

// The engine's discovery calls, each answer read as it arrives ({ok: true, value} or {ok:
// false, error}; a call that fails rejects). All but start and resume hand over the state's
// specification and archive: start (spec), submit (source, parent, proposer, note), search
// (seed, each), novelty (id), and resume (spec, archive), a search of none that reads a kept
// archive back.
export function discoveryCalls(engine, state) {
  return {
    start: async (spec) => readDiscoverStart(await engine.discoverStart(spec)),
    submit: async (source, parent, proposer, note) => readDiscoverSubmit(await engine.discoverSubmit(state.spec(), state.archive(), source, parent, proposer, note)),
    search: async (seed, each) => readDiscoverSearch(await engine.discoverSearch(state.spec(), state.archive(), seed, each)),
    novelty: async (id) => readDiscoverNovelty(await engine.discoverNovelty(state.spec(), state.archive(), id)),
    resume: async (spec, archive) => readDiscoverSearch(await engine.discoverSearch(spec, archive, 1, 0)),
  };
}
