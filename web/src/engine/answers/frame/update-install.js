// What `update_install` answers, as it is: a successful install restarts the application, so
// an answer that arrives is a failure, {"error"}; anything else is taken as the install
// going ahead. Answers {ok: true, value: answer} or {ok: false, error}.
export function readUpdateInstall(answer) {
  const error = answer?.error;
  if (error === undefined || error === null || error === '') return { ok: true, value: answer };
  return { ok: false, error: typeof error === 'string' ? error : JSON.stringify(error) };
}
