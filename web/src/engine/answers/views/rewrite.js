// The reader of `rewrite` "options": the checked rewrites of a program, each with its rule, its
// sentence, the gates and lines it takes and the rewritten program; the engine's note; and
// `unread`, the reason a program could not be read (null when it was). A refusal is
// {ok: false, error}; else {ok: true, value}.
import { answered, failed } from '../reading.js';
import { isObject, listMember, objectAnswer, reader, refusal, stop, textOrNull } from './shape.js';

function readOption(option) {
  if (!isObject(option)) throw stop('rewrite', 'an option is not an object');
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

export const readRewriteOptions = reader((answer) => {
  const given = objectAnswer('rewrite', answer);
  const refused = refusal(given);
  if (refused !== null) return failed(refused);
  const unread = given.unread === undefined || given.unread === null ? null : String(given.unread);
  const note = textOrNull(given.note)?.trim() || null;
  return answered({ options: listMember('rewrite', given, 'options').map(readOption), note, unread });
});

// The reader of `rewrite` "explain": whether rewrites take both programs to one form (`found`),
// the steps on each side (`a_steps`, `b_steps`: each with its rule and sentence as texts) and
// whether gates had to be reordered on the way (`reordered`); every other member kept. A
// refusal is {ok: false, error}; else {ok: true, value}.
function readStep(step) {
  if (!isObject(step)) throw stop('rewrite', 'a step of the chain is not an object');
  return { ...step, rule: String(step.rule ?? ''), why: String(step.why ?? '') };
}

export const readRewriteExplain = reader((answer) => {
  const given = objectAnswer('rewrite', answer);
  const refused = refusal(given);
  if (refused !== null) return failed(refused);
  return answered({
    ...given,
    ok: true,
    found: given.found === true,
    reordered: given.reordered === true,
    a_steps: listMember('rewrite', given, 'a_steps').map(readStep),
    b_steps: listMember('rewrite', given, 'b_steps').map(readStep),
  });
});
