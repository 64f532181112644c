// A stand-in for the desktop shell's command bridge: a script that runs before the page's
// own scripts (as the shell's does) and defines the shell's global object, whose
// core.invoke(command, args) answers from a table per command and records every call.
import { SHELL_GLOBAL } from '../../src/shell.js';

// Where the page keeps the stand-in's table and its record of calls, for the test to read.
export const BRIDGE_RECORD = '__kivStandIn';

// An answer that makes the call fail, as a shell-level failure does.
export function rejection(message) {
  return { $reject: message };
}

// An answer handed on to a function the test gave the page (Playwright's exposeFunction),
// called with the command and its arguments and answering the answer's text.
export function relay(name) {
  return { $relay: name };
}

// The script's text. answers: command → the answer: a string is answered as it is, any
// other value as its JSON text, a rejection(message) fails the call, {$byArgs: [[args,
// answer], ...]} answers with the first case whose arguments equal the call's (a member
// holding JSON text compared as the value it holds) and fails when none does, a
// relay(name) is answered by the page's function of that name; a command without an answer
// fails as the shell fails a command it does not know.
export function standInBridge(answers = {}) {
  return `(() => {
  const record = { answers: ${JSON.stringify(answers)}, calls: [] };
  const has = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
  const read = (value) => {
    if (typeof value !== 'string') return value;
    try { return JSON.parse(value); } catch { return value; }
  };
  const same = (a, b) => {
    if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return a === b;
    if (Array.isArray(a) !== Array.isArray(b)) return false;
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length && keys.every((k) => has(b, k) && same(a[k], b[k]));
  };
  const sameArgs = (a, b) => {
    const keys = Object.keys(a ?? {});
    return keys.length === Object.keys(b ?? {}).length && keys.every((k) => has(b, k) && same(read(a[k]), read(b[k])));
  };
  function invoke(command, args) {
    record.calls.push({ command, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
    return new Promise((resolve, reject) => {
      setTimeout(() => {
        if (!has(record.answers, command)) return reject(new Error('command ' + command + ' not found'));
        let answer = record.answers[command];
        if (answer !== null && typeof answer === 'object' && has(answer, '$byArgs')) {
          const found = answer.$byArgs.find(([wanted]) => sameArgs(wanted, args));
          if (!found) return reject(new Error('the stand-in has no answer to ' + command + ' ' + JSON.stringify(args)));
          answer = found[1];
        }
        if (answer !== null && typeof answer === 'object' && has(answer, '$reject')) return reject(new Error(answer.$reject));
        if (answer !== null && typeof answer === 'object' && has(answer, '$relay')) {
          return window[answer.$relay](command, args).then(resolve, (fault) => reject(new Error(String(fault && fault.message || fault))));
        }
        resolve(typeof answer === 'string' ? answer : JSON.stringify(answer));
      }, 0);
    });
  }
  Object.defineProperty(window, ${JSON.stringify(BRIDGE_RECORD)}, { value: record });
  Object.defineProperty(window, ${JSON.stringify(SHELL_GLOBAL)}, {
    value: Object.freeze({ core: Object.freeze({ invoke }) }),
  });
})();`;
}

// The calls the page made so far, in order: [{command, args}].
export function bridgeCalls(page) {
  return page.evaluate((name) => window[name].calls, BRIDGE_RECORD);
}

// Changes or adds the answer to one command for the calls still to come.
export function setAnswer(page, command, answer) {
  return page.evaluate(([name, c, a]) => {
    window[name].answers[c] = a;
  }, [BRIDGE_RECORD, command, answer]);
}
