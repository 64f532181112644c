// The real window under Xvfb, driven through WebKitWebDriver: the driver
// starts the application itself with its automation argument.
// Usage: node window.webdriver.mjs PATH-OF-kiv-quantum-desktop [long-calls [ROUNDS] | bridge [ROUNDS] | rendering]
// Without a second argument: the window, its page, its policy and its storage.
// With "bridge": many calls and large answers in one window, an idle longer than
// the web engine keeps its script values, a reload and more calls; the
// application must stay alive and its standard error clean throughout.
// With "long-calls": background commands answered long after they were called,
// many at once, ROUNDS times in a row (1 unless given), each round in a window
// of its own; the application must stay alive through every call.
// With "rendering": the faces the window draws its monospace text in, under an
// English and a Chinese locale, and whether its page paints through GL.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startChatServer } from '../../../web/test/harness/chat-server.js';
import {
  applicationOf,
  attachedSession,
  awaitInPage,
  clickElement,
  command,
  endStarted,
  FRAME_BUILT,
  inPage,
  invoke,
  isAlive,
  jobProcessesOf,
  mainThreadMs,
  mainThreadSettled,
  openFold,
  openSession,
  pageReady,
  removeHome,
  sanitizerReports,
  sessionLetGo,
  standardErrorTail,
  startAttached,
  startDriver,
  startXvfb,
  threeCores,
  webProcessesOf,
  WINDOW_WAIT_MS,
} from './window.driver.mjs';

const executable = process.argv[2];
assert.ok(executable, 'the path of kiv-quantum-desktop is the first argument');
const mode = process.argv[3] ?? 'window';
assert.ok(
  ['window', 'long-calls', 'bridge', 'rendering'].includes(mode),
  `the second argument is "long-calls", "bridge", "rendering" or nothing, not ${mode}`,
);
const rounds = Number(process.argv[4] ?? 1);
assert.ok(Number.isInteger(rounds) && rounds >= 1, `the number of rounds is a whole number from 1, not ${process.argv[4]}`);

const home = mkdtempSync(join(tmpdir(), 'velmora-window-'));

const bell = {
  qasm: 'OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;',
};

// The page's own Bell pair, run as a person runs it (Ctrl+Enter in the editor), goes
// through the real engine's job process, and its counts reach the result pane.
async function bellRunsFromThePage(base, at) {
  const started = await awaitInPage(
    base,
    at,
    `${FRAME_BUILT} && document.querySelector('#vl-run') !== null`,
    "document.querySelector('#vl-shows').textContent",
    'the frame was built',
  );
  assert.equal(started, 'Two qubits entangled: only 00 and 11 come up, and ⟨Z0 Z1⟩ is exactly 1.');
  await pageReady(base, at);
  assert.match(await inPage(base, at, 'return window.velmora.program();'), /cx q\[0\], q\[1\];/);

  const editor = await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '.cm-content' });
  const id = Object.values(editor)[0];
  await clickElement(base, at, id);
  // Control held, Enter pressed; the driver lets go of Control at the end.
  await command(base, 'POST', `${at}/element/${id}/value`, { text: '\uE009\uE007' });

  const shown = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-result .vl-bar') !== null || document.querySelector('#vl-state').classList.contains('bad')",
    `{ state: document.querySelector('#vl-state').textContent,
       bars: [...document.querySelectorAll('#vl-result .vl-bar')].map((b) => [b.dataset.outcome, Number(b.dataset.count)]),
       status: document.querySelector('#vl-status').textContent,
       shots: Number(document.querySelector('#vl-shots').value) }`,
    'the run ended',
  );
  // The receipt's check came with the run's answer, made where the window sealed it.
  const verified = await awaitInPage(
    base,
    at,
    "(document.querySelector('#vl-verified')?.textContent ?? 'checking…') !== 'checking…'",
    "document.querySelector('#vl-verified')?.textContent",
    'the receipt was checked',
  );
  assert.equal(verified, '✓ verifies, checked on this computer');
  assert.deepEqual(shown.bars.map(([outcome]) => outcome).sort(), ['00', '11'], JSON.stringify(shown));
  assert.ok(shown.bars.every(([, count]) => count > 0), JSON.stringify(shown));
  assert.equal(shown.bars.reduce((sum, [, count]) => sum + count, 0), shown.shots, JSON.stringify(shown));

  // The run is kept in the history under its title, with the method and the time it ran.
  const kept = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-history .vl-htitle') !== null",
    "[...document.querySelector('#vl-history li button').children].map((c) => c.textContent)",
    'the run was kept in the history',
  );
  assert.equal(kept[0], 'Bell pair', JSON.stringify(kept));
  assert.match(kept[1], /^Stabilizer tableau · this computer · \d{1,2}:\d{2}/, JSON.stringify(kept));
}

// The lint badge on the engine's own answers: a Bell pair counts its qubits and gates and
// says nothing of measuring in the middle; a program that measures and resets mid-way says so.
async function lintBadgeOnTheEngine(base, at) {
  const lintOf = async (program) => {
    await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(program)});
      await window.velmora.programView.lint(window.velmora.view);
      return true;`);
    return inPage(base, at, "return [document.querySelector('#vl-lint').textContent, document.querySelector('#vl-lint').className];");
  };
  const bell = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  const [bellWords, bellClass] = await lintOf(bell);
  assert.equal(bellWords, '2 qubits · 2 gates');
  assert.match(bellClass, /\bok\b/);
  const dynamic = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nreset q[0];\ncx q[1], q[0];\nc[1] = measure q[1];\n';
  const [dynamicWords] = await lintOf(dynamic);
  assert.equal(dynamicWords, '2 qubits · 2 gates · measures in the middle');
  await lintOf(bell);
}

// The critique of a cancelling pair on the real engine: `h q[0]; h q[0];` shows the engine's
// smell under the drawing, and Show, pressed as a person presses it, marks both gates.
async function critiqueOfACancellingPair(base, at) {
  const pair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nh q[0];\nh q[0];\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(pair)}); return true;`);
  const smell = await awaitInPage(
    base,
    at,
    "document.querySelectorAll('#vl-diagram .qc-item[data-op]').length === 2 && document.querySelector('#vl-smells .vl-smell') !== null",
    `{ kind: document.querySelector('#vl-smells .vl-smell').dataset.kind,
       text: document.querySelector('#vl-smells .vl-smell-text').textContent,
       where: document.querySelector('#vl-smells .vl-smell-where').textContent }`,
    'the critique showed a smell',
  );
  assert.equal(smell.where, 'lines 4, 5', JSON.stringify(smell));
  const show = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '#vl-smells .vl-smell-acts .vl-btn' }))[0];
  await clickElement(base, at, show);
  const marked = await awaitInPage(
    base,
    at,
    "document.querySelectorAll('#vl-diagram .qc-item.qc-smell').length > 0",
    "[...document.querySelectorAll('#vl-diagram .qc-item.qc-smell')].map((g) => g.getAttribute('data-op'))",
    'Show marked the gates',
  );
  assert.deepEqual(marked, ['0', '1'], JSON.stringify(smell));
  const bellPair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(bellPair)}); return true;`);
}

// Improve in the Alternatives pane on the real engine: a program with a cancelling pair gets
// the engine's own variant without the pair as a card, with the engine's equivalence badge,
// and the atlas draws it beside the draft.
async function improveOnACancellingPair(base, at) {
  const pair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(pair)}); return true;`);
  await awaitInPage(base, at, "document.querySelector('#vl-alt-improve') !== null", 'true', 'the Alternatives pane was built');
  await inPage(base, at, "document.querySelector('#vl-gallery').scrollIntoView(); return true;");
  const improve = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '#vl-alt-improve' }))[0];
  await clickElement(base, at, improve);
  const card = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-cands .vl-cand') !== null && !document.querySelector('#vl-alt-improve').disabled",
    `{ cards: document.querySelectorAll('#vl-cands .vl-cand').length,
       from: document.querySelector('#vl-cands .vl-cand .vl-cand-head .vl-badge').textContent,
       badge: document.querySelector('#vl-cands .vl-cand .vl-equiv').textContent,
       cls: document.querySelector('#vl-cands .vl-cand .vl-equiv').className,
       program: document.querySelector('#vl-cands .vl-cand .vl-cand-src pre').textContent,
       points: document.querySelectorAll('#vl-atlas .vl-pt').length }`,
    'Improve showed a card',
  );
  assert.equal(card.from, 'the engine', JSON.stringify(card));
  assert.match(card.badge, /^same circuit · /, JSON.stringify(card));
  assert.match(card.cls, /\bok\b/, JSON.stringify(card));
  assert.ok(!/h q\[0\];\s*h q\[0\];/.test(card.program), JSON.stringify(card));
  assert.equal(card.points, card.cards + 1, JSON.stringify(card));
  const bellPair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(bellPair)}); return true;`);
}

// The person's edit recorded by the real `history` command after a pause in typing: a line
// typed at the end of the Bell pair becomes a version by the person, and with "Who wrote it"
// ticked the gutter marks that line as the person's and the example's lines as where they
// came from.
async function typedLineRecordedOnTheEngine(base, at) {
  const before = await awaitInPage(
    base,
    at,
    "window.velmora.versions !== null && window.velmora.versions.current() !== null",
    'window.velmora.versions.history().versions.length',
    'the history began',
  );
  const hands = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '#vl-vs-hands' }))[0];
  await clickElement(base, at, hands);
  // Typed at the end of the text, as the editor takes a keystroke.
  await inPage(base, at, `const { view } = window.velmora;
    view.dispatch({ changes: { from: view.state.doc.length, insert: '// typed here\\n' }, userEvent: 'input.type' });
    return true;`);
  const recorded = await awaitInPage(
    base,
    at,
    `window.velmora.versions.history().versions.length > ${before} &&
     document.querySelector('.cm-gutters .vl-hand.vl-hand-person') !== null`,
    `{ last: window.velmora.versions.history().versions.at(-1),
       hands: [...document.querySelectorAll('.cm-gutters .vl-hand')].map((m) => m.className).filter((c) => c !== 'vl-hand') }`,
    'the typed line was recorded and its hand marked',
  );
  assert.deepEqual(recorded.last.by, { kind: 'person' }, JSON.stringify(recorded.last));
  assert.match(recorded.last.source, /\/\/ typed here\n$/);
  assert.equal(recorded.hands.at(-1), 'vl-hand vl-hand-person', JSON.stringify(recorded.hands));
  assert.ok(recorded.hands.slice(0, -1).every((c) => c === 'vl-hand vl-hand-origin'), JSON.stringify(recorded.hands));
  await clickElement(base, at, hands);
  const bellPair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(bellPair)}); return true;`);
}

