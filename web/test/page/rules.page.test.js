// The rules for proposals and the feature switches in the framed page, on the engine's own
// answers: held lines marked in the editor and on the diagram, the rules form and the locks
// object it sends (empty while the feature "rules" is off), holding the selected lines and
// keeping the next proposal to them; every feature on with nothing stored, a feature turned
// off and on without a reload, a feature a study fixes.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, frameBuilt, policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const BRIDGE = {
  ...desktopBridge(),
  ...engineCases('layout_bell', 'layout_held', 'layout_cancelling', 'critique_bell', 'critique_cancelling', 'critique_held', 'locks_held', 'locks_check_gates', 'locks_check_none', 'locks_brief'),
};
// The program held from line 3 ("// @lock") to line 6 ("// @unlock").
const HELD = JSON.parse(engineCall('locks_held').args.args).source;

async function openFrame(before = []) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: BRIDGE, before });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const locksCalls = async (page, name) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'locks' && c.args.name === name).map((c) => JSON.parse(c.args.args));
// The lines of the editor marked held (all of a short program is on screen).
const heldLines = (page) =>
  page.$$eval('.cm-content .cm-line', (lines) => lines.map((l, i) => (l.classList.contains('vl-held-line') ? i + 1 : 0)).filter(Boolean));
const offClasses = (page) => page.$eval('#velmora', (root) => [...root.classList].filter((c) => c.startsWith('vl-off-')));

async function heldProgram(page) {
  await page.evaluate((s) => window.velmora.setProgram(s), HELD);
  await page.waitForFunction(
    ([record, s]) => window[record].calls.some((c) => c.command === 'layout' && c.args.qasm === s),
    [BRIDGE_RECORD, HELD],
  );
  await page.waitForFunction(() => document.querySelector('#vl-rules-count').textContent !== '');
}

test('lines 3 to 6 between "// @lock" and "// @unlock" are held: marked in the editor and, by the engine, on the diagram', async () => {
  const { page, errors } = await openFrame();
  assert.deepEqual(await heldLines(page), []);
  await heldProgram(page);
  assert.deepEqual(await heldLines(page), [3, 4, 5, 6]);
  const held = engineAnswer('locks_held');
  assert.deepEqual(held.held, [[3, 6]]);
  assert.deepEqual((await locksCalls(page, 'held')).at(-1), { source: HELD, inputs: {} });
  await page.waitForFunction(() => document.querySelector('#vl-diagram .qc-held') !== null);
  assert.deepEqual(
    await page.$$eval('#vl-diagram .qc-item.qc-held', (els) => els.map((e) => e.getAttribute('data-op'))),
    held.ops.map(String),
  );
  // The held lines count as one rule.
  assert.deepEqual(await page.$eval('#vl-rules-count', (b) => [b.textContent, b.classList.contains('ok')]), ['1', true]);

  // Unlocking the lines takes their marks away at once.
  await page.evaluate(() => window.velmora.setProgram(window.velmora.program().replace('// @unlock\n', '')));
  assert.deepEqual(await heldLines(page), [3, 4, 5, 6, 7]);
  assert.deepEqual(errors, []);
  assert.deepEqual(await policyViolations(page), []);
});

