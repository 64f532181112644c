// `pulse` "schedule": a program's OpenPulse schedule as the engine's pulse reader reads it:
// {ok: true, answer, schedule} with the whole answer (its seal is checked as it came) and the
// schedule, its frames, waveforms, instructions and gate calls as lists; or {ok: false,
// error} with the engine's refusal.
import { answerError } from '../../operations.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const listOf = (value) => (Array.isArray(value) ? value.filter(isObject) : []);

export function readPulseSchedule(answer) {
  const error = answerError(answer);
  if (error !== null) return { ok: false, error };
  if (!isObject(answer) || !isObject(answer.result)) return { ok: false, error: 'the engine answered no schedule' };
  const { result } = answer;
  return {
    ok: true,
    answer,
    schedule: {
      ...result,
      frames: listOf(result.frames),
      waveforms: listOf(result.waveforms),
      instructions: listOf(result.instructions),
      calls: listOf(result.calls),
    },
  };
}