// A generator read at the value typed into its inputs bar: the lint badge names the value,
// and a run goes through the real `instantiate` into the job process, which runs the program
// written out (three qubits, so only 000 and 111 come up).
async function generatorInputsOnTheEngine(base, at) {
  const generator = 'OPENQASM 3.0;\ninclude "stdgates.inc";\ninput uint[4] n;\nqubit[n] q;\nbit[n] c;\nh q[0];\n' +
    'for uint i in [0:n - 2] { cx q[i], q[i + 1]; }\nc = measure q;\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(generator)}); return true;`);
  await awaitInPage(base, at, "document.querySelector('#vl-input-n') !== null", 'true', 'the inputs bar showed n');
  const field = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '#vl-input-n' }))[0];
  await command(base, 'POST', `${at}/element/${field}/clear`, {});
  // 3, then Tab: leaving the field commits its value.
  await command(base, 'POST', `${at}/element/${field}/value`, { text: '3\uE004' });
  const badge = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-lint').textContent.endsWith(' at n = 3')",
    "[document.querySelector('#vl-lint').textContent, document.querySelector('#vl-lint').className]",
    'the lint badge named n = 3',
  );
  assert.deepEqual(badge, ['3 qubits · 3 gates at n = 3', 'vl-badge ok']);
  assert.equal(await inPage(base, at, "return localStorage.getItem('kiv.velmora.inputs');"), '{"n":3}');

  // The result pane still shows the Bell pair's run until this one is shown in its place.
  await inPage(base, at, 'window.shownBefore = window.velmora.road.shown(); window.velmora.run(); return true;');
  const shown = await awaitInPage(
    base,
    at,
    "(window.velmora.road.shown() !== window.shownBefore && !window.velmora.road.running()) || document.querySelector('#vl-state').classList.contains('bad')",
    `{ bars: [...document.querySelectorAll('#vl-result .vl-bar')].map((b) => b.dataset.outcome).sort(),
       qasm: window.velmora.road.shown()?.job?.request?.qasm ?? null,
       status: document.querySelector('#vl-status').textContent }`,
    'the generator ran',
  );
  assert.deepEqual(shown.bars, ['000', '111'], JSON.stringify(shown));
  assert.doesNotMatch(shown.qasm, /input/, JSON.stringify(shown));
  // The Bell pair back, as the draft the second start finds.
  const bellPair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(bellPair)}); return true;`);
}

// The model proxy against a stand-in model server on loopback: the real `models` command
// lists what the server serves. And a copy built from source is offered no update: once the
// banner has asked (3000 ms after start), it stays hidden.
async function modelsAndNoUpdate(base, at) {
  const server = await startChatServer({ models: ['stand-in-small', 'stand-in-large'] });
  try {
    const listed = await invoke(base, at, 'models', { endpoint: `${server.address}/` });
    assert.deepEqual(JSON.parse(listed.answer ?? '{}').data?.map((m) => m.id), ['stand-in-small', 'stand-in-large'], JSON.stringify(listed));
    assert.deepEqual(server.requests.map((r) => [r.method, r.path]), [['GET', '/v1/models']]);
  } finally {
    await server.close();
  }
  await awaitInPage(base, at, "document.querySelector('#vl-update') !== null", 'true', 'the update banner asked');
  await inPage(base, at, 'await new Promise((r) => setTimeout(r, 1500)); return true;');
  assert.equal(await inPage(base, at, "return document.querySelector('#vl-update').hidden;"), true);
}

// The step debugger and the visual editor on the real engine, pressed as a person presses
// them: one step into the Bell pair marks its cx as the next operation, and a gate selected
// on the diagram and deleted leaves the editor's text without that gate's line.
async function debuggerAndVisualEditorOnTheEngine(base, at) {
  const click = async (selector) => {
    const found = await command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector });
    await clickElement(base, at, Object.values(found)[0]);
  };
  const before = await awaitInPage(
    base,
    at,
    `window.velmora.debug !== null && window.velmora.visual !== null &&
     document.querySelectorAll('#vl-diagram .qc-item[data-op][role="button"]').length > 1`,
    'window.velmora.program()',
    'the debugger and the palette are in',
  );
  assert.match(before, /^h q\[0\];$/m);
  await click('#vl-debug-start');
  await awaitInPage(base, at, "document.querySelector('#vl-debug-pos').textContent.startsWith('position 0 ')", 'true', 'the debugger started');
  await click('#vl-debug-body .vl-dbg-controls button:nth-of-type(3)');
  const stepped = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-debug-pos').textContent.startsWith('position 1 ')",
    `{ next: document.querySelector('#vl-debug-next').textContent,
       marked: [...document.querySelectorAll('#vl-diagram .qc-item.qc-step')].map((g) =>
         [g.querySelector('.qc-control') !== null, g.querySelector('.qc-target') !== null]) }`,
    'one step into the Bell pair',
  );
  assert.deepEqual(stepped, { next: 'Next: cx q0, q1 (line 6)', marked: [[true, true]] }, JSON.stringify(stepped));

  // The gate's label lies on top of its box, so the label is what a click on the gate hits.
  await click('#vl-diagram .qc-item[data-op="0"] .qc-label');
  await awaitInPage(base, at, "!document.querySelector('#vl-gate-delete').disabled", 'true', 'the H selected');
  await click('#vl-gate-delete');
  const deleted = await awaitInPage(
    base,
    at,
    `window.velmora.program() !== ${JSON.stringify(before)}`,
    "{ program: window.velmora.program(), status: document.querySelector('#vl-status').textContent }",
    'the H deleted',
  );
  assert.equal(deleted.program, before.replace('h q[0];\n', ''), JSON.stringify(deleted));
  assert.match(deleted.status, /: an edit to the program's text, recorded as yours\.$/, JSON.stringify(deleted));
}

// The estimate view and the error-correction pane on the real engine: a small Clifford+T
// program is estimated by `estimate` and its seals checked valid by `estimate_verify`; the
// pane, opened, draws the distance-3 surface code from `qec`, and one flipped qubit decodes.
async function estimateAndCorrectionOnTheEngine(base, at) {
  const program = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nh q[0];\nt q[0];\ncx q[0], q[1];\nt q[1];\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(program)}); return true;`);
  const estimateButton = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '#vl-estimate' }))[0];
  await clickElement(base, at, estimateButton);
  const estimated = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-estimate-receipts') !== null || document.querySelector('#vl-estimate-body .bad') !== null",
    `{ summary: document.querySelector('#vl-estimate-summary')?.textContent ?? document.querySelector('#vl-estimate-body').textContent,
       receipts: document.querySelector('#vl-estimate-receipts')?.textContent ?? '',
       rows: document.querySelectorAll('#vl-frontier-table tbody tr').length }`,
    'the estimate was shown',
  );
  assert.match(estimated.summary, /^On ns-e4: [\d,]+ physical qubits \(\d+ T factor(y|ies), /, JSON.stringify(estimated));
  assert.match(estimated.receipts, /^\d+ estimates? sealed with .+: the seals verify, and the request re-run here gives every figure\.$/, JSON.stringify(estimated));
  assert.ok(estimated.rows >= 1, JSON.stringify(estimated));

  await openFold(base, at, '#vl-qec-pane');
  const drawn = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-qec-lattice svg') !== null || (document.querySelector('#vl-qec-summary')?.textContent ?? '').length > 0 && !document.querySelector('#vl-qec-summary').textContent.startsWith('Reading')",
    "{ summary: document.querySelector('#vl-qec-summary').textContent, cert: document.querySelector('#vl-qec-cert').textContent, qubits: document.querySelectorAll('#vl-qec-lattice .vl-qec-qubit').length }",
    'the code was drawn',
  );
  assert.match(drawn.summary, /^surface:3: \[\[9, 1, 3\]\], /, JSON.stringify(drawn));
  assert.match(drawn.cert, /the certificate is sealed and its seal verifies here\.$/, JSON.stringify(drawn));
  assert.equal(drawn.qubits, 9);
  // The qubit is a drawn shape; the page's own click on it flips it, as a person's would.
  await inPage(base, at, "document.querySelector('#vl-qec-lattice [data-qubit=\"4\"]').dispatchEvent(new MouseEvent('click', { bubbles: true })); return true;");
  const decodeButton = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '#vl-qec-decode' }))[0];
  await clickElement(base, at, decodeButton);
  const decoded = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-qec-result').dataset.logical !== undefined || !document.querySelector('#vl-qec-result').textContent.includes('Decode to correct it')",
    "{ line: document.querySelector('#vl-qec-result').textContent, logical: document.querySelector('#vl-qec-result').dataset.logical ?? null }",
    'the flipped qubit was decoded',
  );
  assert.match(decoded.line, /^exact matching: correction on qubits [\d, ]+ \(weight \d+\), which explains the syndrome\. .* Sealed; the seal verifies here\.$/, JSON.stringify(decoded));
  assert.equal(decoded.logical, 'no', JSON.stringify(decoded));
}

// The assistant pane's Connect, pressed in the window: the model server typed into its field
// is asked for its models through the real `models` command, and the badge names the first.
async function connectFromTheAssistantPane(base, at) {
  const server = await startChatServer({ models: ['/models/stand-in.Q4.gguf', 'stand-in-large'] });
  try {
    await awaitInPage(base, at, "document.querySelector('#vl-ai-connect') !== null", 'true', 'the assistant pane was built');
    const click = async (selector) => {
      const found = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector }))[0];
      await clickElement(base, at, found);
      return found;
    };
    await click('#vl-ai-gear');
    const field = await click('#vl-ai-endpoint');
    await command(base, 'POST', `${at}/element/${field}/clear`, {});
    // Typed with a user name and password: the field and the page's storage keep the address
    // alone, the application's credential store keeps the rest, and the server is sent it.
    await command(base, 'POST', `${at}/element/${field}/value`, { text: server.address.replace('://', '://me:hunter2@') });
    await click('#vl-ai-connect');
    const badge = await awaitInPage(
      base,
      at,
      "/\\b(ok|bad)\\b/.test(document.querySelector('#vl-ai-state').className)",
      "[document.querySelector('#vl-ai-state').textContent, document.querySelector('#vl-ai-state').className, document.querySelector('#vl-ai-model').value]",
      'Connect was answered',
    );
    assert.deepEqual(badge, ['connected · stand-in.Q4', 'vl-badge ok', '/models/stand-in.Q4.gguf']);
    assert.deepEqual(server.requests.map((r) => [r.method, r.path, r.authorization]), [['GET', '/v1/models', 'Basic bWU6aHVudGVyMg==']]);
    assert.equal(JSON.parse(await inPage(base, at, "return localStorage.getItem('kiv.velmora.assistant');")).endpoint, server.address);
    assert.deepEqual(
      await inPage(base, at, `return [document.querySelector('#vl-ai-endpoint').value, document.querySelector('#vl-ai-credential').textContent,
        Object.keys(localStorage).some((k) => localStorage.getItem(k).includes('hunter2'))];`),
      [server.address, 'The user name and password in the address are kept apart, in this computer’s credential store, and sent only to this server.', false],
    );
    const kept = join(home, 'config', 'kiv', 'velmora-model-server-credential', 'model-server');
    assert.equal(JSON.parse(readFileSync(kept, 'utf8')).credential, 'me:hunter2');
  } finally {
    await server.close();
  }
}

// An answer in the answer language drawn in the window through the real `answer` command:
// its program and its circuit statement drawn, its Histogram sampled by the engine; Save with
// its receipt writes answer.kqa (through `save_program`), the answer and the signed marker line.
async function drawAndSaveAnAnswer(base, at) {
  const fence = '```qasm bell\nOPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n```\n';
  const answer = `root = Answer([bell, picture, counts, seal])\n${fence}picture = Circuit(bell)\n` +
    'counts = Histogram(@Sample(bell, 100))\nseal = Receipt(@Seal([bell, counts]))\n';
  await awaitInPage(base, at, "document.querySelector('#vl-av-input') !== null", 'true', 'the answer views were built');
  await inPage(base, at, `document.querySelector('#vl-answers').open = true;
    document.querySelector('#vl-av-input').value = ${JSON.stringify(answer)};
    document.querySelector('#vl-answers .vl-actions .vl-btn').click();
    return true;`);
  const drawn = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-av')?.dataset.done === 'true' && !document.querySelector('#vl-av-after').hidden",
    `{ cards: [...document.querySelectorAll('.vl-av-card')].map((c) => [c.dataset.name, c.dataset.state, c.dataset.view, c.querySelector('svg.qc') !== null]),
       status: document.querySelector('#vl-av-status').textContent }`,
    'the answer was drawn',
  );
  assert.deepEqual(drawn.cards, [
    ['bell', 'drawn', 'program', true],
    ['picture', 'drawn', 'Circuit', true],
    ['counts', 'drawn', 'Histogram', false],
    ['seal', 'drawn', 'Receipt', false],
  ], JSON.stringify(drawn));
  assert.equal(drawn.status, '5 statements; 0 errors.');
  // The seal is computed unsigned: its card says so, and names no signer.
  const seal = await awaitInPage(
    base,
    at,
    "document.querySelector('.vl-av-card[data-name=\"seal\"] [data-receipt]').dataset.receipt !== 'checking'",
    "[document.querySelector('.vl-av-card[data-name=\"seal\"] [data-receipt]').dataset.receipt, document.querySelector('.vl-av-card[data-name=\"seal\"] .vl-av-body').textContent]",
    'the seal was checked',
  );
  assert.deepEqual(seal, ['unsigned', 'not signed yet signed with your key when you save it with its receipt']);
  await inPage(base, at, "document.querySelectorAll('#vl-av-after .vl-btn')[2].click(); return true;");
  const file = join(home, 'Documents', 'Velmora', 'answer.kqa');
  let saved = null;
  for (const end = Date.now() + WINDOW_WAIT_MS; saved === null && Date.now() < end; ) {
    try {
      saved = readFileSync(file, 'utf8');
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  assert.ok(saved !== null, `${file} was not written`);
  assert.ok(saved.startsWith(answer), saved.slice(0, 400));
  assert.match(saved.slice(answer.length), /^\]\]>kiv:receipt \{"statement":"seal","receipt":\{[^\n]+\}\}\n$/);
}

// The course pane opened in the window: the first lesson comes from the real `course_lesson`,
// its starter goes into the editor, and Check is answered by the real `course_check` (the
// starter not yet passing, the lesson's own solution passing). The program the editor held
// before is put back, so that the draft the next start finds is the one it expects.
async function firstLessonOnTheEngine(base, at) {
  const before = await inPage(base, at, 'return window.velmora.program();');
  const lesson = JSON.parse((await invoke(base, at, 'course_lesson', { lesson: 'first-circuit', locale: 'en' })).answer);
  const click = async (selector) => {
    const found = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector }))[0];
    await clickElement(base, at, found);
  };
  await awaitInPage(base, at, "document.querySelector('#vl-course-open') !== null", 'true', 'the course button was built');
  await click('#vl-course-open');
  const shown = await awaitInPage(
    base,
    at,
    "(document.querySelector('#vl-course-title')?.textContent ?? '') !== ''",
    "{ title: document.querySelector('#vl-course-title').textContent, where: document.querySelector('#vl-course-where').textContent }",
    'the first lesson was shown',
  );
  assert.deepEqual(shown, { title: lesson.title, where: `Lesson 1 of ${lesson.of} · ${lesson.unit_title}` });
  await click('#vl-course-starter');
  assert.equal(
    await awaitInPage(base, at, `window.velmora.program() === ${JSON.stringify(lesson.starter)}`, 'window.velmora.program()', 'the starter was loaded'),
    lesson.starter,
  );
  const checked = async () => {
    await click('#vl-course-check');
    return awaitInPage(
      base,
      at,
      "document.querySelector('#vl-course-badge').textContent !== 'not checked' && !document.querySelector('#vl-course-check').disabled",
      "[document.querySelector('#vl-course-badge').textContent, document.querySelector('#vl-status').textContent]",
      'the check was answered',
    );
  };
  assert.deepEqual(await checked(), ['not yet', 'Not yet: What went wrong? says what the engine found.']);
  const solved = lesson.starter.replace(/^\/\/.*\n?/m, 'x q[0];\n');
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(solved)}); return true;`);
  assert.deepEqual(await checked(), ['passed', `Passed: “${lesson.title}”.`]);
  await click('#vl-course-open');
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(before)}); return true;`);
}

