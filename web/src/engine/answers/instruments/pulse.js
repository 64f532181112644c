// `pulse` "schedule": a program's OpenPulse schedule as the engine's pulse reader reads it:
// {ok: true, answer, schedule} with the whole answer (its seal is checked as it came) and the
// schedule, its frames, waveforms, instructions and gate calls as lists; or {ok: false,
// error} with the engine's refusal.
import { answerError } from '../../operations.js';
import { answered, failed, isObject } from '../reading.js';

const listOf = (value) => (Array.isArray(value) ? value.filter(isObject) : []);

export function readPulseSchedule(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  if (!isObject(answer) || !isObject(answer.result)) return failed('the engine answered no schedule');
  const { result } = answer;
  return answered({
    answer,
    schedule: {
      ...result,
      frames: listOf(result.frames),
      waveforms: listOf(result.waveforms),
      instructions: listOf(result.instructions),
      calls: listOf(result.calls),
    },
  });
}
