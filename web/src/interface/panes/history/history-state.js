// What the history pane works out without the page: which runs it shows, the line under each
// run's title, and which of several drawings started is the one to land.

export const HISTORY_SHOWN = 50;

// The newest runs shown, at most HISTORY_SHOWN.
export const shownEntries = (entries) => entries.slice(0, HISTORY_SHOWN);

// The line under a run's title: its method ("?" without one), where it ran, its time of day.
export function entryLine(entry, { methodName, whereWords, locale }) {
  const method = entry.job?.method;
  return [method ? methodName(method) : '?', whereWords(entry.where), new Date(entry.saved).toLocaleTimeString(locale)].join(' · ');
}

// Turns of a repeated piece of work: `start` answers a turn, `latest (turn)` whether no later
// one started since.
export function turns() {
  let last = 0;
  return { start: () => (last += 1), latest: (turn) => turn === last };
}