// The energy-landscape pane runs its example program through the real `landscape` and its
// receipt verifies; the pulse pane loads its example, draws its schedule through the real
// `pulse` and runs it on the pulse simulator through `run_job`, showing counts and the
// verdict's badge.
async function landscapeAndPulseOnTheEngine(base, at) {
  const before = await inPage(base, at, 'return window.velmora.program();');
  const click = async (selector) => {
    const found = Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector }))[0];
    await clickElement(base, at, found);
  };
  await inPage(base, at, "document.querySelector('#vl-land-pane').scrollIntoView(); return true;");
  await openFold(base, at, '#vl-land-pane');
  await awaitInPage(base, at, "document.querySelector('#vl-land-run') !== null", 'true', 'the landscape pane was built');
  await click('#vl-land-run');
  const landed = await awaitInPage(
    base,
    at,
    "!document.querySelector('#vl-land-run').disabled && !document.querySelector('#vl-land-receipt').textContent.endsWith('…')",
    `Object.fromEntries(['verdict', 'state', 'member', 'receipt'].map((k) => [k, document.querySelector('#vl-land-' + k).textContent]))`,
    'the landscape run ended',
  );
  assert.match(landed.state, /^State \S+, energy -?[\d.]+; .+\. Replay digest \S+\.$/, JSON.stringify(landed));
  assert.match(landed.member, /^Ran on \S+ \(.+\)\. /, JSON.stringify(landed));
  assert.match(landed.receipt, /^Sealed by did:key:\S+; the seal verifies here, the answer holds every rule of its form \(.+\)(, and its energy and plan are its program’s)?\.$/, JSON.stringify(landed));

  await inPage(base, at, "document.querySelector('#vl-pulse-pane').scrollIntoView(); return true;");
  await openFold(base, at, '#vl-pulse-pane');
  await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-pulse-draw') !== null && !document.querySelector('#vl-pulse-draw').disabled && !document.querySelector('#vl-pulse-summary').textContent.endsWith('…')",
    'true',
    'the pulse pane drew the program in the editor',
  );
  await click('#vl-pulse-example');
  // The example goes in once the versions pane has recorded the text it replaces, a round
  // trip to the engine later: the drawing to wait for is the example's.
  await awaitInPage(base, at, "window.velmora.program().includes('defcalgrammar \"openpulse\"')", 'true', 'the pulse example was loaded');
  const scheduled = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-pulse-timeline svg') !== null && !document.querySelector('#vl-pulse-draw').disabled && / on \\d+ frames: /.test(document.querySelector('#vl-pulse-summary').textContent)",
    "{ summary: document.querySelector('#vl-pulse-summary').textContent, lanes: document.querySelectorAll('#vl-pulse-timeline .vl-pulse-lane').length, plays: document.querySelectorAll('#vl-pulse-timeline .vl-pulse-play').length }",
    'the pulse schedule was drawn',
  );
  assert.match(scheduled.summary, /^\d+ samples \(.+ ns\) at dt = .+ ns on 3 frames: 3 plays, 1 capture, 3 gate calls; the schedule is sealed and its seal verifies here\.$/, JSON.stringify(scheduled));
  assert.deepEqual([scheduled.lanes, scheduled.plays], [3, 3], JSON.stringify(scheduled));
  // The circuit pane above redraws the example a moment after it is loaded, which moves this
  // button under a pointer aimed before; the page's own click on it is what a press does.
  await inPage(base, at, "document.querySelector('#vl-pulse-run').click(); return true;");
  const pulsed = await awaitInPage(
    base,
    at,
    "!document.querySelector('#vl-pulse-run').disabled && !['', 'Integrating the schedule…'].includes(document.querySelector('#vl-pulse-result').textContent)",
    `{ line: document.querySelector('#vl-pulse-result').textContent,
       badge: document.querySelector('#vl-pulse-verdict .vl-badge')?.dataset.level ?? null,
       bars: [...document.querySelectorAll('#vl-pulse-counts .vl-bar')].map((b) => [b.dataset.outcome, Number(b.dataset.count)]) }`,
    'the pulse run ended',
  );
  assert.match(pulsed.line, /^\$0 → c: P\(1\) = \d\.\d{6}\. Counts .+\. Accuracy .+ The result is sealed and its seal verifies here\.$/, JSON.stringify(pulsed));
  assert.equal(pulsed.bars.reduce((sum, [, n]) => sum + n, 0), 1000, JSON.stringify(pulsed));
  assert.ok(pulsed.badge !== null, JSON.stringify(pulsed));
  // The program before the example goes back into the editor, to be kept as the draft the
  // next start shows.
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(before)}); return true;`);
  await awaitInPage(
    base,
    at,
    `localStorage.getItem('kiv.velmora.draft') === ${JSON.stringify(before)}`,
    'true',
    'the program before the example kept as the draft',
    "(localStorage.getItem('kiv.velmora.draft') ?? '').slice(-200)",
  );
}

// How long the window took from the start of the application (the new session starts it) to
// the editor holding its program. The page builds its frame, the editor with its program in
// it, while its main script runs, before the document's DOMContentLoaded; that moment, in
// the page's own clock, is the measure (and the moment this test first saw the program in
// the editor, later by the driver's round trips, where the web view gives no such time).
async function editorShown(base, at, began) {
  const seen = await awaitInPage(
    base,
    at,
    "(document.querySelector('.cm-content')?.textContent ?? '').includes('cx q[0], q[1];')",
    `{ origin: performance.timeOrigin, now: performance.now(),
       ready: performance.getEntriesByType('navigation')[0]?.domContentLoadedEventStart || null }`,
    'the editor showed its program',
  );
  const page = seen.ready ?? seen.now;
  return {
    total: Math.round(seen.origin + page - began),
    page: Math.round(page),
    seen: Math.round(seen.now),
    by: seen.ready === null ? 'as the test saw it' : 'when the page had built it',
  };
}

const shownLine = (which, shown) =>
  `window: ${which} start to the editor showing its program: ${shown.total} ms, ${shown.by} ` +
  `(${shown.page} ms of it from the page's navigation; the test saw it at ${shown.seen} ms)`;

// The device section of the job settings on the real `targets` and `target`: it lists the
// engine's four built-in synthetic targets, and a chosen one's coupling map is drawn.
async function deviceTargetsOnTheEngine(base, at) {
  const listed = JSON.parse((await invoke(base, at, 'targets', {})).answer);
  const click = async (selector) => {
    const found = await command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector });
    await clickElement(base, at, Object.values(found)[0]);
  };
  await openFold(base, at, '#vl-device');
  const offered = await awaitInPage(
    base,
    at,
    "document.querySelectorAll('#vl-target optgroup option').length > 0",
    "[...document.querySelectorAll('#vl-target optgroup option')].map((o) => o.value)",
    'the device section listed its targets',
  );
  assert.equal(offered.length, 4, JSON.stringify(offered));
  assert.deepEqual(offered, listed.targets.map((t) => t.name));
  await inPage(base, at, `const choice = document.querySelector('#vl-target');
    choice.value = 'synthetic-ring-8';
    choice.dispatchEvent(new Event('change'));
    return true;`);
  const drawn = await awaitInPage(
    base,
    at,
    "document.querySelectorAll('#vl-device-map .vl-dev-q').length > 0",
    `{ qubits: document.querySelectorAll('#vl-device-map .vl-dev-q').length,
       pairs: document.querySelectorAll('#vl-device-map .vl-dev-pair').length,
       label: document.querySelector('#vl-device-map svg').getAttribute('aria-label') }`,
    'the chosen target was drawn',
  );
  const ring = listed.targets.find((t) => t.name === 'synthetic-ring-8');
  assert.equal(drawn.qubits, ring.qubits, JSON.stringify(drawn));
  assert.equal(drawn.pairs, ring.pairs, JSON.stringify(drawn));
  assert.ok(drawn.label.startsWith(`synthetic-ring-8: ${ring.qubits} qubits and ${ring.pairs} coupled pairs`), JSON.stringify(drawn));
  // No target again, for what runs after.
  await inPage(base, at, `const choice = document.querySelector('#vl-target');
    choice.value = '';
    choice.dispatchEvent(new Event('change'));
    return true;`);
}

