// The estimate view's state: whether an estimate is under way, the estimate shown (read from
// the engine's answer, with the check of its seals), the program text it was made for, and the
// point of the frontier read out. No elements: the view renders what this holds.

export function estimateState() {
  let running = false;
  let shown = null;
  let estimatedFor = null;
  let point = -1;

  return {
    running: () => running,
    shown: () => shown,
    // Starts an estimate; false when one is under way already.
    begin() {
      if (running) return false;
      running = true;
      return true;
    },
    // An estimate that failed, or could not be asked, leaves nothing shown.
    refuse() {
      shown = null;
      estimatedFor = null;
    },
    // estimate: the read `estimate` answer; check: the read `estimate_verify` answer. The
    // headline point is read out first.
    finish(source, estimate, check) {
      shown = { estimate, check };
      estimatedFor = source;
      point = estimate.result.frontier.findIndex((p) => p.headline);
    },
    settle() {
      running = false;
    },
    // "none" (nothing to mark), "fresh" (the text estimated) or "stale".
    staleness(source) {
      if (running || estimatedFor === null) return 'none';
      return source === estimatedFor ? 'fresh' : 'stale';
    },
    // The frontier's points, the index of the headline one and the point read out (-1: none).
    points: () => shown?.estimate.result.frontier ?? [],
    head: () => (shown ? shown.estimate.result.frontier.findIndex((p) => p.headline) : -1),
    point: () => point,
    select(index) {
      point = index;
    },
  };
}
