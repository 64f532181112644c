// The compile view's state: whether a compile is under way, the compile shown (read from the
// engine's answer, with whether its certificate verifies and what was asked), the program text
// it was made from, and which pass's circuit is being drawn (only the latest choice draws).
// No elements: the view renders what this holds.

export function compileState() {
  let running = false;
  let shown = null;
  let compiledFor = null;
  let choice = 0;
  let chosen = null;

  return {
    running: () => running,
    shown: () => shown,
    compiledFor: () => compiledFor,
    chosen: () => chosen,
    // Starts a compile; false when one is under way already.
    begin() {
      if (running) return false;
      running = true;
      compiledFor = null;
      return true;
    },
    // A compile that could not be asked (a budget the page refuses) leaves nothing shown.
    refuse() {
      shown = null;
      compiledFor = null;
    },
    // compiled: the read `compile` answer; valid: its certificate verifies; asked: the request.
    finish(source, compiled, valid, asked) {
      shown = { compiled, valid, asked };
      compiledFor = source;
      chosen = null;
    },
    settle() {
      running = false;
    },
    // What the editor's text means for the compile shown: "none" (nothing to mark: none is
    // shown, or one is under way), "fresh" (it is the text compiled) or "stale".
    staleness(source) {
      if (running || compiledFor === null) return 'none';
      return source === compiledFor ? 'fresh' : 'stale';
    },
    // Chooses a pass to draw; answers the ticket that tells whether it is still the latest.
    choose(index) {
      chosen = index;
      choice += 1;
      return choice;
    },
    latest: (ticket) => ticket === choice,
    // The pass at an index, its counts after it and the program after it.
    pass(index) {
      const passes = shown?.compiled.passes ?? [];
      return { pass: passes[index], after: passes[index]?.after ?? {}, qasm: shown?.compiled.stages[index]?.qasm ?? '', of: passes.length };
    },
  };
}