// With a provider of the "process" kind configured whose estimate is free, the page's run
// on "Your hardware" goes through the real provider commands with no dialog and comes back done.
async function aFreeRunOnAProvider(base, at) {
  writeProviders();
  await inPage(base, at, `window.costDialogs = 0;
    new MutationObserver(() => { if (document.querySelector('#vl-hw-confirm')) window.costDialogs += 1; })
      .observe(document.getElementById('velmora'), { childList: true });
    return true;`);
  const found = await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '#vl-where-hardware' });
  await clickElement(base, at, Object.values(found)[0]);
  const providers = await awaitInPage(
    base,
    at,
    "window.velmora.where() === 'hardware'",
    "[...document.querySelectorAll('#vl-provider option')].map((o) => o.value)",
    'the providers were listed',
  );
  assert.deepEqual(providers, ['at-once', 'later', 'queued']);
  // The provider's device has two qubits and answers 100 shots of a Bell pair.
  const bellPair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(bellPair)});
    document.querySelector('#vl-shots').value = '100';
    window.shownBefore = window.velmora.road.shown();
    window.velmora.run();
    return true;`);
  const ran = await awaitInPage(
    base,
    at,
    `(window.velmora.road.shown() !== window.shownBefore && !window.velmora.road.running()) ||
     document.querySelector('#vl-state').classList.contains('bad') || window.costDialogs > 0`,
    `{ id: window.velmora.road.shown()?.job?.id ?? null,
       state: document.querySelector('#vl-state').textContent,
       where: window.velmora.road.shown()?.where ?? null,
       receipt: window.velmora.road.shown()?.job?.result?.receipt !== undefined,
       status: document.querySelector('#vl-status').textContent,
       dialogs: window.costDialogs }`,
    'the run on the provider ended',
  );
  assert.match(ran.id ?? '', /^pj-/, JSON.stringify(ran));
  assert.equal(ran.where, 'your provider at-once', JSON.stringify(ran));
  assert.equal(ran.receipt, true, JSON.stringify(ran));
  assert.match(ran.status, /^Done on your provider at-once in /, JSON.stringify(ran));
  assert.equal(ran.dialogs, 0, JSON.stringify(ran));
  await inPage(base, at, "window.velmora.choose('local'); return true;");
}

// "Your own way" on the real engine: a model's proposal taken through the review, then the
// person's own version after it; the convergence box under the version list answers from the
// real `converge`.
async function convergenceOnTheEngine(base, at) {
  const before = await inPage(base, at, 'return window.velmora.program();');
  const bellPair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  const proposed = bellPair.replace('c = measure q;', 'x q[1];\nz q[0];\nc = measure q;');
  const own = proposed.replace('z q[0];\n', '');
  await inPage(
    base,
    at,
    `window.velmora.setProgram(${JSON.stringify(bellPair)});
     await window.velmora.versions.record();
     window.proposalTaken = window.velmora.propose(${JSON.stringify(proposed)}, { kind: 'assistant' }, 'a proposal');
     return true;`,
  );
  await awaitInPage(base, at, "document.querySelector('#vl-review-take') !== null", 'true', 'the proposal is under review');
  await inPage(base, at, "document.querySelector('#vl-review-take').click(); await window.proposalTaken; return true;");
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(own)}); await window.velmora.versions.record(); return true;`);
  const said = await awaitInPage(
    base,
    at,
    "/Your latest version is/.test(document.querySelector('#vl-converge-box .vl-converge-why')?.textContent ?? '')",
    "document.querySelector('#vl-converge-box .vl-converge-why').textContent",
    'the convergence box answered',
  );
  assert.match(said, /^.+\. Your latest version is \d\.\d\d from the model’s proposals in how it is built\./, said);
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(before)}); await window.velmora.versions.record(); return true;`);
}

// The study pane on the real engine: a protocol sealed by this computer's key is loaded as a
// file, opened and assigned through the real `study` and offered with its hypotheses; taking
// part fixes the feature switches to its condition, and leaving sets them free again.
async function studyOnTheEngine(base, at) {
  const protocol = {
    study: 'Asked first',
    hypotheses: ['People whom the assistant asks before it proposes write more of their programs themselves.'],
    primary: 'authorship',
    conditions: [
      { name: 'asks', flags: { assistant_asks: true, workbench: false } },
      { name: 'proposes', flags: { assistant_asks: false, workbench: false } },
    ],
    control: 'proposes',
    analysis: { resamples: 1000, seed: 7, level: 0.95 },
  };
  const sealed = await invoke(base, at, 'study', { name: 'seal_protocol', args: JSON.stringify({ protocol }) });
  assert.ok(JSON.parse(sealed.answer ?? '{}').seal, JSON.stringify(sealed));
  await inPage(
    base,
    at,
    `const chooser = document.querySelector('#vl-study-file');
     const files = new DataTransfer();
     files.items.add(new File([${JSON.stringify(sealed.answer)}], 'protocol.json', { type: 'application/json' }));
     chooser.files = files.files;
     chooser.dispatchEvent(new Event('change'));
     return true;`,
  );
  const offered = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-study-join') !== null || document.querySelector('#vl-study-offer .bad') !== null",
    `{ name: document.querySelector('#vl-study-offer .vl-study-name')?.textContent ?? null,
       hypotheses: [...document.querySelectorAll('#vl-study-offer li')].map((li) => li.textContent),
       words: document.querySelector('#vl-study-offer').textContent }`,
    'the protocol was offered',
  );
  assert.equal(offered.name, 'Asked first', JSON.stringify(offered));
  assert.deepEqual(offered.hypotheses, protocol.hypotheses, JSON.stringify(offered));
  // Pressed by the page itself, as Leave is below: the side column's panes still come in on a
  // busy machine, and a pointer aimed by the driver before the last of them grew its place
  // lands beside the button.
  await inPage(base, at, "document.querySelector('#vl-study-join').click(); return true;");
  const fixed = await awaitInPage(
    base,
    at,
    'window.velmora.studyLog.enrolled()',
    `{ off: document.getElementById('velmora').classList.contains('vl-off-workbench'),
       held: ['workbench', 'assistant_asks'].map((name) => window.velmora.features.held(name)),
       boxes: [...document.querySelectorAll('#vl-features input:disabled')].map((box) => box.dataset.flag),
       status: document.querySelector('#vl-study-status').textContent }`,
    'the study was joined',
  );
  assert.deepEqual([fixed.off, fixed.held, fixed.boxes], [true, [true, true], ['assistant_asks', 'workbench']], JSON.stringify(fixed));
  assert.match(fixed.status, /^You take part in “Asked first”, condition (asks|proposes), set by your key\./, JSON.stringify(fixed));
  await inPage(base, at, "document.querySelector('#vl-study-leave').click(); return true;");
  const free = await awaitInPage(
    base,
    at,
    '!window.velmora.studyLog.enrolled()',
    "[document.getElementById('velmora').classList.contains('vl-off-workbench'), window.velmora.features.locked()]",
    'the study was left',
  );
  assert.deepEqual(free, [false, false]);
}

// The Workbench on the real engine: Start sends the specification to `discover_start`, whose
// archive's reference e0 is drawn on the map; Search's calls of 25 evaluations go to the real
// `discover_search`, and the map is drawn again from the archive it answers.
async function workbenchOnTheEngine(base, at) {
  const before = await inPage(base, at, 'return window.velmora.program();');
  const idlePair = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\nx q[1];\nx q[1];\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(idlePair)}); document.querySelector('#vl-wb').open = true; return true;`);
  await awaitInPage(base, at, "document.querySelector('#vl-wb-start') !== null", 'true', 'the Workbench was built');
  await inPage(base, at, "document.querySelector('#vl-wb-gates').value = 'h, cx, x'; document.querySelector('#vl-wb-start').click(); return true;");
  const first = await awaitInPage(
    base,
    at,
    "(document.querySelector('#vl-wb-map .vl-pt') !== null || document.querySelector('#vl-wb-stats.bad') !== null) && !document.querySelector('#vl-wb-start').disabled",
    `{ points: [...document.querySelectorAll('#vl-wb-map .vl-pt')].map((p) => p.dataset.id), stats: document.querySelector('#vl-wb-stats').textContent,
       log: document.querySelector('#vl-wb-log').textContent, evaluations: window.velmora.workbench.state().archive?.stats.evaluations }`,
    'Start drew the archive',
  );
  assert.deepEqual(first.points, ['e0'], JSON.stringify(first));
  assert.match(first.log, /^Started: the reference is e0, cost /, JSON.stringify(first));
  await inPage(base, at, "window.firstMap = document.querySelector('#vl-wb-map'); return true;");
  await inPage(base, at, "document.querySelector('#vl-wb-search').click(); return true;");
  const searched = await awaitInPage(
    base,
    at,
    "/The blind search: 100 edits judged|The search stopped/.test(document.querySelector('#vl-wb-log').textContent) && !document.querySelector('#vl-wb-start').disabled",
    `(() => { const { archive, summary, log } = window.velmora.workbench.state();
       return { log: log.find((line) => line.startsWith('The blind search') || line.startsWith('The search stopped')), evaluations: archive.stats.evaluations, cells: summary.cells.map((c) => c.id).sort(),
                points: [...document.querySelectorAll('#vl-wb-map .vl-pt')].map((p) => p.dataset.id).sort(),
                redrawn: document.querySelector('#vl-wb-map') !== window.firstMap,
                stats: document.querySelector('#vl-wb-stats').textContent,
                stored: JSON.parse(localStorage.getItem('kiv.velmora.workbench')).archive.stats.evaluations }; })()`,
    'Search answered',
  );
  assert.match(searched.log, /^The blind search: 100 edits judged, \d+ kept\.$/, JSON.stringify(searched));
  assert.ok(searched.evaluations > first.evaluations, JSON.stringify(searched));
  assert.ok(searched.redrawn, JSON.stringify(searched));
  assert.deepEqual(searched.points, searched.cells, JSON.stringify(searched));
  assert.ok(searched.stats.startsWith(`${searched.evaluations} evaluated, `), JSON.stringify(searched));
  assert.equal(searched.stored, searched.evaluations, JSON.stringify(searched));
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(before)}); return true;`);
}

// The Workbench as a later page would keep it (a weight of a measure this page does not
// weigh, members of its own in the specification and in the record) is taken up after a
// reload, and what it holds beside survives a search's writes; nothing of it is set aside.
async function laterWorkbenchOnTheEngine(base, at) {
  await inPage(
    base,
    at,
    `const bench = JSON.parse(localStorage.getItem('kiv.velmora.workbench'));
     bench.spec.cost.energy = 0.5;
     bench.spec.weight = { depth: { value: 1 } };
     bench.later = { kept_by: 'a later page' };
     localStorage.setItem('kiv.velmora.workbench', JSON.stringify(bench));
     return true;`,
  );
  await inPage(base, at, 'location.reload(); return true;').catch(() => {});
  await awaitInPage(base, at, FRAME_BUILT, 'true', 'the page to build its frame again');
  await pageReady(base, at);
  await inPage(base, at, "document.querySelector('#vl-wb').open = true; return true;");
  const taken = await awaitInPage(
    base,
    at,
    "window.velmora.workbench?.state().archive != null && !document.querySelector('#vl-wb-start').disabled",
    `{ log: document.querySelector('#vl-wb-log').textContent, aside: localStorage.getItem('kiv.velmora.workbench-set-aside'), evaluations: window.velmora.workbench.state().archive.stats.evaluations }`,
    "the later page's Workbench was taken up",
    "document.querySelector('#vl-wb')?.textContent.slice(0, 400) ?? null",
  );
  assert.match(taken.log, /^Taken up again: \d+ evaluated so far\./, JSON.stringify(taken));
  assert.equal(taken.aside, null, JSON.stringify(taken));
  await inPage(base, at, "document.querySelector('#vl-wb-search').click(); return true;");
  const kept = await awaitInPage(
    base,
    at,
    `!document.querySelector('#vl-wb-start').disabled && JSON.parse(localStorage.getItem('kiv.velmora.workbench')).archive.stats.evaluations > ${taken.evaluations}`,
    `(() => { const bench = JSON.parse(localStorage.getItem('kiv.velmora.workbench'));
       return [bench.spec.cost.energy, bench.spec.weight, bench.later, localStorage.getItem('kiv.velmora.workbench-set-aside')]; })()`,
    'the search after the take-up was kept',
    "document.querySelector('#vl-wb-log')?.textContent ?? null",
  );
  assert.deepEqual(kept, [0.5, { depth: { value: 1 } }, { kept_by: 'a later page' }, null]);
}

async function firstStart(base) {
  const began = Date.now();
  const at = await openSession(base);
  console.log(shownLine('first', await editorShown(base, at, began)));
  assert.equal(await command(base, 'GET', `${at}/title`), 'Velmora');
  await bellRunsFromThePage(base, at);
  await lintBadgeOnTheEngine(base, at);
  await critiqueOfACancellingPair(base, at);
  await improveOnACancellingPair(base, at);
  await typedLineRecordedOnTheEngine(base, at);
  await generatorInputsOnTheEngine(base, at);
  await modelsAndNoUpdate(base, at);
  await debuggerAndVisualEditorOnTheEngine(base, at);
  await estimateAndCorrectionOnTheEngine(base, at);
  await connectFromTheAssistantPane(base, at);
  await drawAndSaveAnAnswer(base, at);
  await landscapeAndPulseOnTheEngine(base, at);
  await deviceTargetsOnTheEngine(base, at);
  await aFreeRunOnAProvider(base, at);
  await convergenceOnTheEngine(base, at);
  await studyOnTheEngine(base, at);
  await workbenchOnTheEngine(base, at);
  await laterWorkbenchOnTheEngine(base, at);
  await firstLessonOnTheEngine(base, at);
  const rect = await command(base, 'GET', `${at}/window/rect`);
  assert.equal(rect.width, 1440);
  assert.equal(rect.height, 960);
  // The window keeps its smallest size when asked for less.
  await command(base, 'POST', `${at}/window/rect`, { width: 500, height: 400 }).catch(() => {});
  const smallest = await command(base, 'GET', `${at}/window/rect`);
  assert.deepEqual([smallest.width, smallest.height], [720, 560], JSON.stringify(smallest));
  assert.equal(await inPage(base, at, 'return window.isSecureContext;'), true);

  // The interface's own page, its style sheets and its nonced style in effect.
  assert.deepEqual(
    await inPage(
      base,
      at,
      `const root = getComputedStyle(document.documentElement);
       return { theme: document.documentElement.dataset.theme, margin: getComputedStyle(document.body).marginTop,
                token: root.getPropertyValue('--stone-900').trim() };`,
    ),
    { theme: 'auto', margin: '0px', token: '#1c1917' },
  );

  // Under the window's policy an inline script does not run and another origin cannot be
  // reached, while a command call goes through.
  const policed = await inPage(
    base,
    at,
    `const refused = [];
     document.addEventListener('securitypolicyviolation', (e) => refused.push(e.violatedDirective));
     const script = document.createElement('script');
     script.textContent = 'window.inlineRan = true;';
     document.body.append(script);
     let fetched = 'answered';
     try { await fetch('https://example.org/'); } catch (fault) { fetched = 'failed'; }
     await new Promise((r) => setTimeout(r, 200));
     return { inline: window.inlineRan === true, fetched, refused: [...new Set(refused)].sort() };`,
  );
  assert.equal(policed.inline, false);
  assert.equal(policed.fetched, 'failed');
  assert.deepEqual(
    policed.refused.map((d) => d.split('-src')[0]),
    ['connect', 'script'],
    JSON.stringify(policed),
  );

  for (const [name, args] of [
    ['run_jobs', {}],
    ['Run_job', {}],
    ['plan_job', {}],
    ['plan_job', { request: 5 }],
    ['course_hint', { lesson: 'l', qasm: 'q', level: -1, locale: 'en' }],
    ['course_hint', { lesson: 'l', qasm: 'q', level: 1.5, locale: 'en' }],
  ]) {
    const outcome = await invoke(base, at, name, args);
    assert.ok(outcome.rejected, `${name} ${JSON.stringify(args)} should fail as a call: ${JSON.stringify(outcome)}`);
  }
  const plugin = await invoke(base, at, 'plugin:updater|check', {});
  assert.match(plugin.rejected ?? '', /not allowed/);
  // The global object offers no member for the update plug-in's own commands, which would
  // only ever be refused; updates go through update_check and update_install.
  assert.deepEqual(await inPage(base, at, 'return Object.keys(kivShell);'), ['core']);
  assert.equal(await inPage(base, at, 'return Object.isFrozen(kivShell);'), true);
  const update = await invoke(base, at, 'update_check', {});
  assert.equal(typeof update.answer, 'string', JSON.stringify(update));
  assert.deepEqual(await invoke(base, at, 'plugin:window|title', {}), { answer: '"Velmora"' });
  assert.match((await invoke(base, at, 'plugin:window|set_size', {})).rejected ?? '', /not allowed/);
  const hint = await invoke(base, at, 'course_hint', { lesson: 'l', qasm: 'q', level: 4294967295, locale: 'en' });
  assert.equal(typeof hint.answer, 'string', JSON.stringify(hint));

  assert.deepEqual(await invoke(base, at, 'verify', { job: '{}' }), {
    answer: '{"valid":false,"reasons":["not_a_job"],"key":null,"form":null,"signer":null}',
  });
  const plan = await invoke(base, at, 'plan_job', { request: JSON.stringify(bell) });
  assert.equal(JSON.parse(plan.answer).method, 'stabilizer', JSON.stringify(plan));

  // A discovery opens its archive with the specification's reference as its best entry.
  const discovery = {
    name: 'bell',
    task: 'equivalent',
    reference: 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n',
    inputs: {},
    cost: { gates: 1 },
  };
  const opened = await invoke(base, at, 'discover_start', { spec: JSON.stringify(discovery) });
  assert.equal(JSON.parse(opened.answer ?? '{}').summary?.best?.id, 'e0', JSON.stringify(opened));

  // A job runs off the main thread, in a process of its own, and its sealed
  // answer comes back to the page; a request that does not read answers at once.
  const ran = await invoke(base, at, 'run_job', { request: JSON.stringify({ ...bell, shots: 100 }) });
  const done = JSON.parse(ran.answer ?? '{}');
  assert.equal(done.status, 'done', JSON.stringify(ran));
  assert.equal(done.method, 'stabilizer');
  assert.deepEqual(Object.keys(done.result).slice(-2), ['energy', 'receipt']);
  // The answer says last how its receipt checks, where it was sealed; the request carries no
  // account of a version, so there is no account to check.
  assert.equal(Object.keys(done).at(-1), 'checks');
  assert.deepEqual(Object.keys(done.checks), ['receipt']);
  assert.equal(done.checks.receipt.valid, true, JSON.stringify(done.checks));
  const broken = await invoke(base, at, 'run_job', { request: '{' });
  assert.match(JSON.parse(broken.answer).error, /^the job is not JSON: /);

  // Another origin is never shown: neither the driver nor the page can take the view there.
  // A navigation the window refuses never loads: the driver is told to give up
  // waiting for it soon, so that no navigation is left pending in the driver
  // while the commands after it run.
  await command(base, 'POST', `${at}/timeouts`, { pageLoad: 2000 });
  await command(base, 'POST', `${at}/url`, { url: 'data:text/html,<p>elsewhere</p>' }).catch(() => {});
  await command(base, 'POST', `${at}/timeouts`, { pageLoad: 300000 });
  assert.equal(await command(base, 'GET', `${at}/url`), 'velmora://app/index.html');
  await inPage(base, at, "location.href = 'https://example.org/'; await new Promise((r) => setTimeout(r, 500));")
    .catch(() => {});
  assert.equal(await command(base, 'GET', `${at}/url`), 'velmora://app/index.html');
  assert.equal(await inPage(base, at, "return window.open('velmora://app/other') === null;"), true);

  // Stored state to find again after a restart, and stored values that do not check: a
  // made-up study record, a version history with one byte changed (after the last edit is
  // recorded, so that no later record writes the history again), the Workbench's archive
  // with its first entry's signature zeroed, the course progress cut short, a find whose
  // title is an object and a feature switch that is 0.
  await inPage(base, at, `await window.velmora.versions.record();
    localStorage.setItem('kiv.velmora.study', ${JSON.stringify(JSON.stringify(madeUpStudy))});
    localStorage.setItem('kiv.velmora.versions', localStorage.getItem('kiv.velmora.versions').replace('OPENQASM 3.0', 'OPENQASM 3.1'));
    const bench = JSON.parse(localStorage.getItem('kiv.velmora.workbench'));
    bench.archive.entries[0].sealed.receipt.signature = '0'.repeat(128);
    localStorage.setItem('kiv.velmora.workbench', JSON.stringify(bench));
    localStorage.setItem('kiv.velmora.course', localStorage.getItem('kiv.velmora.course').slice(0, 40));
    localStorage.setItem('kiv.velmora.found', JSON.stringify({ items: [{ kind: 'route', title: { en: 'a route' }, key: 'route:x', saved: false }], flagged: 1, saved: 0 }));
    localStorage.setItem('kiv.velmora.flags', JSON.stringify({ set: { taste: 0 }, locked: null }));
    localStorage.setItem('kiv.velmora.course-open', 'yes');
    window.plantedAside = {
      workbench: localStorage.getItem('kiv.velmora.workbench'),
      course: localStorage.getItem('kiv.velmora.course'),
      found: localStorage.getItem('kiv.velmora.found'),
      flags: localStorage.getItem('kiv.velmora.flags'),
    };
    return true;`);
  planted = await inPage(base, at, 'return window.plantedAside;');
  await inPage(
    base,
    at,
    `localStorage.setItem('kiv.velmora.window-test', 'kept');
     const db = await new Promise((resolve, reject) => {
       const open = indexedDB.open('kiv-velmora-window-test', 1);
       open.onupgradeneeded = () => open.result.createObjectStore('runs');
       open.onsuccess = () => resolve(open.result);
       open.onerror = () => reject(open.error);
     });
     await new Promise((resolve, reject) => {
       const tx = db.transaction('runs', 'readwrite');
       tx.objectStore('runs').put({ id: 1, note: 'kept' }, 1);
       tx.oncomplete = resolve;
       tx.onerror = () => reject(tx.error);
     });
     db.close();
     return true;`,
  );

  // A page outside the own origin cannot call a command, even with the object in place.
  await command(base, 'POST', `${at}/url`, { url: 'about:blank' });
  assert.equal(await command(base, 'GET', `${at}/url`), 'about:blank');
  // The shell refuses it; the page outside may not even read why.
  const outside = await invoke(base, at, 'signer', {});
  assert.equal(typeof outside.rejected, 'string', JSON.stringify(outside));
  assert.equal(outside.answer, undefined, JSON.stringify(outside));

  await command(base, 'DELETE', at);
}

const madeUpStudy = { keeping: true, sealed: { forged: true }, digest: 'ab'.repeat(32), study: 'Made up', condition: 'treatment', flags: { workbench: false } };
// The Workbench archive, course progress, finds and switches the first start left damaged, as they were.
let planted = null;

// The second start meets what the first left that does not check: the made-up study record is
// set aside by the engine's check (nothing fixed, the study pane saying why) and the damaged
// history too (a new one begun, the Versions pane saying so and offering the damaged one).
async function setAsideOnTheEngine(base, at) {
  await pageReady(base, at);
  const study = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-study-aside') !== null && !document.querySelector('#vl-study-aside').hidden",
    `{ aside: document.querySelector('#vl-study-aside').textContent, enrolled: window.velmora.studyLog.enrolled(),
       locked: window.velmora.features.locked(), off: document.getElementById('velmora').classList.contains('vl-off-workbench'),
       kept: localStorage.getItem('kiv.velmora.study-set-aside') }`,
    'the study record was checked',
  );
  assert.match(study.aside, /^The study record kept in this app did not hold when the engine checked it \(its protocol does not open: .+\), so nothing of it is shown or used and no switch is fixed\./, JSON.stringify(study));
  assert.deepEqual([study.enrolled, study.locked, study.off, JSON.parse(study.kept)], [false, false, false, madeUpStudy], JSON.stringify(study));
  const versions = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-vs-damaged') !== null && !document.querySelector('#vl-vs-damaged').hidden",
    `{ said: document.querySelector('#vl-vs-damaged .vl-note').textContent, button: document.querySelector('#vl-vs-damaged-download').textContent,
       kept: localStorage.getItem('kiv.velmora.versions-set-aside'), current: window.velmora.versions.current() }`,
    'the damaged history was set aside',
  );
  assert.match(versions.said, /^The version history kept here did not verify, so a new one begins with the program in the editor\./, JSON.stringify(versions));
  assert.equal(versions.button, 'Download the damaged history');
  assert.match(versions.kept, /OPENQASM 3\.1/);
  assert.equal(versions.current, 'v0', JSON.stringify(versions));
  // The archive whose seal does not verify is refused by the engine's reading and set aside
  // as it was; the course progress that does not read is set aside when the course opens.
  await inPage(base, at, "document.querySelector('#vl-wb').open = true; return true;");
  const bench = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-wb-aside') !== null && !document.querySelector('#vl-wb-aside').hidden && document.querySelectorAll('#vl-wb-aside p:not([hidden])').length === 2",
    `{ said: [...document.querySelectorAll('#vl-wb-aside p:not([hidden])')].map((p) => p.textContent), kept: localStorage.getItem('kiv.velmora.workbench-set-aside') }`,
    'the archive whose seal does not verify was set aside',
    "document.querySelector('#vl-wb-aside')?.textContent ?? null",
  );
  assert.match(bench.said[0], /^The archive kept on this device did not read, or its seals did not hold, so the Workbench started afresh\./, JSON.stringify(bench));
  assert.equal(bench.said[1], "The archive kept on this device could not be taken up again: the archive's entry e0 has a seal that does not verify (bad_signature)");
  assert.equal(bench.kept, planted.workbench);
  await inPage(base, at, "document.querySelector('#vl-course-open').click(); return true;");
  const course = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-course-aside') !== null && !document.querySelector('#vl-course-aside').hidden",
    `{ said: document.querySelector('#vl-course-aside .vl-note').textContent, kept: localStorage.getItem('kiv.velmora.course-set-aside') }`,
    'the course progress cut short was set aside',
  );
  assert.match(course.said, /^The progress kept in this app did not read, so the course started afresh\./, JSON.stringify(course));
  assert.equal(course.kept, planted.course);
  // A find and a switch of another kind are set aside whole as they were, every feature on.
  const aside = (id) => `document.querySelector('#${id}') !== null && !document.querySelector('#${id}').hidden`;
  const kinds = await awaitInPage(
    base,
    at,
    `${aside('vl-found-aside')} && ${aside('vl-flags-aside')}`,
    `{ found: localStorage.getItem('kiv.velmora.found-set-aside'), flags: localStorage.getItem('kiv.velmora.flags-set-aside'),
       taste: !document.getElementById('velmora').classList.contains('vl-off-taste') }`,
    'the find and the switch of another kind were set aside',
  );
  assert.deepEqual(kinds, { found: planted.found, flags: planted.flags, taste: true });
  await inPage(base, at, "document.querySelector('#vl-course-open').click(); return true;");
  // The course's switch that held "yes" was kept aside before the course pane's writes, and is said.
  const switched = await awaitInPage(
    base,
    at,
    `${aside('vl-settings-aside')} && document.querySelector('#vl-course').hidden`,
    `{ stored: localStorage.getItem('kiv.velmora.course-open'), kept: localStorage.getItem('kiv.velmora.course-open-set-aside'),
       said: [...document.querySelectorAll('#vl-settings-aside p:not([hidden])')].map((p) => p.textContent) }`,
    'the course switch that held another value was kept aside and said',
  );
  assert.deepEqual([switched.stored, switched.kept], ['0', 'yes'], JSON.stringify(switched));
  assert.equal(switched.said[1], 'It holds neither "1" nor "0", the only two values this page keeps there.', JSON.stringify(switched));
}

// A new key (another person's Velmora, or a key file replaced) finds what the old key sealed:
// an archive and a version history whose every seal holds, but made by the key before. The
// window takes up neither: each is set aside as it was, said with the signer it names, and
// nothing of it is shown as this computer's work.
async function aNewKeyFindsWhatTheOldKeySealed(base) {
  let at = await openSession(base);
  await pageReady(base, at);
  // The specification as the page's form writes it, so that only the signer can set it aside.
  const spec = {
    name: 'bell',
    task: 'equivalent',
    reference: 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\nx q[1];\nx q[1];\n',
    inputs: {},
    connectivity: 'all',
    cost: { gates: 1 },
    axes: ['depth', 'two_qubit'],
  };
  const opened = JSON.parse((await invoke(base, at, 'discover_start', { spec: JSON.stringify(spec) })).answer);
  const kept = JSON.parse(
    (await invoke(base, at, 'discover_submit', {
      spec: JSON.stringify(spec),
      archive: JSON.stringify(opened.archive),
      source: 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n',
      parent: 'e0',
      proposer: 'person',
      note: null,
    })).answer,
  );
  assert.equal(kept.outcome?.kept, 'e1', JSON.stringify(kept).slice(0, 2000));
  const before = JSON.parse((await invoke(base, at, 'signer', {})).answer).did;
  const planted = await inPage(
    base,
    at,
    `await window.velmora.versions.record();
     localStorage.setItem('kiv.velmora.workbench', ${JSON.stringify(JSON.stringify({ spec, archive: kept.archive }))});
     return { workbench: localStorage.getItem('kiv.velmora.workbench'), versions: localStorage.getItem('kiv.velmora.versions') };`,
  );
  assert.ok(planted.versions !== null && JSON.parse(planted.versions).history.versions.length >= 1, JSON.stringify(planted).slice(0, 2000));
  await command(base, 'DELETE', at);

  // Another key in the key file: 64 hexadecimal digits and a line feed, owner-only.
  const keyFile = join(home, 'config', 'kiv', 'zuverur-key');
  const fresh = Array.from({ length: 64 }, (_, i) => '0123456789abcdef'[(i * 7 + 3) % 16]).join('');
  writeFileSync(keyFile, `${fresh}\n`, { mode: 0o600 });
  chmodSync(keyFile, 0o600);

  at = await openSession(base);
  await pageReady(base, at);
  const after = JSON.parse((await invoke(base, at, 'signer', {})).answer).did;
  assert.notEqual(after, before);
  const versions = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-vs-damaged') !== null && [...document.querySelectorAll('#vl-vs-damaged p:not([hidden])')].length === 2",
    `{ said: [...document.querySelectorAll('#vl-vs-damaged p:not([hidden])')].map((p) => p.textContent),
       kept: localStorage.getItem('kiv.velmora.versions-set-aside-2'), versions: window.velmora.versions.history()?.versions.length }`,
    'the history the old key sealed was set aside',
  );
  assert.match(versions.said[1], new RegExp(`^Why: v0: it is sealed by ${before}, not by ${after}\\.$`), JSON.stringify(versions));
  assert.equal(versions.kept, planted.versions);
  assert.equal(versions.versions, 1, JSON.stringify(versions));
  await inPage(base, at, "document.querySelector('#vl-wb').open = true; return true;");
  const bench = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-wb-aside') !== null && localStorage.getItem('kiv.velmora.workbench-set-aside-2') !== null && document.querySelectorAll('#vl-wb-aside p:not([hidden])').length === 2",
    `{ said: [...document.querySelectorAll('#vl-wb-aside p:not([hidden])')].map((p) => p.textContent), kept: localStorage.getItem('kiv.velmora.workbench-set-aside-2'),
       stats: document.querySelector('#vl-wb-stats').textContent, map: document.querySelector('#vl-wb-map') !== null }`,
    'the archive the old key sealed was set aside',
    "document.querySelector('#vl-wb-aside')?.textContent ?? null",
  );
  assert.equal(bench.said[1], `The archive kept on this device could not be taken up again: the archive's entry e0 is sealed by ${before}, not by ${after}`);
  assert.equal(bench.kept, planted.workbench);
  assert.deepEqual([bench.stats, bench.map], ['', false], JSON.stringify(bench));
  await command(base, 'DELETE', at);
}

