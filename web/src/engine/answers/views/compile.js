// The reader of `compile`'s answer: the signed job document (kept whole, as `verify` checks its
// seal), the compiled program, the certificate, its passes (each with its counts before and
// after and its check) and the program after each pass. A result the engine refused is that
// failure. Answers {ok: true, value} or {ok: false, error}.
import { answered, failed } from '../reading.js';
import { isObject, listMember, objectAnswer, objectMember, reader, refusal, stop } from './shape.js';

function readPass(pass) {
  if (!isObject(pass)) throw stop('compile', 'a pass is not an object');
  return {
    ...pass,
    pass: String(pass.pass ?? ''),
    before: objectMember('compile', pass, 'before'),
    after: objectMember('compile', pass, 'after'),
    check: objectMember('compile', pass, 'check'),
  };
}

function readStage(stage) {
  if (!isObject(stage)) throw stop('compile', 'a stage is not an object');
  return { pass: String(stage.pass ?? ''), qasm: typeof stage.qasm === 'string' ? stage.qasm : '' };
}

export const readCompile = reader((answer) => {
  const job = objectAnswer('compile', answer);
  const result = objectMember('compile', job, 'result');
  const refused = refusal(result);
  if (refused !== null) return failed(refused);
  const certificate = objectMember('compile', result, 'certificate');
  // The stages come in the result; an older answer carried them beside it.
  const stages = listMember('compile', 'stages' in result ? result : job, 'stages');
  return answered({
    job,
    qasm: typeof result.qasm === 'string' ? result.qasm : '',
    certificate,
    passes: listMember('compile', certificate, 'passes').map(readPass),
    stages: stages.map(readStage),
  });
});
