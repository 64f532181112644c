import assert from 'node:assert/strict';
import { test } from 'node:test';
import { confirmLines, costText, hardwareClient, jobLine, keepFinished, needsConfirmation, providerOption, providerRequest } from './hardware-pane.js';
import { makeLookup } from '../../texts/lookup.js';
import en from '../../texts/en/hardware.js';
import zh from '../../texts/zh-CN/hardware.js';

const text = makeLookup({ en }, 'en');

// Timers that run only when told: each pause is recorded with its length.
function fakeTimers() {
  const pending = [];
  const asked = [];
  return {
    asked,
    pending,
    setTimer: (f, ms) => {
      const timer = { f, ms };
      asked.push(ms);
      pending.push(timer);
      return timer;
    },
    clearTimer: (timer) => {
      const i = pending.indexOf(timer);
      if (i >= 0) pending.splice(i, 1);
    },
    // Lets every pending pause end, then lets the promises that follow settle.
    async tick() {
      for (const timer of pending.splice(0)) timer.f();
      await settle();
    },
  };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

const FREE = { free: true, estimate: { free: true }, provider: { name: 'lab', device: 'sim', provenance: 'simulator' }, plan: { compile: {}, shots: 100 } };
const PRICED = {
  free: false,
  estimate: { free: false, amount: '1.50', currency: 'USD' },
  provider: { name: 'lab', device: 'garnet', provenance: 'hardware' },
  plan: { compile: { native_gates: 9, basis: 'prx_cz', swaps: 1 }, shots: 100 },
};
const REQUEST = {
  qasm: 'OPENQASM 3.0; qubit q;',
  shots: 100,
  seed: 7,
  method: 'stabilizer',
  observables: ['Z0'],
  noise: { depolarizing: 0.01 },
  target: 'synthetic-line-5',
  verdict: true,
  history: { id: 'v1' },
};
const jobOf = (status, extra = {}) => ({ id: 'pj-1', status, request: { provider: 'lab', qasm: REQUEST.qasm }, ...extra });

// A command call answering from a script per command (each call takes the next answer; the
// last stays) and recording every call with its arguments decoded.
function bridge(script) {
  const calls = [];
  const invoke = async (command, args) => {
    calls.push({ command, args });
    const answers = script[command];
    if (!answers) throw new Error(`command ${command} not found`);
    const answer = answers.length > 1 ? answers.shift() : answers[0];
    if (answer instanceof Error) throw answer;
    return JSON.stringify(typeof answer === 'function' ? answer(args) : answer);
  };
  return { invoke, calls, of: (command) => calls.filter((c) => c.command === command) };
}

function client(script, options = {}) {
  const timers = fakeTimers();
  const b = bridge(script);
  const asked = [];
  const c = hardwareClient({
    invoke: b.invoke,
    ask: async (estimate) => {
      asked.push(estimate);
      return options.confirm?.(estimate) ?? true;
    },
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
    text,
  });
  c.select('lab');
  return { c, b, timers, asked };
}

test('the provider gets exactly the program, shots, seed and its own name; every other member stays here', () => {
  assert.deepEqual(providerRequest(REQUEST, 'lab'), { qasm: REQUEST.qasm, shots: 100, seed: 7, provider: 'lab' });
});

test('a free run starts with no dialog and confirmCost false, and a job done at once answers without a pause', async () => {
  const { c, b, timers, asked } = client({ provider_estimate: [FREE], run_on_provider: [jobOf('done', { result: { counts: {} } })] });
  const job = await c.run(REQUEST);
  assert.equal(job.status, 'done');
  assert.deepEqual(asked, []);
  assert.deepEqual(timers.asked, []);
  const [estimate] = b.of('provider_estimate');
  assert.deepEqual(JSON.parse(estimate.args.request), { qasm: REQUEST.qasm, shots: 100, seed: 7, provider: 'lab' });
  const [run] = b.of('run_on_provider');
  assert.deepEqual(run.args, { name: 'lab', request: estimate.args.request, confirmCost: false, plan: null });
  assert.deepEqual(b.of('provider_job'), []);
});

test('a priced run asks first and sends the price shown; Cancel fails the run with "cancelled" and sends nothing', async () => {
  const confirmed = client({ provider_estimate: [PRICED], run_on_provider: [jobOf('done')] });
  await confirmed.c.run(REQUEST);
  assert.deepEqual(confirmed.asked, [PRICED]);
  const [run] = confirmed.b.of('run_on_provider');
  assert.equal(run.args.confirmCost, true);
  assert.deepEqual(JSON.parse(run.args.plan), PRICED);

  const refused = client({ provider_estimate: [PRICED], run_on_provider: [jobOf('done')] }, { confirm: () => false });
  await assert.rejects(refused.c.run(REQUEST), { message: 'cancelled' });
  assert.deepEqual(refused.b.of('run_on_provider'), []);
});

test('a price that moved since it was shown is asked again at the new price, which the next start confirms', async () => {
  const moved = { ...PRICED, estimate: { free: false, amount: '2.50', currency: 'USD' } };
  const again = { error: 'this run is on lab: 2.50 USD', needs_confirmation: true, plan: moved };
  const { c, b, asked } = client({ provider_estimate: [PRICED], run_on_provider: [again, jobOf('done')] });
  assert.equal((await c.run(REQUEST)).status, 'done');
  assert.deepEqual(asked, [PRICED, moved]);
  assert.deepEqual(
    b.of('run_on_provider').map((call) => JSON.parse(call.args.plan).estimate.amount),
    ['1.50', '2.50'],
  );
  assert.equal(costText(asked[1], text), '2.50 USD');
});

test('a refusal of the provider fails the run with its message, even beside a status', async () => {
  const { c } = client({ provider_estimate: [FREE], run_on_provider: [{ error: 'J070: not allowed', status: 'failed' }] });
  await assert.rejects(c.run(REQUEST), { message: 'J070: not allowed' });
  const none = hardwareClient({ invoke: async () => '{}', ask: async () => true, text });
  await assert.rejects(none.run(REQUEST), { message: 'choose one of your providers first' });
  assert.deepEqual(await none.methods(), { methods: [] });
});

test('following pauses 2, 3, 4.5, 6.75 s and so on up to 60 s, asking after each pause', async () => {
  const running = jobOf('running');
  const answers = Array.from({ length: 13 }, () => running);
  const { c, b, timers } = client({ provider_estimate: [FREE], run_on_provider: [running], provider_job: [...answers, jobOf('done')] });
  const reports = [];
  const ran = c.run(REQUEST, (report) => reports.push(report.asks));
  for (let i = 0; i < 14; i += 1) {
    await settle();
    await timers.tick();
  }
  assert.equal((await ran).status, 'done');
  assert.deepEqual(
    timers.asked,
    [2000, 3000, 4500, 6750, 10125, 15187.5, 22781.25, 34171.875, 51257.8125, 60000, 60000, 60000, 60000, 60000],
  );
  assert.equal(b.of('provider_job').length, 14);
  assert.ok(b.of('provider_job').every((call) => call.args.cancel === false));
  assert.deepEqual(reports, [...Array(14).keys()]);
});

test('a failed ask keeps the job and shows in the progress line until an ask goes through', async () => {
  const { c, timers } = client({
    provider_estimate: [FREE],
    run_on_provider: [jobOf('running')],
    provider_job: [new Error('could not ask after pj-1'), jobOf('running'), jobOf('done')],
  });
  const lines = [];
  const ran = c.run(REQUEST, (report) => lines.push(c.progressText(report)));
  for (let i = 0; i < 3; i += 1) {
    await settle();
    await timers.tick();
  }
  await ran;
  assert.deepEqual(lines, [
    'At lab, queued or running, as pj-1; asked 0 times. Closing the app leaves it there.',
    'At lab, queued or running, as pj-1; asked 1 times. Closing the app leaves it there. The last check failed, and nothing about the job changed: could not ask after pj-1',
    'At lab, queued or running, as pj-1; asked 2 times. Closing the app leaves it there.',
  ]);
});

test('Cancel during a pause ends it at once and the next ask cancels; the job cancelled fails the run with "cancelled"', async () => {
  const { c, b, timers } = client({ provider_estimate: [FREE], run_on_provider: [jobOf('running')], provider_job: [jobOf('cancelled')] });
  const ran = c.run(REQUEST);
  await settle();
  assert.equal(timers.pending.length, 1);
  c.cancel();
  await assert.rejects(ran, { message: 'cancelled' });
  assert.deepEqual(b.of('provider_job').map((call) => call.args), [{ id: 'pj-1', cancel: true }]);
  assert.equal(c.stop, null);
  assert.equal(c.current, null);
});

test('a failed ask while cancelling ends the run with its message and the job is watched', async () => {
  const { c, timers } = client({
    provider_estimate: [FREE],
    run_on_provider: [jobOf('running')],
    provider_job: [new Error('the provider is down'), jobOf('cancelled')],
  });
  const ended = [];
  c.onEnded = (job) => ended.push(job.status);
  const ran = c.run(REQUEST);
  await settle();
  c.cancel();
  await assert.rejects(ran, { message: 'the provider is down' });
  assert.ok(c.watched.has('pj-1'));
  await timers.tick();
  assert.deepEqual(ended, ['cancelled']);
});

test('"Wait in the background" ends the pause at once, fails flagged "later", and the job\'s end is reported later', async () => {
  const { c, b, timers } = client({
    provider_estimate: [FREE],
    run_on_provider: [jobOf('running')],
    provider_job: [new Error('busy'), jobOf('running'), jobOf('done', { result: { counts: { 0: 1 } } })],
  });
  const finished = [];
  c.onFinished = (job) => finished.push(job);
  const ran = c.run(REQUEST);
  await settle();
  c.later();
  await assert.rejects(ran, (failure) => {
    assert.equal(failure.later, true);
    assert.equal(failure.message, 'pj-1 is still at lab. It is followed from here, and its result goes to the history when it finishes; Your jobs lists it.');
    return true;
  });
  assert.deepEqual(b.of('provider_job'), []);
  // A second watch of the same job asks nothing more.
  c.watch('pj-1');
  for (let i = 0; i < 3; i += 1) await timers.tick();
  assert.deepEqual(timers.asked, [2000, 2000, 3000, 4500]);
  assert.equal(b.of('provider_job').length, 3);
  assert.deepEqual(finished.map((job) => job.status), ['done']);
  assert.equal(c.watched.size, 0);
});

test('at start every job the ledger lists as running is watched; a ledger that cannot be read watches none', async () => {
  const listed = [
    { id: 'pj-1', provider: 'lab', status: 'running' },
    { id: 'pj-2', provider: 'lab', status: 'done' },
    { id: 'pj-3', provider: 'lab', status: 'running' },
  ];
  const { c } = client({ provider_jobs: [{ jobs: listed }], provider_job: [jobOf('running')] });
  await c.resume();
  assert.deepEqual([...c.watched], ['pj-1', 'pj-3']);
  const broken = client({ provider_jobs: [new Error('unreadable ledger')] });
  await broken.c.resume();
  assert.equal(broken.c.watched.size, 0);
});

test('the cost in words and the dialog lines', () => {
  const cases = [
    [{ estimate: { unknown: 'the provider gives no estimate' } }, 'cost unknown: the provider gives no estimate'],
    [{ estimate: { free: true } }, 'free'],
    [{ estimate: { amount: '1.20', currency: 'USD', unit: 'shot', at_least: true, seconds: 12 } }, 'at least 1.20 USD (billed by the shot), about 12 s'],
    [{ estimate: { amount: '3', currency: 'EUR' } }, '3 EUR'],
  ];
  for (const [estimate, words] of cases) assert.equal(costText(estimate, text), words);
  const unknown = { ...PRICED, free: false, estimate: { unknown: 'the provider gives no estimate' } };
  assert.equal(needsConfirmation(unknown), true);
  assert.equal(needsConfirmation({ free: 'true' }), true);
  assert.equal(needsConfirmation(FREE), false);
  assert.deepEqual(confirmLines(unknown, text), [
    'Run on lab (garnet, hardware)?',
    'It is not free: cost unknown: the provider gives no estimate.',
    'The program is compiled to 9 native gates in prx_cz, 1 swaps, and was checked against your circuit here; 100 shots.',
    "Running it spends your account's money or quota.",
  ]);
});

test('a job line names its state in words, or the raw word for a state without one', () => {
  const entry = { id: 'pj-1', provider: 'lab', shots: 100, submitted_ms: Date.UTC(2026, 0, 2, 3, 4), status: 'running' };
  assert.match(jobLine(entry, text, 'en-GB'), /^pj-1 · lab · 100 shots · queued or running · sent \d{2}\/01\/2026, \d{2}:\d{2}:00$/);
  assert.match(jobLine({ ...entry, status: 'held' }, text, 'en-GB'), / · held · /);
});

test('a usable provider is offered as "name (kind)"; an unusable one shows its problem and cannot be chosen', () => {
  assert.deepEqual(providerOption({ name: 'lab', kind: 'process', credential: 'none', protocol: 'kiv.zuverur.provider/1' }), {
    value: 'lab',
    text: 'lab (process)',
    disabled: false,
  });
  assert.deepEqual(providerOption({ name: 'lab', problem: 'lab: an http provider has an --endpoint' }), {
    value: 'lab',
    text: 'lab: an http provider has an --endpoint',
    disabled: true,
  });
  assert.deepEqual(providerOption({ name: '', problem: 'entry 2 has no name: each entry is an object with a text "name"' }), {
    value: '',
    text: 'entry 2 has no name: each entry is an object with a text "name"',
    disabled: true,
  });
});

test('a job finished in the background is said once kept, and said with why when it cannot be kept, in both languages', async () => {
  const job = jobOf('done', { result: { counts: { 0: 1 } } });
  const kept = [];
  const cases = [
    ['en', async () => ({ keepProviderJob: async (j) => kept.push(j.id) }), ['pj-1 at lab finished; its result is in the history.', 'ok']],
    [
      'en',
      async () => ({ keepProviderJob: async () => Promise.reject(new Error('the history is full')) }),
      ['pj-1 at lab finished, but its result could not be kept in the history: the history is full. Your jobs still shows it.', 'bad'],
    ],
    ['zh-CN', async () => Promise.reject(new Error('无法打开')), ['lab 上的 pj-1 已完成，但其结果未能保存到历史中：无法打开。“你的作业”中仍能看到它。', 'bad']],
  ];
  for (const [locale, road, expected] of cases) {
    const said = [];
    const say = (words, tone) => said.push([words, tone]);
    await keepFinished({ road, say, text: makeLookup({ en, 'zh-CN': zh }, locale) })(job);
    assert.deepEqual(said, [expected], locale);
  }
  assert.deepEqual(kept, ['pj-1']);
});
