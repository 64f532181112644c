// The engine's plan of a job, checked once where it arrives: {ok: true, value: {method, why,
// memory_bytes, work, qubits, target (the device's placement and noise, or null)}}, or
// {ok: false, error} when it names no method.
import { answered, failed, isObject } from '../reading.js';

export function readPlan(answer) {
  if (!isObject(answer) || typeof answer.method !== 'string') {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no plan of the job');
  }
  return answered({
    ...answer,
    why: typeof answer.why === 'string' ? answer.why : '',
    memory_bytes: Number.isFinite(answer.memory_bytes) ? answer.memory_bytes : null,
    work: Number.isFinite(answer.work) ? answer.work : null,
    target: isObject(answer.target) ? answer.target : null,
  });
}
