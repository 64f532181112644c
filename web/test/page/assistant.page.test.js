// The assistant pane on the desktop bridge, its model requests carried to the stand-in model
// server as the desktop's `chat` and `models` commands carry them, its engine calls answered
// by the engine's own answers: Connect, the log of tools and answers, the model's text shown
// as text under the served policy, Apply through the frame's propose, exploring on one's own,
// the stuck hint, and, through the frame, an assistant that never reaches a provider.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, engineBridge, desktopBridge, policyViolations, relay, setAnswer } from '../harness/index.js';
import { finalAnswer, modelProxy, startChatServer, toolCalls } from '../harness/chat-server.js';
import { pageSession } from './session.js';

let session;
const servers = [];
before(async () => {
  session = await pageSession();
});
after(async () => {
  await Promise.all(servers.map((s) => s.close()));
  await session.close();
});

async function chatServer(options) {
  const server = await startChatServer(options);
  servers.push(server);
  return server;
}

const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const MODEL_BRIDGE = { chat: relay('modelProxy'), models: relay('modelProxy') };

// Opens the page on the bridge, the model commands relayed to the stand-in server (unless the
// bridge given answers them), with the assistant's stored settings pointing at it and anything
// else stored given; lang: the page's language.
async function openWith(chat, { stored = {}, frame = false, bridge = {}, lang = null } = {}) {
  const server = await session.server();
  if (lang) server.setRootAttributes({ 'data-lang': lang });
  const settings = JSON.stringify({ endpoint: chat.address, model: '', stance: 'write', initiative: 'asked', ...stored.assistant });
  const keep = { 'kiv.velmora.assistant': settings, ...(stored.organic ? { 'kiv.velmora.organic': '1' } : {}) };
  const opened = await session.open(server, {
    frame,
    bridge: { ...engineBridge('lint_bell', 'run_bell', 'verdict_refused', 'telemetry_record'), ...MODEL_BRIDGE, ...bridge },
    before: [`for (const [k, v] of Object.entries(${JSON.stringify(keep)})) localStorage.setItem(k, v);
      window.alerted = [];
      window.alert = (m) => window.alerted.push(String(m));`],
  });
  await opened.page.exposeFunction('modelProxy', modelProxy);
  return opened;
}

// Presses the mouse on the element, waits for what happens while it is held, and releases it
// where the press was, as a person's click does.
async function pressAndRelease(page, selector, whileHeld) {
  const target = page.locator(selector);
  await target.scrollIntoViewIfNeeded();
  const box = await target.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await whileHeld();
  await page.mouse.up();
}

// The pane alone, with a recording propose and a long program in its context.
async function mount({ qasm, stuckMs = null }) {
  const p = window.probe;
  await p.texts.textsReady;
  const engine = p.engine.baseEngine({ pkg: './none.js', script: './none.js' });
  const root = document.createElement('div');
  if (stuckMs !== null) root.dataset.stuckMs = String(stuckMs);
  window.proposed = [];
  window.pane = p.assistantPane.assistantPane({
    engine,
    desktop: true,
    context: () => ({ qasm, job: null, last: null }),
    propose: async (...args) => {
      window.proposed.push(args);
      return null;
    },
    root,
  });
  document.body.append(window.pane.node);
}

