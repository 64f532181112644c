// The answer views on the desktop bridge, every `answer`, `layout` and `verify` call answered
// by the engine's own answers: an answer drawn statement by statement, one with an error,
// one saved with its receipt as answer.kqa, and the view's edges (no update without a line
// break, a statement that never arrives).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineBridge, engineCall, engineCases, frameBuilt, rejection, relay, setAnswer } from '../harness/index.js';
import { finalAnswer, modelProxy, startChatServer } from '../harness/chat-server.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const ANSWER_CALLS = [
  'answer_prompt',
  'answer_parse_drawn',
  'answer_value_drawn',
  'answer_parse_error',
  'answer_parse_sealed',
  'answer_value_counts',
  'answer_value_seal',
  'answer_marker_seal',
];
const textOf = (name) => JSON.parse(engineCall(name).args.args).text;

// The engine's answer to the `answer` call with the same operation and arguments; a snapshot
// of a text still arriving, which the table does not hold, answers as the engine answers a
// failed reading.
function engineAnswers(_command, args) {
  const asked = { op: args.op, args: JSON.parse(args.args) };
  for (const name of ANSWER_CALLS) {
    const call = engineCall(name);
    const { sealed, ...own } = asked.args;
    if (call.args.op === asked.op && JSON.stringify(JSON.parse(call.args.args)) === JSON.stringify(own)) return JSON.stringify(call.answer);
  }
  return JSON.stringify({ error: `no engine answer here for ${asked.op}` });
}

// desktop: the pane saves through save_program and says the path; else, as in the browser,
// the save answers the download's name (kept in window.downloads for the test).
async function openPane(chat = null, { desktop = true } = {}) {
  const server = await session.server();
  const opened = await session.open(server, {
    bridge: {
      ...engineBridge('layout_answer_bell', 'verify_answer_seal', 'telemetry_record'),
      save_program: { path: '/home/p/Documents/answer.kqa' },
      answer: relay('engineAnswers'),
      chat: relay('modelProxy'),
    },
  });
  await opened.page.exposeFunction('engineAnswers', engineAnswers);
  await opened.page.exposeFunction('modelProxy', modelProxy);
  await opened.page.evaluate(
    ([endpoint, desktop]) => {
      const p = window.probe;
      const engine = p.engine.baseEngine({ pkg: './none.js', script: './none.js' });
      const model = () => p.models.modelClient({ endpoint, name: 'stand-in', desktop: true, engine });
      window.downloads = [];
      const download = async (name, body, type) => (window.downloads.push({ name, body, type }), name);
      const saveFile = desktop ? async (name, body) => (await engine.saveProgram(name, body)).path : download;
      window.pane = p.answerViews.answersPane({ engine, model, program: () => 'OPENQASM 3.0;', saveFile, desktop });
      window.pane.node.open = true;
      document.body.append(window.pane.node);
    },
    [chat?.address ?? '', desktop],
  );
  return opened;
}

const cards = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.vl-av-card')].map((c) => ({
      name: c.dataset.name,
      state: c.dataset.state,
      view: c.dataset.view,
      drawn: c.querySelector('svg.qc') !== null,
    })),
  );

test('Draw draws each statement by the engine: the program and its circuit, with the circuit in words', async () => {
  const { page, errors } = await openPane();
  await page.fill('#vl-av-input', textOf('answer_parse_drawn'));
  await page.click('#vl-answers .vl-actions .vl-btn');
  await page.waitForSelector('#vl-av[data-done="true"]');
  assert.deepEqual(await cards(page), [
    { name: 'bell', state: 'drawn', view: 'program', drawn: true },
    { name: 'picture', state: 'drawn', view: 'Circuit', drawn: true },
  ]);
  assert.equal(await page.textContent('#vl-av-status'), '3 statements; 0 errors.');
  assert.equal(await page.textContent('.vl-av-card[data-name="picture"] summary'), 'The circuit in words');
  assert.equal(await page.getAttribute('#vl-av', 'data-root'), 'root');
  assert.equal(await page.evaluate(() => document.querySelector('.vl-av-diags').children.length), 0);
  assert.equal(await page.isHidden('#vl-av-after'), false);
  assert.deepEqual(errors, []);
});

