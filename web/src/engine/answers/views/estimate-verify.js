// The reader of `estimate_verify`'s answer: whether an estimate's seals hold (valid, signed,
// receipts, reproduced: true only when the engine said true), the signer (a text or null) and
// how many estimates were checked. Answers {ok: true, value} or {ok: false, error}.
import { answered } from '../reading.js';
import { objectAnswer, reader, textOrNull } from './shape.js';

export const readEstimateVerify = reader((answer) => {
  const given = objectAnswer('estimate_verify', answer);
  return answered({
    ...given,
    valid: given.valid === true,
    signed: given.signed === true,
    receipts: given.receipts === true,
    reproduced: given.reproduced === true,
    signer: textOrNull(given.signer),
    estimates: Number.isInteger(given.estimates) && given.estimates >= 0 ? given.estimates : 0,
  });
});
