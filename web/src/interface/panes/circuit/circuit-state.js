// The circuit pane's state: the refreshes asked (a newer one makes an older one's answers
// moot), the refresh waiting for the typing to pause, and the last diagram drawn.

export const circuitState = () => ({ generation: 0, timer: null, lastDrawing: null });

// A new refresh: its number, to tell later whether it is still the newest.
export const beginRefresh = (state) => (state.generation += 1);

export const isNewest = (state, mine) => mine === state.generation;

// The words a screen reader hears for the drawing: the engine's description, or why there is
// none.
export const descriptionOf = (read) => (read.ok ? read.value : read.error);