test('an answer with one error ends with "{n} statements; 1 error." and lists the problem with its code', async () => {
  const { page, errors } = await openPane();
  await page.evaluate((t) => window.pane.draw(t), textOf('answer_parse_error'));
  assert.equal(await page.textContent('#vl-av-status'), '4 statements; 1 error.');
  const diag = await page.evaluate(() => {
    const d = document.querySelector('.vl-av-diag');
    return [d.dataset.code, d.dataset.severity, d.textContent, d.querySelector('.vl-badge').className];
  });
  assert.deepEqual(diag, ['J106', 'error', 'J106 line 11: counts names bel, which no statement declares', 'vl-badge bad']);
  assert.deepEqual(errors, []);
});

test('Save with its receipt writes answer.kqa: the answer, one line break, the marker, one line break', async () => {
  const { page, errors } = await openPane();
  const sealed = textOf('answer_parse_sealed');
  await page.evaluate((t) => window.pane.draw(t), sealed);
  assert.equal(await page.textContent('#vl-av-status'), '4 statements; 0 errors.');
  assert.deepEqual((await cards(page)).map((c) => [c.name, c.state, c.view]), [
    ['bell', 'drawn', 'program'],
    ['counts', 'drawn', 'Histogram'],
    ['seal', 'drawn', 'Receipt'],
  ]);
  // The seal is computed unsigned: the engine finds no receipt on it, and the card says what
  // is true of it, with no signer to name.
  assert.deepEqual(engineAnswer('verify_answer_seal').reasons, ['no_receipt']);
  await page.waitForSelector('.vl-av-card[data-name="seal"] [data-receipt="unsigned"]');
  assert.equal(await page.textContent('.vl-av-card[data-name="seal"] .vl-av-body'), 'not signed yet signed with your key when you save it with its receipt');
  assert.equal(await page.getAttribute('.vl-av-card[data-name="seal"] [data-receipt]', 'class'), 'vl-badge');
  assert.match(await page.textContent('.vl-av-card[data-name="counts"]'), /Stabilizer tableau: Clifford circuit/);
  await page.click('#vl-av-after .vl-btn:nth-child(3)');
  await page.waitForFunction(() => window.__kivStandIn.calls.some((c) => c.command === 'save_program'));
  const saved = (await bridgeCalls(page)).find((c) => c.command === 'save_program').args;
  const { marker } = engineCall('answer_marker_seal').answer;
  assert.equal(saved.name, 'answer.kqa');
  assert.equal(saved.text, `${sealed}${marker}\n`);
  assert.match(saved.text, /\n\]\]>kiv:receipt \{[^\n]+\}\n$/);
  assert.deepEqual(errors, []);
});

// What the saved file holds, in place of "not signed yet": the answer and the marker, signed by
// the key the engine's marker names.
const MARKER_KEY = JSON.parse(engineCall('answer_marker_seal').answer.marker.slice(']]>kiv:receipt '.length)).receipt.key.slice(0, 16);
const sealCard = (page) =>
  page.evaluate(() => {
    const badge = document.querySelector('.vl-av-card[data-name="seal"] [data-receipt]');
    return [badge.dataset.receipt, badge.className, document.querySelector('.vl-av-card[data-name="seal"] .vl-av-body').textContent];
  });
const UNSIGNED = ['unsigned', 'vl-badge', 'not signed yet signed with your key when you save it with its receipt'];

