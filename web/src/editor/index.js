// The program editor's share of the main script: the CodeMirror pieces the interface builds
// its editor from come in through this one module, so the bundle carries one copy of each.
export { EditorState, Compartment } from '@codemirror/state';
export { EditorView, keymap, lineNumbers } from '@codemirror/view';
export { completeOpenqasm, declaredRegisters } from './completion.js';
export { openqasmHighlight, openqasmLanguage } from './openqasm.js';
export { createEditor, lineDiagnostic, refreshMark } from './setup.js';
