// Stored state and the run history when the page's storage refuses: the interface keeps
// its defaults, keeps working, and keeps the history in memory for the page's life; runs kept
// that do not read are not listed and are said, with a download.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, frameBuilt } from '../harness/index.js';
import { addProbe, pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const FULL_STORAGE = `Storage.prototype.setItem = function () {
  throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
};`;

const NO_DATABASE = `IDBFactory.prototype.open = function () {
  throw new DOMException('the database is blocked here', 'SecurityError');
};`;

const entry = (i) => ({
  key: `digest-${i}`,
  saved: Date.UTC(2024, 0, 1, 9, 0, i),
  where: 'this computer',
  title: `qubit[2] q; // run ${i}`,
  job: { method: 'stabilizer', request: { qasm: `// run ${i}` } },
});

test('a store that throws a quota error leaves every default, and the page goes on', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server, { before: [FULL_STORAGE] });
  const outcome = await page.evaluate(async () => {
    const { stored, texts, createRunHistory } = window.probe;
    const samples = {
      'kiv.velmora.draft': 'qubit q;',
      'kiv.velmora.predict-first': true,
      'kiv.velmora.inputs': { n: 5 },
      'kiv.velmora.locale': 'zh-CN',
    };
    const defaults = Object.fromEntries(stored.STORED_KEYS.map((key) => [key, stored.readStored(key)]));
    const written = stored.STORED_KEYS.map((key) => stored.writeStored(key, samples[key] ?? defaults[key]));
    const after = Object.fromEntries(stored.STORED_KEYS.map((key) => [key, stored.readStored(key)]));
    let reloads = 0;
    texts.setLocale('zh-CN', () => reloads++);
    const history = createRunHistory();
    await history.add({ key: 'a', saved: 1, where: 'this browser', title: 't', job: {} });
    return {
      anyWritten: written.some(Boolean),
      unchanged: JSON.stringify(after) === JSON.stringify(defaults),
      reloads,
      listed: (await history.list()).map((e) => e.key),
      text: texts.text('frame.run'),
    };
  });
  assert.deepEqual(outcome, { anyWritten: false, unchanged: true, reloads: 1, listed: ['a'], text: '▶ Run' });
  assert.deepEqual(errors, []);
});

test('with the database blocked, runs list for the life of the page and are gone after a reload', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server, { before: [NO_DATABASE] });
  const add = (entries) =>
    page.evaluate(async (list) => {
      const history = window.probe.createRunHistory();
      for (const e of list) await history.add(e);
      return (await history.list()).map((e) => e.key);
    }, entries);
  assert.deepEqual(await add([entry(1), entry(2), entry(1)]), ['digest-1', 'digest-2']);
  await page.reload();
  await addProbe(page);
  assert.deepEqual(await add([]), []);
  assert.deepEqual(errors, []);
});

test('with the database at hand, the history outlives a reload', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  await page.evaluate(async (e) => window.probe.createRunHistory().add(e), entry(7));
  await page.reload();
  await addProbe(page);
  const listed = await page.evaluate(async () => (await window.probe.createRunHistory().list()).map((e) => e.key));
  assert.deepEqual(listed, ['digest-7']);
});

// Builds the history pane on the page with recording frame operations.
const PANE = `window.paneUnderTest = async (entries, allowReplace) => {
  const { createRunHistory, historyPane, texts } = window.probe;
  const history = createRunHistory();
  await history.clear();
  for (const e of entries) await history.add(e);
  const calls = [];
  const frame = {
    replaceWithOrigin: async (origin, change) => {
      calls.push(['replace', origin]);
      if (allowReplace) change();
      return allowReplace;
    },
    fill: (request) => calls.push(['fill', request]),
    show: (shown) => calls.push(['show', shown.job.method, shown.where, shown.took]),
    say: (text, kind) => calls.push(['say', text, kind]),
  };
  const pane = historyPane({
    history,
    text: texts.text,
    locale: 'en',
    methodName: (m) => 'name of ' + m,
    whereWords: (w) => 'words for ' + w,
    frame,
  });
  document.body.append(pane.element);
  await pane.draw();
  return { pane, calls };
};`;

