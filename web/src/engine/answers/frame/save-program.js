// What `save_program` answers: the path it wrote, chosen in the save folder. A failed save
// answers {"error"} (the desktop client throws on it already; a stand-in may hand it over).
// Answers {ok: true, value: path} or {ok: false, error}.
export function readSaveProgram(answer) {
  if (typeof answer?.error === 'string' && answer.error !== '') return { ok: false, error: answer.error };
  if (typeof answer?.path !== 'string' || answer.path === '') {
    return { ok: false, error: 'the save answered no path it wrote' };
  }
  return { ok: true, value: answer.path };
}
