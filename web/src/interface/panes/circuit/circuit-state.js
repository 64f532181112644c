// The circuit pane's state and flow: the refreshes asked (a newer one makes an older one's
// answers moot), the refresh waiting for the typing to pause, the last diagram drawn, and the
// engine calls of a refresh and of an export. No elements: circuit-pane.js draws what this
// answers.
import { callFailed } from '../../../engine/operations.js';
import { readPicture } from '../../../engine/answers/instruments/picture.js';
import { readDraw } from '../../../engine/answers/programs/draw.js';
import { readCritique } from '../../../engine/answers/programs/critique.js';
import { readLayout } from '../../../engine/answers/views/layout.js';
import { valueOf } from '../../../engine/answers/value-of.js';

// asking: the refresh whose calls are out, or null; again: the text changed meanwhile.
export const circuitState = () => ({ generation: 0, timer: null, lastDrawing: null, asking: null, again: false });

// A new refresh: its number, to tell later whether it is still the newest.
export const beginRefresh = (state) => (state.generation += 1);

export const isNewest = (state, mine) => mine === state.generation;

// The words a screen reader hears for the drawing: the engine's description, or why there is
// none.
export const descriptionOf = (read) => (read.ok ? read.value : read.error);

// One refresh's four calls asked at once: {drawing (the text drawing's reading), layout (the
// diagram's, read; one that fails fails the refresh, thrown), smells (the critique's reading),
// described (the description's reading, a failed call read as a refusal)}.
export async function askDrawing(engine, source, width) {
  const [drawing, layout, smells, described] = await Promise.all([
    engine.draw(source, width).then(readDraw),
    engine.layout(source).then(readLayout).then(valueOf),
    engine.critique(source).then(readCritique),
    engine.picture(source, 'description').then((answer) => readPicture(answer, 'description'), callFailed),
  ]);
  return { drawing, layout, smells, described };
}

// The program drawn in one format to save: the reading of `picture` (a call that fails
// rejects).
export const askPicture = async (engine, source, format) => readPicture(await engine.picture(source, format), format);
