// Reaches into the page's own modules for the page tests, which load it beside the page.
import { acceptCompletion, currentCompletions, startCompletion } from '@codemirror/autocomplete';
import * as editor from '../../src/editor/index.js';
import * as engine from '../../src/engine/index.js';
import * as answerViews from '../../src/interface/answer-views.js';
import * as assistantPane from '../../src/interface/assistant-pane.js';
import * as circuit from '../../src/interface/circuit-svg.js';
import * as correctness from '../../src/interface/correctness-record.js';
import * as device from '../../src/interface/device-pane.js';
import * as dom from '../../src/interface/dom.js';
import * as estimate from '../../src/interface/estimate-view.js';
import * as examples from '../../src/interface/examples.js';
import * as flags from '../../src/interface/feature-flags.js';
import * as gallery from '../../src/interface/gallery-pane.js';
import * as hardware from '../../src/interface/hardware-pane.js';
import * as models from '../../src/interface/model-client.js';
import { historyPane } from '../../src/interface/history-pane.js';
import { jobSettings } from '../../src/interface/job-settings.js';
import * as landscape from '../../src/interface/landscape-pane.js';
import * as pulse from '../../src/interface/pulse-pane.js';
import * as qec from '../../src/interface/qec-pane.js';
import { createRunHistory } from '../../src/interface/run-history.js';
import { runView } from '../../src/interface/run-view.js';
import * as stateViews from '../../src/interface/state-views.js';
import * as stored from '../../src/interface/stored.js';
import * as taste from '../../src/interface/taste.js';
import * as texts from '../../src/interface/texts/index.js';
import framePanes from '../../src/interface/texts/en/frame-panes.js';
import * as verdicts from '../../src/interface/verdict-view.js';

// The views built here directly, not through the frame's places, need the frame words the
// places would have loaded.
texts.addAreaKeys('en', 'frame', framePanes);

window.probe = {
  answerViews,
  assistantPane,
  texts,
  stored,
  createRunHistory,
  historyPane,
  engine,
  dom,
  verdicts,
  circuit,
  correctness,
  device,
  hardware,
  examples,
  flags,
  gallery,
  taste,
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
