// What `update_install` answers, as it is: a successful install restarts the application, so
// an answer that arrives is a failure, {"error"}; anything else is taken as the install
// going ahead. Answers {ok: true, value: answer} or {ok: false, error}.
import { answered, failed } from '../reading.js';
export function readUpdateInstall(answer) {
  const error = answer?.error;
  if (error === undefined || error === null || error === '') return answered(answer);
  return failed(typeof error === 'string' ? error : JSON.stringify(error));
}
