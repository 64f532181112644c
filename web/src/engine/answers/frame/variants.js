// What `variants` answers: the program's simpler variants, each with its text, the changes
// it makes (one sentence each) and the engine's verdict on whether it is the same circuit.
// Answers {ok: true, value: candidates} (each as the engine gave it, its "qasm", "changes"
// and "equivalence" checked) or {ok: false, error}: the engine's own refusal, or the first
// member that does not hold.
import { answered, failed } from '../reading.js';
export function readVariants(answer) {
  if (answer?.ok === false) return failed(String(answer.error ?? 'the engine made no variants'));
  if (!Array.isArray(answer?.candidates)) return failed('the variants answer holds no list of candidates');
  for (const [i, candidate] of answer.candidates.entries()) {
    const why = candidateFault(candidate);
    if (why) return failed(`variant ${i + 1}: ${why}`);
  }
  return answered(answer.candidates);
}

function candidateFault(candidate) {
  if (typeof candidate?.qasm !== 'string') return 'no program text';
  if (!Array.isArray(candidate.changes) || !candidate.changes.every((c) => typeof c === 'string')) return 'no list of changes';
  if (typeof candidate.equivalence?.verdict !== 'string') return 'no verdict on whether it is the same circuit';
  if (typeof (candidate.equivalence.why ?? '') !== 'string') return 'a verdict whose reason is not text';
  return null;
}
