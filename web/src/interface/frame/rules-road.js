// The rules for proposals as the frame builds them: the rules pane in the program pane, with
// the held lines marked in the editor and on the diagram, and the engine's check of a
// proposal against the rules and the rules' brief for the assistant. A module the frame
// loads as it starts (the rules pane opens then), so the wiring stays out of the page's first
// script.
import { editorRules } from '../panes/rules/rules-pane.js';
import { mark } from '../views/circuit-svg.js';
import { readLocksBrief, readLocksCheck } from '../../engine/answers/frame/locks.js';

// The rules pane on the frame f: its editor, the slot it keeps for the held lines, the engine.
export function rulesOf(f) {
  return editorRules({
    view: f.editor.view,
    slot: f.heldSlot,
    engine: f.engine,
    inputs: f.inputValues,
    mark: (ops) => mark(f.circuit?.drawing()?.svg, 'qc-held', ops),
    say: f.say,
    saveFile: f.saveFile,
    text: f.text,
  });
}

// The engine's check of a proposal against the rules, change by change; an answer that does
// not read is a failure of the check.
export async function checkRules(f, base, proposed) {
  const read = readLocksCheck(await f.engine.locks('check', { base, proposed, locks: f.locks(), inputs: f.inputValues() }));
  if (!read.ok) throw new Error(read.error);
  return read.value;
}

// The rules as the assistant is told them. Told none when the engine cannot say them, the
// assistant still proposes through the review, which checks every change against the rules.
export function rulesBrief(f) {
  return f.engine.locks('brief', { base: f.program(), locks: f.locks() }).then(
    (answer) => {
      const read = readLocksBrief(answer);
      return read.ok ? read.value : [];
    },
    () => [],
  );
}
