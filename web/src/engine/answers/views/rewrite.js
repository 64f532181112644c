// The reader of `rewrite` "options": the checked rewrites of a program, each with its rule, its
// sentence, the gates and lines it takes and the rewritten program; the engine's note; and
// `unread`, the reason a program could not be read (null when it was). A refusal is
// {ok: false, error}.
import { isObject, listMember, objectAnswer, refusal, textOrNull, unreadable } from './shape.js';

function readOption(option) {
  if (!isObject(option)) throw unreadable('rewrite', 'an option is not an object');
  return {
    ...option,
    id: String(option.id ?? ''),
    rule: String(option.rule ?? ''),
    why: String(option.why ?? ''),
    gates: listMember('rewrite', option, 'gates'),
    lines: listMember('rewrite', option, 'lines'),
    result: String(option.result ?? ''),
  };
}

export function readRewriteOptions(answer) {
  const given = objectAnswer('rewrite', answer);
  const refused = refusal(given);
  if (refused !== null) return { ok: false, error: refused };
  const unread = given.unread === undefined || given.unread === null ? null : String(given.unread);
  const note = textOrNull(given.note)?.trim() || null;
  return { ok: true, options: listMember('rewrite', given, 'options').map(readOption), note, unread };
}
