// The landscape pane's state and flow: whether an operation is running (a second Run waits for
// it), the request of an operation, the engine calls of one run in their order (the
// operation, then `verify` of its whole answer), and what a check of the receipt that could
// not be made reads as. No elements: landscape-pane.js draws what this answers.
import { callFailed, messageOf } from '../../../engine/operations.js';
import { answered } from '../../../engine/answers/reading.js';
import { readLandscape } from '../../../engine/answers/instruments/landscape.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import { readVerify } from '../../../engine/answers/views/verify.js';

export const landscapeState = () => ({ busy: false });

export { begin, end } from '../../views/one-at-a-time.js';

export const OPERATIONS = ['run', 'replay', 'sweep', 'compare'];

// How many seeds the multi-run operations use.
export const SEEDS = 4;

// The request of one operation: the program, the seed and the starting temperature when
// their fields are not blank (both as the texts typed, trimmed), and the seeds for every
// operation but a single run.
export function landscapeRequest(op, { program, seed, temperature }) {
  const request = { program: String(program ?? '') };
  const seedText = String(seed ?? '').trim();
  const temperatureText = String(temperature ?? '').trim();
  if (seedText !== '') request.seed = seedText;
  if (temperatureText !== '') request.temperature = temperatureText;
  if (op !== 'run') request.seeds = SEEDS;
  return request;
}

// A verification that failed as a call: the receipt does not verify here, and the reason
// says the check itself failed.
export const checkFailed = (failure) => ({ valid: false, reasons: [`the check failed (${messageOf(failure)})`] });

// One operation run on the engine's reference member, its fields as typed, and its receipt
// checked: {ok: true, value: {result, check}}, the check a verification or, when it could
// not be made, checkFailed's; or {ok: false, error}, the engine's refusal or why the call
// failed (the receipt is then not checked). onResult (result) is told the result as soon as
// it is read, before the check.
export async function askOperation(engine, op, fields, onResult = () => {}) {
  let read;
  try {
    read = readLandscape(await engine.landscape(op, landscapeRequest(op, fields)));
  } catch (failure) {
    return callFailed(failure);
  }
  if (!read.ok) return read;
  onResult(read.value.result);
  const check = await Promise.resolve()
    .then(() => engine.verify(read.value.answer))
    .then(readVerify)
    .then(valueOf)
    .catch(checkFailed);
  return answered({ result: read.value.result, check });
}
