// The correctness record's section on the desktop bridge: the engine's own `telemetry`
// "record" answer kept as the entry, the count line, and the export saved through
// save_program as the person's file.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, engineAnswer, engineCall } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const RECORDED = engineCall('telemetry_record');

// The section alone, with the frame's save on the desktop (save_program) and the bridge engine.
function mount() {
  const p = window.probe;
  const engine = p.engine.baseEngine({ pkg: './none.js', script: './none.js' });
  window.record = p.correctness.correctnessRecord({ engine, now: () => 1765860000000 });
  const section = p.correctness.recordSection({
    record: window.record,
    saveFile: async (name, body) => (await engine.saveProgram(name, body)).path,
  });
  section.node.open = true;
  document.body.append(section.node);
}

test('off it keeps nothing; on, the engine’s entry is kept, counted and exported as the record file', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server, {
    bridge: { telemetry: RECORDED.answer, save_program: { path: '/home/p/Documents/correctness-record.json' } },
  });
  await page.evaluate(mount);
  assert.equal(await page.textContent('#vl-tel-count'), '0 answers recorded; recording is off');
  assert.equal(await page.isDisabled('#vl-tel-export'), true);
  const fields = JSON.parse(RECORDED.args.args).fields;
  const { at, surface, ...given } = fields;
  assert.equal(await page.evaluate((f) => window.record.record(f), given), null);
  assert.deepEqual(await bridgeCalls(page), []);

  await page.click('#vl-tel-on');
  assert.equal(await page.evaluate((f) => window.record.record(f), given), 0);
  const [call] = await bridgeCalls(page);
  assert.deepEqual([call.command, call.args.op, JSON.parse(call.args.args)], ['telemetry', 'record', { fields }]);
  assert.equal(await page.textContent('#vl-tel-count'), '1 answer recorded');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.telemetry'))), { on: true, records: [engineAnswer('telemetry_record')] });

  await page.click('#vl-tel-export');
  await page.waitForFunction(() => window.__kivStandIn.calls.some((c) => c.command === 'save_program'));
  const saved = (await bridgeCalls(page)).find((c) => c.command === 'save_program').args;
  assert.equal(saved.name, 'correctness-record.json');
  assert.equal(saved.text, `${JSON.stringify({ format: 'kiv.zuverur.telemetry/1', records: [RECORDED.answer] }, null, 2)}\n`);

  await page.click('#vl-tel-delete');
  assert.equal(await page.textContent('#vl-tel-count'), '0 answers recorded');
  assert.equal(await page.isDisabled('#vl-tel-corpus'), true);
  assert.deepEqual(errors, []);
});

test('a record kept that does not read whole is set aside as it was and said in the section, which opens; turning it on keeps it aside', async () => {
  const entry = engineAnswer('telemetry_record');
  const said = 'The correctness record kept on this device did not read, so a fresh one, off and empty, took its place. It is set aside on this device as it was, not deleted; download it to keep it.';
  for (const [what, text] of [
    ['an entry of no known decision', JSON.stringify({ on: true, records: [entry, { ...entry, decision: 'maybe' }] })],
    ['codes of mixed kinds', JSON.stringify({ on: true, records: [{ ...entry, codes: ['Q101', 40] }] })],
    ['records that are an object', JSON.stringify({ on: false, records: { 0: entry } })],
  ]) {
    // A fresh origin for each: nothing set aside before.
    const { page, errors } = await session.open(await session.server(), {
      bridge: { telemetry: RECORDED.answer, save_program: { path: '/home/p/Documents/Velmora/correctness-record.damaged.json' } },
      before: [`localStorage.setItem('kiv.velmora.telemetry', ${JSON.stringify(text)});`],
    });
    await page.evaluate(() => {
      const p = window.probe;
      const engine = p.engine.baseEngine({ pkg: './none.js', script: './none.js' });
      window.record = p.correctness.correctnessRecord({ engine });
      document.body.append(p.correctness.recordSection({ record: window.record, saveFile: async (name, body) => (await engine.saveProgram(name, body)).path }).node);
    });
    assert.equal(await page.evaluate(() => document.querySelector('#vl-tel').open), true, what);
    assert.equal(await page.textContent('#vl-tel-aside .vl-note'), said, what);
    assert.equal(await page.textContent('#vl-tel-count'), '0 answers recorded; recording is off', what);
    await page.click('#vl-tel-on');
    const kept = await page.evaluate(() => [localStorage.getItem('kiv.velmora.telemetry-set-aside'), JSON.parse(localStorage.getItem('kiv.velmora.telemetry'))]);
    assert.deepEqual(kept, [text, { on: true, records: [] }], what);
    await page.click('#vl-tel-aside-download');
    await page.waitForSelector('#vl-tel-aside .ok');
    const saved = (await bridgeCalls(page)).filter((c) => c.command === 'save_program').map((c) => [c.args.name, c.args.text]);
    assert.deepEqual(saved, [['correctness-record.damaged.json', text]], what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});
