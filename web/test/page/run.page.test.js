// The job settings, the road of a run and the result view in a real page under the window's
// policy, on the stand-in bridge (desktop) and with hand-made engines where a run must wait.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineAnswer, engineCall, frameBuilt, policyViolations, relay, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const BELL = [
  'OPENQASM 3.0;',
  'include "stdgates.inc";',
  'qubit[2] q;',
  'bit[2] c;',
  'h q[0];',
  'cx q[0], q[1];',
  'c = measure q;',
]
  .map((line) => `${line}\n`)
  .join('');

// The engine's own Bell pair, run as the Bell example asks, sealed with the key of the engine's
// answers; its times, digest and signature differ from one build to the next, so they are
// read from it.
const BELL_JOB = engineAnswer('run_bell');
const KEY = BELL_JOB.result.receipt.key;
const DIGEST = BELL_JOB.result.receipt.digest;
const OWN = engineAnswer('signer').did;

// A job of a hand-made shape, for what the result view does with results no run here gives.
function jobOf(result, extra = {}) {
  return {
    status: 'done',
    method: 'stabilizer',
    why: 'Clifford only: the tableau is exact.',
    request: { qasm: BELL },
    result: { receipt: { key: KEY, digest: DIGEST }, energy: { unmetered: 'the desktop app does not meter a run\'s energy' }, ...result },
    ...extra,
  };
}

// The engine answers every engine command; saving a job writes into the person's folder, which
// only the real window has.
const DESKTOP = {
  methods: engineAnswer('methods'),
  plan_job: engineAnswer('plan_bell'),
  run_job: BELL_JOB,
  verify: engineAnswer('verify_bell'),
  verdict: engineAnswer('verdict_refused'),
  save_job: { path: '/home/p/Documents/kiv-quantum-job-x.json' },
  signer: engineAnswer('signer'),
};
const methodNames = {
  exact: 'Exact state vector',
  statevector: 'State vector, double precision',
  statevector_single: 'State vector on the GPU, single precision',
  stabilizer: 'Stabilizer tableau',
  pauli: 'Sparse Pauli dynamics',
  mps: 'Matrix product state',
  tensor_network: 'Tensor network',
  cutrank: 'Cut-rank sum',
  cutrank_single: 'Cut-rank sum on the GPU, single precision',
  stabilizer_rank: 'Stabilizer-rank sum',
  density_matrix: 'Density matrix',
  trajectories: 'Trajectories',
  pulse: 'Pulse-level simulation',
};
const shownMethod = (m) => methodNames[m] ?? m;

// Builds the settings and the run view in the page, with an editor whose Mod-Enter runs.
// engine: "base" for the page's own engine (the bridge on the desktop), else the page's
// window.handMade.
function mount({ engine = 'base', desktop = true, device = false, service = false, hardware = false, predict = false, slowHistory = false, kept = false } = {}) {
  const p = window.probe;
  const seen = { said: [], hints: 0, shows: null, placed: [] };
  const client = engine === 'base' ? p.engine.baseEngine({ pkg: './none.js', script: './none.js' }) : window.handMade;
  const picker = device
    ? {
        node: document.createElement('details'),
        target: () => window.chosenTarget ?? null,
        forService: () => ({ name: 'lab', document: true }),
        set: (target) => (window.chosenTarget = target),
        showPlacement: (placement, noise) => seen.placed.push([placement, noise]),
      }
    : null;
  const editorHost = document.createElement('div');
  const runs = p.createRunHistory();
  // A history that never finishes writing: what a slow database looks like to the run.
  const history = slowHistory ? { ...runs, add: () => new Promise(() => {}) } : runs;
  let road = null;
  const ed = p.editor.createEditor(editorHost, {
    run: () => road.run(),
    cancel: () => road.cancel(),
    running: () => road.running(),
  });
  const settings = p.jobSettings({
    engine: client,
    where: () => window.where ?? 'local',
    program: () => ed.text(),
    setProgram: (t) => ed.replaceText(t),
    shows: (t) => (seen.shows = t),
    device: picker,
  });
  road = p.runView({
    settings,
    engine: client,
    desktop,
    device: picker,
    say: (t, c) => seen.said.push([t, c]),
    history,
    offerHint: () => (seen.hints += 1),
    ownSigner: () => window.ownSigner ?? null,
    serviceEngine: service ? window.handMadeService : null,
    serviceKey: () => (service ? window.handMadeService.key : null),
    where: () => window.where ?? 'local',
    hardwareEngine: hardware ? window.handMadeHardware : null,
    queuedText: 'queued at the provider',
    attest: window.attest ?? null,
    checkJob: window.checkJob,
    collectedText: 'collected',
    keptRun: kept ? client.keptRun : null,
    keptRunning: kept ? client.keptRunning : null,
    prediction: predict
      ? {
          form: (width, submit) => {
            const button = document.createElement('button');
            button.id = 'predicted';
            button.textContent = `predict ${width} bits`;
            button.type = 'button';
            button.addEventListener('click', () => submit({ '00': 0.5, 11: 0.5 }));
            const form = document.createElement('form');
            form.append(button);
            return form;
          },
          comparison: (prediction, counts) => {
            const p = document.createElement('p');
            p.id = 'compared';
            p.textContent = `${Object.keys(prediction).length} predicted, ${Object.keys(counts).length} counted`;
            return p;
          },
        }
      : null,
  });
  document.body.append(settings.examples, road.predictBox, road.runButton, road.cancelButton, road.laterButton, editorHost, settings.node, road.node);
  window.t = { ed, settings, road, history, seen, client };
}

async function open(options = {}, mountWith = {}) {
  const server = await session.server();
  const opened = await session.open(server, options);
  await opened.page.evaluate(mount, mountWith);
  return opened;
}

const fillField = (page, selector, value) => page.fill(selector, value);

