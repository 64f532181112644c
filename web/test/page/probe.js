// Reaches into the page's own modules for the page tests, which load it beside the page.
import * as engine from '../../src/engine/index.js';
import { historyPane } from '../../src/interface/history-pane.js';
import { createRunHistory } from '../../src/interface/run-history.js';
import * as stored from '../../src/interface/stored.js';
import * as texts from '../../src/interface/texts/index.js';

window.probe = { texts, stored, createRunHistory, historyPane, engine };
