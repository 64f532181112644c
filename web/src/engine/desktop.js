// The desktop bridge: every engine operation is one of the application's commands, called
// through the shell's global object. The engine runs in the application ("this computer").
import { KEPT_ANSWER, KEPT_RUNNING } from '../shell.js';
import { DESKTOP_WHERE, shellInvoke } from './hosts.js';
import { OPERATIONS, answerError, callValues, messageOf, picked } from './operations.js';

export { DESKTOP_WHERE, shellInvoke } from './hosts.js';

function commandArgs(row, values) {
  const args = {};
  callValues(row, values).forEach((value, i) => {
    const a = row.args[i];
    args[a.commandName] = a.desktop(value);
  });
  return args;
}

async function callCommand(invoke, command, args) {
  let text;
  try {
    text = await invoke(command, args);
  } catch (failure) {
    // The shell refuses a call it cannot make (an unknown command, a missing or mistyped
    // argument); the caller gets that as its failure.
    throw new Error(messageOf(failure));
  }
  try {
    return JSON.parse(text);
  } catch (cause) {
    throw new Error(`${command}: the answer is not JSON: ${messageOf(cause)}`);
  }
}

export function desktopClient(invoke = shellInvoke()) {
  if (typeof invoke !== 'function') throw new Error('the desktop bridge needs the shell\'s command call');
  const client = { where: DESKTOP_WHERE };
  for (const row of OPERATIONS) {
    client[row.name] = async (...values) => {
      const answer = await callCommand(invoke, row.command, commandArgs(row, values));
      if (!row.asIs) {
        const error = answerError(answer);
        if (error !== null) throw new Error(error);
      }
      return picked(row, answer);
    };
  }
  // Kills the run in progress, whose own call then fails with "cancelled"; what the cancel
  // command itself answers does not matter.
  client.cancel = async () => {
    try {
      await invoke('cancel', {});
    } catch {
      // nothing to undo: the run, if any, ends on its own
    }
  };
  // The answer of a job the page before this one started and did not live to see (its web
  // process died, or it was loaded again), taken from the shell once; null when there is
  // none. While such a job still runs, the call waits for it.
  client.keptRun = () => callCommand(invoke, KEPT_ANSWER, { command: 'run_job' });
  // Whether such a job still runs, answered at once: true or false.
  client.keptRunning = () => callCommand(invoke, KEPT_RUNNING, { command: 'run_job' }).then((answer) => answer === true);
  return client;
}
