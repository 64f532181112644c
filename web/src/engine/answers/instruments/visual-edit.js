// `visual_edit`: the text change of one edit made by drawing: {ok: true, edit, gate, summary}
// with the change in the text's UTF-16 places ({from_utf16, to_utf16, insert}), the gate to
// select once the program is drawn again (null for none) and the edit in words; or {ok:
// false, error} with the engine's refusal.
import { answerError } from '../../operations.js';
import { answered, failed } from '../reading.js';

const place = (value) => Number.isInteger(value) && value >= 0;

export function readVisualEdit(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  const edit = answer?.edit;
  if (!place(edit?.from_utf16) || !place(edit?.to_utf16) || typeof edit?.insert !== 'string') {
    return failed('the engine answered no text change');
  }
  return answered({
    edit,
    gate: Number.isInteger(answer.gate) ? answer.gate : null,
    summary: typeof answer.summary === 'string' ? answer.summary : '',
  });
}