test('the settings build the request from their controls and fill back from one', async () => {
  const { page, errors } = await open({ bridge: DESKTOP }, { device: true });
  await page.evaluate(() => window.t.ed.replaceText('qubit q;'));
  const requestWith = async (fields) => {
    for (const [selector, value] of Object.entries(fields)) await fillField(page, selector, value);
    return page.evaluate(() => window.t.settings.request());
  };
  assert.deepEqual(await requestWith({ '#vl-shots': '12.7', '#vl-seed': '0' }), { qasm: 'qubit q;', shots: 12, seed: 0 });
  assert.deepEqual(await requestWith({ '#vl-shots': '1e3', '#vl-seed': '' }), { qasm: 'qubit q;', shots: 1 });
  for (const shots of ['0', '-5', '']) {
    assert.deepEqual(await requestWith({ '#vl-shots': shots }), { qasm: 'qubit q;' }, shots);
  }
  // Mitigation without noise is not sent; with noise it is.
  await page.evaluate(() => (document.querySelector('details.vl-noise').open = true));
  await page.selectOption('#vl-mitigate', 'zne');
  assert.deepEqual(await requestWith({}), { qasm: 'qubit q;' });
  const withNoise = await requestWith({ '#vl-noise-depolarizing_2q': '0.03', '#vl-obs': 'Z0,, X0' });
  assert.deepEqual(withNoise, { qasm: 'qubit q;', observables: ['Z0', 'X0'], noise: { depolarizing_2q: 0.03 }, mitigate: 'zne' });
  // A device chosen: its target goes, neither the noise nor the mitigation.
  await page.evaluate(() => {
    window.chosenTarget = 'line:5';
    window.t.settings.targetChanged('line:5');
  });
  const device = await page.evaluate(() => ({
    request: window.t.settings.request(),
    disabled: document.querySelector('#vl-noise-depolarizing_2q').disabled,
    note: document.querySelector('#vl-noise-note').hidden,
  }));
  assert.deepEqual(device, { request: { qasm: 'qubit q;', observables: ['Z0', 'X0'], target: 'line:5' }, disabled: true, note: false });
  // Filling: the mitigation object, the noise section opened, the device target set.
  const filled = await page.evaluate(() => {
    window.chosenTarget = null;
    window.t.settings.targetChanged(null);
    document.querySelector('details.vl-noise').open = false;
    window.t.settings.fill({ qasm: 'x q;', seed: 0, noise: { readout: 0.02 }, mitigate: { method: 'pec' }, method: 'oracle', target: 'ring:4' });
    return {
      mitigate: document.querySelector('#vl-mitigate').value,
      method: document.querySelector('#vl-method').value,
      seed: document.querySelector('#vl-seed').value,
      shots: document.querySelector('#vl-shots').value,
      readout: document.querySelector('#vl-noise-readout').value,
      open: document.querySelector('details.vl-noise').open,
      program: window.t.ed.text(),
    };
  });
  assert.deepEqual(filled, { mitigate: 'pec', method: 'auto', seed: '0', shots: '', readout: '0.02', open: true, program: 'x q;' });
  assert.equal(await page.evaluate(() => window.chosenTarget), 'ring:4');
  assert.deepEqual(errors, []);
});

test('the method list and the plan line follow where the job runs', async () => {
  const { page } = await open({ bridge: DESKTOP }, { device: true });
  await page.evaluate(async () => {
    await window.t.settings.refreshMethods();
    await window.t.settings.refreshPlan();
  });
  const first = await page.evaluate(() => ({
    options: Array.from(document.querySelectorAll('#vl-method option'), (o) => [o.value, o.textContent]),
    plan: [document.querySelector('#vl-plan').textContent, document.querySelector('#vl-plan').title],
    placed: window.t.seen.placed.length,
  }));
  const offered = DESKTOP.methods.methods.filter((m) => m.available !== false);
  const plan = DESKTOP.plan_job;
  assert.deepEqual(first, {
    options: [['auto', 'auto'], ...offered.map((m) => [m.method, `${shownMethod(m.method)} (to ${m.max_qubits} qubits)`])],
    plan: [`${shownMethod(plan.method)} · ${Math.round(plan.memory_bytes / 2 ** 20)} MiB at most`, plan.why],
    placed: 1,
  });
  const long = engineAnswer('plan_refused_long').error;
  assert.ok(long.length > 90, long);
  await setAnswer(page, 'plan_job', engineAnswer('plan_refused_long'));
  await page.evaluate(() => window.t.settings.refreshPlan());
  const failed = await page.evaluate(() => [document.querySelector('#vl-plan').textContent, document.querySelector('#vl-plan').title]);
  assert.deepEqual(failed, [`${long.slice(0, 90)}…`, long]);
  // A method chosen that is no longer offered falls back to auto; the plan line empties away
  // from this computer.
  const chosen = offered.at(-1).method;
  await page.selectOption('#vl-method', chosen);
  const without = { ...DESKTOP.methods, methods: DESKTOP.methods.methods.filter((m) => m.method !== chosen) };
  await setAnswer(page, 'methods', without);
  await page.evaluate(async () => {
    window.where = 'hardware';
    await window.t.settings.refreshMethods();
    await window.t.settings.refreshPlan();
  });
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#vl-method').value, document.querySelector('#vl-plan').textContent]), [
    'auto',
    '',
  ]);
});

