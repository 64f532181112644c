// The main script: the program editor first, the interface after it, then the frame built
// in the page's root element.
import './editor/index.js';
import './interface/index.js';
import { startPage } from './interface/frame.js';

startPage();