test('the pane shows the newest 50 runs, each with its method, where and time', async () => {
  const server = await session.server();
  const { page } = await session.open(server, { before: [PANE] });
  const shown = await page.evaluate(async (entries) => {
    await window.paneUnderTest(entries, true);
    const items = [...document.querySelectorAll('#vl-history .vl-hitem')];
    return {
      count: items.length,
      first: items[0].querySelector('.vl-htitle').textContent,
      line: items[0].querySelector('.vl-note').textContent,
      last: items.at(-1).querySelector('.vl-htitle').textContent,
    };
  }, Array.from({ length: 60 }, (_, i) => entry(i)));
  assert.equal(shown.count, 50);
  assert.equal(shown.first, 'qubit[2] q; // run 59');
  assert.equal(shown.last, 'qubit[2] q; // run 10');
  assert.match(shown.line, /^name of stabilizer · words for this computer · .+/);
});

test('an empty history says so, and Clear empties a full one', async () => {
  const server = await session.server();
  const { page } = await session.open(server, { before: [PANE] });
  const before = await page.evaluate(async (entries) => {
    await window.paneUnderTest(entries, true);
    const count = document.querySelectorAll('#vl-history .vl-hitem').length;
    document.querySelector('.vl-hist .vl-head button').click();
    return count;
  }, [entry(1), entry(2)]);
  assert.equal(before, 2);
  await page.waitForFunction(() => document.querySelector('#vl-history .vl-hitem') === null);
  const after = await page.evaluate(() => document.querySelector('#vl-history').textContent);
  assert.equal(after, 'Jobs you run appear here, kept on this device.');
});

test('choosing a run brings back its request and job, and says where and when it ran', async () => {
  const server = await session.server();
  const { page } = await session.open(server, { before: [PANE] });
  await page.evaluate(async (e) => {
    window.paneCalls = (await window.paneUnderTest([e], true)).calls;
    document.querySelector('#vl-history .vl-hitem').click();
  }, entry(3));
  await page.waitForFunction(() => window.paneCalls.some(([what]) => what === 'say'));
  const calls = await page.evaluate(() => window.paneCalls);
  assert.deepEqual(calls.slice(0, 3), [
    ['replace', 'an earlier run'],
    ['fill', { qasm: '// run 3' }],
    ['show', 'stabilizer', 'this computer', 0],
  ]);
  assert.equal(calls.length, 4);
  assert.equal(calls[3][0], 'say');
  assert.match(calls[3][1], /^From the history: run on words for this computer, .+\.$/);
  assert.equal(calls[3][2], '');
});

test('a run is not brought back while the editor may not be replaced', async () => {
  const server = await session.server();
  const { page } = await session.open(server, { before: [PANE] });
  const calls = await page.evaluate(async (e) => {
    const { calls } = await window.paneUnderTest([e], false);
    document.querySelector('#vl-history .vl-hitem').click();
    await new Promise((resolve) => setTimeout(resolve, 50));
    return calls;
  }, entry(4));
  assert.deepEqual(calls, [['replace', 'an earlier run']]);
});

