// The predictions kept on the device: each scored prediction the run view adds (its time,
// whether the outcome named came up most, how far the share named was from the run's), read by
// the run view's tally and sent with the study record.
import { keptRecord } from './set-aside.js';
import { between, fields, flag, listOf, readShape, whole } from './record-shape.js';

const PREDICTIONS_KEY = 'kiv.velmora.predictions';

const PREDICTION = fields({ at: whole(), right: flag, off: between(0, 1) });

// The stored predictions read whole: {ok: true, value} or {ok: false, fault}.
export const readPredictions = (value) => readShape(listOf(PREDICTION), value);

// The kept predictions, read once (../stores/set-aside.js keptRecord): a list that does not
// read is set aside as it was, and the tally starts afresh.
export const predictionsRecord = (store) => keptRecord(PREDICTIONS_KEY, { store, read: readPredictions });
