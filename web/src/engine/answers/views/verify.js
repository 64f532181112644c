// The reader of `verify`'s answer: whether a signed document holds, and why not. The answer
// keeps every member the engine gave (a landscape's check, say) with these checked: valid (true
// only when the engine said true), reasons (texts), key, form and signer (a text or null), and a
// landscape's check when there is one. Answers {ok: true, value} or {ok: false, error}.
import { answered } from '../reading.js';
import { isObject, listMember, objectAnswer, reader, stop, textOrNull } from './shape.js';

const texts = (list) => list.every((item) => typeof item === 'string');

// A landscape's check: its problems (texts), and "recomputed" true only when the verifier
// recomputed the answer's figures from its program and found them all the same (the engine
// says true of the whole, or true of each of its parts, {"energy", "plan"}); else false.
function readLandscapeCheck(landscape) {
  if (!isObject(landscape)) throw stop('verify', '"landscape" is not an object');
  const problems = listMember('verify', landscape, 'problems');
  if (!texts(problems)) throw stop('verify', 'a landscape problem is not a text');
  const said = landscape.recomputed;
  const parts = isObject(said) ? Object.values(said) : [];
  return { ...landscape, problems, recomputed: said === true || (parts.length > 0 && parts.every((part) => part === true)) };
}

export const readVerify = reader((answer) => {
  const given = objectAnswer('verify', answer);
  const reasons = listMember('verify', given, 'reasons');
  if (!texts(reasons)) throw stop('verify', 'a reason is not a text');
  return answered({
    ...given,
    ...(given.landscape === undefined || given.landscape === null ? {} : { landscape: readLandscapeCheck(given.landscape) }),
    valid: given.valid === true,
    reasons,
    key: textOrNull(given.key),
    form: textOrNull(given.form),
    signer: textOrNull(given.signer),
  });
});
