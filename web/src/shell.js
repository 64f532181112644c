// The two names the desktop shell and the page share. The shell defines the global object
// before the page's own scripts run and replaces every occurrence of the placeholder with a
// fresh nonce each time it serves the page. The shell's header of shared names is where they
// are written first; the page's build reads it and refuses to build when these differ.
export const SHELL_GLOBAL = 'kivShell';
export const STYLE_NONCE_PLACEHOLDER = '__KIV_STYLE_NONCE__';
