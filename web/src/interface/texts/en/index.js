// The English areas the page needs from its start (the frame, the program pane,
// the editor and the first example); a view's own area comes with the view's module (see ../index.js, `addArea`).
import enExamples from './examples.js';
import enFrame from './frame.js';

export default {
  examples: enExamples,
  frame: enFrame,
};
