// What the readers of the engine's answers in this folder share: the checks each reader makes
// of a member, and the engine's refusal inside an answer returned as it is. A check that does
// not hold stops the reading with its reason ("command: what is wrong"); `reader` turns the
// stop into the reader's failure, {ok: false, error}, so a check deep inside a list needs no
// way back of its own and no reader throws for a bad answer.
import { failed, isObject } from '../reading.js';

export { isObject };

class Stop {
  constructor(reason) {
    this.reason = reason;
  }
}

// Stops the reading: the command, and why its answer does not read.
export const stop = (command, why) => new Stop(`${command}: ${why}`);

// The reader that answers read(...args), or the failure a check stopped it with.
export function reader(read) {
  return (...args) => {
    try {
      return read(...args);
    } catch (thrown) {
      if (thrown instanceof Stop) return failed(thrown.reason);
      throw thrown;
    }
  };
}

// The answer itself when it is an object, else the stop.
export function objectAnswer(command, answer) {
  if (!isObject(answer)) throw stop(command, 'the answer is not an object');
  return answer;
}

// A member that must be a list when present: the list, or an empty one when absent; anything
// else stops.
export function listMember(command, object, name) {
  const value = object[name];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw stop(command, `"${name}" is not a list`);
  return value;
}

// A member that must be an object when present: the object, or an empty one when absent.
export function objectMember(command, object, name) {
  const value = object[name];
  if (value === undefined || value === null) return {};
  if (!isObject(value)) throw stop(command, `"${name}" is not an object`);
  return value;
}

// A text member, or null when absent or not a text.
export const textOrNull = (value) => (typeof value === 'string' ? value : null);

// The engine's refusal inside an answer returned as it is: its error text, or null when the
// answer is not one.
export function refusal(answer) {
  if (answer.ok === false) return typeof answer.error === 'string' && answer.error !== '' ? answer.error : 'the engine refused';
  if (typeof answer.error === 'string' && answer.error !== '') return answer.error;
  return null;
}