test('the Bell example run by Mod-Enter on this computer: counts, verdict, receipt check and history', async () => {
  const { page, errors } = await open({ bridge: DESKTOP });
  await page.evaluate(() => (window.ownSigner = window.t.client.signer()));
  await page.evaluate(async () => (window.ownSigner = await window.ownSigner));
  await page.selectOption('#vl-example', 'bell');
  await page.waitForFunction(() => window.t.ed.text().includes('cx q[0], q[1];'));
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#vl-example').value, window.t.seen.shows]), [
    '',
    'Two qubits entangled: only 00 and 11 come up, and ⟨Z0 Z1⟩ is exactly 1.',
  ]);
  await page.click('.cm-content');
  await page.keyboard.press('Control+Enter');
  await page.waitForFunction(() => document.querySelector('#vl-counts') !== null);
  await page.evaluate(() => window.t.road.settled());
  // The run is kept once its title is made, which reads the runs kept before it.
  await page.waitForFunction(async () => (await window.t.history.list()).length === 1);
  const seen = await page.evaluate(async () => {
    const fills = Array.from(document.querySelectorAll('#vl-counts .vl-fill'));
    const entries = await window.t.history.list();
    return {
      state: document.querySelector('#vl-state').textContent,
      heading: document.querySelector('#vl-counts .vl-k').textContent,
      bars: Array.from(document.querySelectorAll('#vl-counts .vl-bar'), (b) => [b.dataset.outcome, b.dataset.count, b.querySelector('.vl-n').textContent]),
      widths: fills.map((f) => Math.round(parseFloat(f.style.width))),
      verdict: document.querySelector('#vl-verdict-line .vl-badge').textContent,
      verified: [document.querySelector('#vl-verified').textContent, document.querySelector('#vl-verified').className],
      signedBy: document.querySelector('#vl-signed-by').textContent,
      history: entries.map((e) => [e.key, e.where, e.title, e.job.method]),
      said: window.t.seen.said.map(([t, c]) => [t.replace(/ in .*\./, ' in ….'), c]),
      run: [document.querySelector('#vl-run').disabled, document.querySelector('#vl-cancel').hidden],
    };
  });
  const counts = Object.entries(BELL_JOB.result.counts).sort(([a, x], [b, y]) => y - x || (a < b ? -1 : 1));
  assert.deepEqual(counts.map(([outcome]) => outcome).sort(), ['00', '11']);
  const largest = counts[0][1];
  assert.deepEqual(seen, {
    state: 'done',
    heading: 'Counts · 1000 shots · highest bit first',
    bars: counts.map(([outcome, n]) => [outcome, String(n), `${n} · ${((100 * n) / 1000).toFixed(1)}%`]),
    widths: counts.map(([, n]) => Math.round((100 * n) / largest)),
    verdict: 'executed, not checked',
    verified: ['✓ verifies, checked on this computer', 'vl-badge ok'],
    signedBy: `this computer’s key ${OWN.slice(0, 28)}…`,
    history: [[DIGEST, 'this computer', `${BELL_JOB.result.qubits} qubits, ${BELL_JOB.result.gates} gates · h q[0];`, BELL_JOB.method]],
    said: [
      ['Running on this computer…', ''],
      ['Done on this computer in ….', 'ok'],
    ],
    run: [false, true],
  });
  const calls = await bridgeCalls(page);
  const runs = calls.filter((c) => c.command === 'run_job');
  assert.equal(runs.length, 1);
  assert.equal(
    runs[0].args.request,
    JSON.stringify({ qasm: BELL, shots: 1000, observables: ['Z0 Z1', 'X0 X1'], verdict: true }),
  );
  // The receipt was checked where it was sealed and the run's answer says so: the job is sent
  // nowhere to be checked again.
  assert.equal(BELL_JOB.checks.receipt.valid, true);
  assert.deepEqual(calls.filter((c) => c.command === 'verify'), []);
  // A sealed verdict is shown as it is: no verdict is worked out here.
  assert.equal(calls.filter((c) => c.command === 'verdict').length, 0);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('the next Run is not held back while the last result is still being kept', async () => {
  const { page, errors } = await open({ bridge: DESKTOP }, { slowHistory: true });
  await page.evaluate(() => {
    window.t.ed.replaceText('qubit q;');
    window.t.road.run();
  });
  await page.waitForFunction(() => document.querySelector('#vl-counts') !== null);
  assert.deepEqual(await page.evaluate(() => [window.t.road.running(), document.querySelector('#vl-run').disabled]), [false, false]);
  await page.evaluate(() => {
    window.t.road.run();
  });
  await page.waitForFunction(() => !window.t.road.running() && window.t.seen.said.length === 4);
  const runs = (await bridgeCalls(page)).filter((c) => c.command === 'run_job');
  assert.equal(runs.length, 2);
  assert.deepEqual(errors, []);
});

test('many outcomes, a 30-bit outcome and an amplitude of 0', async () => {
  const { page } = await open({ bridge: DESKTOP });
  const counts = {};
  for (let i = 0; i < 40; i += 1) counts[i.toString(2).padStart(6, '0')] = 100 - i;
  const wide = '1'.repeat(8) + '0'.repeat(14) + '10101010';
  const seen = await page.evaluate(
    async ([job, wideJob]) => {
      window.t.road.show({ job, where: 'this computer', took: 5, prediction: null });
      await window.t.road.settled();
      const many = {
        bars: document.querySelectorAll('#vl-counts .vl-bar').length,
        more: document.querySelector('#vl-counts .vl-note').textContent,
        phases: Array.from(document.querySelectorAll('#vl-amplitudes tbody tr'), (r) => Array.from(r.cells, (c) => c.textContent)),
        head: Array.from(document.querySelectorAll('#vl-amplitudes th'), (c) => c.textContent),
      };
      window.t.road.show({ job: wideJob, where: 'this computer', took: 5, prediction: null });
      await window.t.road.settled();
      const label = document.querySelector('#vl-counts .vl-bar span');
      return { many, wide: [label.textContent, label.title, document.querySelector('#vl-counts .vl-note')] };
    },
    [
      jobOf({ counts, amplitudes: [{ bits: '000000', re: 0, im: 0 }, { bits: '000001', re: 0, im: 0.5 }] }),
      jobOf({ counts: { [wide]: 10 } }),
    ],
  );
  assert.deepEqual(seen, {
    many: {
      bars: 32,
      more: '8 more outcomes.',
      phases: [
        ['|000000⟩', '0.000000 + 0.000000i', '0.000000', '—'],
        ['|000001⟩', '0.000000 + 0.500000i', '0.250000', '0.5000π'],
      ],
      head: ['state', 'amplitude', 'probability', 'phase'],
    },
    wide: ['11111111…10101010 (30 bits)', wide, null],
  });
});

test('refusals ask for a verdict and count toward the hint; a cancelled run does neither', async () => {
  const refused = engineCall('run_refused');
  const refusal = refused.answer.error;
  const { page, errors } = await open({ bridge: { ...DESKTOP, run_job: refused.answer } });
  await page.evaluate((qasm) => window.t.ed.replaceText(qasm), JSON.parse(refused.args.request).qasm);
  const runOnce = () =>
    page.evaluate(async () => {
      await window.t.road.run();
      await window.t.road.settled();
      return {
        state: [document.querySelector('#vl-state').textContent, document.querySelector('#vl-state').className],
        verdict: document.querySelector('#vl-verdict .vl-badge')?.textContent ?? null,
        hints: window.t.seen.hints,
        failed: window.t.road.failedRuns(),
        said: window.t.seen.said.at(-1),
      };
    });
  assert.deepEqual(await runOnce(), {
    state: ['refused', 'vl-badge bad'],
    verdict: 'refused',
    hints: 0,
    failed: 1,
    said: [refusal, 'bad'],
  });
  await setAnswer(page, 'run_job', { error: 'cancelled' });
  await page.evaluate(() => document.querySelector('#vl-result').replaceChildren());
  assert.deepEqual(await runOnce(), {
    state: ['cancelled', 'vl-badge bad'],
    verdict: null,
    hints: 0,
    failed: 1,
    said: ['Cancelled.', 'bad'],
  });
  await setAnswer(page, 'run_job', refused.answer);
  const second = await runOnce();
  assert.deepEqual([second.state[0], second.hints, second.failed], ['refused', 1, 2]);
  const verdicts = (await bridgeCalls(page)).filter((c) => c.command === 'verdict');
  assert.equal(verdicts.length, 2);
  // The page asks exactly what the engine was asked for the verdict it answered.
  assert.deepEqual(verdicts[0].args, engineCall('verdict_refused').args);
  // A run that succeeds resets the count.
  await setAnswer(page, 'run_job', BELL_JOB);
  assert.equal((await runOnce()).failed, 0);
  assert.deepEqual(errors, []);
});

