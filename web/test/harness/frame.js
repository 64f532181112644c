// Whether the page's script has put the frame's handle in `window.velmora` (runs in the
// page). Before it does, `window.velmora` is already something: the page's root element,
// `<main id="velmora">`, which a browser names on the window by its id. Only the handle has
// a `ready` promise.
export const frameBuilt = () => typeof window.velmora?.ready?.then === 'function';

// The same test as an expression, for scripts the window's WebDriver runs in the page.
export const FRAME_BUILT = `(${frameBuilt})()`;
