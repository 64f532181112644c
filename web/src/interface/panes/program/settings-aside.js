// The note under the job settings while settings kept in this browser that did not read are
// kept aside: it says so and offers each text set aside for download. Loaded only then, as it
// seldom is.
import { setAsideNote } from '../../views/set-aside.js';

const SET_ASIDE_FILE = 'kiv-velmora-job-settings-set-aside.json';

// asides: every text kept aside ([{key, text}]); record: the kept settings, whose changes not
// kept it says too; the note goes into `node`.
export function settingsSetAside({ asides, save, text, node, record }) {
  const aside = setAsideNote({ id: 'vl-job-aside', sentence: 'frame.settings_set_aside', download: 'frame.download_settings_set_aside', file: SET_ASIDE_FILE, save, text, record });
  node.append(aside.node);
  aside.show(asides);
}
