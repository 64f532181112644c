// The engine's novelty of a program against the known ones, checked once where it arrives:
// {ok: true, value: {qubits, compared, novelty (a number), nearest ({name, distance} or null),
// rediscovers (a list, each match with its route's `code`)}}, or {ok: false, error} for an
// answer that is not one.
import { answered, failed, isObject } from '../reading.js';

// The routes a match can take, by the code the engine gives beside its words.
export const ROUTE_CODES = ['same_construction', 'different_route', 'another_construction'];

// One match as the page decides on it: its members, and `code` the route's code (null for
// one the page does not know); the route's words are the engine's, for showing only.
export const readRediscovery = (match) => ({ ...match, code: ROUTE_CODES.includes(match.route_code) ? match.route_code : null });

export function readNovelty(answer) {
  if (!isObject(answer) || answer.ok !== true || !Number.isFinite(answer.novelty)) {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no novelty of the program');
  }
  return answered({
    ...answer,
    qubits: Number.isFinite(answer.qubits) ? answer.qubits : 0,
    compared: Number.isFinite(answer.compared) ? answer.compared : 0,
    nearest: isObject(answer.nearest) ? answer.nearest : null,
    rediscovers: Array.isArray(answer.rediscovers) ? answer.rediscovers.filter(isObject).map(readRediscovery) : [],
  });
}
