// A model server's chat answer, checked once where it arrives: {ok: true, value: {message, usage}}:
// the first choice's message ({content, tool_calls}, content a text, tool_calls a list) or
// null when the answer holds none, and the usage or null; {ok: false, error} when the server
// answered with an error and no choices.
import { answered, failed, isObject } from '../reading.js';
const present = (value) => value !== undefined && value !== null;

// A server's error as a text: its message when it is an object that has one, else the
// object's JSON text.
export function errorText(error) {
  if (error !== null && typeof error === 'object') return typeof error.message === 'string' ? error.message : JSON.stringify(error);
  return String(error);
}

export function readChat(answer) {
  if (isObject(answer) && present(answer.error) && answer.choices === undefined) return failed(errorText(answer.error));
  const message = Array.isArray(answer?.choices) && isObject(answer.choices[0]?.message) ? answer.choices[0].message : null;
  return answered({
    message: message && {
      ...message,
      content: typeof message.content === 'string' ? message.content : '',
      tool_calls: (Array.isArray(message.tool_calls) ? message.tool_calls : []).filter(isObject),
    },
    usage: isObject(answer?.usage) ? answer.usage : null,
  });
}
