// The desktop's answer to keeping a model server's credential: {ok: true} once kept, or
// {ok: false, error} when the answer says it was not.
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function readModelCredential(answer) {
  if (isObject(answer) && answer.error !== undefined && answer.error !== null && answer.error !== '') return { ok: false, error: String(answer.error) };
  return { ok: true };
}