test('a saved answer says where it went and the card what the file holds; a failed save says why and leaves the card', async () => {
  const cases = [
    {
      host: 'desktop',
      desktop: true,
      status: 'Saved /home/p/Documents/answer.kqa.',
      card: ['saved', 'vl-badge ok', `saved /home/p/Documents/answer.kqa holds this answer and its receipt’s marker, signed by ${MARKER_KEY}…`],
    },
    {
      host: 'browser',
      desktop: false,
      status: 'Saved answer.kqa to your downloads.',
      card: ['saved', 'vl-badge ok', `saved answer.kqa holds this answer and its receipt’s marker, signed by ${MARKER_KEY}…`],
    },
    {
      host: 'desktop, the folder refused',
      desktop: true,
      refuse: 'the save folder is read-only',
      status: 'The answer was not saved: the save folder is read-only',
      card: UNSIGNED,
    },
  ];
  for (const c of cases) {
    const { page, errors } = await openPane(null, { desktop: c.desktop });
    if (c.refuse) await setAnswer(page, 'save_program', rejection(c.refuse));
    await page.evaluate((t) => window.pane.draw(t), textOf('answer_parse_sealed'));
    await page.waitForSelector('.vl-av-card[data-name="seal"] [data-receipt="unsigned"]');
    await page.click('#vl-av-after .vl-btn:nth-child(3)');
    await page.waitForFunction((before) => document.querySelector('#vl-av-status').textContent !== before, '4 statements; 0 errors.');
    assert.equal(await page.textContent('#vl-av-status'), c.status, c.host);
    assert.deepEqual(await sealCard(page), c.card, c.host);
    if (!c.desktop) assert.deepEqual(await page.evaluate(() => window.downloads.map((d) => [d.name, d.type])), [['answer.kqa', 'text/plain']]);
    assert.deepEqual(errors, [], c.host);
  }
});

test('a reading the engine cannot give, and a save whose marker it refuses, say why in the status line', async () => {
  const refused = await openPane();
  await setAnswer(refused.page, 'answer', rejection('the engine stopped'));
  await refused.page.evaluate((t) => window.pane.draw(t), textOf('answer_parse_drawn'));
  assert.equal(await refused.page.textContent('#vl-av-status'), 'The answer could not be read: the engine stopped');
  assert.equal(await refused.page.textContent('.vl-av-diag.error'), 'The answer could not be read: the engine stopped');
  assert.equal(await refused.page.getAttribute('#vl-av', 'data-done'), 'true');
  assert.deepEqual(refused.errors, []);

  const { page, errors } = await openPane();
  await page.evaluate((t) => window.pane.draw(t), textOf('answer_parse_sealed'));
  await setAnswer(page, 'answer', rejection('no marker here'));
  await page.click('#vl-av-after .vl-btn:nth-child(3)');
  await page.waitForFunction(() => document.querySelector('#vl-av-status').textContent.startsWith('The answer was not saved'));
  assert.equal(await page.textContent('#vl-av-status'), 'The answer was not saved: no marker here');
  assert.ok(!(await bridgeCalls(page)).some((c) => c.command === 'save_program'));
  assert.deepEqual(errors, []);
});

test('a receipt that is there and does not verify is invalid, and names the key that signed it', async () => {
  const { page, errors } = await openPane();
  const card = await page.evaluate(async () => {
    const seal = { name: 'seal', view: 'Receipt', status: 'ready', deps: [] };
    const sealed = { request: { sealed: ['bell'] }, result: { statements: {}, receipt: { key: 'ab'.repeat(32), digest: 'cd'.repeat(32) } } };
    const engine = {
      answer: async (op) => (op === 'value' ? { ok: true, value: sealed } : { root: 'seal', order: ['seal'], statements: [seal], diagnostics: [], errors: 0, warnings: 0 }),
      layout: async () => ({ error: 'not here' }),
      verify: async () => ({ valid: false, reasons: ['signature'], key: 'ab'.repeat(32) }),
    };
    const view = window.probe.answerViews.answerView({ engine });
    document.body.append(view.node);
    await view.feed('seal = Receipt(@Seal([bell]))\n');
    await view.end();
    const badge = document.querySelector('.vl-av-card[data-name="seal"] [data-receipt]');
    for (let i = 0; i < 50 && badge.dataset.receipt === 'checking'; i += 1) await new Promise((r) => setTimeout(r, 10));
    const shown = () => [badge.dataset.receipt, badge.className, document.querySelector('.vl-av-card[data-name="seal"] .vl-av-body').textContent];
    const judged = shown();
    // Saved all the same: the card keeps its judgement and adds what the file holds.
    view.saving('seal')({ file: 'answer.kqa', signer: 'ef'.repeat(32) });
    return [judged, shown()];
  });
  const judged = `invalid ✗ does not verifysigned by ${'ab'.repeat(8)}…; the receipt shows that this key sealed these values for this answer, not who holds the key.`;
  assert.deepEqual(card, [
    ['invalid', 'vl-badge bad', judged],
    ['invalid', 'vl-badge bad', `${judged}answer.kqa holds this answer and its receipt’s marker, signed by ${'ef'.repeat(8)}…`],
  ]);
  assert.deepEqual(errors, []);
});

