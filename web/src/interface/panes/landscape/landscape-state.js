// The landscape pane's state: whether an operation is running (a second Run waits for it),
// and what a check of the receipt that could not be made reads as.
import { messageOf } from '../../../engine/operations.js';

export const landscapeState = () => ({ busy: false });

export { begin, end } from '../../views/one-at-a-time.js';

// A verification that failed as a call: the receipt does not verify here, and the reason
// says the check itself failed.
export const checkFailed = (failure) => ({ valid: false, reasons: [`the check failed (${messageOf(failure)})`] });
