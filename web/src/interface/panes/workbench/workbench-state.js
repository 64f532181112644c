// What the Workbench holds, without the page: the specification and the archive the engine
// last answered with its summary (the engine keeps nothing between calls, so this is the only
// copy), the log, whether a proposal action runs, the entry shown and the one last opened.
import { logged } from './workbench.js';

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
