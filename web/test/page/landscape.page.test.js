// The energy-landscape pane in the framed page on the stand-in bridge, answered with the
// engine's own landscape jobs (a run of the example, the same run without a seed, a replay,
// a sweep, a comparison and a program that does not read) and their verifications.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const RUNS = ['landscape_example_run', 'landscape_example_run_no_seed', 'landscape_example_replay', 'landscape_example_sweep', 'landscape_example_compare', 'landscape_unread'];
const CHECKS = ['verify_landscape_example_run', 'verify_landscape_example_replay', 'verify_landscape_example_sweep', 'verify_landscape_example_compare'];
const BRIDGE = () => ({ ...desktopBridge(), ...engineCases(...RUNS, ...CHECKS) });
const START = 'Write a program, or run the example.';
const LINES = ['verdict', 'state', 'member', 'joules', 'table', 'receipt'];

const landscapeCalls = async (page) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'landscape').map((c) => [c.args.op, JSON.parse(c.args.request)]);
const shown = (page) => page.evaluate((ids) => Object.fromEntries(ids.map((id) => [id, document.getElementById(`vl-land-${id}`).textContent])), LINES);
const sentRequest = (name) => {
  const { args } = engineCall(name);
  return [args.op, JSON.parse(args.request)];
};
const lastSegment = (path) => path.split('/').at(-1);

const opened = () => session.framed(BRIDGE());

async function ran(page, op) {
  await page.selectOption('#vl-land-op', op);
  await page.click('#vl-land-run');
  await page.waitForFunction(() => {
    const receipt = document.getElementById('vl-land-receipt').textContent;
    return receipt !== 'Running on the reference…' && receipt !== 'Write a program, or run the example.' && !document.getElementById('vl-land-run').disabled;
  });
  return shown(page);
}

// The member line as a person reads it: the kernels' last path segments with their parities.
function memberText(result) {
  const { member, label } = result;
  const kernels = Array.isArray(member.kernels)
    ? member.kernels.map((k) => `${lastSegment(k.kernel)} ${k.parity}`).join(', ')
    : `${lastSegment(member.kernel ?? '')} ${member.parity}`;
  return `Ran on ${member.id} (${kernels}). ${label}`;
}

// The verifier recomputes a run's and a replay's energy and plan from the program, not a
// sweep's or a comparison's.
const sealed = (check) => {
  const { recomputed } = check.landscape;
  const ours = recomputed !== null && Object.values(recomputed).every((part) => part === true);
  return new RegExp(
    `^Sealed by ${check.signer}; the seal verifies here, the answer holds every rule of its form \\([^)]+\\)${ours ? ', and its energy and plan are its program’s' : ''}\\.$`,
  );
};

test('energy landscape: closed until opened; the example run with seed 1, and without a seed none is sent', async () => {
  const { page, errors } = await opened();
  // Nothing of the pane loads before it is opened.
  assert.equal(await page.$('#vl-land'), null);
  assert.equal(await page.textContent('#vl-land-h'), 'Energy landscape');
  await page.click('#vl-land-pane > summary');
  await page.waitForSelector('#vl-land-run');
  assert.deepEqual(await landscapeCalls(page), []);
  const [, example] = sentRequest('landscape_example_run');
  assert.equal(await page.inputValue('#vl-land-program'), example.program);
  assert.equal(await page.inputValue('#vl-land-seed'), '1');
  assert.equal(await page.inputValue('#vl-land-temperature'), '');
  assert.equal(await page.getAttribute('#vl-land-temperature', 'placeholder'), 'the program’s');
  assert.deepEqual(
    await page.$$eval('#vl-land-op option', (os) => os.map((o) => [o.value, o.textContent])),
    [
      ['run', 'Run'],
      ['replay', 'Replay seeds'],
      ['sweep', 'Sweep temperatures'],
      ['compare', 'Compare with classical methods'],
    ],
  );
  assert.deepEqual(await shown(page), { verdict: '', state: '', member: '', joules: '', table: '', receipt: START });

  const lines = await ran(page, 'run');
  assert.deepEqual((await landscapeCalls(page)).at(-1), sentRequest('landscape_example_run'));
  const { result } = engineAnswer('landscape_example_run');
  const truth = result.truth
    ? `; all ${result.truth.arrangements} arrangements checked, the lowest ${result.truth.lowest}`
    : '; too many arrangements to check them all';
  assert.equal(lines.verdict, `${result.verdict.toUpperCase()}: ${result.summary}`);
  assert.equal(lines.state, `State ${result.state}, energy ${result.energy}${truth}. Replay digest ${result.replay}.`);
  assert.equal(lines.member, memberText(result));
  assert.equal(lines.joules, `${result.joules.line} ${result.joules.left_out?.line ?? ''}`.trim());
  assert.equal(lines.table, '');
  assert.match(lines.receipt, sealed(engineAnswer('verify_landscape_example_run')));
  assert.ok(lines.receipt.endsWith(', and its energy and plan are its program’s.'), lines.receipt);

  // A blank seed sends no "seed", and the engine's default seed gives the same replay digest.
  await page.fill('#vl-land-seed', '  ');
  const unseeded = await ran(page, 'run');
  const [, sent] = (await landscapeCalls(page)).at(-1);
  assert.deepEqual(sent, { program: example.program });
  assert.ok(unseeded.state.endsWith(`Replay digest ${engineAnswer('landscape_example_run_no_seed').result.replay}.`), unseeded.state);
  assert.equal(engineAnswer('landscape_example_run_no_seed').result.replay, result.replay);
  assert.deepEqual(errors, []);
});

