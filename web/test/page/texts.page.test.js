// The page chooses its language once, when its script loads, from the root element, the
// stored choice and the browser's preferred languages, in that order.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { desktopBridge } from '../harness/index.js';
import { addProbe, pageSession } from './session.js';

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

// The panes folded in the side column keep their own words in English, but their headings are
// the page's from the start, before any is opened.
test('in Simplified Chinese the folded panes are headed in Chinese before they are opened, their panes still in English', async () => {
  const server = await session.server();
  server.setRootAttributes({ 'data-lang': 'zh-CN' });
  const { page, errors } = await session.open(server, { frame: true, bridge: desktopBridge() });
  await page.waitForFunction(() => window.velmora !== undefined);
  await page.evaluate(() => window.velmora.ready);
  const folds = await page.evaluate(() =>
    ['#vl-qec-pane', '#vl-land-pane', '#vl-pulse-pane'].map((id) => {
      const fold = document.querySelector(id);
      return [fold.open, fold.lang, fold.querySelector('summary').lang, fold.querySelector('summary').textContent];
    }),
  );
  assert.deepEqual(folds, [
    [false, 'en', 'zh-CN', '纠错'],
    [false, 'en', 'zh-CN', '能量景观三态变量上的低能量状态；经典模拟，其焦耳数已计价'],
    [false, 'en', 'zh-CN', '脉冲各帧上的调度，以及按主方程对它的一次运行'],
  ]);
  assert.deepEqual(errors, []);
});
