// Generator inputs and predict-first in the framed page on the stand-in bridge, whose engine
// commands answer with the engine's own answers: the inputs bar under the editor, the frame
// engine writing a generator out before a run, and the prediction before a run with its
// comparison and tally after it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineBridge, engineCall, engineCases, frameBuilt, policyViolations, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

// A GHZ state of n qubits, the engine's answers for it at n = 3.
const GHZ = engineCall('instantiate_ghz_n3').args.qasm;
const WRITTEN = engineAnswer('instantiate_ghz_n3').text;
const GENERATOR_BRIDGE = {
  ...desktopBridge(),
  ...engineBridge('instantiate_ghz_n3', 'lint_ghz_n3', 'critique_ghz_n3', 'draw_ghz_n3', 'layout_ghz_n3', 'run_ghz_n3'),
};
const storedInputs = (values) => `localStorage.setItem('kiv.velmora.inputs', ${JSON.stringify(JSON.stringify(values))});`;

async function openFrame({ program = null, bridge = GENERATOR_BRIDGE, before = [], locale = null } = {}) {
  const server = await session.server();
  if (locale) server.setRootAttributes({ 'data-lang': locale });
  const path = program === null ? '/index.html' : `/index.html#qasm=${encodeURIComponent(program)}`;
  const opened = await session.open(server, { frame: true, bridge, before, path });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const inputsOf = (call) => (call.args.inputs === undefined ? null : JSON.parse(call.args.inputs));
const lastLint = async (page) => (await bridgeCalls(page)).filter((c) => c.command === 'lint').at(-1);

test('a generator is read at the stored value: the badge names it, and a run writes the program out first', async () => {
  const { page, errors } = await openFrame({ program: GHZ, before: [storedInputs({ n: 3, gone: 7 })] });
  assert.equal(await page.isVisible('#vl-inputs'), true);
  assert.equal(await page.inputValue('#vl-input-n'), '3');
  assert.equal(await page.getAttribute('#vl-input-n', 'aria-label'), 'the value of n');
  assert.deepEqual(
    await page.evaluate(() => [...document.querySelector('#vl-inputs').children].filter((c) => !c.hidden).map((c) => c.textContent)),
    ['A generator, read at', 'n = ', 'one circuit of its family; the Workbench checks it at every size.'],
  );
  const lint = engineAnswer('lint_ghz_n3');
  await page.waitForFunction((words) => document.querySelector('#vl-lint').textContent === words, `${lint.qubits} qubits · ${lint.gates} gates at n = 3`);
  const linted = await lastLint(page);
  assert.deepEqual([linted.args.qasm, inputsOf(linted)], [GHZ, { n: 3 }]);

  await page.evaluate(() => window.velmora.run());
  await page.waitForFunction(() => document.querySelector('#vl-result .vl-bar') !== null);
  const calls = await bridgeCalls(page);
  const ran = calls.findIndex((c) => c.command === 'run_job');
  const wrote = calls.findLastIndex((c, i) => c.command === 'instantiate' && i < ran);
  assert.ok(wrote >= 0, 'instantiate was called before run_job');
  assert.deepEqual(inputsOf(calls[wrote]), { n: 3 });
  const request = JSON.parse(calls[ran].args.request);
  assert.equal(request.qasm, WRITTEN);
  assert.equal(request.verdict, true);
  // The drawing is of the program written out; every instantiate call wrote the generator.
  assert.ok(calls.some((c) => c.command === 'draw' && c.args.qasm === WRITTEN));
  assert.ok(calls.filter((c) => c.command === 'instantiate').every((c) => c.args.qasm === GHZ));
  const bars = await page.evaluate(() => [...document.querySelectorAll('#vl-result .vl-bar')].map((b) => b.dataset.outcome).sort());
  assert.deepEqual(bars, Object.keys(engineAnswer('run_ghz_n3').result.counts).sort());
  assert.equal(await page.evaluate(() => window.velmora.inputs().n), 3);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('input values kept that do not read whole are set aside as they were and said in the bar; a value typed keeps them aside', async () => {
  const said = 'The input values kept on this device did not read, so every input starts at 4 again. They are set aside on this device as they were, not deleted; download them to keep them.';
  const saved = '/home/p/Documents/Velmora/generator.inputs.damaged.json';
  for (const [what, text, program] of [
    ['a value that is a text', JSON.stringify({ n: '3' }), GHZ],
    ['a value past 4096', JSON.stringify({ n: 3, m: 5000 }), GHZ],
    ['a value that is a fraction, for a program without inputs', JSON.stringify({ n: 2.5 }), null],
  ]) {
    // Every input starts at 4 again: the bridge answers for the generator at n = 4.
    const bridge = { ...desktopBridge(), ...engineBridge('instantiate_ghz_n4', 'lint_ghz_n4', 'critique_ghz_n4', 'draw_ghz_n4', 'layout_ghz_n4'), save_program: { path: saved } };
    const { page, errors } = await openFrame({ program, before: [`localStorage.setItem('kiv.velmora.inputs', ${JSON.stringify(text)});`], bridge });
    await page.waitForSelector('#vl-inputs-aside .vl-note');
    assert.equal(await page.isVisible('#vl-inputs'), true, what);
    assert.equal(await page.textContent('#vl-inputs-aside .vl-note'), said, what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.inputs-set-aside')), text, what);
    if (program !== null) {
      assert.equal(await page.inputValue('#vl-input-n'), '4', what);
      // The value typed again, as 04: kept as 4.
      await page.fill('#vl-input-n', '04');
      await page.press('#vl-input-n', 'Tab');
      await page.waitForFunction(() => localStorage.getItem('kiv.velmora.inputs') === '{"n":4}');
      assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.inputs-set-aside')), text, what);
    }
    await page.click('#vl-inputs-aside-download');
    await page.waitForSelector('#vl-inputs-aside .ok');
    const downloads = (await bridgeCalls(page)).filter((c) => c.command === 'save_program').map((c) => [c.args.name, c.args.text]);
    assert.deepEqual(downloads, [['generator.inputs.damaged.json', text]], what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('a value is clamped, rounded and kept, and lints again; typing elsewhere keeps the field', async () => {
  const { page, errors } = await openFrame({ program: GHZ });
  // Nothing stored: the default.
  assert.equal(await page.inputValue('#vl-input-n'), '4');
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.inputs')));
  const cases = [
    ['5000', 4096],
    ['2.6', 3],
    ['-2', 0],
  ];
  for (const [typed, value] of cases) {
    await page.fill('#vl-input-n', typed);
    await page.dispatchEvent('#vl-input-n', 'change');
    assert.equal(await page.inputValue('#vl-input-n'), String(value), typed);
    assert.deepEqual(await stored(), { n: value }, typed);
    await page.waitForFunction((v) => document.querySelector('#vl-lint').textContent.endsWith(`at n = ${v}`), value);
    assert.deepEqual(inputsOf(await lastLint(page)), { n: value }, typed);
  }
  // A number field holds no letters: "abc" leaves it empty, which is 0.
  await page.evaluate(() => {
    const field = document.querySelector('#vl-input-n');
    field.value = 'abc';
    field.dispatchEvent(new Event('change'));
  });
  assert.deepEqual(await stored(), { n: 0 });

  await page.fill('#vl-input-n', '5');
  await page.dispatchEvent('#vl-input-n', 'change');
  await page.evaluate(() => {
    window.keptField = document.querySelector('#vl-input-n');
  });
  await page.evaluate(() => window.velmora.setProgram(`${window.velmora.program()}// one more line\n`));
  assert.equal(await page.evaluate(() => document.querySelector('#vl-input-n') === window.keptField), true);
  // A program without inputs hides the bar and lints as it is; the value stays kept.
  await page.evaluate(() => window.velmora.setProgram('OPENQASM 3.0;\nqubit[2] q;\n'));
  // The bar reads the declarations once the typing rests.
  await page.waitForFunction(() => document.querySelector('#vl-inputs').hidden);
  await page.evaluate(() => window.velmora.programView.lint(window.velmora.view));
  assert.equal(inputsOf(await lastLint(page)), null);
  assert.deepEqual(await stored(), { n: 5 });
  assert.deepEqual(errors, []);
});

test('when the engine refuses to write a generator out, the run fails with the engine’s message', async () => {
  const { page, errors } = await openFrame({ program: GHZ });
  await setAnswer(page, 'instantiate', { error: 'n = 0: no qubits to hold' });
  await page.evaluate(() => window.velmora.run());
  await page.waitForFunction(() => document.querySelector('#vl-state').classList.contains('bad'));
  assert.equal(await page.textContent('#vl-status'), 'n = 0: no qubits to hold');
  assert.equal((await bridgeCalls(page)).some((c) => c.command === 'run_job'), false);
  assert.deepEqual(errors, []);
});

// The same generator at n = 4: what the engine writes out, and its answers for that program.
// Compile, its check and the description answer only the program written out, as the engine
// would; the generator as it is has no answer here (the engine refuses it: "give n a value").
const WRITTEN_4 = engineAnswer('instantiate_ghz_n4').text;
const AT_FOUR_BRIDGE = {
  ...desktopBridge(),
  ...engineBridge('instantiate_ghz_n4', 'lint_ghz_n4', 'critique_ghz_n4', 'draw_ghz_n4', 'layout_ghz_n4'),
  ...engineCases('picture_description_ghz_n4', 'compile_ghz_n4', 'verify_compile_ghz_n4'),
};

test('with n = 4 in the bar, compile and the description answer for the program written out', async () => {
  const { page, errors } = await openFrame({ program: GHZ, bridge: AT_FOUR_BRIDGE, before: [storedInputs({ n: 4 })] });
  assert.equal(await page.inputValue('#vl-input-n'), '4');
  const described = engineAnswer('picture_description_ghz_n4').description;
  await page.waitForFunction((words) => document.querySelector('#vl-describe').textContent === words, described);
  const pictured = (await bridgeCalls(page)).filter((c) => c.command === 'picture');
  assert.ok(pictured.length > 0);
  assert.ok(pictured.every((c) => c.args.qasm === WRITTEN_4), JSON.stringify(pictured));

  await page.click('#vl-compile-run');
  await page.waitForSelector('#vl-compile-summary');
  const compiled = engineAnswer('compile_ghz_n4');
  const asked = (await bridgeCalls(page)).filter((c) => c.command === 'compile').map((c) => JSON.parse(c.args.request));
  assert.deepEqual(asked, [JSON.parse(engineCall('compile_ghz_n4').args.request)]);
  assert.equal(asked[0].qasm, WRITTEN_4);
  assert.match(await page.textContent('#vl-compile-summary'), / The certificate verifies\.$/);
  assert.equal(await page.$('#vl-compile-body .bad'), null);
  // The program compiled is the one in the editor, so the result is not marked stale.
  assert.doesNotMatch(await page.getAttribute('#vl-compile-panel', 'class'), /\bstale\b/);
  assert.equal(compiled.request.qasm, WRITTEN_4);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

const predictionOn = (page) => page.click('#vl-predict-first');
const note = (page) => page.textContent('#vl-predict-note');

test('predict first: the form checks the outcome and share, then the run is set against its counts and tallied', async () => {
  const { page, errors } = await openFrame({ bridge: desktopBridge() });
  await predictionOn(page);
  await page.evaluate(() => window.velmora.run());
  await page.waitForSelector('#vl-predict');
  const width = engineAnswer('critique_bell').bits;
  assert.equal(await page.getAttribute('#vl-predict-bits', 'placeholder'), '0'.repeat(width));
  assert.equal(await note(page), `Counts are keyed by the classical bits, highest bit first: ${width} of them.`);
  await page.waitForFunction(() => document.activeElement?.id === 'vl-predict-bits');

  const tries = [
    ['1', '50', 'This program has 2 classical bits; the outcome has 1.', 'vl-predict-bits'],
    ['1a', '50', 'An outcome is a string of 0s and 1s, highest bit first.', 'vl-predict-bits'],
    ['11', '150', 'The share is a percentage of the shots, from 0 to 100.', 'vl-predict-share'],
  ];
  for (const [bits, share, says, focused] of tries) {
    await page.fill('#vl-predict-bits', bits);
    await page.fill('#vl-predict-share', share);
    await page.press('#vl-predict-share', 'Enter');
    assert.equal(await note(page), says);
    assert.equal(await page.evaluate(() => document.activeElement?.id), focused);
  }
  assert.equal((await bridgeCalls(page)).some((c) => c.command === 'run_job'), false);

  await page.fill('#vl-predict-bits', ' 11 ');
  await page.fill('#vl-predict-share', '40');
  await page.click('#vl-predict-run');
  await page.waitForSelector('#vl-predicted');
  const counts = engineAnswer('run_bell').result.counts;
  const total = Object.values(counts).reduce((a, b) => a + b, 0);
  const got = counts['11'] / total;
  const shown = await page.evaluate(() => ({
    first: document.querySelector('.vl-result-body').firstElementChild.id,
    rows: [...document.querySelectorAll('#vl-predicted tr')].map((r) => r.textContent),
    verdict: document.querySelector('#vl-predict-verdict').textContent,
    calibration: document.querySelector('#vl-calibration').textContent,
    kept: JSON.parse(localStorage.getItem('kiv.velmora.predictions')),
  }));
  assert.equal(shown.first, 'vl-predicted');
  assert.deepEqual(shown.rows, ['you said11 in 40%', `the run11 in ${Math.round(100 * got)}%`]);
  const top = Object.entries(counts).sort(([a, x], [b, y]) => y - x || (a < b ? -1 : 1))[0];
  assert.equal(
    shown.verdict,
    top[0] === '11'
      ? `The outcome you named came out on top; your share was ${(100 * Math.abs(got - 0.4)).toFixed(1)} points off.`
      : `Another outcome came out on top: ${top[0]} in ${Math.round((100 * top[1]) / total)}% of the shots.`,
  );
  assert.equal(shown.calibration, 'Your first prediction kept on this device; each one after it adds to a tally here.');
  assert.equal(shown.kept.length, 1);
  assert.deepEqual([shown.kept[0].right, Math.abs(shown.kept[0].off - Math.abs(got - 0.4)) < 1e-12], [top[0] === '11', true]);

  // Running without predicting keeps nothing; a second prediction is tallied with the first.
  await page.evaluate(() => window.velmora.run());
  await page.click('#vl-predict-skip');
  await page.waitForFunction(() => document.querySelector('#vl-predict') === null && document.querySelector('#vl-result .vl-bar') !== null);
  assert.equal(await page.$('#vl-predicted'), null);
  await page.evaluate(() => window.velmora.run());
  await page.fill('#vl-predict-bits', '00');
  await page.fill('#vl-predict-share', '50');
  await page.press('#vl-predict-bits', 'Enter');
  await page.waitForSelector('#vl-predicted');
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.predictions')));
  assert.equal(kept.length, 2);
  const right = kept.filter((k) => k.right).length;
  const meanOff = (kept[0].off + kept[1].off) / 2;
  assert.equal(
    await page.textContent('#vl-calibration'),
    `Over 2 predictions kept on this device: you named the top outcome in ${right}, and your share was off by ${(100 * meanOff).toFixed(1)} points on average.`,
  );
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('a run without counts says so and adds nothing to the tally; the 201st prediction drops the oldest', async () => {
  const amplitudesOnly = structuredClone(engineAnswer('run_bell'));
  delete amplitudesOnly.result.counts;
  const full = Array.from({ length: 200 }, (_, i) => ({ at: i, right: false, off: 0.5 }));
  const { page, errors } = await openFrame({
    bridge: { ...desktopBridge(), run_job: amplitudesOnly },
    before: [`if (!sessionStorage.getItem('seeded')) { sessionStorage.setItem('seeded', '1'); localStorage.setItem('kiv.velmora.predictions', ${JSON.stringify(JSON.stringify(full))}); }`],
  });
  await predictionOn(page);
  await page.evaluate(() => window.velmora.run());
  await page.fill('#vl-predict-bits', '00');
  await page.fill('#vl-predict-share', '50');
  await page.click('#vl-predict-run');
  await page.waitForSelector('#vl-predicted');
  assert.equal(await page.textContent('#vl-predicted .vl-note'), 'This run gave no counts to set it against: give the job shots.');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.predictions')).length), 200);

  await setAnswer(page, 'run_job', engineAnswer('run_bell'));
  await page.evaluate(() => window.velmora.run());
  await page.fill('#vl-predict-bits', '00');
  await page.fill('#vl-predict-share', '50');
  await page.click('#vl-predict-run');
  await page.waitForSelector('#vl-calibration');
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.predictions')));
  assert.equal(kept.length, 200);
  assert.equal(kept[0].at, 1);
  assert.match(await page.textContent('#vl-calibration'), /^Over 200 predictions kept on this device/);
  assert.deepEqual(errors, []);
});

test('predictions kept that do not read whole are set aside as they were; the tally starts afresh and says so', async () => {
  const text = JSON.stringify([{ at: 1, right: true, off: 0.1 }, { at: 2, right: 'no', off: 0.3 }]);
  const { page, errors } = await openFrame({ bridge: desktopBridge(), before: [`localStorage.setItem('kiv.velmora.predictions', ${JSON.stringify(text)});`] });
  await predictionOn(page);
  await page.evaluate(() => window.velmora.run());
  await page.fill('#vl-predict-bits', '00');
  await page.fill('#vl-predict-share', '50');
  await page.click('#vl-predict-run');
  await page.waitForSelector('#vl-predict-aside .vl-note');
  assert.equal(await page.textContent('#vl-calibration'), 'Your first prediction kept on this device; each one after it adds to a tally here.');
  assert.equal(
    await page.textContent('#vl-predict-aside .vl-note'),
    'The predictions kept on this device before did not read, so the tally started afresh. They are set aside on this device as they were, not deleted; download them to keep them.',
  );
  const kept = await page.evaluate(() => [JSON.parse(localStorage.getItem('kiv.velmora.predictions')).length, localStorage.getItem('kiv.velmora.predictions-set-aside')]);
  assert.deepEqual(kept, [1, text]);
  assert.deepEqual(errors, []);
});

test('in Simplified Chinese the inputs bar and the prediction form speak it', async () => {
  const { page, errors } = await openFrame({ program: GHZ, locale: 'zh-CN' });
  assert.equal(await page.getAttribute('#vl-inputs', 'aria-label'), '生成器的输入');
  assert.equal(await page.getAttribute('#vl-input-n', 'aria-label'), 'n 的值');
  await predictionOn(page);
  await page.evaluate(() => window.velmora.run());
  await page.waitForSelector('#vl-predict');
  assert.equal(await page.textContent('#vl-predict-run'), '运行');
  assert.equal(await page.textContent('#vl-predict-skip'), '不预测直接运行');
  const width = engineAnswer('critique_ghz_n3').bits;
  assert.equal(await note(page), `计数以经典比特为键，最高位在前：共 ${width} 位。`);
  assert.deepEqual(errors, []);
});
