// Where the desktop saved a job: {ok: true, path}, the path the engine names or, when it names
// none, the name it was given; {ok: false, error} when the answer says it failed.
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function readSaveJob(answer, name) {
  if (isObject(answer) && answer.error) return { ok: false, error: String(answer.error) };
  return { ok: true, path: isObject(answer) && typeof answer.path === 'string' && answer.path !== '' ? answer.path : name };
}