test('energy landscape: replay, sweep and compare send four seeds and fill the table', async () => {
  const { page } = await opened();
  await page.click('#vl-land-pane > summary');
  await page.waitForSelector('#vl-land-run');

  const replay = await ran(page, 'replay');
  assert.deepEqual((await landscapeCalls(page)).at(-1), sentRequest('landscape_example_replay'));
  const replayed = engineAnswer('landscape_example_replay').result;
  assert.equal(
    replay.verdict,
    `${replayed.seeds} seeds, one line each: the seed, a digest of its answer, the state, its energy, the verdict, the accumulates, the replay digest.`,
  );
  assert.equal(replay.table, replayed.lines);
  assert.equal(replay.member, memberText(replayed));
  assert.deepEqual([replay.state, replay.joules], ['', '']);
  assert.match(replay.receipt, sealed(engineAnswer('verify_landscape_example_replay')));

  await page.fill('#vl-land-temperature', ' 0.5 ');
  const sweep = await ran(page, 'sweep');
  assert.deepEqual((await landscapeCalls(page)).at(-1), sentRequest('landscape_example_sweep'));
  const swept = engineAnswer('landscape_example_sweep').result;
  assert.equal(sweep.verdict, `${swept.rows.length} temperatures, the same budget at each.`);
  assert.deepEqual(
    sweep.table.split('\n'),
    swept.rows.map((r) => `T ${r.temperature}${r.is_default ? '*' : ''}  ${r.mode}  best ${r.best_energy}  mean ${r.mean_energy}  ${r.priced_per_run}`),
  );
  assert.ok(swept.rows.some((r) => r.is_default === true) && sweep.table.includes('* '), sweep.table);
  assert.match(sweep.receipt, sealed(engineAnswer('verify_landscape_example_sweep')));

  await page.fill('#vl-land-temperature', '');
  const compare = await ran(page, 'compare');
  assert.deepEqual((await landscapeCalls(page)).at(-1), sentRequest('landscape_example_compare'));
  const compared = engineAnswer('landscape_example_compare').result;
  assert.equal(
    compare.verdict,
    compared.target_is_exact ? `Target ${compared.target}, from every arrangement.` : `Target ${compared.target}, the lowest any solver found.`,
  );
  assert.deepEqual(
    compare.table.split('\n'),
    compared.rows.map((r) => `${r.solver}  ${r.reached_target}/${r.runs} at target  best ${r.best_energy}  ${r.operations_per_run} operations a run`),
  );
  assert.match(compare.receipt, sealed(engineAnswer('verify_landscape_example_compare')));

  // A run never sends "seeds".
  const runs = (await landscapeCalls(page)).filter(([op]) => op === 'run');
  assert.ok(runs.every(([, request]) => !('seeds' in request)));
});

test('energy landscape: a refusal leaves the other lines empty; a receipt that does not verify says why', async () => {
  const { page } = await opened();
  await page.click('#vl-land-pane > summary');
  await page.waitForSelector('#vl-land-run');
  await ran(page, 'run');

  await page.fill('#vl-land-program', JSON.parse(engineCall('landscape_unread').args.request).program);
  const refused = await ran(page, 'run');
  assert.deepEqual((await landscapeCalls(page)).at(-1), sentRequest('landscape_unread'));
  assert.deepEqual(refused, { verdict: '', state: '', member: '', joules: '', table: '', receipt: `Refused: ${engineAnswer('landscape_unread').error}` });

  // The run's figures stay shown beside a seal that does not verify.
  const mixed = engineAnswer('verify_landscape_mixed');
  assert.equal(mixed.valid, false);
  await setAnswer(page, 'verify', mixed);
  await page.fill('#vl-land-program', JSON.parse(engineCall('landscape_example_run').args.request).program);
  const unverified = await ran(page, 'run');
  const problems = mixed.landscape?.problems ?? [];
  assert.equal(
    unverified.receipt,
    `Its receipt DOES NOT VERIFY here: ${mixed.reasons.join(', ')}${problems.length > 0 ? ` (${problems.join('; ')})` : ''}.`,
  );
  assert.notEqual(unverified.state, '');
  // A verification that fails as a call does not verify, and says the check failed and why.
  await setAnswer(page, 'verify', { $reject: 'verify failed' });
  assert.equal((await ran(page, 'run')).receipt, 'Its receipt DOES NOT VERIFY here: the check failed (verify failed).');
});