async function secondStart(base) {
  const began = Date.now();
  const at = await openSession(base);
  console.log(shownLine('second', await editorShown(base, at, began)));
  await setAsideOnTheEngine(base, at);
  const kept = await inPage(
    base,
    at,
    `const stored = localStorage.getItem('kiv.velmora.window-test');
     const db = await new Promise((resolve, reject) => {
       const open = indexedDB.open('kiv-velmora-window-test', 1);
       open.onsuccess = () => resolve(open.result);
       open.onerror = () => reject(open.error);
     });
     const record = await new Promise((resolve, reject) => {
       const get = db.transaction('runs').objectStore('runs').get(1);
       get.onsuccess = () => resolve(get.result);
       get.onerror = () => reject(get.error);
     });
     db.close();
     return { stored, record };`,
  );
  assert.deepEqual(kept, { stored: 'kept', record: { id: 1, note: 'kept' } });
  await command(base, 'DELETE', at);
}

// The page's web process dies (killed here, as a fault in its painting kills it): the
// window says so, loads its page again in a new web process, and the page brings back the
// program typed before, which it kept; the application lives on throughout. The driver
// ends its session when the page it drives dies, so the application is started here, its
// automation reached through the web engine's inspector server, and a second session of
// the same driver finds the same window after the death.
// A state-vector job of `qubits` qubits and `layers` layers of gates started by the page, and
// the job processes of the application `pid` once one has started (none when none did).
async function startedJob(base, at, pid, qubits, layers) {
  const layer =
    Array.from({ length: qubits }, (_, i) => `h q[${i}]; t q[${i}];`).join(' ') +
    Array.from({ length: qubits - 1 }, (_, i) => ` cx q[${i}], q[${i + 1}];`).join('');
  const qasm = `OPENQASM 3.0; qubit[${qubits}] q; bit[${qubits}] c; ${layer.repeat(layers)} c = measure q;`;
  const request = { qasm, shots: 1000, method: 'statevector' };
  await inPage(base, at, `kivShell.core.invoke('run_job', { request: ${JSON.stringify(JSON.stringify(request))} }); return true;`);
  let jobs = [];
  for (const end = Date.now() + WINDOW_WAIT_MS; jobs.length === 0 && Date.now() < end; ) {
    await new Promise((r) => setTimeout(r, 50));
    jobs = jobProcessesOf(pid);
  }
  return jobs;
}

async function aKilledPageComesBack(display) {
  const ownHome = mkdtempSync(join(tmpdir(), 'velmora-window-killed-'));
  const { app, driver, base } = await startAttached(display, ownHome, executable);
  try {
    const at = await attachedSession(base);
    await pageReady(base, at);
    await inPage(base, at, `const { view } = window.velmora;
      view.dispatch({ changes: { from: view.state.doc.length, insert: '// typed before the crash\\n' }, userEvent: 'input.type' });
      window.theFirstPage = true;
      return true;`);
    await awaitInPage(
      base,
      at,
      "(localStorage.getItem('kiv.velmora.draft') ?? '').endsWith('// typed before the crash\\n')",
      'true',
      'the typed program kept as the draft',
      "({ draft: (localStorage.getItem('kiv.velmora.draft') ?? '').slice(-120), editor: window.velmora.program().slice(-120) })",
    );
    // A job the page started: it outlives the page, and the page that comes back shows it. It
    // takes seconds of one core alone, so it still computes when the page is killed (at once),
    // and ends within the wait when busy processes beside it leave it a tenth of a core.
    const jobs = await startedJob(base, at, app.pid, 20, 12);
    assert.equal(jobs.length, 1, 'the job process started before the page was killed');
    const before = webProcessesOf(app.pid);
    assert.ok(before.length > 0, `the application (pid ${app.pid}) runs a web process`);
    const said = "the page's web process crashed; loading the page again";
    assert.ok(!standardErrorTail.some((line) => line.includes(said)), 'no web process died before this one was killed');
    for (const child of before) process.kill(child, 'SIGKILL');
    await sessionLetGo(base, at);

    // The page answers again in a new session, a new page (not the one from before), its
    // editor holding the kept program.
    const again = await attachedSession(base);
    assert.ok(isAlive(app.pid), `the application (pid ${app.pid}) died with its web process`);
    const shown = await awaitInPage(
      base,
      again,
      `${FRAME_BUILT} && (document.querySelector('.cm-content')?.textContent ?? '').includes('// typed before the crash')`,
      "{ first: window.theFirstPage === true, editor: document.querySelector('.cm-content').textContent }",
      'the page came back with its kept program',
    );
    assert.equal(shown.first, false, 'the page shown is a new one, loaded again');
    const kept = await awaitInPage(
      base,
      again,
      "document.querySelector('#vl-counts') !== null",
      "({ status: document.querySelector('#vl-status').textContent, bars: document.querySelectorAll('#vl-counts .vl-bar').length })",
      'the job started by the page before shown in the result area',
      "({ status: document.querySelector('#vl-status')?.textContent, result: document.querySelector('#vl-result')?.textContent.slice(0, 200) })",
    );
    assert.ok(kept.bars > 0, JSON.stringify(kept));
    assert.match(shown.editor, /cx q\[0\], q\[1\];/);
    const after = webProcessesOf(app.pid);
    assert.ok(after.length > 0 && after.every((child) => !before.includes(child)), `a new web process: ${before} then ${after}`);
    assert.ok(
      standardErrorTail.some((line) => line.includes(said)),
      `the window said why it loaded the page again: ${JSON.stringify(standardErrorTail.slice(-20))}`,
    );
    // Commands are answered by the new page as before, and the application lives on.
    await inPage(base, again, 'await window.velmora.ready; return true;');
    const answered = await invoke(base, again, 'signer', {});
    assert.equal(typeof answered.answer, 'string', JSON.stringify(answered));
    assert.ok(isAlive(app.pid), `the application (pid ${app.pid}) is alive`);
    await command(base, 'DELETE', again).catch(() => {});
  } finally {
    driver.kill();
    app.kill();
    removeHome(ownHome, 'window test (killed page)');
  }
}

