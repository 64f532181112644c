// The main script: the hold on keys typed before there is an editor first, the program
// editor, the interface after it, then the frame built in the page's root element. The editor's language and tools, and every pane or view but the
// program pane, are chunks of their own that the frame loads when they open.
import './interface/frame/early-keys.js';
import './editor/setup.js';
import './interface/index.js';
import { startPage } from './interface/frame/frame.js';

startPage();
