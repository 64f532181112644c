// The reader of `estimate_verify`'s answer: whether an estimate's seals hold (valid, signed,
// receipts, reproduced: true only when the engine said true), the signer (a text or null) and
// how many estimates were checked.
import { objectAnswer, textOrNull } from './shape.js';

export function readEstimateVerify(answer) {
  const given = objectAnswer('estimate_verify', answer);
  return {
    ...given,
    valid: given.valid === true,
    signed: given.signed === true,
    receipts: given.receipts === true,
    reproduced: given.reproduced === true,
    signer: textOrNull(given.signer),
    estimates: Number.isInteger(given.estimates) && given.estimates >= 0 ? given.estimates : 0,
  };
}
