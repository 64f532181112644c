// The reader of the engine's `discover_start` answer, and of the archive and summary every
// discovery answer carries: the archive handed back whole (the engine keeps nothing between
// calls), the summary with its counters, its cells and its reference given. Answers
// {ok: true, value: {archive, summary}} or {ok: false, error}.
import { answered, isObject } from '../reading.js';
import { countOf, failureOf, isCount, isText, listOf, unreadable } from './members.js';

const STATS = ['evaluations', 'verified', 'kept', 'improvements', 'duplicates'];
const isCell = (c) => isObject(c) && isText(c.id) && Array.isArray(c.axes) && c.axes.length === 2 && c.axes.every(isCount);

// The archive and summary of a discovery answer, for the command named.
export function readArchiveAnswer(command, answer) {
  const failure = failureOf(command, answer);
  if (failure) return failure;
  const { archive, summary } = answer;
  if (!isObject(archive) || !Array.isArray(archive.entries)) return unreadable(command, 'holds no archive');
  if (!isObject(summary) || !isObject(summary.reference)) return unreadable(command, 'holds no summary of its archive');
  const stats = { ...summary.stats, ...Object.fromEntries(STATS.map((name) => [name, countOf(summary.stats?.[name])])) };
  if (!isCount(stats.joules)) delete stats.joules;
  return answered({
    archive,
    summary: { ...summary, stats, cells: listOf(summary.cells).filter(isCell), best: isObject(summary.best) ? summary.best : null },
  });
}

export const readDiscoverStart = (answer) => readArchiveAnswer('discover_start', answer);
