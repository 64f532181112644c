// Where an engine runs, as each client's `where` names it, and how the page finds the desktop's
// command call. Apart from the clients, so that the page's first script can tell its host
// without them.
import { SHELL_GLOBAL } from '../shell.js';

export const DESKTOP_WHERE = 'this computer';
export const BROWSER_WHERE = 'this browser';

// The shell's command call, or null when the page is not in the desktop window: the page is
// on the desktop exactly when the shell's object and its command call are present.
export function shellInvoke(scope = globalThis) {
  const core = scope[SHELL_GLOBAL]?.core;
  return typeof core?.invoke === 'function' ? (name, args) => core.invoke(name, args) : null;
}
