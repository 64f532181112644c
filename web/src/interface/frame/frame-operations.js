// The frame's operations that replace the program, save a file and offer a program for
// review, on the frame `f` (frame.js). They come in a module of their own with the first of
// them: none is needed before the page shows its program.
import { download } from '../views/download.js';
import { messageOf } from '../../engine/failures.js';
import { readSaveProgram } from '../../engine/answers/frame/save-program.js';

// Replacing the program by something that did not come from editing; refused while a
// proposal is under review (one may have opened while this module loaded). name: what runs
// of the new text are called, when it has a name.
export async function replaceWithOrigin(f, origin, change, name = null) {
  const { state } = f;
  if (f.refusedInReview()) return false;
  const versions = f.later?.versions;
  await versions?.record().catch(versions.failed);
  await change();
  state.nameAs(name, f.program());
  await versions?.record({ kind: 'origin', name: origin }).catch(versions.failed);
  return true;
}

// On the desktop the application writes the file and answers its path; in a browser the file
// is downloaded under its name.
export async function saveFile(f, name, body, type) {
  if (f.desktop) {
    const read = readSaveProgram(await f.engine.saveProgram(name, body));
    if (!read.ok) throw new Error(read.error);
    return read.value;
  }
  download(name, body, type);
  return name;
}

// Offering a program for review: the versions pane shows it change by change; its outcome
// is said in the status line and answered to the caller. A failed review is said, no outcome.
export async function propose(f, source, hand = { kind: 'person' }, note = null, options = {}) {
  if (f.refusedInReview()) return null;
  try {
    const pane = await f.sideIn.then((s) => s.versionsPlace.open());
    const outcome = await pane.review(source, hand, note, options);
    if (outcome) {
      f.programView.shows(note ?? '');
      f.say(pane.outcomeSentence(outcome, hand), 'ok');
    }
    return outcome;
  } catch (failure) {
    f.say(messageOf(failure), 'bad');
    return null;
  }
}
