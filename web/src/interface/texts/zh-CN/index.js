// The Simplified Chinese areas the page needs from its start (the frame, the program pane,
// the editor and the first example); a view's own area comes with the view's module (see ../index.js, `addArea`).
import zhExamples from './examples.js';
import zhFrame from './frame.js';

export default {
  examples: zhExamples,
  frame: zhFrame,
};