test('runs kept that do not read are not listed and are said, with a download; they stay in the database as they were', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server, { before: [PANE] });
  const unreadable = [
    { ...entry(8), title: { en: 'a title that is an object' } },
    { ...entry(9), saved: '2024-01-01' },
    { ...entry(10), job: null },
  ];
  const shown = await page.evaluate(async (raw) => {
    const { pane } = await window.paneUnderTest([{ key: 'kept', saved: 5, where: 'this computer', title: 'kept', job: { method: 'exact' } }], true);
    // Written into the page's database by something other than the page.
    await new Promise((resolve, reject) => {
      const request = indexedDB.open('kiv-velmora', 1);
      request.onsuccess = () => {
        const tx = request.result.transaction('jobs', 'readwrite');
        for (const value of raw) tx.objectStore('jobs').put(value);
        tx.oncomplete = () => (request.result.close(), resolve());
        tx.onerror = () => reject(tx.error);
      };
      request.onerror = () => reject(request.error);
    });
    await pane.draw();
    return {
      titles: [...document.querySelectorAll('#vl-history .vl-htitle')].map((e) => e.textContent),
      note: document.querySelector('#vl-hist-aside').hidden ? null : document.querySelector('#vl-hist-aside .vl-note').textContent,
      download: document.querySelector('#vl-hist-aside-download')?.textContent,
    };
  }, unreadable);
  assert.deepEqual(shown, {
    titles: ['kept'],
    note: 'Some runs kept on this device did not read, so they are not listed. They stay kept as they were, not deleted, until you clear the history; download them to keep them.',
    download: 'Download the runs that did not read',
  });
  assert.deepEqual(errors, []);
});

// What a later page keeps beside the members this one knows.
const LATER = { kept_by: 'a later page', n: 1 };
const TYPED = { shots: '', seed: '', method: 'auto', observables: '', amplitudes: '', mitigate: 'none', noise: { depolarizing_1q: '', depolarizing_2q: '', amplitude_damping: '', dephasing: '', readout: '' }, noise_open: false };

// Every store of named members in the framed page: its record as this page writes it, when
// its owner is built, and one write of its owner's (the i-th), as the person's actions make
// it. (The version history keeps its own test, on the engine's answers.)
const OWNERS = [
  {
    key: 'kiv.velmora.job-settings',
    record: TYPED,
    built: () => document.querySelector('#vl-shots') !== null,
    write: (i) => {
      const field = document.querySelector('#vl-shots');
      field.value = String(100 + i);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    },
  },
  { key: 'kiv.velmora.flags', record: { set: {}, locked: null }, built: () => window.velmora.features !== null, write: (i) => window.velmora.features.set('critique', i % 2 === 0) },
  {
    key: 'kiv.velmora.rules',
    record: { gates: '', qubits: false, avoid_gates: '', avoid_text: '', region: null },
    built: () => window.velmora.rules !== null,
    write: (i) => window.velmora.rules.setRegion([1, i]),
  },
  {
    key: 'kiv.velmora.found',
    record: { items: [], flagged: 0, saved: 0 },
    built: () => window.velmora.found !== null,
    write: (i) => window.velmora.found.flag({ kind: 'route', title: `find ${i}`, where: 'Improve', why: 'a shorter route', source: `// find ${i}\n`, by: { kind: 'engine' } }),
  },
  {
    key: 'kiv.velmora.course',
    record: { schema: 'kiv.zuverur.learn-progress/1', kept: 'only in this browser; nothing is sent anywhere', lessons: {}, current: null },
    built: () => window.velmora.course !== null,
    write: (i) => window.velmora.course.store.showing(`lesson-${i}`),
  },
  { key: 'kiv.velmora.study', record: { keeping: false, sealed: null, digest: null, study: null, condition: null, flags: null, joined: null, choices: [], probes: [], ownership: [] }, built: () => window.velmora.studyLog !== null, write: (i) => window.velmora.studyLog.setKeeping(i % 2 === 1) },
  { key: 'kiv.velmora.taste', record: { current: 'mine', profiles: {} }, built: () => window.velmora.taste !== null, write: (i) => window.velmora.taste.use(`profile ${i}`) },
  {
    key: 'kiv.velmora.assistant',
    record: { endpoint: 'http://127.0.0.1:8080/v1', model: '', stance: 'questions', initiative: 'asked' },
    built: () => document.querySelector('#vl-ai-model') !== null,
    write: (i) => {
      const field = document.querySelector('#vl-ai-model');
      field.value = `model ${i}`;
      field.dispatchEvent(new Event('change', { bubbles: true }));
    },
  },
  { key: 'kiv.velmora.telemetry', record: { on: false, records: [] }, built: () => window.velmora.assistant !== null, write: (i) => window.velmora.assistant.record.set(i % 2 === 1) },
];

