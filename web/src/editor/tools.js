// The editor's language, keys and tools, loaded once the editor shows its program: undo
// history, the OpenQASM highlighting, bracket matching and re-indentation, closing brackets,
// other occurrences of the selection, completion, search, the lint source with its gutter, and
// the editing, completion, search and history keys with Tab indenting.
import { autocompletion, closeBrackets, closeBracketsKeymap, completionKeymap } from '@codemirror/autocomplete';
import { defaultKeymap, history, historyKeymap, indentWithTab, insertNewlineAndIndent } from '@codemirror/commands';
import { bracketMatching, indentOnInput, syntaxHighlighting } from '@codemirror/language';
import { lintGutter, linter } from '@codemirror/lint';
import { highlightSelectionMatches, searchKeymap } from '@codemirror/search';
import { EditorView, keymap } from '@codemirror/view';
import { completeOpenqasm } from './completion.js';
import { openqasmHighlight, openqasmLanguage } from './openqasm.js';

// Escape, then Tab (or Shift+Tab), leaves the editor however long the person takes between
// the two: the editor's own escape lasts two seconds, after which Tab indented again although
// the label had promised a way out. Any other key, or the focus leaving, ends it; modifiers
// alone do not.
const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock']);
const leaveWithTab = EditorView.domEventObservers({
  keydown(event, view) {
    if (event.key === 'Escape') view.setTabFocusMode(true);
    else if (event.key !== 'Tab' && !MODIFIERS.has(event.key)) view.setTabFocusMode(false);
  },
  blur(event, view) {
    view.setTabFocusMode(false);
  },
});

// A line break typed as the Linefeed key (what text typed through the X test extension, a
// dictation or a typing tool, sends for a new line) starts a line as Enter does: the web
// engine itself types nothing for it, and the line break was lost without a word.
const linefeedAsEnter = { key: '\n', run: insertNewlineAndIndent };

// lint(view): the frame's lint source; delay: ms after the last change; needsRefresh(update):
// whether a transaction asks for a lint of the same text. Answers the extensions for the
// places they hold in the editor's order: `history`, `language` (the language and its
// helpers through the lint gutter) and `keys`.
export function editorTools({ lint, delay, needsRefresh }) {
  return {
    history: history(),
    language: [
      indentOnInput(),
      bracketMatching(),
      closeBrackets(),
      highlightSelectionMatches(),
      openqasmLanguage,
      syntaxHighlighting(openqasmHighlight),
      // Equal matches keep the offer's own order (gates, keywords, constants, registers last)
      // instead of the component's alphabetical one.
      autocompletion({ override: [completeOpenqasm], defaultKeymap: false, compareCompletions: () => 0 }),
      linter(lint, { delay, needsRefresh }),
      lintGutter(),
    ],
    // The completion keys act only while a completion is open, and must come before the
    // editing keys, whose Enter and arrows would otherwise take every press.
    keys: [
      keymap.of([
        ...completionKeymap,
        ...closeBracketsKeymap,
        ...defaultKeymap,
        linefeedAsEnter,
        ...searchKeymap,
        ...historyKeymap,
        indentWithTab,
      ]),
      leaveWithTab,
    ],
  };
}

export { forceLinting } from '@codemirror/lint';
