// The job service's description (GET /v1): the key its receipts are signed with, or null when
// it names none. Answers {ok: true, value: {receiptKey}} or {ok: false, error} when the
// description is not an object.
import { answered, failed, isObject } from '../reading.js';

export function readServiceDescription(answer) {
  if (!isObject(answer)) return failed("the job service's description is not an object");
  return answered({ receiptKey: typeof answer.receipt_key === 'string' ? answer.receipt_key : null });
}
