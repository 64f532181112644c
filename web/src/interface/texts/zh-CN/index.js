// The Simplified Chinese areas the page needs from its start (the frame, the program pane and
// the editor); a view's own area comes with the view's module (see ../index.js, `addArea`).
import zhAssistant from './assistant.js';
import zhCircuitSvg from './circuit_svg.js';
import zhDom from './dom.js';
import zhExamples from './examples.js';
import zhFrame from './frame.js';

export default {
  assistant: zhAssistant,
  circuit_svg: zhCircuitSvg,
  dom: zhDom,
  examples: zhExamples,
  frame: zhFrame,
};
