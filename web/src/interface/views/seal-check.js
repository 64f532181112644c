// An answer's seal checked with the engine's `verify`, as the error-correction and pulse panes
// check theirs: {holds, failed}, failed the reason a check that could not be made gives (null
// when it was made). Such a seal does not verify here.
import { messageOf } from '../../engine/operations.js';
import { valueOf } from '../../engine/answers/value-of.js';
import { readVerify } from '../../engine/answers/views/verify.js';

export async function sealCheck(engine, answer) {
  try {
    return { holds: valueOf(readVerify(await engine.verify(answer))).valid, failed: null };
  } catch (failure) {
    return { holds: false, failed: messageOf(failure) };
  }
}
