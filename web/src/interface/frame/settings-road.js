// The job settings as the frame builds them: the settings given the frame's engines, where the
// next run goes, the device picker, the program and its operations. A module loaded as the
// frame starts, so the wiring stays out of the page's first script.
import { jobSettings } from '../panes/program/job-settings.js';

export function settingsOf(f) {
  return jobSettings({
    engine: f.engine,
    serviceEngine: f.serviceEngine,
    where: f.state.where,
    device: f.devicePicker,
    hardwareEngine: () => f.hardware,
    program: f.program,
    setProgram: f.setProgram,
    replaceWithOrigin: f.replaceWithOrigin,
    shows: (sentence) => f.programView.shows(sentence),
    save: f.saveFile,
    text: f.text,
  });
}
