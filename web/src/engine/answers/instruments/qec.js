// `qec`: the error-correction operations' answers, each sealed as a whole (the whole answer
// is kept for its seal to be checked) and read into what the pane shows; or {ok: false,
// error} with the engine's refusal.
import { answerError } from '../../operations.js';
import { answered, failed, isObject } from '../reading.js';

const listOf = (value) => (Array.isArray(value) ? value : []);
const objectOr = (value, fallback) => (isObject(value) ? value : fallback);

function resultOf(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  if (!isObject(answer) || !isObject(answer.result)) return failed('the engine answered no error-correction result');
  return answered(answer.result);
}

// "code": the code (its checks, stabilizers and decoders as lists, its layout an object) and
// its distance certificate (null when it has none).
export function readQecCode(answer) {
  const read = resultOf(answer);
  if (!read.ok) return read;
  const code = objectOr(read.value.code, null);
  if (!code) return failed('the engine answered no code');
  return answered({
    answer,
    code: { ...code, checks: listOf(code.checks).map(listOf), stabs: listOf(code.stabs), decoders: listOf(code.decoders), layout: objectOr(code.layout, {}) },
    certificate: objectOr(read.value.certificate, null),
  });
}

// "decode": the correction as a list and the residual (null when the answer judges none).
export function readQecDecode(answer) {
  const read = resultOf(answer);
  if (!read.ok) return read;
  const residual = objectOr(read.value.residual, null);
  return answered({
    answer,
    result: { ...read.value, correction: listOf(read.value.correction), residual: residual && { ...residual, qubits: listOf(residual.qubits) } },
  });
}

// "threshold": the sampled points and the rates below the decoder's threshold as lists, the
// fit an object or null.
export function readQecThreshold(answer) {
  const read = resultOf(answer);
  if (!read.ok) return read;
  const { value: result } = read;
  return answered({
    answer,
    result: { ...result, points: listOf(result.points).filter(isObject), below_threshold: listOf(result.below_threshold).filter(isObject), fit: objectOr(result.fit, null) },
  });
}