// An engine whose run waits until it is cancelled, as a job process does.
const WAITING_ENGINE = `(() => {
  const calls = [];
  let stop = null;
  window.handMade = {
    where: 'this browser',
    calls,
    run: (request) => { calls.push('run'); return new Promise((_, reject) => { stop = () => reject(new Error('cancelled')); }); },
    cancel: async () => { calls.push('cancel'); stop?.(); },
    verdict: async () => { calls.push('verdict'); return null; },
    verify: async () => { calls.push('verify'); return { valid: false, key: 'k', signer: '' }; },
    methods: async () => ({ methods: [] }),
    plan: async () => ({}),
  };
})();`;

test('Cancel ends a waiting run: the badge says cancelled, no verdict is asked, one run at a time', async () => {
  const { page, errors } = await open({ before: [WAITING_ENGINE] }, { engine: 'hand-made', desktop: false });
  await page.evaluate(() => {
    window.t.ed.replaceText('qubit q;');
    window.t.road.run();
  });
  await page.waitForFunction(() => !document.querySelector('#vl-cancel').hidden);
  const during = await page.evaluate(() => {
    window.t.road.run();
    return [document.querySelector('#vl-state').textContent, document.querySelector('#vl-run').disabled, window.handMade.calls.slice()];
  });
  assert.deepEqual(during, ['running', true, ['run']]);
  await page.click('#vl-cancel');
  await page.waitForFunction(() => document.querySelector('#vl-cancel').hidden);
  const seen = await page.evaluate(() => ({
    state: document.querySelector('#vl-state').textContent,
    calls: window.handMade.calls,
    failed: window.t.road.failedRuns(),
    run: document.querySelector('#vl-run').disabled,
  }));
  assert.deepEqual(seen, { state: 'cancelled', calls: ['run', 'cancel'], failed: 0, run: false });
  assert.deepEqual(errors, []);
});

// The shell keeps the answer of a run whose page went away (its web process died); the page
// that comes back asks for such answers until none is left, says a cancelled one, and shows
// and keeps a finished one as its run would have been.
test('runs the page before this one left unseen: a cancelled one is said, a finished one shown and kept', async () => {
  const { page, errors } = await open({ bridge: { ...DESKTOP, kept_answer: relay('keptAnswers') } }, { kept: true });
  await page.evaluate((job) => {
    const left = [{ error: 'cancelled' }, job, null];
    window.keptAnswers = async () => JSON.stringify(left.shift() ?? null);
  }, BELL_JOB);
  await page.evaluate(() => window.t.road.takeKept());
  await page.evaluate(() => window.t.road.settled());
  await page.waitForFunction(async () => (await window.t.history.list()).length === 1);
  const seen = await page.evaluate(async () => ({
    state: document.querySelector('#vl-state').textContent,
    counts: document.querySelector('#vl-counts') !== null,
    history: (await window.t.history.list()).map((e) => [e.key, e.where]),
    said: window.t.seen.said,
  }));
  assert.deepEqual(seen, {
    state: 'done',
    counts: true,
    history: [[DIGEST, 'this computer']],
    said: [
      ['A run started before the page was loaded again was cancelled.', 'bad'],
      ['A run started before the page was loaded again ended on this computer; its result is shown and kept in the history.', 'ok'],
    ],
  });
  const asked = (await bridgeCalls(page)).filter((c) => c.command === 'kept_answer');
  assert.deepEqual(asked.map((c) => c.args), [{ command: 'run_job' }, { command: 'run_job' }, { command: 'run_job' }]);
  assert.deepEqual(errors, []);
});

// The shell's kept answer of a run, given when the test says: window.giveKept (answer).
const KEPT_LATER = () => {
  window.keptAnswers = () =>
    new Promise((resolve) => {
      window.giveKept = (answer) => {
        window.keptAnswers = async () => 'null';
        resolve(JSON.stringify(answer));
      };
    });
};
const runsAsked = async (page) => (await bridgeCalls(page)).filter((c) => c.command === 'run_job').length;

// A run started by the page before this one (its web process died) may still compute: the
// page that comes back shows it running, with Cancel, and starts no other meanwhile; its end
// goes to the history under its own program, and the area says it was made for another text.
test('a run the page before this one left still computing is shown running with Cancel; its end is kept under its own program', async () => {
  const { page, errors } = await open({ bridge: { ...DESKTOP, kept_answer: relay('keptAnswers'), cancel: 'null' } }, { kept: true });
  await page.evaluate(KEPT_LATER);
  await page.evaluate(() => {
    localStorage.setItem('kiv.velmora.run-going', JSON.stringify({ at: 1 }));
    window.t.ed.replaceText('OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n');
    window.taken = window.t.road.takeKept();
  });
  await page.waitForFunction(() => !document.querySelector('#vl-cancel').hidden);
  const during = await page.evaluate(() => {
    window.t.road.run();
    return {
      state: document.querySelector('#vl-state').textContent,
      run: document.querySelector('#vl-run').disabled,
      area: document.querySelector('#vl-result').textContent,
      running: window.t.road.running(),
    };
  });
  assert.deepEqual(during, {
    state: 'running',
    run: true,
    area: 'A run started before the page was loaded again is still running on this computer; what it answers comes here.',
    running: true,
  });
  await page.click('#vl-cancel');
  await page.waitForFunction(async () => (await window.__kivStandIn.calls).some((c) => c.command === 'cancel'));
  assert.equal(await runsAsked(page), 0, 'no other run started while it ran');
  await page.evaluate((job) => window.giveKept(job), BELL_JOB);
  await page.evaluate(() => window.taken);
  await page.evaluate(() => window.t.road.settled());
  const after = await page.evaluate(async () => ({
    state: document.querySelector('#vl-state').textContent,
    run: document.querySelector('#vl-run').disabled,
    cancel: document.querySelector('#vl-cancel').hidden,
    note: document.querySelector('#vl-result .vl-stale-note')?.textContent ?? null,
    going: localStorage.getItem('kiv.velmora.run-going'),
    history: (await window.t.history.list()).map((e) => e.job.request.qasm),
  }));
  assert.deepEqual(after, {
    state: 'done',
    run: false,
    cancel: true,
    note: 'For an earlier version of the program: run it again for the one in the editor.',
    going: '{}',
    history: [BELL_JOB.request.qasm],
  });
  // The editor holding that run's program again, the note goes.
  await page.evaluate((qasm) => {
    window.t.ed.replaceText(qasm);
    window.t.road.stale(qasm);
  }, BELL_JOB.request.qasm);
  assert.equal(await page.locator('#vl-result .vl-stale-note').count(), 0);
  assert.deepEqual(errors, []);
});

