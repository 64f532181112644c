// The error-correction pane in the framed page on the stand-in bridge, answered with the
// engine's own distance-3 surface code, decodes and a short threshold run; and the drawings'
// edge cases through the page's module.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineCall, frameBuilt, relay, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const DESKTOP = desktopBridge();
const START = 'Click qubits to flip them, then Decode.';

const qecCalls = async (page) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'qec').map((c) => [c.args.op, JSON.parse(c.args.args)]);
const lit = (page) => page.$$eval('#vl-qec-lattice .vl-qec-checks .on', (els) => els.length);
const qubitClasses = (page) => page.$$eval('#vl-qec-lattice .vl-qec-qubit', (gs) => gs.map((g) => g.getAttribute('class')));

test('error correction: closed until opened, then the code drawn, qubits flipped, decoded, the witness shown', async () => {
  const server = await session.server();
  const code = engineAnswer('qec_code_surface3');
  const { page, errors } = await session.open(server, {
    frame: true,
    bridge: { ...DESKTOP, qec: code, verify: engineAnswer('verify_qec_code') },
  });
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  // Nothing of the pane loads before it is opened.
  assert.deepEqual(await qecCalls(page), []);
  assert.equal(await page.$('#vl-qec'), null);

  await page.click('#vl-qec-pane > summary');
  await page.waitForSelector('#vl-qec-lattice svg');
  assert.deepEqual(await qecCalls(page), [['code', { code: 'surface:3' }]]);
  const { code: read, certificate } = code.result;
  assert.equal(
    await page.textContent('#vl-qec-summary'),
    `${read.name}: [[${read.n}, ${read.k}, ${certificate.distance}]], ${read.checks.length} Z checks (shown) and ${read.stabs.length} X stabilizers.`,
  );
  assert.equal(
    await page.textContent('#vl-qec-cert'),
    `${certificate.reading} ${certificate.x.nodes + certificate.z.nodes} search nodes; the certificate is sealed and its seal verifies here.`,
  );
  assert.deepEqual(await page.$$eval('#vl-qec-decoder option', (os) => os.map((o) => o.value)), read.decoders);
  assert.equal(await page.$$eval('#vl-qec-lattice .vl-qec-qubit', (gs) => gs.length), read.n);
  assert.equal(await page.textContent('#vl-qec-result'), START);

  // Flipping qubit 4 violates the checks that hold it; flipping it again restores the syndrome.
  const holding = read.checks.filter((qubits) => qubits.includes(4)).length;
  await page.click('#vl-qec-lattice [data-qubit="4"]');
  assert.equal(await lit(page), holding);
  assert.equal(
    await page.textContent('#vl-qec-result'),
    `1 qubit flipped; ${holding} check${holding === 1 ? '' : 's'} violated. Decode to correct it.`,
  );
  assert.match(await page.getAttribute('#vl-qec-lattice [data-qubit="4"]', 'class'), /\berr\b/);
  await page.focus('#vl-qec-lattice [data-qubit="4"]');
  await page.keyboard.press('Enter');
  assert.equal(await lit(page), 0);
  assert.equal(await page.textContent('#vl-qec-result'), START);

  // Decoding with nothing flipped sends an empty error list.
  await setAnswer(page, 'qec', engineAnswer('qec_decode_none'));
  await setAnswer(page, 'verify', engineAnswer('verify_qec_decode'));
  await page.click('#vl-qec-decode');
  await page.waitForFunction(() => document.querySelector('#vl-qec-result').dataset.logical !== undefined);
  assert.deepEqual((await qecCalls(page)).at(-1), ['decode', { code: read.name, decoder: read.decoders[0], error: [] }]);

  // One flipped qubit decodes: the correction marked, the residual judged, the seal checked.
  const { args, answer: decoded } = engineCall('qec_decode_one');
  await setAnswer(page, 'qec', decoded);
  await page.click('#vl-qec-lattice [data-qubit="4"]');
  await page.click('#vl-qec-decode');
  await page.waitForFunction(() => document.querySelector('#vl-qec-result').dataset.logical !== undefined);
  assert.deepEqual((await qecCalls(page)).at(-1), ['decode', JSON.parse(args.args)]);
  const result = decoded.result;
  const line = await page.textContent('#vl-qec-result');
  assert.ok(line.startsWith(`exact matching: correction on qubits ${result.correction.join(', ')} (weight ${result.weight}), which explains the syndrome. `), line);
  assert.ok(line.endsWith(' Sealed; the seal verifies here.'), line);
  assert.equal(await page.getAttribute('#vl-qec-result', 'data-logical'), result.residual?.logical === true ? 'yes' : 'no');
  const classes = await qubitClasses(page);
  for (const q of result.correction) assert.match(classes[q], /\bfix\b/);

  // The witness is the certificate's lightest logical operator; Clear empties every mark.
  await page.click('#vl-qec-witness');
  assert.equal(await page.textContent('#vl-qec-witness'), 'Hide witness');
  assert.equal(await page.$$eval('#vl-qec-lattice .vl-qec-wit', (c) => c.length), certificate.x.witness.length);
  await page.click('#vl-qec-clear');
  assert.equal(await page.textContent('#vl-qec-witness'), 'Show witness');
  assert.equal(await page.textContent('#vl-qec-result'), START);
  assert.deepEqual(await qubitClasses(page), Array(read.n).fill('vl-qec-qubit'));
  assert.equal(await lit(page), 0);
  assert.deepEqual(errors, []);
});