// ---- Background commands answered long after they were called ----

// A provider program on this computer, spoken to over the open protocol's "process"
// channel as the provider tests' fake is: one line of JSON per request on its standard
// streams. Its argument is how many status asks each job answers "queued" before "done";
// the three providers of the list differ only in that.
function writeProviders() {
  const folder = join(home, 'provider');
  mkdirSync(folder, { recursive: true });
  const program = join(folder, 'provider');
  writeFileSync(
    program,
    `#!/bin/sh
dir='${folder}'
queued=$1
while IFS= read -r line; do
  op=$(printf '%s\\n' "$line" | sed -n 's/^{"protocol":"[^"]*","op":"\\([a-z_]*\\)".*/\\1/p')
  case "$op" in
    describe) echo '{"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all","provenance":"simulator","simulator":"sim"}' ;;
    estimate) echo '{"ok":true,"free":true}' ;;
    submit) printf '{"ok":true,"job":"job-%s-%s"}\\n' $$ "$(date +%s%N)" ;;
    status)
      job=$(printf '%s\\n' "$line" | sed -n 's/.*"job":"\\([a-z0-9-]*\\)".*/\\1/p')
      n=$(( $(cat "$dir/asked.$job" 2>/dev/null || echo 0) + 1 ))
      echo $n > "$dir/asked.$job"
      if [ $n -gt "$queued" ]; then echo '{"ok":true,"status":"done"}'; else echo '{"ok":true,"status":"queued"}'; fi ;;
    result) echo '{"ok":true,"counts":{"00":50,"11":50}}' ;;
    cancel) echo '{"ok":true}' ;;
    *) printf '{"ok":false,"error":{"code":"unsupported","message":"no answer for %s"}}\\n' "$op" ;;
  esac
done
`,
  );
  chmodSync(program, 0o755);
  const providers = [
    { name: 'at-once', kind: 'process', command: [program, '0'] },
    { name: 'later', kind: 'process', command: [program, '6'] },
    { name: 'queued', kind: 'process', command: [program, '1000000000'] },
  ];
  mkdirSync(join(home, 'config', 'kiv'), { recursive: true });
  writeFileSync(join(home, 'config', 'kiv', 'zuverur-providers.json'), JSON.stringify({ version: 1, providers }));
}

// The three functions below run either here or inside the page (their text is sent
// there), so they use nothing but their arguments.

// `invoke(name, args)` gives {answer} or {rejected}; `alive(what)` fails once the
// application has died. `answered` makes a call, checks the application after it, and
// gives the answer's JSON.
function bridgeCalls(invoke, alive) {
  const expect = (holds, what, value) => {
    if (!holds) throw new Error(`${what}: ${String(JSON.stringify(value)).slice(0, 2000)}`);
  };
  const answered = async (name, args) => {
    const what = `${name} ${JSON.stringify(args).slice(0, 200)}`;
    const outcome = await invoke(name, args);
    await alive(what);
    expect(typeof outcome.answer === 'string', `${what} was not answered`, outcome);
    return JSON.parse(outcome.answer);
  };
  return { answered, expect };
}

// The sequence seen ending the process: a done job asked after twice (the second time
// to cancel it), two calls that each wait about ten seconds for a provider that keeps
// its job queued, one after the other, and a quick call.
async function theSequence({ answered, expect }, request, doneId) {
  for (const cancel of [false, true]) {
    const job = await answered('provider_job', { id: doneId, cancel });
    expect(job.status === 'done' && job.id === doneId && 'receipt' in job.result, 'the done job as recorded', job);
  }
  for (let i = 0; i < 2; i += 1) {
    const job = await answered('run_on_provider', { name: 'queued', request, confirmCost: false });
    expect(job.status === 'running' && /^pj-/.test(job.id), 'a job still queued after six asks', job);
  }
  const listed = await answered('providers_list', {});
  expect(listed.providers.map((p) => p.name).join() === 'at-once,later,queued', 'the providers', listed);
}

// The stress form: long calls in flight at once with quick ones among them, answers
// arriving while others wait; then nothing at all for longer than the web engine keeps
// what it lent the last message; then every job asked after at once, the queued ones
// cancelled.
async function theStressForm({ answered, expect }, pause, request, doneId) {
  const long = [];
  for (let i = 0; i < 4; i += 1) long.push(answered('run_on_provider', { name: 'later', request, confirmCost: false }));
  const quick = [
    answered('providers_list', {}),
    answered('verify', { job: '{}' }),
    answered('provider_job', { id: doneId, cancel: false }),
    answered('plan_job', { request }),
    answered('run_job', { request }),
  ];
  await pause(1500);
  for (let i = 0; i < 2; i += 1) long.push(answered('run_on_provider', { name: 'queued', request, confirmCost: true }));
  quick.push(answered('provider_jobs', {}), answered('provider_job', { id: doneId, cancel: true }));
  const [listed, verified, done, plan, ran, jobs, doneAgain] = await Promise.all(quick);
  expect(listed.providers.length === 3, 'providers_list', listed);
  expect(verified.valid === false, 'verify', verified);
  expect(done.status === 'done' && doneAgain.status === 'done', 'provider_job on the done job', [done, doneAgain]);
  expect(plan.method === 'stabilizer', 'plan_job', plan);
  expect(ran.status === 'done', 'run_job', ran);
  expect(Array.isArray(jobs.jobs), 'provider_jobs', jobs);

  const running = await Promise.all(long);
  for (const job of running) expect(job.status === 'running', 'a job still queued after six asks', job);
  const listedJobs = await answered('provider_jobs', {});
  for (const job of running) {
    const row = listedJobs.jobs.find((j) => j.id === job.id);
    expect(row && row.status === 'running', 'a running job in the list', listedJobs.jobs);
  }
  await pause(11000);
  const asked = await Promise.all(
    running.map((job, i) => answered('provider_job', { id: job.id, cancel: i >= 4 })),
  );
  asked.forEach((job, i) => {
    const wanted = i < 4 ? 'done' : 'cancelled';
    expect(job.status === wanted && job.id === running[i].id, `a job asked after, ${wanted}`, job);
  });
}

// The page's own way to call a command, as the interface calls it.
const pageInvoke = `async (name, args) => {
  try {
    return { answer: await kivShell.core.invoke(name, args) };
  } catch (fault) {
    return { rejected: String(fault && fault.message !== undefined ? fault.message : fault) };
  }
}`;

// The answers echo the request, so its comment makes them texts beyond Latin-1, as
// answers in Chinese or with mathematical signs are.
const providerRequest = JSON.stringify({
  qasm: 'OPENQASM 3.0;\n// 贝尔态: ⟨Z0 Z1⟩ = 1\nqubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;',
  shots: 100,
  seed: 7,
});

// One round in a window of its own: the sequence called through the driver one script
// at a time, and the stress form in one script; then both again with the page driving
// itself while the driver runs no script at all, so that a death there is the
// application's own and not the automation's.
async function longCallsRound(base, round) {
  const at = await openSession(base);
  const pid = applicationOf(base);
  const died = (what) => new Error(`round ${round}: the application (pid ${pid}) died during ${what}`);
  const alive = async (what) => {
    if (!isAlive(pid)) throw died(what);
  };
  const viaDriver = async (name, args) => {
    try {
      return await invoke(base, at, name, args);
    } catch (fault) {
      if (!isAlive(pid)) throw died(`${name} ${JSON.stringify(args)}`);
      throw fault;
    }
  };
  const calls = bridgeCalls(viaDriver, alive);

  const first = await calls.answered('run_on_provider', { name: 'at-once', request: providerRequest, confirmCost: false });
  calls.expect(first.status === 'done' && /^pj-/.test(first.id), 'a job done at its first ask', first);
  const doneId = first.id;

  await theSequence(calls, providerRequest, doneId);

  const pageFunctions = `const bridgeCalls = ${bridgeCalls};
    const theSequence = ${theSequence};
    const theStressForm = ${theStressForm};
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    const request = ${JSON.stringify(providerRequest)};
    const doneId = ${JSON.stringify(doneId)};`;
  const stressed = await inPage(
    base,
    at,
    `${pageFunctions}
     try {
       await theStressForm(bridgeCalls(${pageInvoke}, async () => {}), pause, request, doneId);
       return { ok: true };
     } catch (fault) {
       return { fault: String(fault) + ' ' + String(fault && fault.stack) };
     }`,
  ).catch((fault) => {
    if (!isAlive(pid)) throw died('the stress form in one driver script');
    throw fault;
  });
  await alive('the stress form in one driver script');
  assert.deepEqual(stressed, { ok: true }, `round ${round}: the stress form in one driver script`);

  // The page drives itself: started by one script that returns at once, then watched
  // from outside, the driver asked only for the window's title meanwhile.
  const ended = 'Velmora · the long calls ended';
  await inPage(
    base,
    at,
    `${pageFunctions}
     const calls = bridgeCalls(${pageInvoke}, async () => {});
     window.velmoraLongCalls = { state: 'running' };
     (async () => {
       await theSequence(calls, request, doneId);
       await theStressForm(calls, pause, request, doneId);
     })().then(
       () => { window.velmoraLongCalls.state = 'done'; },
       (fault) => { window.velmoraLongCalls.state = String(fault) + ' ' + String(fault && fault.stack); },
     ).finally(() => { document.title = ${JSON.stringify(ended)}; });
     return true;`,
  );
  const end = Date.now() + 300000;
  for (;;) {
    for (let i = 0; i < 20; i += 1) {
      if (!isAlive(pid)) throw died('the calls the page made by itself');
      await new Promise((r) => setTimeout(r, 50));
    }
    if ((await command(base, 'GET', `${at}/title`)) === ended) break;
    assert.ok(Date.now() < end, `round ${round}: the page's own calls did not end`);
  }
  assert.equal(
    await inPage(base, at, 'return window.velmoraLongCalls.state;'),
    'done',
    `round ${round}: the calls the page made by itself`,
  );
  await alive('the end of the round');
  await command(base, 'DELETE', at);
}

async function longCalls(base) {
  writeProviders();
  for (let round = 1; round <= rounds; round += 1) {
    const began = Date.now();
    await longCallsRound(base, round);
    console.log(`long calls: round ${round} of ${rounds} passed in ${Math.round((Date.now() - began) / 1000)} s`);
  }
}

// A drawing of a million gates is made off the window's thread: while it is drawn (for
// minutes; the application closes long before it ends) the window answers a quick call,
// and that answer comes before the drawing's. The first signer call waits behind the
// picture's five megabytes of text crossing to the window; the one logged comes after it.
// How fast it answers is logged, not asserted: on a loaded machine of two cores a second
// says nothing about the window's thread.
async function aLargePictureLeavesTheWindowAnswering(base) {
  const at = await openSession(base);
  const outcome = await inPage(
    base,
    at,
    `const qasm = 'OPENQASM 3.0;\\nqubit q;\\n' + 'h q;\\nt q;\\n'.repeat(500000);
     let drawn = false;
     kivShell.core.invoke('picture', { qasm, format: 'svg' }).then(() => { drawn = true; }, () => { drawn = true; });
     let asked = performance.now();
     await kivShell.core.invoke('signer', {});
     const crossed = performance.now() - asked;
     asked = performance.now();
     const signer = await kivShell.core.invoke('signer', {});
     return { took: performance.now() - asked, crossed, did: JSON.parse(signer).did, drawn };`,
  );
  assert.match(outcome.did ?? '', /^did:key:z6Mk/, JSON.stringify(outcome));
  assert.equal(outcome.drawn, false, `the drawing ended before the signer answered: ${JSON.stringify(outcome)}`);
  await command(base, 'DELETE', at);
  console.log(
    `window: answers a quick call in ${Math.round(outcome.took)} ms while it draws a picture of a million gates ` +
      `(whose text took ${Math.round(outcome.crossed)} ms to cross to it)`,
  );
}

