// The pulse pane's state: one operation at a time (a draw, a run or loading the example),
// and whether a schedule is drawn (a run with none drawn draws the program's after it).

export const pulseState = () => ({ busy: false, drawn: false });

export { begin, end } from '../../views/one-at-a-time.js';

// A schedule drawn, or the drawing cleared (a refusal, a new program).
export function drawn(state, shown) {
  state.drawn = shown;
}
