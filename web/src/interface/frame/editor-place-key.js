// Where the editor's place goes across a page loaded again for a language chosen.
export const FOCUS_KEY = 'kiv.velmora.editor-focus';
