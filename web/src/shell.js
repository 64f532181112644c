// The names the desktop shell and the page share. The shell defines the global object before
// the page's own scripts run and replaces every occurrence of the placeholder with a fresh
// nonce each time it serves the page; its own call KEPT_ANSWER gives a page the answer of a
// job that the page before it started (its web process died, or it was loaded again), and
// KEPT_RUNNING says at once whether such a job still runs. The
// shell keeps its own constant of each (kiv-quantum-desktop/src/main/shell/shell_names.hpp),
// and the desktop's tests hold the two to the same texts; the page's build needs nothing
// outside this folder.
export const SHELL_GLOBAL = 'kivShell';
export const STYLE_NONCE_PLACEHOLDER = '__KIV_STYLE_NONCE__';
export const KEPT_ANSWER = 'kept_answer';
export const KEPT_RUNNING = 'kept_running';
