// The page chooses its language once, when its script loads, from the root element, the
// stored choice and the browser's preferred languages, in that order.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { desktopBridge, engineAnswer, engineCases, frameBuilt } from '../harness/index.js';
import { addProbe, pageSession } from './session.js';
import { engineTexts, englishLeft, visibleTexts } from './words.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const preferring = (languages) =>
  `Object.defineProperty(Navigator.prototype, 'languages', { get: () => ${JSON.stringify(languages)} });`;
const storing = (locale) => `localStorage.setItem('kiv.velmora.locale', ${JSON.stringify(locale)});`;

const pageLanguage = (page) =>
  page.evaluate(() => ({ chosen: window.probe.texts.currentLocale(), lang: document.documentElement.lang }));

const cases = [
  { name: 'de-DE, zh-TW, en-GB preferred', before: [preferring(['de-DE', 'zh-TW', 'en-GB'])], locale: 'en' },
  { name: 'fr, zh-Hans-CN preferred', before: [preferring(['fr', 'zh-Hans-CN'])], locale: 'zh-CN' },
  { name: 'a stored "fr"', before: [preferring(['zh-CN']), storing('fr')], locale: 'zh-CN' },
  { name: 'data-lang zh-CN and a stored "en"', root: { 'data-lang': 'zh-CN' }, before: [storing('en')], locale: 'zh-CN' },
  { name: 'a stored "zh-CN" and English preferred', before: [preferring(['en-US']), storing('zh-CN')], locale: 'zh-CN' },
];

for (const c of cases) {
  test(`${c.name}: the page speaks "${c.locale}"`, async () => {
    const server = await session.server();
    if (c.root) server.setRootAttributes(c.root);
    const { page, errors } = await session.open(server, { before: c.before });
    assert.deepEqual(await pageLanguage(page), { chosen: c.locale, lang: c.locale });
    assert.deepEqual(errors, []);
  });
}

test('in Simplified Chinese a text comes from its table, and the words are marked machine-assisted', async () => {
  const server = await session.server();
  server.setRootAttributes({ 'data-lang': 'zh-CN' });
  const { page } = await session.open(server);
  const seen = await page.evaluate(() => {
    const { text, machineAssisted } = window.probe.texts;
    return {
      reach: text('frame.method_reach', { method: 'mps' }),
      missing: text('frame.no_such_text'),
      assisted: machineAssisted(),
    };
  });
  assert.deepEqual(seen, { reach: 'mps（至多 {n} 个量子比特）', missing: 'frame.no_such_text', assisted: true });
});

// The desktop keeps what the page keeps in the app: nothing of it is "in this browser" there,
// in either language; a page in a plain browser keeps saying so.
test('the desktop window words where things are kept as the app, in both languages; a browser keeps its own words', async () => {
  const keys = ['course.kept', 'course.not_kept', 'flags.note', 'taste.set_aside', 'frame.settings_set_aside', 'device.set_aside', 'flags.set_aside'];
  const wordsIn = async (lang, bridge) => {
    const server = await session.server();
    server.setRootAttributes({ 'data-lang': lang });
    const { page } = await session.open(server, bridge ? { bridge: desktopBridge() } : {});
    return page.evaluate((list) => list.map((key) => window.probe.texts.text(key)), keys);
  };
  for (const lang of ['en', 'zh-CN']) {
    const desktop = await wordsIn(lang, true);
    const browser = await wordsIn(lang, false);
    assert.deepEqual(desktop.filter((t) => /browser|浏览器/.test(t)), [], `${lang}: ${desktop.join(' | ')}`);
    assert.ok(browser.every((t) => /browser|浏览器/.test(t)), `${lang}: ${browser.join(' | ')}`);
  }
});

test('choosing another language in the list stores it and reloads the page in it', async () => {
  const server = await session.server();
  const { page } = await session.open(server, { before: [preferring(['en-GB'])] });
  const list = await page.evaluate(() => {
    const select = window.probe.texts.languageList();
    select.id = 'probe-lang';
    document.body.append(select);
    return {
      label: select.getAttribute('aria-label'),
      options: [...select.options].map((o) => [o.value, o.textContent, o.selected]),
    };
  });
  assert.deepEqual(list, {
    label: 'Language',
    options: [
      ['en', 'English', true],
      ['zh-CN', '简体中文', false],
    ],
  });
  await Promise.all([page.waitForEvent('load'), page.selectOption('#probe-lang', 'zh-CN')]);
  await addProbe(page);
  assert.deepEqual(await pageLanguage(page), { chosen: 'zh-CN', lang: 'zh-CN' });
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.locale')), 'zh-CN');
});

test('a locale without a table is neither stored nor reloaded', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const outcome = await page.evaluate(() => {
    let reloaded = false;
    window.probe.texts.setLocale('fr', () => {
      reloaded = true;
    });
    return { reloaded, stored: localStorage.getItem('kiv.velmora.locale') };
  });
  assert.deepEqual(outcome, { reloaded: false, stored: null });
});