// However the page was loaded again (a language chosen leaves no mark of a run going), the
// shell's word that a run of the page before still computes shows it running, with Cancel,
// and Run starts no second job beside it.
test('a run the shell says still computes is shown running with Cancel, with no mark left by the page before', async () => {
  const { page, errors } = await open({ bridge: { ...DESKTOP, kept_answer: relay('keptAnswers'), kept_running: 'true', cancel: 'null' } }, { kept: true });
  await page.evaluate(KEPT_LATER);
  await page.evaluate(() => {
    localStorage.removeItem('kiv.velmora.run-going');
    window.taken = window.t.road.takeKept();
    // Run pressed before the shell has answered starts nothing either.
    window.t.road.run();
  });
  await page.waitForFunction(() => !document.querySelector('#vl-cancel').hidden);
  await page.evaluate(() => window.t.road.run());
  const during = await page.evaluate(() => ({
    state: document.querySelector('#vl-state').textContent,
    run: document.querySelector('#vl-run').disabled,
  }));
  assert.deepEqual(during, { state: 'running', run: true });
  assert.equal(await runsAsked(page), 0, 'no second run started beside it');
  await page.evaluate((job) => window.giveKept(job), BELL_JOB);
  await page.evaluate(() => window.taken);
  assert.equal(await page.evaluate(() => document.querySelector('#vl-run').disabled), false);
  assert.deepEqual(errors, []);
});

test('a kept run that ends after a newer run was shown goes to the history alone and replaces nothing', async () => {
  const other = engineCall('run_ghz_n3');
  const { page, errors } = await open({ bridge: { ...DESKTOP, run_job: other.answer, kept_answer: relay('keptAnswers') } }, { kept: true });
  await page.evaluate(KEPT_LATER);
  await page.evaluate(() => (window.taken = window.t.road.takeKept(), true));
  await page.evaluate(async (qasm) => {
    window.t.ed.replaceText(qasm);
    await window.t.road.run();
  }, JSON.parse(other.args.request).qasm);
  const newer = await page.evaluate(() => document.querySelector('#vl-counts').textContent);
  await page.evaluate((job) => window.giveKept(job), BELL_JOB);
  await page.evaluate(() => window.taken);
  const seen = await page.evaluate(async () => ({
    counts: document.querySelector('#vl-counts').textContent,
    history: (await window.t.history.list()).map((e) => e.job.request.qasm),
    said: window.t.seen.said.at(-1),
  }));
  assert.equal(seen.counts, newer);
  assert.deepEqual(seen.history.sort(), [BELL_JOB.request.qasm, other.answer.request.qasm].sort());
  assert.deepEqual(seen.said, ['A run started before the page was loaded again ended on this computer; it is kept in the history under its own program.', 'ok']);
  assert.deepEqual(errors, []);
});

test('a run marked going that the shell no longer has is said to have no answer; a run of this page marks itself going while it runs', async () => {
  const { page, errors } = await open({ bridge: { ...DESKTOP, kept_answer: 'null', run_job: relay('runs') } }, { kept: true });
  await page.evaluate(() => {
    localStorage.setItem('kiv.velmora.run-going', JSON.stringify({ at: 1 }));
    return window.t.road.takeKept();
  });
  const gone = await page.evaluate(() => ({
    state: document.querySelector('#vl-state').textContent,
    area: document.querySelector('#vl-result').textContent,
    run: document.querySelector('#vl-run').disabled,
    going: localStorage.getItem('kiv.velmora.run-going'),
  }));
  assert.deepEqual(gone, { state: 'ready', area: 'A run started before the page was loaded again has no answer to show: it ended with the application.', run: false, going: '{}' });
  await page.evaluate((job) => {
    window.runs = () => new Promise((resolve) => (window.endRun = () => resolve(JSON.stringify(job))));
    window.ran = window.t.road.run();
  }, BELL_JOB);
  await page.waitForFunction(() => typeof window.endRun === 'function');
  assert.match(await page.evaluate(() => localStorage.getItem('kiv.velmora.run-going')), /^\{"at":\d+\}$/);
  await page.evaluate(() => (window.endRun(), window.ran));
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.run-going')), '{}');
  assert.deepEqual(errors, []);
});

test('Download job: an id that would leave the folder gives way to the digest, on the desktop and in the browser', async () => {
  const job = jobOf({ counts: { 0: 1 } }, { id: '../../x' });
  const expected = `kiv-quantum-job-${DIGEST.slice(0, 12)}.json`;
  const { page } = await open({ bridge: DESKTOP });
  await page.evaluate(async (j) => {
    window.t.road.show({ job: j, where: 'the service', took: 1, prediction: null });
    await window.t.road.settled();
  }, job);
  await page.click('#vl-download-job');
  await page.waitForFunction(() => window.t.seen.said.length > 0);
  const save = (await bridgeCalls(page)).find((c) => c.command === 'save_job');
  assert.equal(save.args.name, expected);
  assert.equal(save.args.job, JSON.stringify(job, null, 2));
  assert.deepEqual(await page.evaluate(() => window.t.seen.said.at(-1)), ['Saved /home/p/Documents/kiv-quantum-job-x.json.', 'ok']);

  const browser = await open({ before: [WAITING_ENGINE] }, { engine: 'hand-made', desktop: false });
  await browser.page.evaluate(async (j) => {
    window.t.road.show({ job: j, where: 'this browser', took: 1, prediction: null });
    await window.t.road.settled();
  }, job);
  const [download] = await Promise.all([browser.page.waitForEvent('download'), browser.page.click('#vl-download-job')]);
  assert.equal(download.suggestedFilename(), expected);
  const body = await new Promise((resolve, reject) => {
    download.createReadStream().then((stream) => {
      const chunks = [];
      stream.on('data', (c) => chunks.push(c));
      stream.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
      stream.on('error', reject);
    }, reject);
  });
  assert.equal(body, `${JSON.stringify(job, null, 2)}\n`);
  const seen = await browser.page.evaluate(() => ({
    said: window.t.seen.said.at(-1),
    verified: document.querySelector('#vl-verified').textContent,
    signedBy: document.querySelector('#vl-signed-by').textContent,
  }));
  assert.deepEqual(seen, {
    said: [`Saved ${expected}: the request, its result and the receipt that binds them.`, 'ok'],
    verified: '✗ does not verify',
    signedBy: 'the key it names ',
  });
});