test('the gates field "H, cx  T" reads h, cx, t; the engine checks a proposal with the rules, or with none while "rules" is off', async () => {
  const { page, errors } = await openFrame();
  // Each field down the pane is as tall as its label and input, with no empty band under it.
  const tallest = await page.evaluate(() => {
    const pane = document.querySelector('#vl-rules');
    const wasOpen = pane.open;
    pane.open = true;
    const below = [...pane.querySelectorAll('.vl-field')].map((f) => {
      const input = f.querySelector('input, select, textarea').getBoundingClientRect();
      return f.getBoundingClientRect().bottom - input.bottom;
    });
    pane.open = wasOpen;
    return Math.max(...below);
  });
  assert.ok(tallest < 2, `a field ends ${tallest} px below its input`);
  await heldProgram(page);
  await page.click('#vl-rules > summary');
  await page.fill('#vl-rules-gates', 'H, cx  T');
  await page.press('#vl-rules-gates', 'Tab');
  assert.deepEqual(await page.evaluate(() => window.velmora.rules.locks()), { gates: ['h', 'cx', 't'] });
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.rules'))).gates, 'H, cx  T');
  assert.equal(await page.textContent('#vl-rules-count'), '2');

  await page.fill('#vl-rules-gates', 'H, cx');
  await page.press('#vl-rules-gates', 'Tab');
  const { base, proposed } = JSON.parse(engineCall('locks_check_gates').args.args);
  const checked = await page.evaluate(([b, p]) => window.velmora.checkRules(b, p), [base, proposed]);
  const judged = engineAnswer('locks_check_gates');
  assert.deepEqual(checked, judged);
  assert.equal(judged.ok, false);
  assert.deepEqual((await locksCalls(page, 'check')).at(-1).locks, { gates: ['h', 'cx'] });
  const brief = await page.evaluate(() => window.velmora.rulesBrief());
  assert.deepEqual(brief, engineAnswer('locks_brief').rules);
  assert.deepEqual((await locksCalls(page, 'brief')).at(-1), { base: HELD, locks: { gates: ['h', 'cx'] } });

  // With the feature off the block is hidden, the form keeps its values, and nothing is sent.
  await page.evaluate(() => window.velmora.features.set('rules', false));
  assert.deepEqual(await offClasses(page), ['vl-off-rules']);
  assert.equal(await page.isVisible('#vl-rules'), false);
  const unruled = await page.evaluate(([b, p]) => window.velmora.checkRules(b, p), [base, proposed]);
  assert.deepEqual(unruled, engineAnswer('locks_check_none'));
  assert.deepEqual((await locksCalls(page, 'check')).at(-1), { base, proposed, locks: {}, inputs: {} });
  assert.deepEqual(await page.evaluate(() => window.velmora.rules.locks()), { gates: ['h', 'cx'] });
  assert.deepEqual(errors, []);
});