// The panes folded in the side column are headed in the page's language before any is opened,
// and once opened and used (a code drawn, a qubit flipped and decoded; the example landscape
// run; the pulse example drawn and run) every word of theirs is Chinese but for names and what
// the engine wrote.
const PANE_CALLS = [
  'qec_code_surface3',
  'verify_qec_code',
  'qec_decode_one',
  'verify_qec_decode',
  'landscape_example_run',
  'verify_landscape_example_run',
  'pulse_schedule_bell',
  'pulse_schedule_example',
  'verify_pulse_schedule_example',
  'run_pulse_example',
  'verify_run_pulse_example',
];

test('in Simplified Chinese the error-correction, landscape and pulse panes speak Chinese, headings first', async () => {
  const server = await session.server();
  server.setRootAttributes({ 'data-lang': 'zh-CN' });
  const bridge = { ...desktopBridge(), ...engineCases(...PANE_CALLS) };
  bridge.run_job = engineCases('run_pulse_example', 'run_bell').run_job;
  const { page, errors } = await session.open(server, { frame: true, bridge });
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  const FOLDS = ['#vl-qec-pane', '#vl-land-pane', '#vl-pulse-pane'];
  const folds = await page.evaluate((ids) => ids.map((id) => [document.querySelector(id).open, document.querySelector(`${id} summary`).textContent]), FOLDS);
  assert.deepEqual(folds, [
    [false, '纠错'],
    [false, '能量景观三态变量上的低能量状态；经典模拟，其焦耳数已计价'],
    [false, '脉冲各帧上的调度，以及按主方程对它的一次运行'],
  ]);

  await page.click('#vl-qec-pane > summary');
  await page.waitForSelector('#vl-qec-lattice svg');
  await page.click('#vl-qec-lattice [data-qubit="4"]');
  await page.click('#vl-qec-decode');
  await page.waitForFunction(() => document.querySelector('#vl-qec-result').dataset.logical !== undefined);

  await page.click('#vl-land-pane > summary');
  await page.click('#vl-land-run');
  await page.waitForFunction(
    () => !['编写一个程序，或运行示例。', '正在参考成员上运行…'].includes(document.querySelector('#vl-land-receipt').textContent) && !document.querySelector('#vl-land-run').disabled,
  );

  await page.click('#vl-pulse-pane > summary');
  await page.waitForFunction(() => !document.querySelector('#vl-pulse-draw')?.disabled && document.querySelector('#vl-pulse-summary')?.textContent.endsWith('载入脉冲示例即可看到一个调度。'));
  await page.click('#vl-pulse-example');
  await page.waitForSelector('#vl-pulse-timeline svg');
  await page.click('#vl-pulse-run');
  await page.waitForSelector('#vl-pulse-counts .vl-bar');

  const said = await page.evaluate(() => ({
    decode: document.querySelector('#vl-qec-decode').textContent,
    decoder: document.querySelector('#vl-qec-decoder option').textContent,
    result: document.querySelector('#vl-qec-result').textContent,
    operations: [...document.querySelectorAll('#vl-land-op option')].map((o) => o.textContent),
    state: document.querySelector('#vl-land-state').textContent,
    receipt: document.querySelector('#vl-land-receipt').textContent,
    pulse: [...document.querySelectorAll('#vl-pulse .vl-shortcuts-head button')].map((b) => b.textContent),
    summary: document.querySelector('#vl-pulse-summary').textContent,
    run: document.querySelector('#vl-pulse-result').textContent,
  }));
  assert.equal(said.decode, '解码');
  assert.equal(said.decoder, '精确匹配');
  assert.match(said.result, /^精确匹配：纠正作用于量子比特 [\d, ]+（权重 \d+），能够解释该症状。.*已封存；封存在此处验证通过。$/);
  assert.deepEqual(said.operations, ['运行', '重放种子', '扫描温度', '与经典方法比较']);
  assert.match(said.state, /^状态 \S+，能量 \S+；/);
  assert.match(said.receipt, /^由 did:key:\S+ 封存；封存在此处验证通过/);
  assert.deepEqual(said.pulse, ['绘制调度', '在脉冲模拟器上运行', '载入脉冲示例']);
  assert.match(said.summary, /^\d+ 个采样点（\S+ ns），dt = \S+ ns，共 \d+ 个帧：.*调度已封存，其封存在此处验证通过。$/);
  assert.match(said.run, /结果已封存，其封存在此处验证通过。$/);

  const written = engineTexts(PANE_CALLS.map(engineAnswer));
  const left = [];
  for (const within of ['#vl-qec', '#vl-land', '#vl-pulse']) left.push(...englishLeft(await page.evaluate(visibleTexts, { engineTexts: written, within })));
  assert.deepEqual(left, []);
  assert.deepEqual(errors, []);
});