test('text without a line break queues no update; a statement never ready by the end never arrived', async () => {
  const { page, errors } = await openPane();
  const outcome = await page.evaluate(async () => {
    const asked = [];
    const engine = {
      answer: async (op, args) => {
        asked.push(op);
        if (op === 'snapshot') return { root: 'root', order: ['later'], statements: [{ name: 'later', view: 'Text', status: 'pending', deps: ['x'] }] };
        return { root: 'root', order: [], statements: [], diagnostics: [], errors: 0, warnings: 0 };
      },
      layout: async () => ({ error: 'not here' }),
    };
    let ended = null;
    const view = window.probe.answerViews.answerView({ engine, ended: (e) => (ended = e) });
    document.body.append(view.node);
    await view.feed('root = Answer([later])');
    const before = asked.length;
    await view.feed('\n');
    const pending = document.querySelector('.vl-av-card[data-name="later"]').textContent;
    await view.end();
    const card = document.querySelector('.vl-av-card[data-name="later"]');
    return { before, asked, pending, state: card.dataset.state, words: card.textContent, text: ended.text };
  });
  assert.equal(outcome.before, 0);
  assert.deepEqual(outcome.asked, ['snapshot', 'parse']);
  assert.equal(outcome.pending, 'later · Textwaiting for x…');
  assert.equal(outcome.state, 'dropped');
  assert.equal(outcome.words, 'later · Textnever arrived');
  assert.equal(outcome.text, 'root = Answer([later])\n');
  assert.deepEqual(errors, []);
});

test('Ask the model streams one completion at temperature 0 with the engine’s prompt, and draws what arrives', async () => {
  const chat = await startChatServer({ script: [finalAnswer(textOf('answer_parse_drawn'))] });
  try {
    const { page, errors } = await openPane(chat);
    await page.fill('#vl-av-q', '  Draw the circuit  ');
    await page.click('#vl-answers .vl-row .vl-btn');
    await page.waitForSelector('#vl-av[data-done="true"]');
    assert.deepEqual((await cards(page)).map((c) => [c.name, c.state]), [['bell', 'drawn'], ['picture', 'drawn']]);
    assert.equal(await page.textContent('#vl-av-status'), '3 statements; 0 errors.');
    const [sent] = chat.chats();
    assert.equal(sent.temperature, 0);
    assert.equal(sent.model, 'stand-in');
    assert.equal(sent.messages[0].content, `${engineCall('answer_prompt').answer.prompt}\nWrite only the answer, in the layer; prose goes in Text views.`);
    assert.equal(sent.messages[1].content, 'Draw the circuit\n\n(The program in the editor:)\n```qasm\nOPENQASM 3.0;\n```');
    assert.deepEqual(errors, []);
  } finally {
    await chat.close();
  }
});

// The pane as the frame builds it in the desktop window: the save goes through save_program and
// the words name the path it answered.
test('in the framed desktop page a saved answer names the path save_program answered', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server, {
    frame: true,
    bridge: {
      ...desktopBridge(),
      ...engineCases('layout_bell', 'layout_answer_bell', 'verify_bell', 'verify_answer_seal'),
      ...engineBridge('telemetry_record'),
      save_program: { path: '/home/p/Documents/answer.kqa' },
      answer: relay('engineAnswers'),
    },
  });
  await page.exposeFunction('engineAnswers', engineAnswers);
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.waitForSelector('#vl-av-input', { state: 'attached' });
  await page.evaluate(() => (document.querySelector('#vl-answers').open = true));
  await page.fill('#vl-av-input', textOf('answer_parse_sealed'));
  await page.click('#vl-answers > .vl-actions .vl-btn');
  await page.waitForSelector('.vl-av-card[data-name="seal"] [data-receipt="unsigned"]');
  await page.click('#vl-av-after .vl-btn:nth-child(3)');
  await page.waitForSelector('.vl-av-card[data-name="seal"] [data-receipt="saved"]');
  assert.equal(await page.textContent('#vl-av-status'), 'Saved /home/p/Documents/answer.kqa.');
  assert.deepEqual(errors, []);
});
