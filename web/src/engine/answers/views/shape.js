// What the readers of the engine's answers share: the failure of an answer that is not the
// command's answer (an Error naming the command and what is wrong, which the pane shows where it
// shows any other failure), and the small checks each reader makes of a member.

export const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// The answer's reason for a failure: an Error whose message names the command.
export function unreadable(command, why) {
  return new Error(`${command}: ${why}`);
}

// The answer itself when it is an object, else the failure.
export function objectAnswer(command, answer) {
  if (!isObject(answer)) throw unreadable(command, 'the answer is not an object');
  return answer;
}

// A member that must be a list when present: the list, or an empty one when absent; anything
// else fails.
export function listMember(command, object, name) {
  const value = object[name];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw unreadable(command, `"${name}" is not a list`);
  return value;
}

// A member that must be an object when present: the object, or an empty one when absent.
export function objectMember(command, object, name) {
  const value = object[name];
  if (value === undefined || value === null) return {};
  if (!isObject(value)) throw unreadable(command, `"${name}" is not an object`);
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
