// A model server's chat answer through the desktop, checked once where it arrives: {ok: true,
// message ({content, tool_calls}: the first choice's, content a text, tool_calls a list),
// usage (or null)}, or {ok: false, error}: the server's error, or that it gave no message.
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// A server's error as a text: its message when it is an object that has one, else the
// object's JSON text.
export function errorText(error) {
  if (error !== null && typeof error === 'object') return typeof error.message === 'string' ? error.message : JSON.stringify(error);
  return String(error);
}

export function readChat(answer) {
  const choice = Array.isArray(answer?.choices) ? answer.choices[0] : undefined;
  if (!isObject(answer) || answer.choices === undefined) {
    return { ok: false, error: isObject(answer) && answer.error !== undefined && answer.error !== null ? errorText(answer.error) : 'the model gave no answer' };
  }
  if (!isObject(choice?.message)) return { ok: false, error: 'the model gave no answer' };
  const { message } = choice;
  return {
    ok: true,
    message: {
      ...message,
      content: typeof message.content === 'string' ? message.content : '',
      tool_calls: (Array.isArray(message.tool_calls) ? message.tool_calls : []).filter(isObject),
    },
    usage: isObject(answer.usage) ? answer.usage : null,
  };
}