// Quick calls whose inputs are small but whose work is not (a cohort of forty looped
// designs compared pair by pair; the novelty of a kept loop of a million gates; a study
// record, and the convergence of a history, of looped versions sealed one by one as the
// Versions pane records them) are priced before they run and handed to the pool: a signer
// call fired 50 ms after each answers while the cohort and the measure, seconds of work each,
// are still at work; a signer queued behind them would answer after them. How fast it answers
// is logged, not asserted: on a loaded machine of two cores a second says nothing about the
// window's thread, and the novelty and the convergence end within a second whatever holds
// the signer.
async function dearQuickCallsLeaveTheWindowAnswering(base) {
  const at = await openSession(base);
  const outcome = await inPage(
    base,
    at,
    `const design = 'OPENQASM 3.0;\\ninclude "stdgates.inc";\\nqubit[2] q;\\n' +
       'for uint i in [0:9998] { h q[0]; cx q[0], q[1]; }\\n';
     const programs = Array.from({ length: 40 }, (_, i) => ({ name: 'p' + i, qasm: design }));
     const pair = 'OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];';
     const spec = JSON.stringify({ name: 't', task: 'prepares', reference: pair, inputs: {}, cost: { gates: 1 },
                                   axes: ['two_qubit', 'depth'] });
     const { archive } = JSON.parse(await kivShell.core.invoke('discover_start', { spec }));
     const kept = { ...archive.entries[0], id: 'e1', source: pair + '\\nfor uint i in [0:499999] { h q[0]; cx q[0], q[1]; }\\n' };
     delete kept.sealed;
     archive.entries.push(kept);
     const recorded = async (name, args) => JSON.parse(await kivShell.core.invoke('history', { name, args: JSON.stringify(args) }));
     let made = await recorded('start', { source: design, by: { kind: 'person' }, at: 1 });
     for (let k = 1; k < 4; k += 1) {
       const source = design.replace('[0:9998]', '[0:' + (9998 - k) + ']');
       made = await recorded('commit', { history: made.history, parent: made.version, source, by: { kind: 'person' }, note: null, at: 1 + k });
     }
     // With settle set the call is let end before the next one, so that bodies left on the pool
     // do not pile up on a machine of two cores and starve the window's thread of them.
     const beside = async (name, args, settle = false) => {
       let answered = false;
       const started = performance.now();
       let worked = null;
       const answer = kivShell.core.invoke(name, args).then(
         () => { answered = true; worked = performance.now() - started; },
         () => { answered = true; worked = performance.now() - started; },
       );
       await new Promise((r) => setTimeout(r, 50));
       const asked = performance.now();
       const signer = await kivShell.core.invoke('signer', {});
       const took = performance.now() - asked;
       const callFirst = answered;
       if (settle) await answer;
       return { took, worked, did: JSON.parse(signer).did, callFirst };
     };
     return {
       measure: await beside('study', { name: 'measure', args: JSON.stringify({ record: { history: made.history, inputs: {} } }) }, true),
       versions: await beside('converge', { name: 'history', args: JSON.stringify({ history: made.history, inputs: {} }) }, true),
       cohort: await beside('converge', { name: 'cohort', args: JSON.stringify({ programs }) }),
       novelty: await beside('discover_novelty', { spec, archive: JSON.stringify(archive), id: 'e1' }),
     };`,
  );
  for (const [call, { callFirst, did }] of Object.entries(outcome)) {
    if (call === 'cohort' || call === 'measure') {
      assert.equal(callFirst, false, `${call} answered before the signer beside it: ${JSON.stringify(outcome)}`);
    }
    assert.match(did ?? '', /^did:key:z6Mk/, JSON.stringify(outcome));
  }
  await command(base, 'DELETE', at);
  console.log(
    `window: answers a quick call in ${Math.round(outcome.cohort.took)} ms beside a cohort of 40 looped designs` +
      `, in ${Math.round(outcome.novelty.took)} ms beside the novelty of a kept loop of a million gates, ` +
      `and in ${Math.round(outcome.measure.took)} and ${Math.round(outcome.versions.took)} ms beside the study's measure ` +
      `and the convergence of four sealed versions of 20,000 gates (which took ${Math.round(outcome.measure.worked)} ` +
      `and ${Math.round(outcome.versions.worked)} ms)`,
  );
}

// The calls that once held the window's thread for a second or more, built in the page:
// [what, command, arguments, whether only bytes through the web engine cost its thread,
// whether its work outlasts a signer fired beside it by seconds].
const DEAR_CALLS = `
  const program = (n) => 'OPENQASM 3.0;\\ninclude "stdgates.inc";\\nqubit[' + n + '] q;\\n';
  const sixteen = (angle) => {
    let text = program(16);
    for (let i = 0; i < 1990; i += 1) {
      const k = i % 16;
      if (i % 3 === 0) text += 'h q[' + k + '];\\n';
      else if (i % 3 === 1) text += 'rz(' + (i === 1000 ? angle : 0.25) + ') q[' + k + '];\\n';
      else text += 'cx q[' + k + '], q[' + ((k + 1) % 16) + '];\\n';
    }
    return text;
  };
  let wide = program(420);
  for (let i = 0; i < 2935; i += 1) {
    const k = (i * 37) % 420;
    const gate = ['rz(' + (0.001 * (i % 997)).toFixed(3) + ')', 'sx', 'x'][i % 4];
    wide += gate ? gate + ' q[' + k + '];\\n' : 'cx q[' + k + '], q[' + ((k + 1) % 420) + '];\\n';
  }
  const pair = 'OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];';
  const spec = JSON.stringify({ name: 't', task: 'prepares', reference: pair, inputs: {}, cost: { gates: 1 }, axes: ['two_qubit', 'depth'] });
  return [
    ['equivalent', 'equivalent', { a: sixteen(0.25), b: sixteen(0.26) }, false, true],
    ['convert', 'convert', { request: JSON.stringify({ to: 'qir', program: wide }) }, false, true],
    ['discover_start', 'discover_start', { spec }, false, false],
    ['discover_evaluate', 'discover_evaluate', { spec, source: sixteen(0.25) }, false, false],
    ['variants', 'variants', { qasm: sixteen(0.25) }, false, false],
    ['rewrite options', 'rewrite', { name: 'options', args: JSON.stringify({ qasm: program(12) + 'h q[0];\\n'.repeat(999) }) }, false, false],
    ['lint of 20 MB', 'lint', { qasm: program(4) + 'h q[0];\\n'.repeat(2500000) }, true, false],
  ];
`;

// The window's thread receives calls and hands their answers back; it runs no command body.
// Each dear call is fired with a signer beside it (answered while the call's body works
// elsewhere, not behind it) and then cancelled, and the main thread's processor time over the
// call is read: a body run there would cost it from a tenth of a second to many. A call
// whose arguments or answer carry megabytes costs the thread what the web engine spends
// handing them over, which is said, not held to that bound.
async function theWindowThreadRunsNoCommand(base) {
  const at = await openSession(base);
  const pid = applicationOf(base);
  // The editor's caret blinks while it has the focus, and each blink is drawn on this
  // thread; the calls' own cost is read with nothing focused.
  await inPage(base, at, `window.dearCalls = (() => {${DEAR_CALLS}})(); document.activeElement?.blur(); return true;`);
  await mainThreadSettled(pid);
  const count = await inPage(base, at, 'return window.dearCalls.length;');
  const figures = [];
  for (let i = 0; i < count; i += 1) {
    const before = mainThreadMs(pid);
    const outcome = await inPage(
      base,
      at,
      `const [what, command, args, bytes, outlasts] = window.dearCalls[${i}];
       let answered = false;
       const started = performance.now();
       const call = kivShell.core.invoke(command, args).then(
         (a) => { answered = performance.now() - started; return a.slice(0, 60); },
         (e) => { answered = performance.now() - started; return 'failed: ' + e.message; },
       );
       const asked = performance.now();
       const signer = JSON.parse(await kivShell.core.invoke('signer', {})).did;
       const took = performance.now() - asked;
       const callFirst = answered !== false;
       await kivShell.core.invoke('cancel', {});
       const answer = await call;
       return { what, bytes, outlasts, took, callFirst, worked: answered, signer, answer };`,
    );
    const spent = mainThreadMs(pid) - before;
    assert.match(outcome.signer ?? '', /^did:key:z6Mk/, JSON.stringify(outcome));
    assert.ok(!outcome.answer.startsWith('failed'), JSON.stringify(outcome));
    if (!outcome.bytes) {
      assert.ok(spent <= 100, `${outcome.what} cost the window's thread ${spent.toFixed(0)} ms: ${JSON.stringify(outcome)}`);
      // Priced by its work, the call runs as a task: quick calls behind it are not held up, so
      // the signer answers while a call of seconds is still at work. A shorter call ends
      // within its time whatever held the signer; the thread's processor time above is its check.
      if (outcome.outlasts) {
        assert.equal(outcome.callFirst, false, `${outcome.what} answered before the signer beside it: ${JSON.stringify(outcome)}`);
      }
    }
    figures.push(`${outcome.what} ${spent.toFixed(0)} ms (signer beside it ${Math.round(outcome.took)} ms, the call cancelled after it ${Math.round(outcome.worked)} ms)`);
  }
  // Many calls at once, each carrying a program of 1.3 MB. On two busy cores their answers
  // take minutes in all, so the test waits for them one answer at a time: each answer is an
  // event, and only a call that stops answering runs out the wait.
  const before = mainThreadMs(pid);
  const many = await inPage(
    base,
    at,
    `const qasm = 'OPENQASM 3.0;\\nqubit[4] q;\\n' + 'h q[0];\\n'.repeat(162500);
     const many = { ended: 0, answered: 0 };
     window.manyLints = many;
     for (let i = 0; i < 120; i += 1) {
       kivShell.core.invoke('lint', { qasm }).then(
         () => { many.answered += 1; many.ended += 1; },
         () => { many.ended += 1; },
       );
     }
     const asked = performance.now();
     await kivShell.core.invoke('signer', {});
     many.took = performance.now() - asked;
     return { took: many.took };`,
  );
  for (let ended = 0; ended < 120; ) {
    ended = await awaitInPage(base, at, `window.manyLints.ended > ${ended}`, 'window.manyLints.ended', `an answer to the lint calls past the ${ended} answered`);
  }
  many.answered = await inPage(base, at, 'return window.manyLints.answered;');
  assert.equal(many.answered, 120, JSON.stringify(many));
  figures.push(`120 lint calls of 1.3 MB at once ${(mainThreadMs(pid) - before).toFixed(0)} ms (signer ${Math.round(many.took)} ms)`);
  await command(base, 'DELETE', at);
  console.log(`window: its main thread's processor time over each dear call: ${figures.join('; ')}`);
}

// ---- Many calls, large answers, an idle, a reload ----

// One window through what used to end the process: hundreds of calls one after
// another, answers of half a megabyte, a background call answered after an idle
// longer than the web engine keeps what it lends a page, then a reload and more
// calls. After each step the application is alive.
async function bridgeRound(base, round) {
  const at = await openSession(base);
  const pid = applicationOf(base);
  const step = async (what, body) => {
    const outcome = await inPage(base, at, body).catch((fault) => {
      if (!isAlive(pid)) throw new Error(`round ${round}: the application (pid ${pid}) died during ${what}`);
      throw fault;
    });
    assert.ok(isAlive(pid), `round ${round}: the application (pid ${pid}) died during ${what}`);
    assert.ok(outcome && !outcome.fault, `round ${round}: ${what}: ${JSON.stringify(outcome).slice(0, 2000)}`);
    return outcome;
  };
  await pageReady(base, at);

  const courses = await step(
    '600 course calls',
    `let bytes = 0;
     for (let i = 0; i < 600; i += 1) {
       const text = await kivShell.core.invoke('course', { locale: 'en' });
       const answer = JSON.parse(text);
       if (answer === null || typeof answer !== 'object' || 'error' in answer) return { fault: 'call ' + i + ': ' + text.slice(0, 300) };
       bytes += text.length;
     }
     return { bytes };`,
  );
  const pictures = await step(
    'five drawings of a 3,000-gate program',
    `const qasm = 'OPENQASM 3.0;\\nqubit[4] q;\\n' + 'h q[0];\\ncx q[0], q[1];\\n'.repeat(1500);
     let bytes = 0;
     for (let i = 0; i < 5; i += 1) {
       const text = await kivShell.core.invoke('picture', { qasm, format: 'svg' });
       if (!String(JSON.parse(text).svg).startsWith('<svg')) return { fault: 'picture ' + i + ': ' + text.slice(0, 300) };
       bytes += text.length;
     }
     return { bytes };`,
  );
  const late = await step(
    'a background call after an idle',
    `await new Promise((r) => setTimeout(r, 11000));
     const ran = JSON.parse(await kivShell.core.invoke('run_job', { request: ${JSON.stringify(JSON.stringify({ ...bell, shots: 10 }))} }));
     const refused = await kivShell.core.invoke('no_such_command', {}).then(() => 'answered', (fault) => fault.message);
     return { status: ran.status, refused };`,
  );
  assert.equal(late.status, 'done', JSON.stringify(late));
  assert.match(late.refused, /no_such_command/, JSON.stringify(late));

  await inPage(base, at, 'location.reload(); return true;').catch(() => {});
  for (let i = 0; i < 100; i += 1) {
    await new Promise((r) => setTimeout(r, 100));
    const ready = await inPage(base, at, `return ${FRAME_BUILT};`).catch(() => false);
    if (ready === true) break;
  }
  await pageReady(base, at);
  const after = await step(
    '50 calls after a reload',
    `for (let i = 0; i < 50; i += 1) {
       const name = i % 2 === 0 ? 'course' : 'signer';
       const text = await kivShell.core.invoke(name, name === 'course' ? { locale: 'en' } : {});
       JSON.parse(text);
     }
     return { calls: 50 };`,
  );
  assert.equal(after.calls, 50);
  await command(base, 'DELETE', at);
  return { courseBytes: courses.bytes, pictureBytes: pictures.bytes };
}

// A threshold study at the distances and rates anyone measuring one asks for, whose
// densest shots fire hundreds of detectors, answers every point in the window (at
// fewer shots than a study takes, which still hold such shots, for the test build's time).
async function aDenseThresholdStudy(base) {
  const at = await openSession(base);
  const pid = applicationOf(base);
  const outcome = await invoke(base, at, 'qec', {
    op: 'threshold',
    args: JSON.stringify({ distances: [7, 9, 11], p: [0.01, 0.015, 0.02], shots: 300 }),
  });
  assert.ok(isAlive(pid), 'the application died during a threshold study of distances 7, 9 and 11');
  assert.equal(typeof outcome.answer, 'string', JSON.stringify(outcome).slice(0, 2000));
  assert.ok(!('error' in JSON.parse(outcome.answer)), outcome.answer.slice(0, 2000));
  await command(base, 'DELETE', at);
}

// Closing the window while a job computes ends its job process with it.
async function closedDuringAJob(base) {
  const at = await openSession(base);
  const pid = applicationOf(base);
  const jobs = await startedJob(base, at, pid, 24, 100);
  assert.equal(jobs.length, 1, 'the job process started');
  await command(base, 'DELETE', `${at}/window`).catch(() => {});
  const closed = Date.now();
  while ([pid, ...jobs].some(isAlive) && Date.now() - closed < WINDOW_WAIT_MS) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(
    [pid, ...jobs].filter(isAlive),
    [],
    `the application or its job process was left ${Date.now() - closed} ms after the window closed`,
  );
  await command(base, 'DELETE', at).catch(() => {});
}

