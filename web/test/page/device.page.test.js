// The device-target picker in the framed page on the stand-in bridge, answered by the engine's
// own `targets`, `target` and `plan_job`; and its drawings mounted alone.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, frameBuilt, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const LINE = engineAnswer('target_line5');
const IMPORTED = engineCall('target_imported');
const UNREADABLE = engineCall('target_unreadable');

async function openFrame(extra = {}) {
  const server = await session.server();
  const opened = await session.open(server, {
    frame: true,
    bridge: { ...desktopBridge(), ...engineCases('target_line5', 'target_ring8', 'target_imported', 'target_unreadable'), ...extra },
  });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const openSection = async (page) => {
  await page.click('#vl-device > summary');
  await page.waitForFunction(() => document.querySelectorAll('#vl-target option').length > 1);
};

const choose = async (page, value) => {
  await page.selectOption('#vl-target', value);
  await page.waitForFunction((v) => window.velmora.device.answer() !== null && document.querySelector('#vl-target').value === v, value);
};

test('the section lists the engine’s built-in targets; choosing one draws its map and its noise replaces the hand-set noise', async () => {
  const { page, errors } = await openFrame();
  await openSection(page);
  const builtIn = engineAnswer('targets').targets.map((t) => [t.name, `${t.name} · ${t.qubits} qubits`]);
  assert.equal(builtIn.length, 4);
  assert.deepEqual(
    await page.evaluate(() => [...document.querySelectorAll('#vl-target optgroup option')].map((o) => [o.value, o.textContent])),
    builtIn,
  );
  await choose(page, 'synthetic-line-5');
  const shown = await page.evaluate(() => ({
    qubits: document.querySelectorAll('#vl-device-map .vl-dev-q').length,
    pairs: [...document.querySelectorAll('#vl-device-map .vl-dev-pair')].map((l) => l.dataset.pair),
    label: document.querySelector('#vl-device-map svg').getAttribute('aria-label'),
    about: document.querySelector('#vl-dev-about').textContent,
    noiseOff: [...document.querySelectorAll('[data-noise]')].every((i) => i.disabled),
    note: !document.querySelector('#vl-noise-note').hidden,
    target: window.velmora.request().target,
    swatches: document.querySelectorAll('.vl-dev-legend .vl-dev-sw').length,
  }));
  assert.equal(shown.qubits, LINE.view.qubits.length);
  assert.deepEqual(shown.pairs, LINE.view.pairs.map((p) => p.qubits.join('-')));
  assert.match(shown.label, /^synthetic-line-5: 5 qubits and 4 coupled pairs, each pair coloured by its two-qubit error and each qubit by its readout error/);
  assert.ok(shown.about.startsWith(`${LINE.summary.qubits} qubits, ${LINE.summary.pairs} pairs · compiles to ${LINE.summary.native.basis}`), shown.about);
  assert.ok(shown.about.endsWith(`hash ${LINE.summary.hash.slice(0, 16)}…`), shown.about);
  assert.equal(shown.noiseOff && shown.note, true);
  assert.equal(shown.target, 'synthetic-line-5');
  assert.equal(shown.swatches, 10);

  // A plan on the target places the program: rings where its logical qubits start.
  const plan = engineAnswer('plan_line5');
  await setAnswer(page, 'plan_job', plan);
  await page.evaluate(() => window.velmora.settings.refreshPlan());
  await page.waitForFunction(() => document.querySelector('#vl-dev-placed').textContent !== '');
  const layout = plan.target.placement.layout;
  assert.ok((await page.textContent('#vl-dev-placed')).startsWith(`Placed on ${layout.join(', ')}`));
  assert.equal(await page.locator('#vl-device-map .vl-dev-ring').count(), layout.length);
  // None again: the hand-set noise is back, the map gone.
  await page.selectOption('#vl-target', '');
  await page.waitForFunction(() => !document.querySelector('#vl-noise-5, [data-noise]')?.disabled);
  assert.equal(await page.locator('#vl-device-map svg').count(), 0);
  assert.equal(await page.evaluate(() => window.velmora.request().target), undefined);
  assert.deepEqual(errors, []);
});

test('importing a device document shows its map and keeps it; a second of the same name replaces the first', async () => {
  const { page, errors } = await openFrame();
  await openSection(page);
  const file = (text) => ({ name: 'device.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.setInputFiles('#vl-target-file', file(IMPORTED.args.spec));
  await page.waitForFunction(() => document.querySelector('#vl-target').value.startsWith('imported:'));
  const name = IMPORTED.answer.document.name;
  assert.equal(await page.inputValue('#vl-target'), `imported:${name}`);
  assert.equal(await page.locator('#vl-device-map .vl-dev-q').count(), IMPORTED.answer.view.qubits.length);
  assert.equal(
    await page.textContent('#vl-status'),
    `Imported ${name} (${IMPORTED.answer.summary.source.format}): ${IMPORTED.answer.summary.qubits} qubits, kept in this app.`,
  );
  assert.deepEqual(await page.evaluate(() => window.velmora.request().target), IMPORTED.answer.document);

  // The second snapshot of that name (its calibration renamed here) takes the first's place.
  const second = structuredClone(IMPORTED.answer);
  second.document.calibration = { ...second.document.calibration, id: 'recalibrated' };
  const secondText = JSON.stringify(second.document);
  await setAnswer(page, 'target', { $byArgs: [[{ spec: secondText }, second]] });
  await page.setInputFiles('#vl-target-file', file(secondText));
  await page.waitForFunction(() => window.velmora.request().target?.calibration?.id === 'recalibrated');
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.targets')));
  assert.deepEqual(Object.keys(kept), [name]);
  assert.equal(kept[name].calibration.id, 'recalibrated');
  assert.equal(await page.locator(`#vl-target option[value="imported:${name}"]`).count(), 1);

  // A file the engine cannot read is said and stores nothing.
  await setAnswer(page, 'target', { $byArgs: [[UNREADABLE.args, UNREADABLE.answer]] });
  await page.setInputFiles('#vl-target-file', file(UNREADABLE.args.spec));
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('The snapshot did not read: '));
  assert.equal(await page.textContent('#vl-status'), `The snapshot did not read: ${UNREADABLE.answer.error}`);
  assert.deepEqual(Object.keys(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.targets')))), [name]);
  assert.deepEqual(errors, []);
});

test('targets imported before that do not read whole are set aside as they were, said in the section and not listed; an import keeps them aside', async () => {
  const name = IMPORTED.answer.document.name;
  const document = IMPORTED.answer.document;
  const said = 'The device targets imported into this app before did not read, so none is listed. They are set aside in this app as they were, not deleted; download them to keep them.';
  for (const [what, kept] of [
    ['a figure that is a text', { [name]: { ...document, qubits: [{ ...document.qubits[0], t1_us: '144.3' }, ...document.qubits.slice(1)] } }],
    ['a document kept under another name', { other: document }],
    ['gates that are null', { [name]: { ...document, gates: null } }],
  ]) {
    const text = JSON.stringify(kept);
    const opened = await session.open(await session.server(), {
      frame: true,
      bridge: { ...desktopBridge(), ...engineCases('target_imported') },
      before: [`localStorage.setItem('kiv.velmora.targets', ${JSON.stringify(text)});`],
    });
    const { page, errors } = opened;
    await page.waitForFunction(frameBuilt);
    await page.evaluate(() => window.velmora.ready);
    await page.waitForSelector('#vl-dev-aside .vl-note');
    assert.equal(await page.evaluate(() => window.document.querySelector('#vl-device').open), true, what);
    assert.equal(await page.textContent('#vl-dev-aside .vl-note'), said, what);
    await page.waitForFunction(() => window.document.querySelectorAll('#vl-target option').length > 1);
    assert.equal(await page.locator('#vl-target option[value^="imported:"]').count(), 0, what);
    await page.setInputFiles('#vl-target-file', { name: 'device.json', mimeType: 'application/json', buffer: Buffer.from(IMPORTED.args.spec) });
    await page.waitForFunction(() => window.document.querySelector('#vl-target').value.startsWith('imported:'));
    const stored = await page.evaluate(() => [localStorage.getItem('kiv.velmora.targets-set-aside'), Object.keys(JSON.parse(localStorage.getItem('kiv.velmora.targets')))]);
    assert.deepEqual(stored, [text, [name]], what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('a kept target runs here by its name and on the service as its document; a loaded request chooses its target', async () => {
  const { page, errors } = await openFrame({
    targets: { ...engineAnswer('targets'), yours: [{ kept_as: 'lab', qubits: 5 }, { kept_as: 'broken', unreadable: true }] },
    target: { $byArgs: [[{ spec: 'lab' }, LINE], [{ spec: 'synthetic-ring-8' }, engineAnswer('target_ring8')]] },
  });
  await openSection(page);
  assert.deepEqual(
    await page.evaluate(() => [...document.querySelectorAll('#vl-target optgroup')].map((g) => [g.label, g.children.length])),
    [['Built in (synthetic)', 4], ['Yours (your targets folder)', 1]],
  );
  await choose(page, 'yours:lab');
  assert.deepEqual(
    await page.evaluate(() => [window.velmora.request().target, window.velmora.device.forService()]),
    ['lab', LINE.document],
  );
  await page.evaluate(() => window.velmora.fill({ qasm: 'OPENQASM 3.0;\nqubit q;\n', target: 'synthetic-ring-8' }));
  await page.waitForFunction(() => document.querySelector('#vl-target').value === 'synthetic-ring-8' && window.velmora.device.answer() !== null);
  assert.equal(await page.evaluate(() => document.querySelector('#vl-device').open), true);
  const asked = (await bridgeCalls(page)).filter((c) => c.command === 'target').map((c) => c.args.spec);
  assert.deepEqual(asked, ['lab', 'synthetic-ring-8']);
  assert.deepEqual(errors, []);
});

test('the map’s bins: T1 measured with a qubit that has none, equal readout errors, a placement that does not move', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server);
  const drawn = await page.evaluate(() => {
    const { deviceMap, deviceLegend, quantileEdges, binOf, calibrationText } = window.probe.device;
    const view = {
      name: 'lab',
      qubits: [
        { qubit: 0, x: 0, y: 0, readout_error: 0.02, error_1q: 0.001, t1_us: 100 },
        { qubit: 1, x: 1, y: 0, readout_error: 0.02, error_1q: 0.002, t1_us: null },
        { qubit: 2, x: 2, y: 0, readout_error: 0.02, error_1q: 0.003, t1_us: 50 },
      ],
      pairs: [{ qubits: [0, 1], gate: 'cz', error: 0.01 }, { qubits: [1, 2], error: null }],
    };
    const t1 = deviceMap(view, { by: 't1' });
    const readout = deviceMap(view, { by: 'readout', placement: { layout: [2, 0], final_layout: [2, 0] } });
    const moved = deviceMap(view, { placement: { layout: [0, 1], final_layout: [1, 0] } });
    const legend = deviceLegend(readout.pairEdges, readout.qubitEdges, 'readout');
    const t1Legend = deviceLegend(t1.pairEdges, t1.qubitEdges, 't1');
    const bins = (svg) => [...svg.querySelectorAll('.vl-dev-q')].map((g) => g.dataset.bin);
    return {
      t1Edges: t1.qubitEdges,
      t1Bins: bins(t1.svg),
      noValue: t1.svg.querySelectorAll('.vl-dev-dot.vl-dev-none').length,
      t1Swatches: [...t1Legend.querySelectorAll('.vl-dev-key:nth-of-type(2) .vl-dev-bin')].map((s) => s.textContent),
      readoutBins: bins(readout.svg),
      readoutSwatches: [...legend.querySelectorAll('.vl-dev-key:nth-of-type(2) .vl-dev-bin')].map((s) => s.textContent),
      pairTips: [...readout.svg.querySelectorAll('.vl-dev-pair title')].map((t) => t.textContent),
      rings: readout.svg.querySelectorAll('.vl-dev-ring').length,
      ends: readout.svg.querySelectorAll('.vl-dev-ring2').length,
      movedEnds: [...moved.svg.querySelectorAll('.vl-dev-ended')].map((t) => t.textContent),
      edges: quantileEdges([5, NaN, 1, 4, 2, 3]),
      binned: [binOf(0.5, [1, 2, 3, 4]), binOf(2, [1, 2, 3, 4]), binOf(9, [1, 2, 3, 4]), binOf(null, [1, 2, 3, 4]), binOf(1, [])],
      numbers: [null, 0, 0.0004567, 123456, 0.012345678, 12.5].map(calibrationText),
    };
  });
  assert.deepEqual(drawn.t1Edges, [-100, -100, -50, -50]);
  assert.deepEqual(drawn.t1Bins, ['0', 'n', '2']);
  assert.equal(drawn.noValue, 1);
  assert.deepEqual(drawn.t1Swatches, ['≥ 100 µs', '≥ 100 µs', '≥ 50 µs', '≥ 50 µs', '< 50 µs']);
  assert.deepEqual(drawn.readoutBins, ['0', '0', '0']);
  assert.deepEqual(drawn.readoutSwatches, ['≤ 0.02', '≤ 0.02', '≤ 0.02', '≤ 0.02', '> 0.02']);
  assert.deepEqual(drawn.pairTips, ['pair 0–1: cz error 0.01', 'pair 1–2: two-qubit gate error —']);
  assert.equal(drawn.rings, 2);
  assert.equal(drawn.ends, 0);
  assert.deepEqual(drawn.movedEnds, ['q1 ends', 'q0 ends']);
  assert.deepEqual(drawn.edges, [2, 3, 4, 5]);
  assert.deepEqual(drawn.binned, [0, 1, 4, null, 0]);
  assert.deepEqual(drawn.numbers, ['—', '0', '4.57e-4', '1.23e+5', '0.0123', '12.5']);
  assert.deepEqual(errors, []);
});
