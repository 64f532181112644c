// Job settings kept in this browser that did not read, or were set aside before: the record
// sets such a text aside as it was, and the note under the settings says so and offers each
// text set aside for download. Loaded only then, as it seldom is.
import { keptRecord } from '../../stores/set-aside.js';
import { setAsideNote } from '../../views/set-aside.js';

const SET_ASIDE_FILE = 'kiv-velmora-job-settings-set-aside.json';

// Answers the record, whose `write` keeps the settings from now on; the note goes into `node`.
export function settingsSetAside({ key, check, store, save, text, node }) {
  const record = keptRecord(key, { store, check });
  const aside = setAsideNote({ id: 'vl-job-aside', sentence: 'frame.settings_set_aside', download: 'frame.download_settings_set_aside', file: SET_ASIDE_FILE, save, text });
  node.append(aside.node);
  aside.show(record.asides());
  return record;
}