// A job service that answers at once, recording what it was sent.
const SERVICE_ENGINE = `(() => {
  window.handMadeService = {
    where: 'the service',
    key: 'cd'.repeat(32),
    sent: [],
    run: async (request, progress) => {
      window.handMadeService.sent.push(request);
      progress({ status: 'queued' });
      return { status: 'done', id: 'j-1', method: 'mps', request, result: { counts: { 1: 3 } } };
    },
  };
})();`;

test('on the service: the picker form of the target goes, progress is told, the service key is named, the history keeps the run by time', async () => {
  // The service signs with a key of its own, which only the service has; the verdict worked
  // out here is the engine's.
  const worked = engineCall('verdict_service_result');
  const { page, errors } = await open(
    { bridge: { ...DESKTOP, verify: { valid: true, key: 'cd'.repeat(32), signer: 'did:key:z6MkService' }, verdict: worked.answer }, before: [SERVICE_ENGINE] },
    { device: true, service: true },
  );
  const seen = await page.evaluate(async () => {
    window.where = 'service';
    window.chosenTarget = 'yours:lab';
    window.t.ed.replaceText('qubit q;');
    const before = Date.now();
    await window.t.road.run();
    await window.t.road.settled();
    const [entry] = await window.t.history.list();
    return {
      sent: window.handMadeService.sent,
      said: window.t.seen.said.map(([t]) => t.replace(/ in .*\./, ' in ….')),
      signedBy: document.querySelector('#vl-signed-by').textContent,
      ranOn: document.querySelector('#vl-receipt td').textContent,
      keyIsTime: Number(entry.key) >= before && /^[0-9]+$/.test(entry.key),
      // No verdict was sealed: one is worked out here, or "no verdict" when none comes.
      verdict: document.querySelector('#vl-verdict-line').textContent,
    };
  });
  assert.deepEqual(seen, {
    sent: [{ qasm: 'qubit q;', target: { name: 'lab', document: true }, verdict: true }],
    said: ['Running on the service…', 'On the service: queued…', 'Done on the service in ….'],
    signedBy: 'the service’s key did:key:z6MkService…',
    ranOn: 'the service',
    keyIsTime: true,
    verdict: `executed, not checked ${worked.answer.statement} (worked out here, not sealed by a receipt)`,
  });
  const verdicts = (await bridgeCalls(page)).filter((c) => c.command === 'verdict');
  assert.equal(verdicts.length, 1);
  assert.deepEqual(verdicts[0].args, worked.args);
  assert.deepEqual(errors, []);
});

test('predict first: the choice is kept, the form takes the critique width, the comparison leads the result', async () => {
  const { page, errors } = await open({ bridge: { ...DESKTOP, critique: { ok: true, bits: 2 } } }, { predict: true });
  await page.click('#vl-predict-first');
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.predict-first')), '1');
  await page.evaluate(() => window.t.road.run());
  const asked = await page.evaluate(() => [
    document.querySelector('#vl-state').textContent,
    document.querySelector('#predicted').textContent,
    document.activeElement.id,
  ]);
  // The form the person must answer holds the focus.
  assert.deepEqual(asked, ['your prediction', 'predict 2 bits', 'predicted']);
  await page.click('#predicted');
  await page.waitForFunction(() => document.querySelector('#compared') !== null);
  const shown = await page.evaluate(() => [
    document.querySelector('.vl-result-body').firstElementChild.id,
    document.querySelector('#compared').textContent,
    window.t.road.shown().prediction,
  ]);
  assert.deepEqual(shown, ['compared', '2 predicted, 2 counted', { '00': 0.5, 11: 0.5 }]);
  // A page opened later reads the choice back.
  const again = await session.open(await session.server(), { bridge: DESKTOP });
  await again.page.evaluate(() => localStorage.setItem('kiv.velmora.predict-first', '1'));
  await again.page.evaluate(mount, {});
  assert.equal(await again.page.evaluate(() => document.querySelector('#vl-predict-first').checked), true);
  assert.deepEqual(errors, []);
});

// A provider engine whose run is left waiting at the provider when Later is pressed.
const HARDWARE_ENGINE = `(() => {
  let leave = null;
  window.handMadeHardware = {
    where: 'your hardware',
    calls: [],
    progressText: (report) => 'at the provider: ' + report.status,
    run: (request, progress) => {
      window.handMadeHardware.calls.push('run');
      progress({ status: 'queued' });
      return new Promise((_, reject) => {
        leave = () => reject(Object.assign(new Error('the job waits at the provider'), { later: true }));
      });
    },
    later: async () => { window.handMadeHardware.calls.push('later'); leave(); },
    cancel: async () => {},
  };
})();`;

test('on your hardware: Later shows only then, and a job left waiting is neither a refusal nor a failed run', async () => {
  const { page, errors } = await open({ bridge: DESKTOP, before: [HARDWARE_ENGINE] }, { hardware: true });
  await page.evaluate(() => {
    window.where = 'local';
    window.t.ed.replaceText('qubit q;');
  });
  assert.equal(await page.evaluate(() => document.querySelector('#vl-later').hidden), true);
  await page.evaluate(() => {
    window.where = 'hardware';
    window.t.road.run();
  });
  await page.waitForFunction(() => !document.querySelector('#vl-later').hidden);
  await page.click('#vl-later');
  await page.waitForFunction(() => document.querySelector('#vl-later').hidden);
  const seen = await page.evaluate(() => ({
    state: [document.querySelector('#vl-state').textContent, document.querySelector('#vl-state').className],
    said: window.t.seen.said.slice(1),
    calls: window.handMadeHardware.calls,
    failed: window.t.road.failedRuns(),
  }));
  assert.deepEqual(seen, {
    state: ['queued at the provider', 'vl-badge run'],
    said: [
      ['at the provider: queued', ''],
      ['the job waits at the provider', 'bad'],
    ],
    calls: ['run', 'later'],
    failed: 0,
  });
  assert.equal((await bridgeCalls(page)).filter((c) => c.command === 'verdict').length, 0);
  assert.deepEqual(errors, []);
});

