// The reader of `verify`'s answer: whether a signed document holds, and why not. The answer
// keeps every member the engine gave (a landscape's check, say) with these checked: valid (true
// only when the engine said true), reasons (texts), key, form and signer (a text or null).
import { listMember, objectAnswer, textOrNull, unreadable } from './shape.js';

export function readVerify(answer) {
  const given = objectAnswer('verify', answer);
  const reasons = listMember('verify', given, 'reasons');
  if (!reasons.every((reason) => typeof reason === 'string')) throw unreadable('verify', 'a reason is not a text');
  return {
    ...given,
    valid: given.valid === true,
    reasons,
    key: textOrNull(given.key),
    form: textOrNull(given.form),
    signer: textOrNull(given.signer),
  };
}
