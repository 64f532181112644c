// The two names the desktop shell and the page share. The shell defines the global object
// before the page's own scripts run and replaces every occurrence of the placeholder with a
// fresh nonce each time it serves the page; the page and its test harness spell them only here.
export const SHELL_GLOBAL = 'kivShell';
export const STYLE_NONCE_PLACEHOLDER = '__KIV_STYLE_NONCE__';
