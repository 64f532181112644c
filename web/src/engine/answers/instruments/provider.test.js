import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readProviderEstimate, readProviderJob, readProviderJobs, readProvidersList, readRunOnProvider } from './provider.js';

// The provider commands cannot be answered by the engine on this computer: their answers are
// written here in the form the desktop gives them.
const PLAN = { free: false, estimate: { amount: '2.00', currency: 'USD' }, plan: { shots: 100 } };

test('a listing answers its usable entries and the file it read, and a refusal its reason', () => {
  assert.deepEqual(readProvidersList({ providers: [{ name: 'lab', kind: 'process' }, 'junk'], registry: '/etc/p.json' }), {
    ok: true,
    value: { providers: [{ name: 'lab', kind: 'process', problem: null }], registry: '/etc/p.json' },
  });
  assert.deepEqual(readProvidersList({ providers: 'none', registry: '' }), { ok: true, value: { providers: [], registry: null } });
  // An entry's problem is a text or null, so that an entry is usable exactly when it has none.
  assert.deepEqual(readProvidersList({ providers: [{ name: 'x', problem: 'x: no command' }, { name: 'y', problem: 7 }] }).value.providers, [
    { name: 'x', problem: 'x: no command' },
    { name: 'y', problem: null },
  ]);
  assert.deepEqual(readProvidersList({ error: 'the list does not read' }), { ok: false, error: 'the list does not read' });
  assert.deepEqual(readProviderJobs({ jobs: null }), { ok: true, value: { jobs: [], ledger: null, unread: [] } });
  assert.deepEqual(readProviderJobs({ jobs: [{ id: 'p-1', request: { provider: 'lab' } }, { id: 'p-2', request: 'x' }, 3] }).value.jobs, [
    { id: 'p-1', request: { provider: 'lab' } },
    { id: 'p-2', request: {} },
  ]);
  assert.deepEqual(readProviderJobs({ error: 'no ledger' }), { ok: false, error: 'no ledger' });
});

test('each unread record of the ledger is kept, its file told apart from why it could not be read', () => {
  const ledger = '/home/p/.local/share/kiv/provider-jobs';
  const unread = [
    `${ledger}/pj-00000000000000ff.json: larger than 67108864 bytes, the most a job's record holds`,
    `${ledger}/pj-0000000000000001.json: not a job's record: [json.exception.parse_error.101] at line 1: unexpected end`,
    'pj-2.json: a text that names no file of the ledger',
    `${ledger}/no colon here`,
    7,
  ];
  assert.deepEqual(readProviderJobs({ ledger: `${ledger}/`, jobs: [], unread }).value.unread, [
    { where: `${ledger}/pj-00000000000000ff.json`, why: "larger than 67108864 bytes, the most a job's record holds" },
    { where: `${ledger}/pj-0000000000000001.json`, why: "not a job's record: [json.exception.parse_error.101] at line 1: unexpected end" },
    { where: null, why: 'pj-2.json: a text that names no file of the ledger' },
    { where: null, why: `${ledger}/no colon here` },
  ]);
  assert.deepEqual(readProviderJobs({ jobs: [], unread: ['x: y'] }).value.unread, [{ where: null, why: 'x: y' }]);
});

test('an estimate with an error beside its plan is still an estimate; free only when it says so', () => {
  // What the cost dialog reads is there even when the provider leaves it out.
  assert.deepEqual(readProviderEstimate({ free: true, plan: {} }).value.estimate, { free: true, estimate: {}, provider: {}, plan: { compile: {} } });
  const cases = [
    [{ free: true, plan: {} }, { ok: true, free: true }],
    [{ ...PLAN, error: 'price unknown' }, { ok: true, free: false }],
    [{ free: 'yes', plan: {} }, { ok: true, free: false }],
    [{ error: 'no such provider' }, { ok: false, error: 'no such provider' }],
    [null, { ok: false, error: 'the provider gave no estimate' }],
  ];
  for (const [answer, expected] of cases) {
    const read = readProviderEstimate(answer);
    assert.deepEqual({ ok: read.ok, ...(read.ok ? { free: read.value.free } : { error: read.error }) }, expected, JSON.stringify(answer));
  }
});

test('a start answers the job, the new price to confirm, or the refusal even beside a status', () => {
  assert.deepEqual(readRunOnProvider({ needs_confirmation: true, plan: PLAN, error: 'the price moved' }), {
    ok: true,
    value: { reprice: { ...PLAN, provider: {}, plan: { shots: 100, compile: {} } } },
  });
  assert.deepEqual(readRunOnProvider({ id: 'pj-1', status: 'running' }), { ok: true, value: { job: { id: 'pj-1', status: 'running', request: {} } } });
  assert.deepEqual(readRunOnProvider({ status: 'failed', error: 'quota spent' }), { ok: false, error: 'quota spent' });
  assert.deepEqual(readRunOnProvider('ok'), { ok: false, error: 'the provider started no job' });
});

test('a job that failed is a job; an ask refused with no job is a failure', () => {
  const failedJob = { id: 'pj-1', status: 'failed', error: 'calibration lost', request: { provider: 'lab' } };
  assert.deepEqual(readProviderJob(failedJob), { ok: true, value: { job: failedJob } });
  assert.deepEqual(readProviderJob({ error: 'no such job' }), { ok: false, error: 'no such job' });
  assert.deepEqual(readProviderJob([]), { ok: false, error: 'the provider told nothing of the job' });
});
