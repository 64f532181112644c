// What an edit asks of the frame, held until the typing pauses: a key costs the page one
// timer restarted, so that keys typed in a burst are taken as fast as they come. The work
// that can wait (the shows line, the inputs bar, the draft, the versions' edit notice, the
// drawing refresh) runs once the text has rested; the draft is also kept during a burst that
// does not rest, at most this long after the first key it does not hold yet, so a page whose
// web process dies mid-burst loses no more than that.
export const EDIT_PAUSE_MS = 250;
export const DRAFT_MOST_MS = 1000;

// rested (): the work of a pause; keepDraft (): the draft written. Answers {edited () after
// every change, flush () the pause's work now when an edit waits for it, waiting ()}.
export function editPause({ rested, keepDraft, timers = globalThis }) {
  let pause = null;
  let draft = null;
  const clear = () => {
    timers.clearTimeout(pause);
    timers.clearTimeout(draft);
    pause = null;
    draft = null;
  };
  const flush = () => {
    if (pause === null) return false;
    clear();
    rested();
    return true;
  };
  return {
    edited() {
      timers.clearTimeout(pause);
      pause = timers.setTimeout(flush, EDIT_PAUSE_MS);
      draft ??= timers.setTimeout(() => {
        draft = null;
        keepDraft();
      }, DRAFT_MOST_MS);
    },
    flush,
    waiting: () => pause !== null,
  };
}