// A burst of big answers, in a window limited to three cores as on a small machine: 120
// pictures of a 3,000-gate program (each within what `picture` answers at once, made one
// after another on the lane of big calls) and 120 of a 4,000-qubit register (each above it,
// made as dear calls, a few at once), 500 MB answered, a signer asked once all of them are
// out. The signer is answered while most of the first kind are still out, not behind them;
// meanwhile the window process takes no thread per call, stays within a few hundred
// megabytes of its size before the burst (the answers in flight are held to their budget),
// and its own threads that make the calls run below the window's thread.
async function aBurstOfPicturesLeavesTheWindowAnswering(display) {
  const cores = threeCores();
  const base = await startDriver(display, home, executable, {}, cores);
  const at = await openSession(base);
  const pid = applicationOf(base);
  await pageReady(base, at);
  const status = () => {
    const text = readFileSync(`/proc/${pid}/status`, 'utf8');
    return { rss: Number(/VmRSS:\s+(\d+)/.exec(text)[1]) * 1024, threads: Number(/Threads:\s+(\d+)/.exec(text)[1]) };
  };
  // The nice value of each of the window's own helper threads seen, by name.
  const helpers = new Map();
  const niceOf = (task) => {
    const stat = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[16]);
  };
  const noteHelpers = () => {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      try {
        const name = readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
        if (name.startsWith('velmora-')) helpers.set(name, Math.min(helpers.get(name) ?? Infinity, niceOf(task)));
      } catch {
        // ended meanwhile
      }
    }
  };
  const before = status();
  await inPage(
    base,
    at,
    `const narrow = 'OPENQASM 3.0;\\nqubit[4] q;\\n' + 'h q[0];\\ncx q[0], q[1];\\n'.repeat(1500);
     const wide = 'OPENQASM 3.0;\\nqubit[4000] q;\\n' + 'h q[0];\\n'.repeat(100);
     const burst = window.burst = { narrow: 0, wide: 0, bytes: 0, failed: [], done: false };
     const picture = (qasm, kind) => kivShell.core.invoke('picture', { qasm, format: 'svg' }).then(
       (text) => { if (!JSON.parse(text).svg?.startsWith('<svg')) burst.failed.push(text.slice(0, 200)); burst[kind] += 1; burst.bytes += text.length; },
       (fault) => burst.failed.push(String(fault)));
     const calls = [];
     for (let i = 0; i < 120; i += 1) calls.push(picture(narrow, 'narrow'), picture(wide, 'wide'));
     kivShell.core.invoke('signer', {}).then((text) => { burst.signer = { did: JSON.parse(text).did, narrow: burst.narrow }; });
     Promise.all(calls).then(() => { burst.done = true; });
     return true;`,
  );
  let peak = before;
  let burst;
  for (let asked = 0; ; ) {
    const now = status();
    peak = { rss: Math.max(peak.rss, now.rss), threads: Math.max(peak.threads, now.threads) };
    noteHelpers();
    if (Date.now() - asked > 250) {
      asked = Date.now();
      burst = await inPage(base, at, 'return window.burst;');
      if (burst.done) break;
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.ok(isAlive(pid), 'the application lived through the burst');
  assert.deepEqual(burst.failed, [], 'every picture of the burst answered');
  assert.match(burst.signer?.did ?? '', /^did:key:z6Mk/, JSON.stringify(burst.signer));
  assert.ok(burst.signer.narrow < 60, `the signer was answered behind ${burst.signer.narrow} of 120 pictures made before it on the lane of big calls`);
  const grew = (peak.rss - before.rss) / 2 ** 20;
  assert.ok(grew <= 512, `the window process grew by ${grew.toFixed(0)} MB during the burst`);
  assert.ok(peak.threads - before.threads <= 24, `the window process went from ${before.threads} to ${peak.threads} threads during the burst`);
  const windowNice = niceOf(pid);
  for (const name of ['velmora-small', 'velmora-big', 'velmora-task']) {
    assert.ok(helpers.has(name), `the window's ${name} thread made calls of the burst: ${JSON.stringify([...helpers])}`);
  }
  for (const [name, nice] of helpers) assert.ok(nice > windowNice, `the window's ${name} thread ran at nice ${nice}, the window's thread at ${windowNice}`);
  await command(base, 'DELETE', at);
  console.log(
    `window: on cores ${cores}, answers a signer behind ${burst.signer.narrow} of 120 pictures made before it, through a burst of 240 pictures ` +
      `(${(burst.bytes / 1e6).toFixed(0)} MB answered) that takes it from ${(before.rss / 2 ** 20).toFixed(0)} to at most ` +
      `${(peak.rss / 2 ** 20).toFixed(0)} MB and from ${before.threads} to at most ${peak.threads} threads, ` +
      `its own threads below the window's (${[...helpers].map(([name, nice]) => `${name} at nice ${nice}`).join(', ')})`,
  );
}

async function bridge(base, display) {
  await aBurstOfPicturesLeavesTheWindowAnswering(display);
  await aDenseThresholdStudy(base);
  await closedDuringAJob(base);
  for (let round = 1; round <= rounds; round += 1) {
    const began = Date.now();
    const { courseBytes, pictureBytes } = await bridgeRound(base, round);
    console.log(
      `bridge: round ${round} of ${rounds} passed in ${Math.round((Date.now() - began) / 1000)} s ` +
        `(600 course answers, ${(courseBytes / 1e6).toFixed(1)} MB; five pictures, ${(pictureBytes / 1e6).toFixed(1)} MB)`,
    );
  }
}

// ---- Fonts and GPU rendering under each locale ----

// The locales a desktop starts the application under, as `locale -a` names them.
const LOCALES = ['en_US.UTF-8', 'zh_CN.UTF-8'];

// An n-qubit Fourier transform: controlled phases whose joins cross every line of the
// text drawing.
function fourier(n) {
  let qasm = `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[${n}] q;\n`;
  for (let i = 0; i < n; i += 1) {
    qasm += `h q[${i}];\n`;
    for (let j = i + 1; j < n; j += 1) qasm += `cp(pi/${2 ** (j - i)}) q[${j}], q[${i}];\n`;
  }
  return qasm;
}

// In the page: the advance of each character in the font of the editor and in that of the
// circuit's text drawing (a run of it in the element's computed font, on its own), the font
// size, and, in the text drawing shown, how far apart (in px) the characters of one column
// stand from line to line at most.
const MEASURE_FACES = `
  await document.fonts.ready;
  const advances = (element) => {
    const style = getComputedStyle(element);
    const of = (character) => {
      const run = document.createElement('span');
      run.style.font = style.font;
      run.style.whiteSpace = 'pre';
      run.style.position = 'absolute';
      run.textContent = character.repeat(40);
      document.body.append(run);
      const width = run.getBoundingClientRect().width / 40;
      run.remove();
      return Number(width.toFixed(2));
    };
    return { family: style.fontFamily, size: parseFloat(style.fontSize),
             latin: ['i', 'W', '0', ' ', '─', '│', '┼', '●', '⊕'].map(of), chinese: of('量') };
  };
  const drawing = document.querySelector('#vl-circuit');
  const lines = drawing.textContent.split('\\n');
  const columns = new Map();
  const range = document.createRange();
  const text = drawing.firstChild;
  let offset = 0;
  for (const line of lines) {
    for (let i = 0; i < line.length; i += 1) {
      if (line[i] === ' ') continue;
      range.setStart(text, offset + i);
      range.setEnd(text, offset + i + 1);
      const x = range.getBoundingClientRect().left;
      columns.set(i, [...(columns.get(i) ?? []), x]);
    }
    offset += line.length + 1;
  }
  let spread = 0;
  for (const xs of columns.values()) spread = Math.max(spread, Math.max(...xs) - Math.min(...xs));
  return { lang: document.documentElement.lang, editor: advances(document.querySelector('.cm-content')),
           drawing: advances(drawing), lines: lines.length, spread: Number(spread.toFixed(2)) };
`;

// The names of the threads of the page's web processes.
function webThreadNames(pid) {
  return webProcessesOf(pid).flatMap((web) =>
    readdirSync(`/proc/${web}/task`).map((task) => {
      try {
        return readFileSync(`/proc/${web}/task/${task}/comm`, 'utf8').trim();
      } catch {
        return '';
      }
    }),
  );
}

// Under each locale, the page in each of its languages: the editor and the text drawing are
// drawn in a monospace face (every letter, blank, box drawing and join one advance) with
// Chinese from a full-width face (a whole em), and the text drawing of a Fourier transform
// keeps its columns from line to line. On a machine with no graphics device of its own, the
// page's web process runs no GL rasteriser and no GPU painting thread.
async function renderingUnderEachLocale(display) {
  const generated = execFileSync('locale', ['-a'], { encoding: 'utf8' }).split('\n').map((name) => name.toLowerCase());
  const softwareOnly = !existsSync('/dev/dri') || !readdirSync('/dev/dri').some((node) => node.startsWith('renderD'));
  const seen = [];
  for (const locale of LOCALES) {
    assert.ok(generated.includes(locale.toLowerCase().replace('utf-8', 'utf8')), `the locale ${locale} is generated here (scripts/setup generates it)`);
    const home = mkdtempSync(join(tmpdir(), 'velmora-rendering-'));
    try {
      const base = await startDriver(display, home, executable, { LANG: locale, LC_ALL: locale, LANGUAGE: undefined });
      const at = await openSession(base);
      const pid = applicationOf(base);
      await pageReady(base, at);
      for (const language of ['en', 'zh-CN']) {
        await inPage(base, at, `localStorage.setItem('kiv.velmora.locale', ${JSON.stringify(language)}); return true;`);
        await command(base, 'POST', `${at}/refresh`, {});
        await pageReady(base, at);
        await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(fourier(4))});
          const toggle = document.querySelector('#vl-text-toggle');
          if (toggle.getAttribute('aria-pressed') !== 'true') toggle.click();
          return true;`);
        await awaitInPage(base, at, "!document.querySelector('#vl-circuit').hidden && document.querySelector('#vl-circuit').textContent.includes('q3:')", 'true', 'the text drawing of a four-qubit Fourier transform');
        const faces = await inPage(base, at, MEASURE_FACES);
        const where = `under ${locale}, the page in ${language}: ${JSON.stringify(faces)}`;
        assert.equal(faces.lang, language, where);
        for (const font of [faces.editor, faces.drawing]) {
          assert.equal(new Set(font.latin).size, 1, `one advance for every letter, blank and box drawing ${where}`);
          assert.ok(font.latin[0] < font.size * 0.75, `a monospace face's narrow advance ${where}`);
          assert.equal(font.chinese, font.size, `a Chinese character a whole em wide ${where}`);
        }
        assert.ok(faces.lines >= 7, where);
        assert.ok(faces.spread <= 0.5, `the text drawing keeps its columns ${where}`);
        seen.push(`${locale} ${language}: ${faces.drawing.latin[0]} px a column, ${faces.drawing.chinese} px a Chinese character`);
      }
      if (softwareOnly) {
        const threads = webThreadNames(pid);
        assert.ok(threads.length > 0, 'the page runs in a web process');
        const painters = threads.filter((name) => /^llvmpipe|^SkiaGPUWorker/.test(name));
        assert.deepEqual(painters, [], `under software GL the page's web process paints without GL (${locale})`);
      }
      await command(base, 'DELETE', at);
    } finally {
      removeHome(home, 'window test');
    }
  }
  console.log(
    `window: draws its editor and its text drawing in a monospace face under ${LOCALES.join(' and ')}, the page in English and in Chinese (${seen.join('; ')})` +
      (softwareOnly ? ', and paints its page without GL under software GL' : ''),
  );
}

try {
  const display = await startXvfb();
  const base = mode === 'rendering' ? null : await startDriver(display, home, executable);
  if (mode === 'rendering') {
    await renderingUnderEachLocale(display);
  } else if (mode === 'bridge') {
    await bridge(base, display);
    console.log(
      `window: answers a threshold study of distances 7 to 11 through qec, ends its job process when closed during a job, ` +
        `and stays alive through ${rounds} round(s) of 600 calls, large answers, an idle, a reload and more calls`,
    );
  } else if (mode === 'long-calls') {
    await longCalls(base);
    console.log(`window: stays alive through ${rounds} round(s) of background commands answered ten seconds and more after they were called, many at once among quick ones, called through the driver and by the page itself`);
  } else {
    await firstStart(base);
    await secondStart(base);
    await aNewKeyFindsWhatTheOldKeySealed(base);
    await aKilledPageComesBack(display);
    console.log('window: loads its page again, with the program it kept, when its web process is killed, shows the result of the job the killed page started, and lives on');
    console.log('window: opens its page as Velmora at 1440x960 under its policy, runs the Bell pair from the page through the engine and keeps it in the history, shows the engine’s lint on its badge and its critique’s smell of a cancelling pair marked on the diagram, records a typed line as the person’s version and marks its hand, steps the Bell pair to its cx and deletes a gate on the diagram through the engine, estimates a Clifford+T program and decodes a flipped qubit of a surface code through the engine, connects the assistant to a model server keeping its password apart, draws and saves an answer, runs the energy-landscape example and draws and runs the pulse example through the engine, lists the built-in device targets and draws one, runs free on a provider of its own with no dialog, offers the engine’s variant of a cancelling pair with its badge, answers from the convergence monitor and joins a sealed study, starts a Workbench archive and searches it through the engine, opens the first lesson of the course and checks it through the engine, answers commands, refuses the updater, keeps its storage across a restart and sets aside a made-up study record, a damaged version history, a Workbench archive whose seal does not verify, course progress cut short, a find whose title is an object and a feature switch that is 0 that it finds there, and, under a new key, sets aside the archive and the history the old key sealed, naming it');
    await aLargePictureLeavesTheWindowAnswering(base);
    await dearQuickCallsLeaveTheWindowAnswering(base);
    await theWindowThreadRunsNoCommand(base);
  }
  // A report written as the last application ends arrives a moment later.
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(sanitizerReports, [], 'the application ran without a sanitizer report');
} finally {
  endStarted();
  removeHome(home, 'window test');
}
