// The pulse pane's state and flow: one operation at a time (a draw, a run or loading the
// example), whether a schedule is drawn (a run with none drawn draws the program's after it),
// and the engine calls of a draw and of a run in their order: the call, then `verify` of its
// sealed answer (unless a run's answer carried its receipt's check). No elements: pulse-pane.js draws what this answers.
import { answerError, callFailed } from '../../../engine/operations.js';
import { answered, failed } from '../../../engine/answers/reading.js';
import { readRun } from '../../../engine/answers/programs/run.js';
import { readPulseSchedule } from '../../../engine/answers/instruments/pulse.js';
import { sealCheck } from '../../views/seal-check.js';

export const pulseState = () => ({ busy: false, drawn: false });

export { begin, end } from '../../views/one-at-a-time.js';

// A schedule drawn, or the drawing cleared (a refusal, a new program).
export function drawn(state, shown) {
  state.drawn = shown;
}

// Whether a run that ended (ran: it gave a result) draws the program's schedule after it.
export const drawsAfterRun = (state, ran) => ran && !state.drawn;

// The program's schedule asked of the engine and its seal checked: {ok: true, value:
// {schedule, seal}} ({holds, failed}, sealCheck's), or {ok: false, error}, the refusal or why
// the call failed (nothing is then checked). onSchedule (schedule) is told the schedule as
// soon as it is read, before the check.
export async function askSchedule(engine, qasm, onSchedule = () => {}) {
  let read;
  try {
    read = readPulseSchedule(await engine.pulse('schedule', { qasm }));
  } catch (failure) {
    return callFailed(failure);
  }
  if (!read.ok) return read;
  onSchedule(read.value.schedule);
  return answered({ schedule: read.value.schedule, seal: await sealCheck(engine, read.value.answer) });
}

// The program run with the pulse method (shots as read from the field) and the job's seal
// checked: {ok: true, value: {result (an empty object when the job holds none), seal}}, or
// {ok: false, error}, the refusal, an answer that is no job, or why the call failed. A job that
// came with its receipt's check (the application that sealed it made one) is not verified
// again: that check is its seal's.
export async function askRun(engine, qasm, shots) {
  let answer;
  try {
    answer = await engine.run({ qasm, method: 'pulse', shots });
  } catch (failure) {
    return callFailed(failure);
  }
  const error = answerError(answer);
  if (error !== null) return failed(error);
  const read = readRun(answer);
  if (!read.ok) return read;
  return answered({ result: read.value.result ?? {}, seal: await sealCheck(engine, read.value.job, read.value.receiptCheck) });
}