test('rules kept that do not read, cut short or edited, are set aside as they were, said and opened; a rule changed keeps them aside', async () => {
  const whole = JSON.stringify({ gates: 'h cx', qubits: true, avoid_gates: 'swap', avoid_text: '', region: [2, 4] });
  const said = 'The rules kept in this app did not read, so none hold now. They are set aside in this app as they were, not deleted; download them to keep them.';
  for (const [what, text] of [
    ['cut short', whole.slice(0, 30)],
    ['a region that runs backwards', whole.replace('[2,4]', '[4,2]')],
    ['gates that are not a text', JSON.stringify({ gates: ['h', 'cx'] })],
    ['a region past 2^53', whole.replace('[2,4]', '[2,1e300]')],
    ['held qubits that are a word', whole.replace('"qubits":true', '"qubits":"yes"')],
  ]) {
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.rules', ${JSON.stringify(text)});`]);
    await page.waitForSelector('#vl-rules-aside .vl-note');
    assert.equal(await page.textContent('#vl-rules-aside .vl-note'), said, what);
    assert.equal(await page.evaluate(() => document.querySelector('#vl-rules').open), true, what);
    assert.deepEqual(await page.evaluate(() => window.velmora.rules.locks()), {}, what);
    await page.fill('#vl-rules-avoid-gates', 'swap');
    await page.press('#vl-rules-avoid-gates', 'Tab');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.rules'))).avoid_gates, 'swap', what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.rules-set-aside')), text, what);
    assert.equal(await page.textContent('#vl-rules-aside-download'), 'Download the set-aside rules', what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('holding the selected lines marks them in one edit; the next proposal kept to lines until the chip is cleared', async () => {
  const { page, errors } = await openFrame();
  const select = (first, last) =>
    page.evaluate(([a, z]) => {
      const { view } = window.velmora;
      // To the very start of the line after the last: that line does not count.
      view.dispatch({ selection: { anchor: view.state.doc.line(a).from, head: view.state.doc.line(z + 1).from } });
    }, [first, last]);
  const before = await page.evaluate(() => window.velmora.program());
  await page.click('#vl-rules > summary');
  assert.equal(await page.getAttribute('#vl-rules-hold', 'title'), 'Mark them with // @lock and // @unlock: no proposal may change them');
  await select(5, 6);
  await page.click('#vl-rules-hold');
  const lines = before.split('\n');
  assert.equal(await page.evaluate(() => window.velmora.program()), [...lines.slice(0, 4), '// @lock', ...lines.slice(4, 6), '// @unlock', ...lines.slice(6)].join('\n'));
  assert.equal(await page.textContent('#vl-status'), 'Held lines 5 to 6: no proposal may change them. Delete the markers to let them go.');
  assert.deepEqual(await heldLines(page), [5, 6, 7, 8]);
  await page.evaluate((s) => window.velmora.setProgram(s), before);

  await select(3, 4);
  await page.click('#vl-rules-keep');
  // The chip follows the rules' own change, which may settle after the click returns.
  await page.waitForFunction(() => document.querySelector('#vl-rules-region')?.textContent !== '');
  assert.equal(await page.textContent('#vl-rules-region'), 'Only lines 3 to 4, for the next proposal ✕');
  assert.equal(await page.getAttribute('#vl-rules-region .vl-chip-x', 'aria-label'), 'Keep to no lines');
  // The engine's count of held regions arriving while the ✕ is pressed leaves the button under
  // the press, so the click is not lost.
  assert.equal(await page.evaluate(() => {
    const pressed = document.querySelector('#vl-rules-region .vl-chip-x');
    window.velmora.rules.show(2);
    return pressed === document.querySelector('#vl-rules-region .vl-chip-x');
  }), true);
  assert.deepEqual(await page.evaluate(() => [window.velmora.rules.region(), window.velmora.rules.locks()]), [[3, 4], { region: [3, 4] }]);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.rules'))).region, [3, 4]);
  await page.click('#vl-rules-region .vl-chip-x');
  await page.waitForFunction(() => document.querySelector('#vl-rules-region')?.textContent === '');
  assert.equal(await page.textContent('#vl-rules-region'), '');
  assert.deepEqual(await page.evaluate(() => [window.velmora.rules.region(), window.velmora.rules.locks()]), [null, {}]);
  assert.equal(await page.textContent('#vl-rules-count'), '');
  assert.deepEqual(errors, []);
});

test('with nothing stored every feature is on; turning one off and on sets and takes its class without a reload', async () => {
  const { page, errors } = await openFrame();
  assert.deepEqual(await offClasses(page), []);
  await page.evaluate(() => {
    window.notReloaded = true;
    document.querySelector('.vl-side').append(window.probe.dom.element('section', { class: 'vl-pane vl-wb', id: 'stand-in-workbench' }, 'w'));
    document.querySelector('#vl-features').open = true;
  });
  const boxes = await page.$$eval('#vl-features input', (els) => els.map((e) => [e.dataset.flag, e.checked, e.disabled]));
  assert.equal(boxes.length, 11);
  assert.ok(boxes.every(([, on, fixed]) => on && !fixed));
  assert.equal(await page.textContent('#vl-features .vl-note'), 'Turn any feature off; the Velmora keeps your choice in this app.');
  assert.equal(await page.isVisible('#stand-in-workbench'), true);

  await page.click('#vl-features [data-flag="workbench"]');
  assert.deepEqual(await offClasses(page), ['vl-off-workbench']);
  assert.equal(await page.isVisible('#stand-in-workbench'), false);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.flags'))), { set: { workbench: false }, locked: null });
  await page.click('#vl-features [data-flag="workbench"]');
  assert.deepEqual(await offClasses(page), []);
  assert.equal(await page.isVisible('#stand-in-workbench'), true);

  // The critique off: its block hidden and, from the next drawing, no smell marked on it.
  await page.evaluate((s) => window.velmora.setProgram(s), engineCall('critique_cancelling').args.qasm);
  await page.waitForSelector('#vl-diagram .qc-flag');
  await page.click('#vl-features [data-flag="critique"]');
  assert.equal(await page.isVisible('#vl-critique'), false);
  await page.waitForFunction(() => document.querySelector('#vl-diagram .qc-flag') === null);
  // The predict-first box goes with its feature.
  await page.click('#vl-features [data-flag="predict_first"]');
  assert.equal(await page.isVisible('#vl-predict-first'), false);
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  assert.deepEqual(errors, []);
});

test('feature switches kept that do not read whole are set aside as they were: every feature is on, the list says so and opens', async () => {
  const said = 'The feature switches kept in this app did not read, so every feature is on again. They are set aside in this app as they were, not deleted; download them to keep them.';
  for (const [what, text] of [
    ['a switch that is 0', JSON.stringify({ set: { workbench: false, taste: 0 }, locked: null })],
    ['switches that are a list', JSON.stringify({ set: ['workbench'], locked: null })],
  ]) {
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.flags', ${JSON.stringify(text)});`]);
    assert.deepEqual(await offClasses(page), [], what);
    await page.waitForSelector('#vl-flags-aside .vl-note');
    assert.equal(await page.evaluate(() => document.querySelector('#vl-features').open), true, what);
    assert.equal(await page.textContent('#vl-flags-aside .vl-note'), said, what);
    await page.click('#vl-features [data-flag="rules"]');
    assert.deepEqual(await offClasses(page), ['vl-off-rules'], what);
    const kept = await page.evaluate(() => [localStorage.getItem('kiv.velmora.flags-set-aside'), JSON.parse(localStorage.getItem('kiv.velmora.flags'))]);
    assert.deepEqual(kept, [text, { set: { rules: false }, locked: null }], what);
    assert.equal(await page.textContent('#vl-flags-aside-download'), 'Download the set-aside switches', what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

// A later page's feature is its own: its switch is kept beside this page's and used by none.
test('a switch of a feature this page does not have is kept through the person’s choices and a reload; nothing is set aside', async () => {
  const text = JSON.stringify({ set: { workbench: false, teleport: false }, locked: null });
  const { page, errors } = await openFrame([`if (!sessionStorage.getItem('kept')) { sessionStorage.setItem('kept', '1'); localStorage.setItem('kiv.velmora.flags', ${JSON.stringify(text)}); }`]);
  assert.deepEqual(await offClasses(page), ['vl-off-workbench']);
  await page.evaluate(() => (document.querySelector('#vl-features').open = true));
  await page.click('#vl-features [data-flag="rules"]');
  assert.deepEqual((await offClasses(page)).sort(), ['vl-off-rules', 'vl-off-workbench']);
  const stored = () => page.evaluate(() => [JSON.parse(localStorage.getItem('kiv.velmora.flags')), localStorage.getItem('kiv.velmora.flags-set-aside')]);
  assert.deepEqual(await stored(), [{ set: { workbench: false, rules: false, teleport: false }, locked: null }, null]);
  await page.reload();
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  assert.deepEqual((await offClasses(page)).sort(), ['vl-off-rules', 'vl-off-workbench']);
  await page.evaluate(() => (document.querySelector('#vl-features').open = true));
  await page.click('#vl-features [data-flag="workbench"]');
  assert.deepEqual(await stored(), [{ set: { workbench: true, rules: false, teleport: false }, locked: null }, null]);
  assert.equal(await page.isVisible('#vl-flags-aside'), false);
  assert.deepEqual(errors, []);
});

test('a feature a study fixes off stays off: its box is disabled and ticking it changes nothing', async () => {
  const { page, errors } = await openFrame([
    `localStorage.setItem('kiv.velmora.flags', ${JSON.stringify(JSON.stringify({ set: { workbench: true } }))});`,
  ]);
  // The lock the frame sets once the engine has checked a study record.
  await page.evaluate(() => window.velmora.features.lock({ workbench: false, predict_first: true }));
  assert.deepEqual(await offClasses(page), ['vl-off-workbench']);
  await page.evaluate(() => {
    document.querySelector('#vl-features').open = true;
  });
  assert.equal(
    await page.textContent('#vl-features .vl-note'),
    'The study you take part in sets the ones it names, so that each can be compared against a control; leave the study to change those.',
  );
  assert.deepEqual(await page.$eval('#vl-features [data-flag="workbench"]', (e) => [e.checked, e.disabled]), [false, true]);
  await page.click('#vl-features [data-flag="workbench"]', { force: true });
  await page.evaluate(() => window.velmora.features.set('workbench', true));
  assert.deepEqual(await offClasses(page), ['vl-off-workbench']);
  assert.deepEqual(await page.$eval('#vl-features [data-flag="workbench"]', (e) => [e.checked, e.disabled]), [false, true]);
  // Fixed on by the study, predict-first is ticked and cannot be unticked.
  assert.deepEqual(await page.$eval('#vl-predict-first', (e) => [e.checked, e.disabled]), [true, true]);

  await page.evaluate(() => window.velmora.features.unlock());
  assert.deepEqual(await offClasses(page), []);
  assert.deepEqual(await page.$eval('#vl-predict-first', (e) => [e.checked, e.disabled]), [false, false]);
  assert.deepEqual(errors, []);
});

// The settings the page keeps as one switch, each holding what this page does not read, and
// the control that writes it.
const UNREAD_SETTINGS = [
  ['kiv.velmora.predict-first', 'true', '#vl-predict-first'],
  ['kiv.velmora.course-open', 'yes', '#vl-course-open'],
  ['kiv.velmora.organic', '{"mode":"own way","by":"a later page"}', '#vl-organic'],
];

test('a setting of one switch holding what this page does not read is kept aside as the page starts, stays there through three writes and a reload, and is said', async () => {
  const said = {
    en: ['A setting kept in this app (predict first, the course left open, exploring on your own or the language) held a value this page does not read, so it is back to its default. It is set aside in this app as it was, not deleted; download it to keep it.', 'It holds neither "1" nor "0", the only two values this page keeps there.'],
    'zh-CN': ['本应用中保存的一项设置（先预测、课程保持打开、自行探索或界面语言）保存着此页面无法读取的值，因此已恢复为默认。它已按原样在本应用中另行保存，没有删除；可以下载保留它。', '它既不是 "1" 也不是 "0"，而此页面在该处只保存这两个值。'],
  };
  for (const [key, text, control] of UNREAD_SETTINGS) {
    for (const locale of ['en', 'zh-CN']) {
      const seed = { [key]: text, 'kiv.velmora.locale': locale };
      const { page, errors } = await openFrame([`if (!sessionStorage.getItem('kept')) { sessionStorage.setItem('kept', '1'); for (const [k, v] of Object.entries(${JSON.stringify(seed)})) localStorage.setItem(k, v); }`]);
      const stored = () => page.evaluate((k) => [localStorage.getItem(k), localStorage.getItem(`${k}-set-aside`), localStorage.getItem(`${k}-set-aside-2`)], key);
      // Kept aside as the frame starts, and not written over while nothing changed it.
      assert.deepEqual(await stored(), [text, text, null], `${key} ${locale}`);
      for (let i = 0; i < 3; i += 1) {
        const before = (await stored())[0];
        await page.$eval(control, (c) => c.click());
        await page.waitForFunction(([k, was]) => localStorage.getItem(k) !== was, [key, before]);
      }
      const [written, aside, second] = await stored();
      assert.deepEqual([/^[01]$/.test(written), aside, second], [true, text, null], `${key} ${locale}`);
      await page.reload();
      await page.waitForFunction(frameBuilt);
      await page.evaluate(() => window.velmora.ready);
      assert.deepEqual(await stored(), [written, text, null], `${key} ${locale}`);
      await page.waitForSelector('#vl-settings-aside .vl-note');
      assert.equal(await page.evaluate(() => document.querySelector('#vl-features').open), true);
      const notes = await page.$$eval('#vl-settings-aside .vl-note:not([hidden])', (els) => els.map((e) => e.textContent));
      assert.deepEqual(notes, said[locale], `${key} ${locale}`);
      assert.deepEqual(errors, [], `${key} ${locale}`);
      await page.close();
    }
  }
});
