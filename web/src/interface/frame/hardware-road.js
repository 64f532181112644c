// The provider road as the frame builds it (desktop only): the hardware client, wrapped like
// the frame engine so that a generator is written out here first, and the where-to-run
// segment with its picker, put into the frame's where-to-run group. A module loaded as the
// frame starts on the desktop, so the wiring stays out of the page's first script.
import { hardwareRoad } from '../panes/hardware/hardware-pane.js';
import { withInputs } from '../../engine/generator-client.js';
import { shellInvoke } from '../../engine/index.js';
import { currentLocale } from '../texts/index.js';

// f: the frame, its where-to-run group and run road made.
export function hardwareRoadOf(f) {
  const { root, scope, say, text } = f;
  return hardwareRoad({
    invoke: shellInvoke(scope),
    root,
    wrap: (client) => withInputs(client, f.inputValues, f.base),
    place: (seg, picker) => {
      f.segments.hardware = seg;
      f.hardwarePicker = picker;
      f.whereGroup.append(seg, picker);
    },
    choose: f.choose,
    road: () => f.roadPlace.open(),
    say,
    locale: currentLocale(),
    text,
  });
}
