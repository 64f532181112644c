// The step debugger in the framed page on the engine's own `debug` answers: what it asks when
// started and stepped, the buttons at the ends, the next operation marked on the diagram, the
// qubit picks and their bounds, the branches of a program measuring in the middle, the
// noiseless twin under noise, and what an edit of the program asks again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineCall, engineCases, frameBuilt, policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const DESKTOP = desktopBridge();
const program = (name) => JSON.parse(engineCall(name).args.args).qasm;
// The method as the badge names it: its name in the page's words, not the engine's key.
const methodNames = { exact: 'Exact state vector', density_matrix: 'Density matrix' };

// The refusals of the named calls in other words than the engine's: the page decides by what
// it asked, so it asks and shows the same.
const OTHER_WORDS = '引擎以另一种说法拒绝了这一步';

function reworded(bridge, names) {
  const refusals = new Set(names.map((name) => JSON.stringify(engineCall(name).args)));
  for (const table of Object.values(bridge)) {
    for (const entry of table.$byArgs ?? []) {
      if (refusals.has(JSON.stringify(entry[0])) && entry[1]?.error) entry[1] = { ...entry[1], error: OTHER_WORDS };
    }
  }
  return bridge;
}

const openFrame = (...names) => openWith(names);

// names: the engine's answers the bridge gives; rewording: those of them whose refusal is
// given in other words.
async function openWith(names, rewording = []) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: { ...DESKTOP, ...reworded(engineCases(...names), rewording) } });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

// The debug calls so far, each as {name, args} with its arguments read.
const debugCalls = async (page) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'debug').map((c) => ({ name: c.args.name, args: JSON.parse(c.args.args) }));
const requestOf = (name) => ({ name: engineCall(name).args.name, args: JSON.parse(engineCall(name).args.args) });

// Sets the program and waits until its drawing is asked for.
async function edit(page, source) {
  await page.evaluate((s) => window.velmora.setProgram(s), source);
  await page.waitForFunction(
    ([record, s]) => window[record].calls.filter((c) => c.command === 'draw').at(-1)?.args.qasm === s,
    [BRIDGE_RECORD, source],
  );
}

const shownAt = (page, position) =>
  page.waitForFunction((p) => document.querySelector('#vl-debug-pos')?.textContent.startsWith(`position ${p} `), position);

async function controls(page) {
  return page.evaluate(() => ({
    disabled: [...document.querySelectorAll('.vl-dbg-controls button')].map((b) => b.disabled),
    slider: [document.querySelector('#vl-debug-slider').value, document.querySelector('#vl-debug-slider').max],
    position: document.querySelector('#vl-debug-pos').textContent,
    next: document.querySelector('#vl-debug-next').textContent,
    path: document.querySelector('#vl-debug-path').textContent,
    method: [document.querySelector('#vl-debug-method').textContent, document.querySelector('#vl-debug-method').className],
    start: document.querySelector('#vl-debug-start').textContent,
    stepped: [...document.querySelectorAll('#vl-diagram .qc-item.qc-step')].map((g) => g.getAttribute('data-op')),
    picks: [...document.querySelectorAll('#vl-debug-pick input')].map((box) => [box.id, box.checked]),
  }));
}

