// The program pane's state without the DOM: which of several answers asked in turn may land,
// and what a lint answer, once read, shows in the badge and the editor.

// Answers asked in turn where only the newest may land: ask () numbers an ask, isNewest (n)
// says whether no later one was asked since.
export function newestOnly() {
  let asked = 0;
  return {
    ask: () => {
      asked += 1;
      return asked;
    },
    isNewest: (n) => n === asked,
  };
}

// What a read lint shows: a program that reads, no mark; one that does not, one mark at its
// line with the engine's error.
export const lintMarks = (lint) => (lint.ok ? [] : [{ line: lint.line, error: lint.error }]);