test('every store in the framed page keeps what a later page kept beside its members through three of its owner’s writes', async () => {
  const server = await session.server();
  const kept = Object.fromEntries(OWNERS.map(({ key, record }) => [key, JSON.stringify({ ...record, later: LATER })]));
  const { page, errors } = await session.open(server, {
    frame: true,
    bridge: desktopBridge(),
    before: [`if (!localStorage.getItem('kiv.velmora.flags')) for (const [k, v] of Object.entries(${JSON.stringify(kept)})) localStorage.setItem(k, v);`],
  });
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  const stored = (key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);
  for (const { key, built, write } of OWNERS) {
    await page.waitForFunction(built);
    for (let i = 1; i <= 3; i += 1) {
      const before = await page.evaluate((k) => localStorage.getItem(k), key);
      await page.evaluate(write, i);
      await page.waitForFunction(([k, was]) => localStorage.getItem(k) !== was, [key, before]);
      assert.deepEqual((await stored(key)).later, LATER, `${key}, write ${i}`);
    }
    assert.equal(await page.evaluate((k) => localStorage.getItem(`${k}-set-aside`), key), null, key);
  }
  // The page taken up again reads what it wrote, the later page's member with it.
  await page.reload();
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  for (const { key, built } of OWNERS) {
    await page.waitForFunction(built);
    assert.deepEqual((await stored(key)).later, LATER, `${key}, taken up again`);
    assert.equal(await page.evaluate((k) => localStorage.getItem(`${k}-set-aside`), key), null, key);
  }
  assert.deepEqual(errors, []);
});

test('the job settings keep a later page’s member inside their noise through the person’s edits and a reload, and no request carries it', async () => {
  const server = await session.server();
  const KEY = 'kiv.velmora.job-settings';
  const kept = JSON.stringify({ ...TYPED, noise: { ...TYPED.noise, later: LATER } });
  const { page, errors } = await session.open(server, {
    frame: true,
    bridge: desktopBridge(),
    // Kept, with a draft the settings come back with, before the page's first load only: a
    // reload reads what the page wrote.
    before: [
      `if (!sessionStorage.getItem('kept')) { sessionStorage.setItem('kept', '1'); localStorage.setItem('kiv.velmora.draft', 'OPENQASM 3.0;\\nqubit q;\\n'); localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(kept)}); }`,
    ],
  });
  const stored = () => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEY);
  const opened = async () => {
    await page.waitForFunction(frameBuilt);
    await page.evaluate(() => window.velmora.ready);
    await page.waitForSelector('#vl-shots');
  };
  await opened();
  // The person opens the noise and sets a channel: the settings are written anew.
  await page.click('details.vl-noise summary');
  await page.fill('#vl-noise-readout', '0.02');
  await page.waitForFunction((k) => JSON.parse(localStorage.getItem(k)).noise.readout === '0.02', KEY);
  assert.deepEqual(await stored(), { ...TYPED, noise: { ...TYPED.noise, readout: '0.02', later: LATER }, noise_open: true });
  await page.reload();
  await opened();
  assert.equal(await page.inputValue('#vl-noise-readout'), '0.02');
  await page.fill('#vl-shots', '300');
  await page.waitForFunction((k) => JSON.parse(localStorage.getItem(k)).shots === '300', KEY);
  assert.deepEqual(await stored(), { ...TYPED, shots: '300', noise: { ...TYPED.noise, readout: '0.02', later: LATER }, noise_open: true });
  // The run the person asks for sends the settings as typed, the noise without the member.
  await page.click('.cm-content');
  await page.keyboard.press('Control+Enter');
  await page.waitForFunction((name) => window[name].calls.some((c) => c.command === 'run_job'), BRIDGE_RECORD);
  const calls = await bridgeCalls(page);
  const run = JSON.parse(calls.find((c) => c.command === 'run_job').args.request);
  assert.deepEqual([run.shots, run.noise], [300, { readout: 0.02 }]);
  assert.deepEqual(
    calls.filter((c) => JSON.stringify(c.args ?? null).includes(LATER.kept_by)).map((c) => c.command),
    [],
  );
  assert.deepEqual(errors, []);
});