// Each qec call waits in the page until the test answers it.
function holdQec() {
  window.heldQec = [];
  window.heldQecCall = (command, args) => new Promise((resolve) => window.heldQec.push({ args, resolve }));
}
const answerHeld = (page, answer) =>
  page.evaluate(async (body) => {
    while (window.heldQec.length === 0) await new Promise((r) => setTimeout(r, 10));
    window.heldQec.shift().resolve(JSON.stringify(body));
  }, answer);
const controls = (page) =>
  page.evaluate(() => ({
    busy: document.querySelector('#vl-qec').getAttribute('aria-busy'),
    disabled: ['#vl-qec-code', '#vl-qec-decode', '#vl-qec-measure'].filter((s) => document.querySelector(s).disabled),
  }));

test('error correction: while one operation runs, the controls that start one are disabled, and free again after', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server, {
    frame: true,
    bridge: { ...DESKTOP, qec: relay('heldQecCall'), verify: engineAnswer('verify_qec_code') },
  });
  await page.waitForFunction(frameBuilt);
  await page.evaluate(holdQec);
  const ALL = ['#vl-qec-code', '#vl-qec-decode', '#vl-qec-measure'];
  const FREE = { busy: null, disabled: [] };
  // Each operation, started as a person starts it, holds every control until its answer is in.
  const cases = [
    ['the code read', () => page.click('#vl-qec-pane > summary'), 'qec_code_surface3', 'verify_qec_code', () => page.waitForSelector('#vl-qec-lattice svg')],
    ['a threshold run', () => page.click('#vl-qec-measure'), 'qec_threshold_short', 'verify_qec_threshold', () => page.waitForSelector('#vl-qec-plot svg')],
    [
      'a decode',
      async () => {
        await page.click('#vl-qec-lattice [data-qubit="4"]');
        await page.click('#vl-qec-decode');
      },
      'qec_decode_one',
      'verify_qec_decode',
      () => page.waitForFunction(() => document.querySelector('#vl-qec-result').dataset.logical !== undefined),
    ],
  ];
  for (const [what, start, answer, verified, done] of cases) {
    await setAnswer(page, 'verify', engineAnswer(verified));
    await start();
    await page.waitForFunction(() => window.heldQec.length === 1);
    assert.deepEqual(await controls(page), { busy: 'true', disabled: ALL }, what);
    await answerHeld(page, engineAnswer(answer));
    await done();
    assert.deepEqual(await controls(page), FREE, what);
  }
  assert.deepEqual((await qecCalls(page)).map(([op]) => op), ['code', 'threshold', 'decode']);
  assert.deepEqual(errors, []);
});

test('error correction: shots are checked before a threshold run, whose points are plotted and read', async () => {
  const server = await session.server();
  const { page } = await session.open(server, {
    frame: true,
    bridge: { ...DESKTOP, qec: engineAnswer('qec_code_surface3'), verify: engineAnswer('verify_qec_code') },
  });
  await page.waitForFunction(frameBuilt);
  await page.click('#vl-qec-pane > summary');
  await page.waitForSelector('#vl-qec-lattice svg');

  for (const shots of ['0', '50001', 'many', '1.5', '']) {
    await page.fill('#vl-qec-shots', shots);
    await page.click('#vl-qec-measure');
    assert.equal(await page.textContent('#vl-qec-reading'), 'Shots per point: a whole number from 1 to 50000 here.', shots);
  }
  assert.equal((await qecCalls(page)).length, 1);

  const { args, answer } = engineCall('qec_threshold_short');
  await setAnswer(page, 'qec', answer);
  await setAnswer(page, 'verify', engineAnswer('verify_qec_threshold'));
  await page.fill('#vl-qec-shots', String(JSON.parse(args.args).shots));
  await page.selectOption('#vl-qec-family', 'color');
  await page.click('#vl-qec-measure');
  await page.waitForSelector('#vl-qec-plot svg');
  assert.deepEqual((await qecCalls(page)).at(-1), ['threshold', JSON.parse(args.args)]);
  const { points, noise } = answer.result;
  assert.equal(await page.$$eval('#vl-qec-plot .vl-frontier-point', (c) => c.length), points.length);
  assert.deepEqual(
    await page.$$eval('#vl-qec-plot .vl-qec-legend', (ts) => ts.map((t) => t.textContent)),
    [...new Set(points.map((p) => p.distance))].sort((a, b) => a - b).map((d) => `d = ${d}`),
  );
  const reading = await page.textContent('#vl-qec-reading');
  assert.ok(reading.startsWith(`${noise}; decoder `), reading);
  assert.ok(reading.endsWith('few shots make a crossing a guess. Sealed; the seal verifies here.'), reading);

  // A seal whose check cannot be made does not verify here, and the reading says why.
  await setAnswer(page, 'verify', { $reject: 'verify failed' });
  await page.click('#vl-qec-measure');
  await page.waitForFunction(() => document.querySelector('#vl-qec-reading').textContent.endsWith('verify failed.'));
  const unchecked = await page.textContent('#vl-qec-reading');
  assert.ok(unchecked.endsWith('The seal DOES NOT VERIFY here. The check could not be made: verify failed.'), unchecked);
});

