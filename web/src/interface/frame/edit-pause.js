// What an edit asks of the frame, held until the typing pauses: a key costs the page one
// timer restarted, so that keys typed in a burst are taken as fast as they come. The work
// that can wait (the shows line, the inputs bar, the versions' edit notice, the drawing
// refresh) runs once the text has rested; the draft is kept in the page's idle time right
// after an edit (one write for the keys that came before it), outside the key's own work, so
// that a page whose web process dies a moment later still finds every key taken.
export const EDIT_PAUSE_MS = 250;
// The longest an idle time may be waited for, on a page that is never idle.
export const DRAFT_MOST_MS = 200;

// The page's idle time, or a moment later where the host has no idle callback.
const whenIdle = (timers) =>
  typeof timers.requestIdleCallback === 'function'
    ? (work) => timers.requestIdleCallback(work, { timeout: DRAFT_MOST_MS })
    : (work) => timers.setTimeout(work, 0);

// rested (): the work of a pause; keepDraft (): the draft written. Answers {edited () after
// every change, flush () the pause's work now when an edit waits for it, waiting ()}.
export function editPause({ rested, keepDraft, timers = globalThis }) {
  const idle = whenIdle(timers);
  let pause = null;
  let draftDue = false;
  const flush = () => {
    if (pause === null) return false;
    timers.clearTimeout(pause);
    pause = null;
    rested();
    return true;
  };
  return {
    edited() {
      timers.clearTimeout(pause);
      pause = timers.setTimeout(flush, EDIT_PAUSE_MS);
      if (draftDue) return;
      draftDue = true;
      idle(() => {
        draftDue = false;
        keepDraft();
      });
    },
    flush,
    waiting: () => pause !== null,
  };
}
