// The reader of `telemetry`'s answers, which come as the engine gave them: "record" answers the
// completed entry of the correctness record, "corpus" the failures as an eval corpus. Either is
// {ok: true, value} or, when the engine refused, {ok: false, error}.
import { answered, failed } from '../reading.js';
import { objectAnswer, reader, refusal } from './shape.js';

export const readTelemetry = reader((name, answer) => {
  const given = objectAnswer(`telemetry ${name}`, answer);
  const refused = refusal(given);
  return refused === null ? answered(given) : failed(refused);
});
