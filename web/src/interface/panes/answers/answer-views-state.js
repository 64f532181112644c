// The answer view's state: the text received so far and how many line breaks it holds (a new
// one asks for a fresh reading), the statements already settled (drawn, refused or left out),
// and each settled statement's value. No elements: the view renders what this holds.

const lineBreaks = (s) => (s.match(/\n/g) ?? []).length;

export function answerState() {
  let received = '';
  let breaks = 0;
  let settled = new Set();
  let values = {};

  return {
    received: () => received,
    values: () => values,
    // Adds a piece of the answer; true when it brought a new line break.
    add(piece) {
      received += piece;
      const now = lineBreaks(received);
      if (now === breaks) return false;
      breaks = now;
      return true;
    },
    reset() {
      received = '';
      breaks = 0;
      settled = new Set();
      values = {};
    },
    // What each statement of a reading (read by the answer reader) is to show now, in the
    // reading's order: "dropped" (left out), "pending" (with the names it still waits on) or
    // "ready" (its value is to be asked for); a statement settled before is not listed again,
    // and the dropped and ready ones are settled by this.
    steps(reading) {
      const byName = new Map(reading.statements.map((s) => [s.name, s]));
      const steps = [];
      for (const name of reading.order) {
        const statement = byName.get(name);
        if (!statement || settled.has(name)) continue;
        if (statement.status === 'dropped') {
          settled.add(name);
          steps.push({ name, statement, step: 'dropped' });
        } else if (statement.status !== 'ready') {
          const waiting = statement.deps.filter((d) => byName.get(d)?.status !== 'ready');
          steps.push({ name, statement, step: 'pending', waiting });
        } else {
          settled.add(name);
          steps.push({ name, statement, step: 'ready' });
        }
      }
      return steps;
    },
    keep(name, value) {
      values[name] = value;
    },
    // The names, of those given, that never settled.
    unsettled: (names) => names.filter((name) => !settled.has(name)),
  };
}