test('drawings: a layout that is neither grid nor triangle draws squares; zero rates sit on the bottom line', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const code = engineAnswer('qec_code_surface3').result.code;
  const drawn = await page.evaluate((c) => {
    const { latticeDrawing, syndromeOf, thresholdPlot } = window.probe.qec;
    const other = { ...c, layout: { ...c.layout, kind: 'graph' } };
    const squares = latticeDrawing(other, { error: [4], syndrome: syndromeOf(other, [4]) });
    const zero = thresholdPlot([
      { p: 0.01, distance: 3, rate: 0, failures: 0, shots: 10, stderr: 0 },
      { p: 0.02, distance: 3, rate: 0, failures: 0, shots: 10, stderr: 0 },
      { p: 0.01, distance: 5, rate: 0, failures: 0, shots: 10, stderr: 0 },
    ]);
    // A triangle's positions are mirrored; a colour code's check carries its colour.
    const triangle = latticeDrawing(
      { name: 'tri', n: 3, checks: [[0, 1, 2]], colors: [1], layout: { kind: 'triangle', qubits: [[0, 0], [2, 0], [1, 1]], checks: [[1, 0.5]] } },
      { error: [2], syndrome: [0] },
    );
    const face = triangle.querySelector('.vl-qec-checks > *');
    return {
      face: [face.tagName, face.getAttribute('class'), face.getAttribute('points'), face.querySelector('title').textContent],
      flipped: triangle.querySelector('[data-qubit="2"]').getAttribute('aria-label'),
      shapes: [...squares.querySelector('.vl-qec-checks').children].map((el) => el.tagName),
      label: squares.getAttribute('aria-label'),
      ys: [...zero.querySelectorAll('.vl-frontier-point')].map((el) => el.getAttribute('cy')),
      ticks: [...zero.querySelectorAll('.vl-frontier-tick')].map((el) => el.textContent),
      lines: zero.querySelectorAll('.vl-qec-line').length,
    };
  }, code);
  assert.deepEqual(drawn.face, ['polygon', 'vl-qec-face c1 on', '1,-1 2,0 0,0', 'check 0, colour 1: qubits 0, 1, 2, violated']);
  assert.equal(drawn.flipped, 'qubit 2: flipped');
  assert.deepEqual(drawn.shapes, Array(code.checks.length).fill('rect'));
  const violated = code.checks.filter((qubits) => qubits.includes(4)).length;
  assert.equal(drawn.label, `${code.name}: ${code.n} qubits and ${code.checks.length} checks, ${violated} violated`);
  assert.deepEqual(drawn.ys, ['200', '200', '200']);
  assert.deepEqual(drawn.ticks, ['1e-4', '1e-3', '1e-2', '1e-1', '1e0', '0.01', '0.02']);
  assert.equal(drawn.lines, 1);
});

test('the threshold plot’s line labels stand apart where the lines end together, each in its line’s order', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const labels = await page.evaluate(() => {
    const { thresholdPlot } = window.probe.qec;
    // Above threshold every distance fails about half the time: the lines end on one point.
    const points = [3, 5, 7].flatMap((distance) => [
      { p: 0.05, distance, rate: 0.01 * distance, failures: 1, shots: 100, stderr: 0.01 },
      { p: 0.2, distance, rate: 0.5, failures: 50, shots: 100, stderr: 0.05 },
    ]);
    return [...thresholdPlot(points).querySelectorAll('.vl-qec-legend')].map((t) => [t.textContent, Number(t.getAttribute('y'))]);
  });
  assert.deepEqual(labels.map(([words]) => words), ['d = 3', 'd = 5', 'd = 7']);
  const ys = labels.map(([, y]) => y);
  for (let i = 1; i < ys.length; i += 1) assert.ok(Math.abs(ys[i] - ys[i - 1]) >= 13, JSON.stringify(ys));
  assert.ok(ys.every((y) => y >= 14 && y <= 200), JSON.stringify(ys));
});
