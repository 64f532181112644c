// Reaches into the page's own modules for the page tests, which load it beside the page.
import { acceptCompletion, currentCompletions, startCompletion } from '@codemirror/autocomplete';
import * as editor from '../../src/editor/index.js';
import * as engineIndex from '../../src/engine/index.js';
import * as browserEngine from '../../src/engine/browser.js';
import * as answerViews from '../../src/interface/panes/answers/answer-views.js';
import * as assistantPane from '../../src/interface/panes/assistant/assistant-pane.js';
import * as atlas from '../../src/interface/views/atlas.js';
import * as circuit from '../../src/interface/views/circuit-svg.js';
import * as correctness from '../../src/interface/stores/correctness-record.js';
import * as course from '../../src/interface/panes/course/course-pane.js';
import * as device from '../../src/interface/panes/device/device-pane.js';
import * as dom from '../../src/interface/views/dom.js';
import * as estimate from '../../src/interface/views/estimate-view.js';
import * as examples from '../../src/interface/panes/program/examples.js';
import * as flags from '../../src/interface/stores/feature-flags.js';
import * as gallery from '../../src/interface/panes/gallery/gallery-pane.js';
import * as hardware from '../../src/interface/panes/hardware/hardware-pane.js';
import * as models from '../../src/interface/panes/assistant/model-client.js';
import { historyPane } from '../../src/interface/panes/history/history-pane.js';
import { jobSettings } from '../../src/interface/panes/program/job-settings.js';
import * as landscape from '../../src/interface/panes/landscape/landscape-pane.js';
import * as pulse from '../../src/interface/panes/pulse/pulse-pane.js';
import * as qec from '../../src/interface/panes/qec/qec-pane.js';
import { createRunHistory } from '../../src/interface/stores/run-history.js';
import { runView } from '../../src/interface/panes/run/run-view.js';
import * as stateViews from '../../src/interface/panes/debugger/state-views.js';
import * as stored from '../../src/interface/stores/stored.js';
import * as taste from '../../src/interface/stores/taste.js';
import * as workbench from '../../src/interface/panes/workbench/workbench.js';
import * as texts from '../../src/interface/texts/index.js';
import framePanes from '../../src/interface/texts/en/frame-panes.js';
import * as verdicts from '../../src/interface/views/verdict-view.js';

// The views built here directly, not through the frame's places, need the frame words the
// places would have loaded.
texts.addAreaKeys('en', 'frame', framePanes);

window.probe = {
  answerViews,
  assistantPane,
  atlas,
  texts,
  stored,
  createRunHistory,
  historyPane,
  // The engine clients, and the browser client's own module, which the page loads on demand.
  engine: { ...engineIndex, ...browserEngine, baseEngine: engineIndex.baseEngine },
  dom,
  verdicts,
  circuit,
  correctness,
  course,
  device,
  hardware,
  examples,
  flags,
  gallery,
  taste,
  workbench,
  estimate,
  qec,
  landscape,
  pulse,
  models,
  jobSettings,
  runView,
  stateViews,
  editor: { ...editor, acceptCompletion, currentCompletions, startCompletion },
};