test('a collected provider job fills the settings, shows, and is kept under its digest by the provider name', async () => {
  const { page } = await open({ bridge: DESKTOP });
  const job = jobOf({ counts: { 0: 4 } }, { id: 'p-9', request: { qasm: 'qubit q;\nx q;\n', shots: 4, provider: 'lab' } });
  const seen = await page.evaluate(async (j) => {
    await window.t.road.showCollected(j);
    await window.t.road.settled();
    const [entry] = await window.t.history.list();
    return {
      program: window.t.ed.text(),
      shots: document.querySelector('#vl-shots').value,
      ranOn: document.querySelector('#vl-receipt td').textContent,
      said: window.t.seen.said.at(-1),
      entry: [entry.key, entry.where, entry.title],
    };
  }, job);
  assert.deepEqual(seen, {
    program: 'qubit q;\nx q;\n',
    shots: '4',
    ranOn: 'your provider lab',
    said: ['collected', 'ok'],
    entry: [DIGEST, 'your provider lab', 'x q;'],
  });
});

test('the plan is asked again once the fields are quiet, with the request they make', async () => {
  const { page } = await open({ bridge: DESKTOP });
  await page.evaluate(() => window.t.ed.replaceText('qubit q;'));
  await page.fill('#vl-shots', '7');
  await page.waitForFunction((name) => window[name].calls.some((c) => c.command === 'plan_job'), BRIDGE_RECORD);
  await page.waitForTimeout(400);
  const plans = (await bridgeCalls(page)).filter((c) => c.command === 'plan_job');
  assert.deepEqual(plans.map((c) => JSON.parse(c.args.request)), [{ qasm: 'qubit q;', shots: 7 }]);
  const plan = DESKTOP.plan_job;
  assert.equal(
    await page.evaluate(() => document.querySelector('#vl-plan').textContent),
    `${shownMethod(plan.method)} · ${Math.round(plan.memory_bytes / 2 ** 20)} MiB at most`,
  );
});

// A versions pane's two calls: the attestation a run carries, and the check of a job.
const VERSIONS = `(() => {
  window.attest = async () => ({
    version: 'v3',
    authorship: { of: { gates: 4 }, contributors: [
      { hand: 'person', gates: 3 },
      { hand: 'assistant', name: 'qwen', gates: 1 },
      { hand: 'engine', gates: 0 },
    ] },
  });
  window.accounts = [
    { ok: true, version: 'v3', problems: [] },
    { ok: false, version: 'v3', problems: ['the program differs', 'the inputs differ'] },
  ];
  window.checkJob = async () => {
    const next = window.accounts.shift();
    if (!next) throw new Error('no history for this program');
    return next;
  };
})();`;

test('the attestation goes with the run; the checks after a result each say their own outcome', async () => {
  const { page, errors } = await open({ bridge: DESKTOP, before: [VERSIONS] });
  await page.evaluate(() => window.t.ed.replaceText('qubit q;'));
  const rows = () =>
    page.evaluate(async () => {
      await window.t.road.settled();
      const cell = (id) => [document.querySelector(id).textContent, document.querySelector(id).className];
      return { written: document.querySelector('#vl-written-by').textContent, account: cell('#vl-account'), title: document.querySelector('#vl-account').title, verified: cell('#vl-verified') };
    });
  await page.evaluate(async () => {
    await window.t.road.run();
    await window.t.road.settled();
  });
  const sent = JSON.parse((await bridgeCalls(page)).find((c) => c.command === 'run_job').args.request);
  assert.deepEqual(Object.keys(sent), ['qasm', 'verdict', 'history']);
  assert.equal(sent.history.version, 'v3');
  // The engine answers with the request as run, history and all.
  const job = { ...BELL_JOB, request: sent };
  const show = (j) => page.evaluate((shown) => window.t.road.show({ job: shown, where: 'this computer', took: 2, prediction: null }), j);
  // Each row: the verify answer, then what the two check rows say; the versions pane answers
  // the account checks in turn: holds, refuses, fails.
  // The engine's answers: the job verifies; a result under another request does not; a
  // verify call the shell refuses fails.
  const refusedCall = engineAnswer('verify_no_job').$reject;
  assert.equal(typeof refusedCall, 'string');
  const cases = [
    [DESKTOP.verify, ['✓ recomputed from v3 in Versions', 'vl-badge ok'], '', ['✓ verifies, checked on this computer', 'vl-badge ok']],
    [engineAnswer('verify_other_request'), ['✗ the program differs; the inputs differ', 'vl-badge bad'], '', ['✗ does not verify', 'vl-badge bad']],
    [
      engineAnswer('verify_no_job'),
      ['not in this computer’s versions', 'vl-badge'],
      'no history for this program',
      [`not checked: ${refusedCall}`, 'vl-badge bad'],
    ],
  ];
  for (const [verify, account, title, verified] of cases) {
    await setAnswer(page, 'verify', verify);
    await show(job);
    assert.deepEqual(await rows(), { written: '3 by person, 1 by assistant (qwen) · of 4 gates, v3', account, title, verified });
  }
  // The figures stay shown whatever the checks say.
  assert.equal(await page.evaluate(() => document.querySelectorAll('#vl-counts .vl-bar').length), 2);
  assert.deepEqual(errors, []);
});

test('Cancel pressed while the program is attested: the run never begins', async () => {
  const slowAttest = `window.attest = () => new Promise((resolve) => { window.releaseAttest = () => resolve({ version: 'v1' }); });`;
  const { page, errors } = await open({ before: [WAITING_ENGINE, slowAttest] }, { engine: 'hand-made', desktop: false });
  await page.evaluate(() => {
    window.t.ed.replaceText('qubit q;');
    window.ended = window.t.road.run();
  });
  await page.waitForFunction(() => typeof window.releaseAttest === 'function');
  await page.click('#vl-cancel');
  // The run is over as Cancel is pressed, not once the versions pane has attested.
  await page.evaluate(() => window.ended);
  const seen = await page.evaluate(async () => {
    window.releaseAttest();
    return {
      state: document.querySelector('#vl-state').textContent,
      calls: window.handMade.calls,
      said: window.t.seen.said.at(-1),
      cancel: document.querySelector('#vl-cancel').hidden,
    };
  });
  assert.deepEqual(seen, { state: 'cancelled', calls: ['cancel'], said: ['Cancelled.', 'bad'], cancel: true });
  assert.deepEqual(errors, []);
});

