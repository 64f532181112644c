// The main script: the program editor first, the interface after it.
import './editor/index.js';
import './interface/index.js';
