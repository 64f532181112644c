// The rewrite view's state: whether a look is under way, the program text last looked at (kept
// from the moment it is asked, so that a failed look is not repeated until the text changes)
// and the rewrites shown, by their rule's place. No elements: the view renders what this holds.

// The rules in the order the list shows them; a rule not named here comes before all of them.
export const RULES = ['cancel', 'merge', 'through', 'conjugate', 'drop', 'move'];

// The options by their rule's place; options of one rule keep the engine's order.
export function sortOptions(options) {
  const place = (option) => RULES.indexOf(option.rule);
  return options.map((option, i) => [option, i]).sort((a, b) => place(a[0]) - place(b[0]) || a[1] - b[1]).map(([option]) => option);
}

export function rewriteState() {
  let running = false;
  let lookedAt = null;
  let shown = null;
  let shownFor = null;

  return {
    running: () => running,
    // Whether nothing was looked at yet (the view then says it is checking).
    first: () => lookedAt === null,
    // Starts a look at a text; false when one is under way already.
    begin(source) {
      if (running) return false;
      running = true;
      lookedAt = source;
      return true;
    },
    // options: the read `rewrite` "options" answer, shown by rule; source: the text it is of.
    finish(options, source) {
      shown = { ...options, options: sortOptions(options.options) };
      shownFor = source;
    },
    settle() {
      running = false;
    },
    shown: () => shown,
    // The text the rewrites shown are of: each rewrites that text, and no other.
    shownFor: () => shownFor,
    // Whether the editor's text calls for a new look: one was made, of another text.
    behind: (source) => lookedAt !== null && source !== lookedAt,
  };
}