// A change the person makes that the storage does not take is said where the store's note
// is, with why, in the page's language; the change holds in the page meanwhile. Here what a
// later page kept beside the owner's members brings the record to the most a record may hold,
// so the person's change would take it past: nothing kept is dropped to make room for it.
const MOST = 2_621_440;
const UNKEPT = {
  en: /^The latest change is in use, but it was not kept: with it the record would hold ([\d,]+) characters, more than the 2,621,440 a record kept here may hold\. It is lost when the window closes\.$/,
  'zh-CN': /^最近的更改正在使用，但没有保存：加上它，这条记录将有 ([\d,]+) 个字符，超过了此处保存的一条记录最多可有的 2,621,440 个字符。窗口关闭后它就会丢失。$/,
};
const GROWING = [
  // Each write makes the record longer than the one kept.
  { key: 'kiv.velmora.job-settings', note: '#vl-job-aside', record: TYPED, write: OWNERS[0].write, holds: () => document.querySelector('#vl-shots').value === '101' },
  { key: 'kiv.velmora.flags', note: '#vl-flags-aside', record: { set: {}, locked: null }, write: () => window.velmora.features.set('critique', false), holds: () => !window.velmora.features.on('critique') },
  { key: 'kiv.velmora.assistant', note: '#vl-ai-aside', record: OWNERS[7].record, write: OWNERS[7].write, holds: () => document.querySelector('#vl-ai-model').value === 'model 1' },
  { key: 'kiv.velmora.telemetry', note: '#vl-tel-aside', record: { on: true, records: [] }, write: () => window.velmora.assistant.record.set(false), holds: () => !window.velmora.assistant.record.on() },
];

test('a change a store could not keep is said in its note with why, in both languages, and holds in the page', async () => {
  for (const locale of ['en', 'zh-CN']) {
    for (const { key, note, record, write, holds } of GROWING) {
      const where = `${locale}: ${key}`;
      const empty = JSON.stringify({ ...record, later: '' });
      const kept = JSON.stringify({ ...record, later: 'x'.repeat(MOST - empty.length) });
      const server = await session.server();
      const { page, errors } = await session.open(server, {
        frame: true,
        bridge: desktopBridge(),
        before: [`localStorage.setItem('kiv.velmora.locale', ${JSON.stringify(locale)}); localStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(kept)});`],
      });
      await page.waitForFunction(frameBuilt);
      await page.evaluate(() => window.velmora.ready);
      await page.waitForFunction(() => window.velmora.assistant !== null && document.querySelector('#vl-shots') !== null && document.querySelector('#vl-ai-model') !== null);
      await page.evaluate(write, 1);
      await page.waitForFunction((n) => document.querySelector(`${n} .vl-unkept:not([hidden])`) !== null, note);
      const said = await page.$$eval(`${note} p:not([hidden])`, (els) => els.map((e) => e.textContent));
      assert.equal(said.length, 1, where);
      const size = Number(UNKEPT[locale].exec(said[0])?.[1].replaceAll(',', ''));
      assert.ok(size > MOST, `${where}: ${said[0]}`);
      assert.equal(await page.evaluate(holds), true, where);
      assert.deepEqual(await page.evaluate((k) => [localStorage.getItem(k).length, localStorage.getItem(`${k}-set-aside`)], key), [MOST, null], where);
      assert.deepEqual(errors, [], where);
      await page.close();
    }
  }
});