test('a Bell pair: started at position 0 with the back buttons disabled, one step on puts qc-step on the cx; one path, no tree', async () => {
  const first = engineCall('debug_bell_first').answer;
  const one = engineCall('debug_bell_1').answer;
  const { page, errors } = await openFrame('debug_bell_first', 'debug_bell_0', 'debug_bell_1', 'debug_bell_end', 'debug_bell_branches');
  assert.deepEqual(
    await page.evaluate(() => [document.querySelector('#vl-debug-empty').hidden, document.querySelector('#vl-debug-body').hidden, document.querySelector('#vl-debug-method').textContent]),
    [false, true, 'not started'],
  );
  await page.click('#vl-debug-start');
  await shownAt(page, 0);
  await page.waitForSelector('#vl-debug-one');
  // Asked without qubits first; the first two are then picked and the position asked again.
  assert.deepEqual(await debugCalls(page), [requestOf('debug_bell_first'), requestOf('debug_bell_branches'), requestOf('debug_bell_0')]);
  const atStart = await controls(page);
  assert.deepEqual(atStart.disabled, [true, true, false, false]);
  // The glyphs are drawn, not left to a font that may lack them; each button keeps its name.
  assert.deepEqual(
    await page.evaluate(() =>
      [...document.querySelectorAll('.vl-dbg-controls button')].map((b) => [b.getAttribute('aria-label'), b.textContent, b.querySelectorAll('svg.vl-glyph path').length]),
    ),
    [
      ['To the start', '', 1],
      ['One step back', '', 1],
      ['One step forward', '', 1],
      ['To the end', '', 1],
    ],
  );
  assert.deepEqual(atStart.slider, ['0', String(first.length)]);
  assert.equal(atStart.position, `position 0 of ${first.length}`);
  assert.equal(atStart.next, `Next: ${first.next.label} (line ${first.next.line})`);
  assert.equal(atStart.path, 'Path: no measurement yet · weight 1.000000 · bits 00');
  assert.deepEqual(atStart.method, [`${methodNames[first.method]} · ${first.accuracy.class}`, 'vl-badge ok']);
  assert.equal(atStart.start, 'Again');
  assert.deepEqual(atStart.stepped, [String(first.next.op)]);
  assert.deepEqual(atStart.picks, [['vl-debug-q0', true], ['vl-debug-q1', true]]);

  await page.click('.vl-dbg-controls button:nth-of-type(3)');
  await shownAt(page, 1);
  const stepped = await controls(page);
  assert.equal(one.next.label, 'cx q0, q1');
  assert.equal(await page.isHidden('#vl-debug-noise'), true);
  assert.deepEqual(stepped.stepped, [String(one.next.op)]);
  assert.deepEqual(stepped.disabled, [false, false, false, false]);
  assert.equal(await page.evaluate(() => document.querySelector('#vl-diagram .qc-item.qc-step title').textContent), await page.evaluate((op) => document.querySelector(`#vl-diagram .qc-item[data-op="${op}"] title`).textContent, one.next.op));

  // One path: the note with its final outcomes, and no tree.
  const branches = engineCall('debug_bell_branches').answer;
  assert.equal(branches.tree ?? null, null);
  assert.deepEqual(
    await page.evaluate(() => [document.querySelector('#vl-debug-tree'), document.querySelector('#vl-debug-one').textContent]),
    [null, `No measurement in the middle: one path; final: ${branches.leaves[0].final.map((e) => `${e.bits} ${e.p.toFixed(4)}`).join(', ')}.`],
  );
  // The figures, the amplitudes and the reduced state of the answer shown.
  assert.equal(await page.locator('#vl-debug-qubits .vl-dbg-qubit').count(), one.bloch.length);
  assert.equal(await page.locator('#vl-debug-amps tbody tr').count(), one.state.amplitudes.length);
  assert.equal(await page.locator('#vl-debug-rho tbody tr').count(), one.reduced.matrix.length);

  await page.click('.vl-dbg-controls button:nth-of-type(4)');
  await page.waitForFunction(() => document.querySelector('#vl-debug-next').textContent === 'The end of the program.');
  const atEnd = await controls(page);
  assert.deepEqual(atEnd.disabled, [false, false, true, true]);
  assert.deepEqual(atEnd.stepped, []);

  // The slider asks once it rests: of two movements in a row, only the last is asked.
  const asked = (await debugCalls(page)).length;
  await page.evaluate(() => {
    const slider = document.querySelector('#vl-debug-slider');
    for (const value of ['3', '1']) {
      slider.value = value;
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
  await shownAt(page, 1);
  assert.deepEqual((await debugCalls(page)).slice(asked), [requestOf('debug_bell_1')]);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('picks: a seventh qubit is undone and sends nothing; a one-qubit program picks q0 alone, which cannot be let go', async () => {
  const { page, errors } = await openFrame(
    'debug_wide_first',
    'debug_wide_0',
    'debug_wide_branches',
    'debug_wide_pick_3',
    'debug_wide_pick_4',
    'debug_wide_pick_5',
    'debug_wide_pick_6',
  );
  await edit(page, program('debug_wide_first'));
  await page.click('#vl-debug-start');
  await shownAt(page, 0);
  await page.evaluate(() => (document.querySelector('#vl-debug-pick').closest('details').open = true));
  assert.equal(await page.locator('#vl-debug-pick input').count(), 8);
  for (const k of [3, 4, 5, 6]) {
    await page.click(`#vl-debug-q${k - 1}`);
    await page.waitForFunction((n) => document.querySelectorAll('#vl-debug-rho tbody tr').length === 2 ** n, k);
  }
  const asked = (await debugCalls(page)).length;
  await page.click('#vl-debug-q6');
  assert.equal(await page.isChecked('#vl-debug-q6'), false);
  assert.equal((await debugCalls(page)).length, asked);
  assert.deepEqual((await debugCalls(page)).at(-1), requestOf('debug_wide_pick_6'));

  assert.deepEqual(errors, []);

  const one = await openFrame('debug_one_first', 'debug_one_0', 'debug_one_branches');
  await edit(one.page, program('debug_one_first'));
  await one.page.click('#vl-debug-start');
  await shownAt(one.page, 0);
  await one.page.evaluate(() => (document.querySelector('#vl-debug-pick').closest('details').open = true));
  assert.deepEqual((await controls(one.page)).picks, [['vl-debug-q0', true]]);
  assert.deepEqual(await debugCalls(one.page), [requestOf('debug_one_first'), requestOf('debug_one_branches'), requestOf('debug_one_0')]);
  await one.page.click('#vl-debug-q0');
  assert.equal(await one.page.isChecked('#vl-debug-q0'), true);
  assert.equal((await debugCalls(one.page)).length, 3);
  assert.deepEqual(await policyViolations(one.page), []);
  assert.deepEqual(one.errors, []);
});

test('an edit asks the shown position and the branches again: the pane stale until then; picks a smaller program lacks are let go', async () => {
  for (const rewording of [[], ['debug_one_stale_refused']]) await editToSmaller(rewording);
});

async function editToSmaller(rewording) {
  const names = [
    'debug_bell_first',
    'debug_bell_0',
    'debug_bell_1',
    'debug_bell_branches',
    'debug_one_stale_refused',
    'debug_one_stale_first',
    'debug_one_stale_1',
    'debug_one_stale_branches',
  ];
  const { page, errors } = await openWith(names, rewording);
  await page.click('#vl-debug-start');
  await shownAt(page, 0);
  await page.click('.vl-dbg-controls button:nth-of-type(3)');
  await shownAt(page, 1);
  const asked = (await debugCalls(page)).length;
  await edit(page, program('debug_one_stale_first'));
  await page.waitForFunction(() => document.querySelectorAll('#vl-debug-pick input').length === 1);
  await shownAt(page, 1);
  await page.waitForSelector('#vl-debug-one');
  const calls = (await debugCalls(page)).slice(asked);
  assert.deepEqual(
    new Set(calls.map((c) => JSON.stringify(c))),
    new Set(['debug_one_stale_refused', 'debug_one_stale_branches', 'debug_one_stale_first', 'debug_one_stale_1'].map((n) => JSON.stringify(requestOf(n)))),
  );
  assert.equal(calls.length, 4);
  const shown = await controls(page);
  assert.deepEqual(shown.picks, [['vl-debug-q0', true]]);
  assert.equal(shown.method[1], 'vl-badge ok');
  assert.equal(await page.evaluate(() => document.querySelector('#vl-debug').classList.contains('stale')), false);
  assert.deepEqual(errors, []);
}

test('a program measuring in the middle: the tree of its branches; a branch pressed sets the path, and the branches on it are marked', async () => {
  const dynamic = program('debug_dynamic_first');
  const { page, errors } = await openFrame('debug_dynamic_first', 'debug_dynamic_0', 'debug_dynamic_branches', 'debug_dynamic_one', 'debug_dynamic_one_end');
  await edit(page, dynamic);
  await page.click('#vl-debug-start');
  await shownAt(page, 0);
  await page.waitForSelector('#vl-debug-tree');
  const { answer: branches } = engineCall('debug_dynamic_branches');
  const tree = await page.evaluate(() => ({
    count: document.querySelector('#vl-debug-tree').previousElementSibling.textContent,
    label: document.querySelector('#vl-debug-tree').getAttribute('aria-label'),
    root: document.querySelector('#vl-debug-tree > .vl-dbg-node > span').textContent,
    buttons: [...document.querySelectorAll('#vl-debug-tree button')].map((b) => [b.textContent, b.classList.contains('vl-dbg-leaf'), b.getAttribute('aria-pressed')]),
    finals: [...document.querySelectorAll('#vl-debug-tree li > .vl-note')].map((p) => p.textContent),
  }));
  assert.deepEqual(tree, {
    count: `2 branches; weights ${branches.weights}.`,
    label: 'The branches at the program’s measurements in the middle',
    root: 'measure q0 into bit 0 (line 6)',
    buttons: [
      ['reads 0 · p 1/2 · weight 1/2', false, 'false'],
      ['reads 0 · p 1 · weight 1/2', true, 'false'],
      ['reads 1 · p 1/2 · weight 1/2', false, 'false'],
      ['reads 1 · p 1 · weight 1/2', true, 'false'],
    ],
    finals: ['final: 00 1.0000', 'final: 01 1.0000'],
  });
  assert.equal(await page.locator('#vl-debug-one').count(), 0);

  await page.locator('#vl-debug-tree button').nth(2).click();
  await page.waitForFunction(
    (record) => window[record].calls.some((c) => c.command === 'debug' && JSON.parse(c.args.args).outcomes?.length === 1),
    BRIDGE_RECORD,
  );
  await page.click('.vl-dbg-controls button:nth-of-type(4)');
  await page.waitForFunction(() => document.querySelector('#vl-debug-next').textContent === 'The end of the program.');
  const calls = await debugCalls(page);
  assert.deepEqual(calls.slice(-2), [requestOf('debug_dynamic_one'), requestOf('debug_dynamic_one_end')]);
  const end = engineCall('debug_dynamic_one_end').answer;
  const read = end.decisions.at(-1);
  assert.equal(read.position + 1, end.position);
  assert.equal(
    (await controls(page)).path,
    `Path: outcomes ${end.outcomes.join(' ')} · weight ${end.weight.toFixed(6)} · bits ${end.classical}` +
      ` · just now: ${read.kind} q${read.qubit} (line ${read.line}) read ${read.outcome} with p ${read.p.toFixed(4)} (certain)`,
  );
  // The branches were asked once; redrawn against the path shown, 1 then 1 are on it.
  assert.equal(calls.filter((c) => c.name === 'branches').length, 1);
  assert.deepEqual(
    await page.$$eval('#vl-debug-tree button', (els) => els.map((b) => [b.classList.contains('on'), b.getAttribute('aria-pressed')])),
    [[false, 'false'], [false, 'false'], [true, 'true'], [true, 'true']],
  );
  assert.deepEqual(errors, []);
});

test('a job with noise shows the noiseless twin: the figures’ twin z and the bars against it', async () => {
  const { page, errors } = await openFrame('debug_bell_noise_first', 'debug_bell_noise_0', 'debug_bell_noise_branches');
  await page.evaluate(() => (document.querySelector('.vl-noise').open = true));
  await page.fill('#vl-noise-depolarizing_1q', '0.01');
  await page.click('#vl-debug-start');
  await shownAt(page, 0);
  const noisy = engineCall('debug_bell_noise_0').answer;
  assert.deepEqual(await debugCalls(page), [requestOf('debug_bell_noise_first'), requestOf('debug_bell_noise_branches'), requestOf('debug_bell_noise_0')]);
  const shown = await page.evaluate(() => ({
    hidden: document.querySelector('#vl-debug-noise').hidden,
    bars: [...document.querySelectorAll('#vl-debug-overlay .vl-bar')].map((b) => b.dataset.outcome),
    caption: document.querySelector('#vl-debug-qubits figcaption').textContent,
    method: document.querySelector('#vl-debug-method').textContent,
    amps: [...document.querySelectorAll('#vl-debug-amps tbody td')].map((td) => td.textContent),
  }));
  assert.deepEqual(shown, {
    hidden: false,
    bars: noisy.state.probabilities.map((e) => e.bits),
    caption: 'q0 x +0.000 · y +0.000 · z +1.000 p(1) 0.000 · purity 1.000 · without noise z +1.000',
    method: `${methodNames.density_matrix} · ${noisy.accuracy.class}`,
    amps: ['|00⟩', '', '—', '1.0000', '—'],
  });
  assert.deepEqual(errors, []);
});

test('a branch whose path is shorter than the position shown is asked again at the end of that path', async () => {
  for (const rewording of [[], ['debug_if_zero_past']]) await branchShorter(rewording);
});

async function branchShorter(rewording) {
  const names = ['debug_if_first', 'debug_if_0', 'debug_if_branches', 'debug_if_one_0', 'debug_if_one_end', 'debug_if_zero_past', 'debug_if_zero_end'];
  const { page, errors } = await openWith(names, rewording);
  await edit(page, program('debug_if_first'));
  await page.click('#vl-debug-start');
  await shownAt(page, 0);
  await page.waitForSelector('#vl-debug-tree');
  // The branch reading 1 ends in a leaf: its path is that leaf's outcomes.
  await page.locator('#vl-debug-tree button').nth(1).click();
  await page.waitForFunction(() => document.querySelector('#vl-debug-slider').max === '6');
  await page.click('.vl-dbg-controls button:nth-of-type(4)');
  await shownAt(page, 6);
  const asked = (await debugCalls(page)).length;
  await page.locator('#vl-debug-tree button').nth(0).click();
  await shownAt(page, 3);
  assert.deepEqual((await debugCalls(page)).slice(asked), [requestOf('debug_if_zero_past'), requestOf('debug_if_zero_end')]);
  const shown = await controls(page);
  assert.deepEqual(shown.method, [`${methodNames.exact} · ${engineCall('debug_if_zero_end').answer.accuracy.class}`, 'vl-badge ok']);
  assert.deepEqual(shown.slider, ['3', '3']);
  assert.deepEqual(errors, []);
}

// The item marked as the next step: its title and the qubits it is drawn on.
const marked = (page) =>
  page.evaluate(() => [...document.querySelectorAll('#vl-diagram .qc-item.qc-step')].map((g) => [g.querySelector(':scope > title').textContent, g.getAttribute('data-qubits')]));

test('a measurement next is marked on the drawing as a gate is: the one on its wire, placed by the outline asked once', async () => {
  const { page, errors } = await openFrame('debug_bell_first', 'debug_bell_0', 'debug_bell_1', 'debug_bell_2', 'debug_bell_3', 'debug_bell_branches', 'debug_bell_outline');
  await page.click('#vl-debug-start');
  await shownAt(page, 0);
  const forward = () => page.click('.vl-dbg-controls button:nth-of-type(3)');
  await forward();
  await shownAt(page, 1);
  await forward();
  await shownAt(page, 2);
  assert.equal(engineCall('debug_bell_2').answer.next.kind, 'measure');
  await page.waitForSelector('#vl-diagram .qc-item.qc-measure.qc-step, #vl-diagram .qc-step .qc-measure');
  assert.deepEqual(await marked(page), [['M0 on q0', '0']]);
  await forward();
  await shownAt(page, 3);
  await page.waitForFunction(() => document.querySelector('#vl-diagram .qc-item.qc-step')?.getAttribute('data-qubits') === '1');
  assert.deepEqual(await marked(page), [['M1 on q1', '1']]);
  const outlines = (await debugCalls(page)).filter((c) => c.args.outline === true);
  assert.deepEqual(outlines, [requestOf('debug_bell_outline')]);
  assert.deepEqual(errors, []);
});

// Whether the marked item lies inside the drawing's visible box, with the box's and the side
// column's scroll.
const inView = (page) =>
  page.evaluate(() => {
    const box = document.querySelector('#vl-diagram');
    const item = box.querySelector('.qc-item.qc-step');
    const b = box.getBoundingClientRect();
    const r = item.getBoundingClientRect();
    const left = b.left + box.clientLeft;
    const top = b.top + box.clientTop;
    const inside = r.left >= left && r.right <= left + box.clientWidth && r.top >= top && r.bottom <= top + box.clientHeight;
    // In the window: inside the side column's visible part, as the person sees it.
    const column = document.querySelector('.vl-side').getBoundingClientRect();
    const seen = (rect) => rect.top >= Math.max(0, column.top) && rect.bottom <= Math.min(innerHeight, column.bottom);
    const controls = document.querySelector('.vl-dbg-controls').getBoundingClientRect();
    return {
      inside,
      windowed: seen(r),
      controls: seen(controls),
      scrolled: box.scrollLeft,
      side: document.querySelector('.vl-side').scrollTop,
      op: item.getAttribute('data-op'),
    };
  });

for (const [size, lang] of [
  [{ width: 1280, height: 800 }, 'en'],
  [{ width: 1280, height: 800 }, 'zh-CN'],
  [{ width: 1920, height: 1080 }, 'en'],
  [{ width: 1920, height: 1080 }, 'zh-CN'],
]) {
  test(`at ${size.width}×${size.height} in ${lang} stepping brings the marked step into the window and inside the drawing's box, and a step already in view moves nothing`, async () => {
    const server = await session.server();
    if (lang !== 'en') server.setRootAttributes({ 'data-lang': lang });
    const names = ['layout_bell', 'layout_long', 'debug_long_first', 'debug_long_0', 'debug_long_branches', 'debug_long_24', 'debug_long_23', 'debug_long_outline'];
    const { page, errors } = await session.open(server, { frame: true, bridge: { ...DESKTOP, ...engineCases(...names) } });
    await page.waitForFunction(frameBuilt);
    await page.evaluate(() => window.velmora.ready);
    await page.setViewportSize(size);
    await edit(page, program('debug_long_first'));
    await page.waitForFunction((n) => document.querySelectorAll('#vl-diagram .qc-item').length === n, 26);
    const slider = '#vl-debug-slider';
    await page.click('#vl-debug-start');
    await page.waitForFunction(([s, n]) => document.querySelector(s).max === n, [slider, String(engineCall('debug_long_0').answer.length)]);
    const wide = await page.evaluate(() => {
      const box = document.querySelector('#vl-diagram');
      return box.scrollWidth > box.clientWidth;
    });
    assert.equal(wide, true, 'the drawing is wider than its box');
    assert.equal((await inView(page)).scrolled, 0);
    // The person has scrolled the side column down to the debugger's figures: the drawing,
    // above the debugger, is out of the window.
    await page.evaluate(() => document.querySelector('#vl-debug-body').scrollIntoView({ block: 'start' }));
    assert.equal((await inView(page)).windowed, false, 'the drawing scrolled out of the window');
    // To the last measurement, far right: marked and scrolled into the box.
    await page.evaluate((s) => {
      const el = document.querySelector(s);
      el.value = '24';
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, slider);
    // The measurement carries no operation number.
    await page.waitForFunction(() => document.querySelector('#vl-diagram .qc-item.qc-step .qc-measure') !== null);
    const far = await inView(page);
    assert.equal(far.inside, true);
    // The step is brought into the window, and the debugger's buttons stay in it.
    assert.equal(far.windowed, true, JSON.stringify(far));
    assert.equal(far.controls, true, JSON.stringify(far));
    assert.equal(far.op, null, 'a measurement is marked');
    assert.ok(far.scrolled > 0);
    // The measurement is named in the page's words, not in the engine's English label.
    const { next } = engineCall('debug_long_24').answer;
    const named = await page.textContent('#vl-debug-next');
    if (lang === 'en') assert.ok(named.includes(`measure q${next.qubits[0]} into bit ${next.bit}`), named);
    else assert.ok(named.includes(`测量 q${next.qubits[0]} 到比特 ${next.bit}`) && !/into|bit\b/.test(named), named);
    // One step back: the cx beside it is in view already, so nothing scrolls.
    await page.click('.vl-dbg-controls button:nth-of-type(2)');
    await page.waitForFunction(() => document.querySelector('#vl-diagram .qc-item.qc-step')?.getAttribute('data-op') === '23');
    const back = await inView(page);
    assert.deepEqual(back, { ...far, op: '23' });
    assert.deepEqual(errors, []);
  });
}
