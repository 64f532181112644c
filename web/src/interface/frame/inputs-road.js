// The generator inputs bar as the frame builds it, under the editor, and the frame's engines
// writing a generator program out at the bar's values before each call. A module loaded as
// the frame starts, so the wiring stays out of the page's first script.
import { inputsBar } from '../views/generator-inputs.js';
import { withInputs } from '../../engine/generator-client.js';

// A change of a value lints and draws again. Answers the bar and the engines: the base
// engine's and, when the page names a service, the service's.
export function inputsOf(f) {
  const inputs = inputsBar(
    () => {
      f.editor?.refresh();
      f.circuit?.schedule();
    },
    { text: f.text, save: f.saveFile },
  );
  inputs.sync(f.program());
  const generators = {
    frame: withInputs(f.base, inputs.values),
    service: f.serviceBase && withInputs(f.serviceBase, inputs.values, f.base),
  };
  return { inputs, generators };
}
