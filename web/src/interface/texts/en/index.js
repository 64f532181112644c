// The English areas the page needs from its start (the frame, the program pane and
// the editor); a view's own area comes with the view's module (see ../index.js, `addArea`).
import enAssistant from './assistant.js';
import enCircuitSvg from './circuit_svg.js';
import enDom from './dom.js';
import enExamples from './examples.js';
import enFrame from './frame.js';

export default {
  assistant: enAssistant,
  circuit_svg: enCircuitSvg,
  dom: enDom,
  examples: enExamples,
  frame: enFrame,
};
