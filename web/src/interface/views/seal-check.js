// An answer's seal checked with the engine's `verify`, as the error-correction and pulse panes
// check theirs: {holds, failed}, failed the reason a check that could not be made gives (null
// when it was made). Such a seal does not verify here. A check already made where the answer
// was sealed (a desktop run brings its receipt's) is read as that call's answer instead of
// asking again; a refusal in it is a check that could not be made, as the call's would be.
import { answerError, messageOf } from '../../engine/operations.js';
import { valueOf } from '../../engine/answers/value-of.js';
import { readVerify } from '../../engine/answers/views/verify.js';

export async function sealCheck(engine, answer, made = null) {
  try {
    const verified = made ?? (await engine.verify(answer));
    const error = answerError(verified);
    if (error !== null) throw new Error(error);
    return { holds: valueOf(readVerify(verified)).valid, failed: null };
  } catch (failure) {
    return { holds: false, failed: messageOf(failure) };
  }
}