test('assistant settings kept that do not read whole are set aside as they were and said at the pane’s top; a stance chosen keeps them aside', async () => {
  const said = 'The assistant settings kept on this device did not read, so they started afresh. They are set aside on this device as they were, not deleted; download them to keep them.';
  const chat = await chatServer({});
  for (const [what, assistant] of [
    ['a stance not offered', { stance: 'shout' }],
    ['an initiative not offered', { initiative: 'always' }],
    ['an address that is a number', { endpoint: 8080 }],
  ]) {
    const { page, errors } = await openWith(chat, { stored: { assistant } });
    const text = await page.evaluate(() => localStorage.getItem('kiv.velmora.assistant'));
    await page.evaluate(mount, { qasm: BELL });
    assert.equal(await page.textContent('#vl-ai-aside .vl-note'), said, what);
    assert.deepEqual([await page.inputValue('#vl-ai-endpoint'), await page.inputValue('#vl-ai-stance')], ['http://127.0.0.1:8080/v1', 'questions'], what);
    await page.selectOption('#vl-ai-stance', 'suggest');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('kiv.velmora.assistant')).stance === 'suggest');
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.assistant-set-aside')), text, what);
    assert.equal(await page.textContent('#vl-ai-aside-download'), 'Download the set-aside assistant settings', what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('Connect names the first model without its path and .gguf; the log shows tools cut, the answer as text, and Apply proposes', async () => {
  const proposal = `Here is <img src=x onerror=alert(1)> and **bold** with \`h q[0]\` at $p = 0.5$:\n\`\`\`qasm\n${BELL}\`\`\``;
  const chat = await chatServer({
    models: ['/srv/models/model.Q4.GGUF', 'another'],
    script: [toolCalls([['get_program', {}]]), finalAnswer(proposal)],
  });
  const { page, errors } = await openWith(chat);
  await page.evaluate(mount, { qasm: `${BELL}// ${'x'.repeat(5000)}\n` });

  await page.click('#vl-ai-gear');
  await page.click('#vl-ai-connect');
  await page.waitForFunction(() => document.querySelector('#vl-ai-state').classList.contains('ok'));
  assert.equal(await page.textContent('#vl-ai-state'), 'connected · model.Q4');
  assert.equal(await page.getAttribute('#vl-ai-state', 'title'), '/srv/models/model.Q4.GGUF');
  assert.equal(await page.inputValue('#vl-ai-model'), '/srv/models/model.Q4.GGUF');
  assert.deepEqual(chat.requests.map((r) => [r.method, r.path]), [['GET', '/v1/models']]);

  await page.fill('#vl-ai-input', '  What does it do?  ');
  await page.focus('#vl-ai-input');
  await page.keyboard.press('Control+Enter');
  await page.waitForSelector('.vl-ai-answer');
  assert.equal(await page.inputValue('#vl-ai-input'), '');
  assert.equal(await page.textContent('.vl-ai-user'), 'What does it do?');
  // The model the request names is the one Connect filled in.
  assert.equal(chat.chats()[0].model, '/srv/models/model.Q4.GGUF');

  const tool = await page.evaluate(() => {
    const line = document.querySelector('#vl-ai-log details');
    return { summary: line.querySelector('summary').textContent, shown: line.querySelector('pre').textContent };
  });
  assert.equal(tool.summary, 'used get_program');
  assert.equal(tool.shown.length, 2001);
  assert.ok(tool.shown.endsWith('…'));

  const answer = await page.evaluate(() => {
    const a = document.querySelector('.vl-ai-answer');
    return {
      text: a.querySelector('.vl-ai-text').textContent,
      bold: a.querySelector('.vl-ai-text strong')?.textContent,
      code: a.querySelector('.vl-ai-text code')?.textContent,
      block: a.querySelector('pre.vl-ai-code')?.textContent,
      images: document.querySelectorAll('#vl-ai img').length,
      checked: a.querySelector('.vl-ai-proposal .vl-badge.ok')?.textContent,
      ran: a.querySelector('.vl-ai-proposal .vl-why')?.textContent,
      tokens: [...a.querySelectorAll('.vl-note')].map((n) => n.textContent),
      thinking: document.querySelectorAll('#vl-ai-log .vl-ai-tool:not(:has(details))').length,
    };
  });
  assert.equal(answer.text, 'Here is <img src=x onerror=alert(1)> and bold with h q[0] at p = 0.5:');
  assert.equal(answer.bold, 'bold');
  assert.equal(answer.code, 'h q[0]');
  assert.equal(answer.block, BELL.trimEnd());
  assert.equal(answer.images, 0);
  assert.equal(answer.checked, 'checked: 2 qubits, 2 gates');
  assert.match(answer.ran, /^ ran here on Stabilizer tableau; (00|11): \d+, (00|11): \d+$/);
  assert.deepEqual(answer.tokens, ['20 tokens in, 7 out']);
  assert.equal(answer.thinking, 0);
  assert.deepEqual(await page.evaluate(() => window.alerted), []);
  assert.deepEqual(await policyViolations(page), []);

  await page.click('.vl-ai-apply');
  await page.waitForFunction(() => window.proposed.length === 1);
  assert.deepEqual(await page.evaluate(() => window.proposed[0]), [
    BELL,
    { kind: 'assistant', name: '/srv/models/model.Q4.GGUF' },
    'The assistant’s program, checked and run before it was offered.',
  ]);
  await page.click('.vl-ai-reject');
  assert.equal(await page.evaluate(() => document.querySelector('.vl-ai-proposal').classList.contains('vl-set-aside')), true);
  assert.equal(await page.isDisabled('.vl-ai-reject'), true);
  assert.deepEqual(errors, []);
});

test('a user name and password in the server’s address are never shown or stored: the desktop keeps them and is called without them', async () => {
  const chat = await chatServer({ models: ['m'] });
  const withUser = chat.address.replace('://', '://me:hunter2@');
  // Typed into the field, and stored so by an earlier version of the page.
  for (const stored of [{}, { assistant: { endpoint: withUser } }]) {
    const { page, errors } = await openWith(chat, { stored, bridge: { model_credential: { kept: true } } });
    await page.evaluate(mount, { qasm: BELL });
    await page.click('#vl-ai-gear');
    if (stored.assistant) await page.click('#vl-ai-connect');
    else {
      // A person's press on Connect takes the address out of the field (the field loses focus)
      // and the note that says so shows before the button is released: the release must still
      // land on Connect.
      await page.fill('#vl-ai-endpoint', withUser);
      await pressAndRelease(page, '#vl-ai-connect', () => page.waitForSelector('#vl-ai-credential:not([hidden])'));
    }
    await page.waitForFunction(() => document.querySelector('#vl-ai-state').classList.contains('ok'));
    assert.equal(await page.inputValue('#vl-ai-endpoint'), chat.address);
    const calls = await bridgeCalls(page);
    assert.deepEqual(calls.filter((c) => c.command === 'model_credential').map((c) => c.args), [{ endpoint: chat.address, credential: 'me:hunter2' }]);
    assert.deepEqual(calls.filter((c) => c.command === 'models').map((c) => c.args.endpoint), [chat.address]);
    assert.equal(await page.evaluate(() => Object.keys(localStorage).some((k) => localStorage.getItem(k).includes('hunter2'))), false);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.assistant'))).endpoint, chat.address);
    assert.equal(
      await page.textContent('#vl-ai-credential'),
      'The user name and password in the address are kept apart, in this computer’s credential store, and sent only to this server.',
    );
    assert.deepEqual(errors, []);
  }
});

test('while exploring on one’s own the stance sent is "questions" and a proposal has no Apply', async () => {
  const chat = await chatServer({ script: [toolCalls([['lint_qasm', {}]]), finalAnswer(`Try this:\n\`\`\`qasm\n${BELL}\`\`\``)] });
  const { page, errors } = await openWith(chat, { stored: { organic: true } });
  await page.evaluate(mount, { qasm: BELL });
  assert.equal(await page.inputValue('#vl-ai-stance'), 'write');
  await page.evaluate(() => window.pane.ask('Fix it'));
  await page.waitForSelector('.vl-ai-proposal');
  const system = chat.chats()[0].messages[0].content;
  assert.match(system, /ask one short question/);
  assert.doesNotMatch(system, /When a change is wanted, write the whole program/);
  assert.equal(await page.locator('.vl-ai-apply').count(), 0);
  assert.equal(await page.textContent('.vl-ai-held'), ' You are exploring on your own: end that under Versions to take it.');
  assert.deepEqual(errors, []);
});

test('a failing model server ends the question with the error line and leaves the assistant not connected', async () => {
  const chat = await chatServer({ script: [{ status: 500, body: { error: { message: 'out of memory' } } }] });
  const { page, errors } = await openWith(chat);
  await page.evaluate(mount, { qasm: BELL });
  await page.evaluate(() => window.pane.ask('Why?'));
  assert.equal(
    await page.textContent('.vl-ai-error'),
    'The assistant could not answer: out of memory. Check the model server under “Model…”.',
  );
  assert.equal(await page.textContent('#vl-ai-state'), 'not connected');
  assert.equal(await page.textContent('#vl-ai-why'), 'Why: out of memory');
  assert.equal(await page.evaluate(() => window.pane.connected()), false);
  assert.equal(await page.isDisabled('#vl-ai-send'), false);
  assert.deepEqual(errors.filter((e) => !/500/.test(e)), []);
});

test('the stuck hint: offered after the stuck delay only with "hint"; a reading program hides it', async () => {
  const chat = await chatServer({ script: [finalAnswer('Look at line 3.')] });
  const { page } = await openWith(chat, { stored: { assistant: { initiative: 'asked' } } });
  await page.evaluate(mount, { qasm: BELL, stuckMs: 30 });
  await page.evaluate(() => window.pane.linted(false));
  await page.waitForTimeout(120);
  assert.equal(await page.isHidden('#vl-ai-stuck'), true);
  await page.evaluate(() => window.pane.linted(true));

  await page.selectOption('#vl-ai-initiative', 'hint');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.assistant'))).initiative, 'hint');
  await page.evaluate(() => window.pane.linted(false));
  await page.waitForSelector('#vl-ai-stuck', { state: 'visible' });
  await page.evaluate(() => window.pane.linted(true));
  assert.equal(await page.isHidden('#vl-ai-stuck'), true);

  // The run view's two failed runs offer it at once; pressing it asks the hint question.
  await page.evaluate(() => window.pane.offerHint());
  await page.click('#vl-ai-stuck');
  await page.waitForSelector('.vl-ai-answer');
  assert.equal(await page.textContent('.vl-ai-user'), 'Hint');
  assert.match(chat.chats()[0].messages.at(-1).content, /^Give me one hint toward what is wrong/);
  assert.equal(await page.isHidden('#vl-ai-stuck'), true);
});

test('through the frame, with where "hardware", the assistant’s tools run on the frame engine and no provider is reached', async () => {
  const chat = await chatServer({ script: [toolCalls([['run_job', {}], ['plan_job', {}]]), finalAnswer('It ran.')] });
  const { page, errors } = await openWith(chat, { frame: true, bridge: desktopBridge() });
  await page.waitForFunction(() => window.velmora?.assistant);
  await page.evaluate(() => window.velmora.ready);
  await page.evaluate(() => window.velmora.choose('hardware'));
  assert.equal(await page.evaluate(() => window.velmora.where()), 'hardware');
  // The frame itself lists the provider jobs at its start, to watch those still running;
  // what counts here is what the assistant's question reaches.
  const before = (await bridgeCalls(page)).length;
  await page.evaluate(() => window.velmora.assistant.ask('Run it'));
  await page.waitForSelector('#vl-ai .vl-ai-answer');
  const commands = (await bridgeCalls(page)).slice(before).map((c) => c.command);
  assert.ok(commands.includes('run_job') && commands.includes('plan_job'), commands.join());
  assert.deepEqual(commands.filter((c) => /provider/.test(c)), []);
  assert.equal(await page.evaluate(() => window.velmora.assistant.connected()), true);
  assert.deepEqual(errors, []);
});

test('the same server and model keep the exchange’s history; another model starts afresh', async () => {
  const chat = await chatServer({ script: [finalAnswer('First.'), finalAnswer('Second.'), finalAnswer('Third.')] });
  const { page, errors } = await openWith(chat);
  await page.evaluate(mount, { qasm: BELL });
  await page.evaluate(() => window.pane.ask('One'));
  await page.evaluate(() => window.pane.ask('Two'));
  await page.click('#vl-ai-gear');
  await page.fill('#vl-ai-model', 'other-model');
  await page.evaluate(() => window.pane.ask('Three'));
  const sent = chat.chats().map((body) => [body.model, body.messages.map((m) => m.role)]);
  assert.deepEqual(sent, [
    [undefined, ['system', 'user']],
    [undefined, ['system', 'user', 'assistant', 'user']],
    ['other-model', ['system', 'user']],
  ]);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.assistant'))).model, 'other-model');
  assert.deepEqual(errors, []);
});

// A model the test answers itself: each chat call waits until the test releases it with an
// answer body.
function holdModel() {
  window.heldChats = [];
  window.heldModel = (command, args) => new Promise((resolve) => window.heldChats.push({ command, args, resolve }));
}
const releaseAnswer = (page, body) =>
  page.evaluate(async (answer) => {
    while (window.heldChats.length === 0) await new Promise((r) => setTimeout(r, 10));
    window.heldChats.shift().resolve(JSON.stringify(answer));
  }, body);
const logPlace = (page) =>
  page.evaluate(() => {
    const log = document.querySelector('#vl-ai-log');
    return { top: log.scrollTop, end: log.scrollHeight - log.clientHeight, answers: log.querySelectorAll('.vl-ai-answer').length };
  });
const LONG = Array.from({ length: 40 }, (_, i) => `Line ${i + 1} of a long answer.`).join('\n');

test('the log follows a new answer to its end, and stays where the person scrolled up to read', async () => {
  const chat = await chatServer({});
  const { page, errors } = await openWith(chat, { bridge: { chat: relay('heldModel') } });
  await page.evaluate(holdModel);
  await page.evaluate(mount, { qasm: BELL });

  const asked = page.evaluate(() => window.pane.ask('One'));
  await releaseAnswer(page, finalAnswer(LONG));
  await asked;
  const first = await logPlace(page);
  assert.ok(first.end > 0, 'the log holds more than it shows');
  assert.equal(first.top, first.end, 'the first answer is in view at its end');

  // The person scrolls up to read while the next answer is on its way: it stays there.
  const second = page.evaluate(() => window.pane.ask('Two'));
  await page.waitForFunction(() => window.heldChats.length === 1);
  assert.equal((await logPlace(page)).top, (await logPlace(page)).end, 'the question itself is in view');
  await page.evaluate(() => (document.querySelector('#vl-ai-log').scrollTop = 40));
  await releaseAnswer(page, finalAnswer(LONG));
  await second;
  const kept = await logPlace(page);
  assert.equal(kept.answers, 2);
  assert.equal(kept.top, 40);
  assert.ok(kept.end > 40);
  assert.deepEqual(errors, []);
});

// What the desktop's `models` command answers when nothing listens at the address.
const REFUSED = 'http://127.0.0.1:9/v1/models: Failed to connect to 127.0.0.1 port 9 after 0 ms: Could not connect to server';
const WORDS = {
  en: { why: `Why: ${REFUSED}`, needed: 'Type a question first: Ask sends what is in this box.' },
  'zh-CN': { why: `原因：${REFUSED}`, needed: '请先输入问题：“提问”会发送此框中的内容。' },
};

for (const [lang, words] of Object.entries(WORDS)) {
  test(`in ${lang}, a refused connection says why beside "not connected", in words, until the server answers`, async () => {
    const chat = await chatServer({ models: ['m'], script: [finalAnswer('Fine.')] });
    const { page, errors } = await openWith(chat, { lang, bridge: { models: { error: REFUSED } } });
    await page.evaluate(mount, { qasm: BELL });
    await page.click('#vl-ai-gear');
    await page.click('#vl-ai-connect');
    await page.waitForFunction(() => document.querySelector('#vl-ai-state').classList.contains('bad'));
    const shown = await page.evaluate(() => {
      const [state, why] = ['#vl-ai-state', '#vl-ai-why'].map((s) => document.querySelector(s));
      const [a, b] = [state, why].map((el) => el.getBoundingClientRect());
      return { why: why.textContent, visible: why.checkVisibility(), besideTheBadge: b.left >= a.right && b.top < a.bottom && b.bottom > a.top };
    });
    assert.deepEqual(shown, { why: words.why, visible: true, besideTheBadge: true });

    // An answer to a question, and Connect once the server lists its models, each take it away.
    await page.evaluate(() => window.pane.ask('Why?'));
    assert.equal(await page.isHidden('#vl-ai-why'), true);
    await page.click('#vl-ai-connect');
    await page.waitForFunction(() => document.querySelector('#vl-ai-state').classList.contains('bad'));
    await setAnswer(page, 'models', { data: [{ id: 'm' }] });
    await page.click('#vl-ai-connect');
    await page.waitForFunction(() => document.querySelector('#vl-ai-state').classList.contains('ok'));
    assert.equal(await page.isHidden('#vl-ai-why'), true);
    assert.deepEqual(errors, []);
  });

  test(`in ${lang}, Ask with an empty question says a question is needed, where the box is, focuses it and sends nothing`, async () => {
    const chat = await chatServer({ script: [finalAnswer('Fine.')] });
    const { page, errors } = await openWith(chat, { lang });
    await page.evaluate(mount, { qasm: BELL });
    await page.click('#vl-ai-send');
    const said = () =>
      page.evaluate(() => {
        const note = document.querySelector('#vl-ai-needed');
        const [n, box] = [note, document.querySelector('#vl-ai-input')].map((el) => el.getBoundingClientRect());
        return { words: note.textContent, visible: note.checkVisibility(), nearTheBox: box.top - n.bottom >= 0 && box.top - n.bottom < 40, focused: document.activeElement?.id };
      });
    assert.deepEqual(await said(), { words: words.needed, visible: true, nearTheBox: true, focused: 'vl-ai-input' });
    // Blanks are no question either, with the keys as with the button.
    await page.fill('#vl-ai-input', '   ');
    await page.evaluate(() => (document.querySelector('#vl-ai-needed').hidden = true));
    await page.keyboard.press('Control+Enter');
    assert.equal((await said()).visible, true);
    assert.deepEqual(chat.chats(), []);
    assert.deepEqual((await bridgeCalls(page)).filter((c) => c.command === 'chat'), []);
    assert.equal(await page.locator('.vl-ai-user').count(), 0);
    // Typing takes the words away; the question then goes.
    await page.fill('#vl-ai-input', 'What does it do?');
    assert.equal(await page.isHidden('#vl-ai-needed'), true);
    await page.click('#vl-ai-send');
    await page.waitForSelector('.vl-ai-answer');
    assert.equal(chat.chats().length, 1);
    assert.deepEqual(errors, []);
  });
}

test('the two settings fields are as tall as their words and input', async () => {
  const chat = await chatServer({});
  const { page } = await openWith(chat);
  await page.evaluate(mount, { qasm: BELL });
  await page.click('#vl-ai-gear');
  const fields = await page.evaluate(() =>
    [...document.querySelectorAll('#vl-ai-settings > .vl-field')].map((field) => {
      const parts = [...field.children].map((c) => c.getBoundingClientRect().height);
      return Math.round(field.getBoundingClientRect().height - parts.reduce((a, b) => a + b, 0));
    }),
  );
  // What is left beside the words and the input is the one gap between them.
  assert.deepEqual(fields, [3, 3]);
});
