// The reader of the engine's `converge` answer: whether the person's versions drift toward the
// model's proposals and why, the series of distances, and the versions made on one's own and
// with help. Answers {ok: true, value: {converging, why, series, organic, assisted}} with every member
// given (a distance the engine could not measure is null), or {ok: false, error}.
import { answered, isObject } from '../reading.js';
import { countOf, failureOf, isCount, isText, listOf, unreadable } from './members.js';

const COMMAND = 'converge';
const distanceOf = (v) => (isCount(v) ? v : null);
const group = (g) => ({ versions: countOf(g?.versions), distance: distanceOf(g?.distance) });

export function readConverge(answer) {
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  if (typeof answer.converging !== 'boolean' || !isText(answer.why)) return unreadable(COMMAND, 'says neither whether nor why it converges');
  return answered({
    converging: answer.converging,
    why: answer.why,
    series: listOf(answer.series).filter(isObject).map((point) => ({ ...point, distance: distanceOf(point.distance) })),
    organic: group(answer.organic),
    assisted: group(answer.assisted),
  });
}
