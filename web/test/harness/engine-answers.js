// The engine's own answers to the calls of `test/fixtures/engine-requests.json`, written by
// the desktop build's tool `velmora_page_answers` before the page tests run (`make test` and
// `make page-test` do it). The stand-in bridge answers engine commands with these, so the page
// is tested against what the engine really says; only what the engine cannot answer on this
// computer (a provider, the job service, the person's own folders) is written by hand.
// Members that change from run to run (times, and the digest and signature over them) are
// read from the answers, never written into a test.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
export const ENGINE_REQUESTS = join(fixtures, 'engine-requests.json');
export const ENGINE_ANSWERS = join(fixtures, 'engine-answers.json');

let table = null;
function answers() {
  if (table) return table;
  if (!existsSync(ENGINE_ANSWERS)) {
    throw new Error(`${ENGINE_ANSWERS} is missing: \`make test\` or \`make page-test\` writes it from the engine`);
  }
  table = JSON.parse(readFileSync(ENGINE_ANSWERS, 'utf8'));
  const asked = Object.keys(JSON.parse(readFileSync(ENGINE_REQUESTS, 'utf8')));
  const missing = asked.filter((name) => !(name in table));
  if (missing.length > 0) throw new Error(`${ENGINE_ANSWERS} is older than the table of calls: no ${missing.join(', ')}`);
  return table;
}

// One named call: {command, args, answer}, a copy the caller may change.
export function engineCall(name) {
  const call = answers()[name];
  if (!call) throw new Error(`no engine answer is named ${name}`);
  return structuredClone(call);
}

// The engine's answer to one named call.
export const engineAnswer = (name) => engineCall(name).answer;

// A table for the stand-in bridge, command → answer, from named calls.
export function engineBridge(...names) {
  const bridge = {};
  for (const name of names) {
    const { command, answer } = engineCall(name);
    bridge[command] = answer;
  }
  return bridge;
}

// A table for the stand-in bridge whose answers depend on the arguments: command → the
// named calls' answers, each to its own arguments.
export function engineCases(...names) {
  const bridge = {};
  for (const name of names) {
    const { command, args, answer } = engineCall(name);
    bridge[command] ??= { $byArgs: [] };
    bridge[command].$byArgs.push([args, answer]);
  }
  return bridge;
}

// A script for the page defining `window[fn]`, a relay for the stand-in bridge that answers
// the calls of one command given as (name, args text) with the named calls' engine answers,
// matched on their arguments but for the time "at", which the page takes from its clock;
// the calls named in `byName` are answered whatever their arguments (a record the page builds
// from its own clock and storage). As the application does, the stand-ins of one page hold
// each history a recording answered or a log found sound, under its newest version's digest:
// a call naming one by its digest is matched as if it had sent it, a recording so named is
// answered with the version it appended alone, and a digest of none held is refused in the
// application's words.
export function argsStandIn(fn, names, byName = []) {
  const cases = names.map((name) => {
    const { args, answer } = engineCall(name);
    const given = JSON.parse(args.args);
    delete given.at;
    return [args.name, given, answer];
  });
  return `window.${fn} = async (command, args) => {
    const cases = ${JSON.stringify(cases)};
    const byName = ${JSON.stringify(byName)};
    const held = (window.__standInHeld ??= new Map());
    const digestOf = (history) => history?.versions?.at(-1)?.digest;
    const same = (a, b) => {
      if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return a === b;
      const keys = Object.keys(a);
      return Array.isArray(a) === Array.isArray(b) && keys.length === Object.keys(b).length && keys.every((k) => same(a[k], b[k]));
    };
    const given = JSON.parse(args.args);
    delete given.at;
    const named = typeof given.history === 'string' ? given.history : null;
    const answering = (asked) => cases.find(([name, wanted]) => name === args.name && (byName.includes(name) || same(wanted, asked)));
    // A call the engine was asked with the digest itself is answered as it was.
    let found = answering(given);
    if (!found && named !== null) {
      if (!held.has(named)) return JSON.stringify({ error: args.name + ': history: none held here has the digest ' + named + '; send the history itself' });
      given.history = held.get(named);
      found = answering(given);
    }
    if (!found) throw new Error('the stand-in has no ' + command + ' answer to ' + args.name);
    const answer = found[2];
    const recording = ['start', 'commit', 'merge', 'propose'].includes(args.name) && answer?.history !== undefined;
    if (recording) held.set(digestOf(answer.history), answer.history);
    if (args.name === 'log' && answer?.check?.ok === true) held.set(digestOf(given.history), given.history);
    if (recording && named !== null) return JSON.stringify({ recorded: answer.history.versions.at(-1), version: answer.version });
    return JSON.stringify(answer);
  };`;
}

// What the framed page asks of the engine as it starts and after a Bell pair runs, all
// answered by the engine for the Bell pair.
export const desktopBridge = () =>
  engineBridge(
    'lint_bell',
    'draw_bell',
    'layout_bell',
    'critique_bell',
    'picture_description',
    'signer',
    'methods',
    'plan_bell',
    'run_bell',
    'verify_bell',
    'verdict_refused',
    'targets',
  );
