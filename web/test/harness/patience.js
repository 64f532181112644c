// How long the page and window tests wait for what they wait for. The tests wait for events
// the page reports (a promise it resolves, a stored value, a change of the document), never
// for time to pass; the bound only stops a test whose event never comes. It is generous,
// because the tests run beside the C++ build on a machine that is rarely idle, and it is
// scaled by VELMORA_TEST_SLOWDOWN (a number, 1 unless given) for a machine slower still.

// The factor from its text: a positive number, else 1 with a word on standard error.
export function slowdownOf(text) {
  if (text === undefined || text === '') return 1;
  const factor = Number(text);
  if (Number.isFinite(factor) && factor > 0) return factor;
  console.error(`VELMORA_TEST_SLOWDOWN is a positive number, not ${JSON.stringify(text)}: 1 is used`);
  return 1;
}

export const SLOWDOWN = slowdownOf(process.env.VELMORA_TEST_SLOWDOWN);

// A bound of `ms` on a quiet machine, scaled.
export const patience = (ms) => Math.round(ms * SLOWDOWN);

// The one bound of a page test's waits (Playwright's waits and the stand-ins' answers).
export const PAGE_WAIT_MS = patience(120_000);

// The one bound of a window test's waits: the real engine computes behind the real window.
export const WINDOW_WAIT_MS = patience(240_000);

// A wait's failure that names what was awaited and what was there instead.
export function waitedInVain(what, ms, seen) {
  return new Error(`waited ${Math.round(ms / 1000)} s for ${what}; saw ${seen}`);
}