// An engine whose first run is refused, with a verdict of the refusal, and whose later runs
// wait until cancelled.
const REFUSING_THEN_WAITING = `(() => {
  const calls = [];
  let stop = null;
  window.handMade = {
    where: 'this browser',
    calls,
    run: (request) => {
      calls.push('run');
      if (calls.filter((c) => c === 'run').length === 1) return Promise.reject(new Error('line 6: expected \`;\`'));
      return new Promise((_, reject) => { stop = () => reject(new Error('cancelled')); });
    },
    cancel: async () => { calls.push('cancel'); stop?.(); },
    verdict: async () => ({ schema: 'kiv.zuverur.verdict/1', level: 'refused', rank: 0, holds: null, statement: 'Refused: line 6: expected \`;\`; nothing ran.' }),
    verify: async () => ({ valid: false, key: 'k', signer: '' }),
    critique: async () => ({ ok: true, bits: 2 }),
    methods: async () => ({ methods: [] }),
    plan: async () => ({}),
  };
})();`;

test('the result area gives up the last verdict while a job runs and says so after Cancel; the focus goes from Run to Cancel to the result', async () => {
  const { page, errors } = await open({ before: [REFUSING_THEN_WAITING] }, { engine: 'hand-made', desktop: false });
  await page.evaluate(async () => {
    window.t.ed.replaceText('qubit q;\nh q[0]\n');
    await window.t.road.run();
    await window.t.road.settled();
  });
  assert.equal(await page.textContent('#vl-verdict .vl-badge'), 'refused');
  await page.evaluate(() => window.t.ed.replaceText('qubit q;\nh q[0];\n'));
  // Run pressed from the keyboard: Run is disabled while the job runs, so Cancel takes the focus.
  await page.focus('#vl-run');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('#vl-cancel').hidden);
  const area = () =>
    page.evaluate(() => ({
      verdict: document.querySelector('#vl-verdict') !== null,
      words: document.querySelector('#vl-result').textContent,
      focus: document.activeElement.id,
    }));
  assert.deepEqual(await area(), { verdict: false, words: 'Running on this browser; what it answers comes here.', focus: 'vl-cancel' });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#vl-cancel').hidden);
  assert.deepEqual(await area(), { verdict: false, words: 'Cancelled: this run has no result.', focus: 'vl-res' });
  assert.deepEqual(errors, []);
});

// Where the focus goes after a run started from the keyboard: from Run to the result that
// replaced it; from the editor, it stays in the editor.
test('after a keyboard Run the result holds the focus Run had; the editor keeps its own', async () => {
  const { page, errors } = await open({ bridge: DESKTOP }, { predict: false });
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.className);
  await page.evaluate((qasm) => window.t.ed.replaceText(qasm), BELL);
  await page.focus('#vl-run');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#vl-result .vl-bar') !== null && !document.querySelector('#vl-run').disabled);
  assert.equal(await focused(), 'vl-res');
  await page.focus('.cm-content');
  await page.keyboard.press('Control+Enter');
  await page.waitForFunction(
    (record) => window[record].calls.filter((c) => c.command === 'run_job').length === 2 && !document.querySelector('#vl-run').disabled,
    BRIDGE_RECORD,
  );
  assert.equal(await focused(), 'cm-content');
  assert.deepEqual(errors, []);
});

// The framed page in a window of the given size on the desktop bridge, its run held by the
// test: the page's run_job call waits until the test lets its answer go.
async function framedWithHeldRun(size) {
  const server = await session.server();
  const held = [];
  // The page's call is recorded before the relay reaches this side: the test waits for the
  // relay itself before it lets an answer go.
  let arrived = () => {};
  const relayed = () => (held.length > 0 ? Promise.resolve() : new Promise((resolve) => (arrived = resolve)));
  const opened = await session.open(server, { frame: true, bridge: { ...desktopBridge(), run_job: relay('heldRun') } });
  await opened.page.exposeFunction(
    'heldRun',
    () =>
      new Promise((resolve) => {
        held.push(() => resolve(JSON.stringify(BELL_JOB)));
        arrived();
      }),
  );
  await opened.page.setViewportSize(size);
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  const started = () => opened.page.waitForFunction(() => document.querySelector('#vl-run').disabled && document.querySelector('#vl-state').classList.contains('run'));
  // Lets the held answer go once the page has asked for it, and waits for the run to end.
  const ended = async () => {
    await relayed();
    held.shift()();
    await opened.page.waitForFunction(() => !document.querySelector('#vl-run').disabled);
  };
  return { ...opened, started, ended };
}

// Where the result pane stands in the side column, which scrolls on its own: `shown` when the
// pane's top and its whole result area lie within the column's visible part.
const resultPlace = (page) =>
  page.evaluate(() => {
    const side = document.querySelector('.vl-side');
    const column = side.getBoundingClientRect();
    const top = document.querySelector('#vl-res').getBoundingClientRect().top;
    const area = document.querySelector('#vl-result').getBoundingClientRect();
    return {
      shown: top >= column.top && area.bottom <= column.bottom && column.bottom <= window.innerHeight,
      at: [top, area.bottom, column.top, column.bottom],
      side: side.scrollTop,
      focus: document.activeElement.className || document.activeElement.id,
    };
  });

// A run started from the editor brings the result pane into view at once, while the job
// runs, and leaves the focus in the editor; a pane already in view stays where it is.
for (const size of [{ width: 1280, height: 800 }, { width: 1920, height: 1080 }]) {
  test(`at ${size.width} × ${size.height} the result pane comes into view when a run starts, not when it ends`, async () => {
    const { page, errors, started, ended } = await framedWithHeldRun(size);
    const before = await resultPlace(page);
    assert.equal(before.shown, false, `the result area starts out of view: ${before.at}`);
    await page.focus('.cm-content');
    await page.keyboard.press('Control+Enter');
    await started();
    const during = await resultPlace(page);
    assert.equal(during.shown, true, `the result area while the job runs: ${during.at}`);
    assert.equal(during.focus, 'cm-content');
    await ended();

    // Already in view: starting another run leaves the column where it is.
    const kept = await page.evaluate(() => {
      const side = document.querySelector('.vl-side');
      side.scrollTop += document.querySelector('#vl-res').getBoundingClientRect().top - side.getBoundingClientRect().top - 40;
      return side.scrollTop;
    });
    await page.click('#vl-run');
    await started();
    const again = await resultPlace(page);
    assert.deepEqual([again.shown, again.side], [true, kept]);
    await ended();
    assert.deepEqual(errors, []);
  });
}
