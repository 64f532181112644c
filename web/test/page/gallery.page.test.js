// The Alternatives pane and the taste view on the engine's own answers (variants, lint,
// critique, equivalent, novelty, the rules' check, the rewrite chain, taste), the model's
// rewrites from the stand-in model server as the desktop's `chat` command carries them:
// Improve's cards and atlas, what is not offered and why, exploring on one's own, Apply
// through the review with the choice logged and the taste learned, and the taste view's
// summary, pair and ranking.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, frameBuilt, policyViolations, relay } from '../harness/index.js';
import { finalAnswer, modelProxy, startChatServer } from '../harness/chat-server.js';
import { lineChanges } from '../../src/interface/views/atlas.js';
import { summarySentence } from '../../src/interface/stores/taste.js';
import { equivalenceBadge } from '../../src/interface/views/verdict-view.js';
import { CJK_FACE, meetingTexts } from './geometry.js';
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

// The draft, whose two variants the engine gives; the model's rewrites, each as the engine reads it.
const DRAFT = engineCall('variants_two').args.qasm;
const VARIANTS = engineAnswer('variants_two').candidates;
const MODEL_SHORT = engineCall('lint_model_short').args.qasm;
const MODEL_BROKEN = engineCall('lint_model_broken').args.qasm;
const MODEL_OTHER = engineCall('lint_model_other').args.qasm;
// The taste calls' fixed time, in milliseconds.
const CHOSEN_AT = JSON.parse(engineCall('taste_choose').args.args).at * 1000 + 999;

const fenced = (source) => `\`\`\`qasm\n${source}\`\`\``;
// The model's answer to Improve: the draft as it is, a rewrite that does not parse (no idea
// line), one the engine calls different, and one the same as the engine's but for a comment.
const IMPROVE_ANSWER = [
  `Idea: keep it\n${fenced(DRAFT)}`,
  fenced(MODEL_BROKEN),
  `Idea: flip first\n${fenced(MODEL_OTHER)}`,
  `Idea: drop both pairs\n${fenced(MODEL_SHORT)}`,
].join('\n\n');

const CANDIDATES = ['two', 'variant_every', 'variant_only', 'model_short', 'model_other'];
const ENGINE_CASES = engineCases(
  'lint_bell',
  'critique_bell',
  ...CANDIDATES.flatMap((name) => [`lint_${name}`, `critique_${name}`]),
  'lint_model_broken',
  'variants_two',
  'equivalent_model_short',
  'equivalent_model_other',
  ...CANDIDATES.slice(1).flatMap((name) => [`novelty_${name}`, `check_${name}`]),
  'explain_variant_every',
  'explain_variant_only',
  'explain_model_short',
  'taste_summary_new',
  'taste_summary_one',
  'taste_next_two',
  'taste_rank_one',
  'taste_choose',
  'taste_rank_gallery',
);
const MODEL_BRIDGE = { chat: relay('modelProxy'), models: relay('modelProxy') };

async function chatServer(script) {
  const server = await startChatServer({ script });
  servers.push(server);
  return server;
}

// The framed page on the engine's answers, the assistant pointed at the stand-in model server.
// The draft is the one kept from before, so the page starts on it and is ready once it is
// drawn: a program set after that is drawn a moment later, and its critique, growing under
// the drawing, moves the panes below it, which can carry a button away between the press of
// a click and its release.
async function openFrame(chat, { organic = false } = {}) {
  const server = await session.server();
  const keep = {
    'kiv.velmora.draft': DRAFT,
    'kiv.velmora.assistant': JSON.stringify({ endpoint: chat.address, model: '', stance: 'write', initiative: 'asked' }),
    ...(organic ? { 'kiv.velmora.organic': '1' } : {}),
  };
  const opened = await session.open(server, {
    frame: true,
    bridge: { ...desktopBridge(), ...ENGINE_CASES, ...MODEL_BRIDGE },
    before: [`for (const [k, v] of Object.entries(${JSON.stringify(keep)})) localStorage.setItem(k, v);`],
  });
  await opened.page.exposeFunction('modelProxy', modelProxy);
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  assert.equal(await opened.page.evaluate(() => window.velmora.program()), DRAFT);
  return opened;
}

// Presses a search's button and waits until that search has come back: the body shows what
// it put there (every search replaces the body's nodes), no longer the waiting sentence, and
// the buttons are back. A press that started no search fails here, saying what the body shows.
async function search(page, which = 'improve') {
  const before = await page.evaluateHandle(() => document.querySelector('#vl-alt-body').firstChild);
  await page.click(`#vl-alt-${which}`);
  await page
    .waitForFunction(
      (first) => {
        const body = document.querySelector('#vl-alt-body');
        return body.firstChild !== null && body.firstChild !== first && !/…$/.test(body.textContent) && !document.querySelector('#vl-alt-improve').disabled;
      },
      before,
    )
    .catch(async (failure) => {
      throw new Error(`no search came back: the pane shows “${await page.textContent('#vl-alt-body')}” (${failure.message})`);
    });
  await before.dispose();
}

const cards = (page) =>
  page.$$eval('#vl-cands .vl-cand', (els) =>
    els.map((e) => ({
      title: e.querySelector('.vl-cand-title').textContent,
      from: e.querySelector('.vl-cand-head .vl-badge').textContent,
      badge: e.querySelector('.vl-equiv').textContent,
      warns: e.querySelector('.vl-equiv').classList.contains('bad'),
      chips: [...e.querySelectorAll('.vl-chip')].map((c) => c.dataset.k),
      lines: e.querySelector('.vl-cand-facts .vl-n').textContent,
      program: e.querySelector('.vl-cand-src pre').textContent,
    })),
  );
const linesWords = (qasm) => {
  const { changed } = lineChanges(DRAFT, qasm);
  if (changed === 0) return 'the same lines';
  return changed === 1 ? '1 line changed' : `${changed} lines changed`;
};
const calls = async (page, command) => (await bridgeCalls(page)).filter((c) => c.command === command).map((c) => c.args);

// The atlas's numbers as drawn: each one's text and the box it covers on the screen.
const numberBoxes = (page) =>
  page.$$eval('#vl-atlas .vl-pt-n', (els) =>
    els.map((e) => {
      const { left, right, top, bottom } = e.getBoundingClientRect();
      return { text: e.textContent, left, right, top, bottom };
    }),
  );
// The pairs of numbers whose boxes cover each other, by their texts.
const covering = (boxes) =>
  boxes.flatMap((a, i) =>
    boxes.slice(i + 1).filter((b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom).map((b) => [a.text, b.text]),
  );
// The middle of the number of candidate i, where a pointer would find it.
const numberAt = (page, i) =>
  page.$eval(`#vl-atlas .vl-pt[data-i="${i}"] .vl-pt-n`, (e) => {
    const { left, top, width, height } = e.getBoundingClientRect();
    return { x: left + width / 2, y: top + height / 2 };
  });
const markedCards = (page) => page.$$eval('#vl-cands .vl-cand', (els) => els.map((e) => e.classList.contains('on')));

test('Improve without a model: the engine’s two variants as cards with their equivalence, the atlas of three points, the note to connect one', async () => {
  const chat = await chatServer([finalAnswer('unused')]);
  const { page, errors } = await openFrame(chat);
  assert.equal(VARIANTS.length, 2, JSON.stringify(VARIANTS.map((v) => v.label)));
  await search(page);
  assert.deepEqual(
    await cards(page),
    VARIANTS.map((v) => ({
      title: v.label,
      from: 'the engine',
      badge: equivalenceBadge(v.equivalence).text,
      warns: false,
      chips: ['gates', 'two_qubit', 'depth', 'two_qubit_depth', 't_count'],
      lines: linesWords(v.qasm),
      program: v.qasm,
    })),
  );
  assert.ok(VARIANTS.every((v) => v.equivalence.verdict === 'equivalent'));
  assert.equal(await page.textContent('#vl-alt-note'), 'Connect a model under “Model…” in the Assistant for its rewrites as well.');
  assert.equal(await page.$('#vl-alt-refused'), null);
  // Nothing but the atlas, the cards and the note: no stray text where a part is absent.
  assert.deepEqual(await page.$eval('#vl-alt-body', (b) => [...b.childNodes].map((n) => n.id || n.nodeName)), ['vl-atlas', 'vl-cands', 'vl-alt-note']);
  assert.equal(await page.getAttribute('#vl-atlas', 'aria-label'), 'The draft and 2 alternatives by two-qubit gates and depth');
  assert.equal(await page.$$eval('#vl-atlas .vl-pt', (els) => els.length), 3);
  // Every program here has one two-qubit gate: the across scale is 1.15, its ticks 0 and 1.
  const across = await page.$$eval('#vl-atlas text.vl-tick[text-anchor="middle"]', (els) => els.map((e) => e.textContent));
  assert.deepEqual(across, ['0', '1']);
  // The engine's variants bring their own equivalence; each is explained and checked against the rules.
  assert.deepEqual(await calls(page, 'equivalent'), []);
  assert.deepEqual(await calls(page, 'variants'), [{ qasm: DRAFT }]);
  const explained = (await calls(page, 'rewrite')).map((a) => JSON.parse(a.args).b);
  assert.deepEqual(explained, VARIANTS.map((v) => v.qasm));
  const checked = (await calls(page, 'locks')).filter((a) => a.name === 'check').map((a) => JSON.parse(a.args));
  assert.deepEqual(checked, VARIANTS.map((v) => ({ base: DRAFT, proposed: v.qasm, locks: {}, inputs: {} })));
  assert.equal(chat.chats().length, 0);

  // Pointing at the second point marks its card alone; leaving it clears the mark.
  await page.hover('#vl-atlas .vl-pt[data-i="1"]');
  assert.deepEqual(await page.$$eval('#vl-cands .vl-cand', (els) => els.map((e) => e.classList.contains('on'))), [false, true]);
  await page.hover('#vl-alt-improve');
  assert.deepEqual(await page.$$eval('#vl-cands .vl-cand.on', (els) => els.length), 0);
  assert.deepEqual(errors, []);
  assert.deepEqual(await policyViolations(page), []);
});

test('Improve with the model: its rewrite after the engine’s; one equal to the draft gives no card, one that does not parse and one that is different are not offered', async () => {
  const chat = await chatServer([finalAnswer(IMPROVE_ANSWER)]);
  const { page, errors } = await openFrame(chat);
  await page.evaluate(() => window.velmora.assistant.connect());
  await search(page);
  const shown = await cards(page);
  assert.deepEqual(shown.map((c) => [c.title, c.from]), [...VARIANTS.map((v) => [v.label, 'the engine']), ['drop both pairs', 'the model']]);
  assert.equal(shown[2].badge, equivalenceBadge(engineAnswer('equivalent_model_short')).text);
  const broken = engineAnswer('lint_model_broken');
  const other = engineAnswer('equivalent_model_other');
  assert.equal(broken.ok, false);
  assert.equal(other.verdict, 'different');
  assert.equal(
    await page.textContent('#vl-alt-refused'),
    `Not offered: a rewrite: does not parse: ${broken.error}; flip first: not the same circuit (${other.why}).`,
  );
  assert.equal(await page.$('#vl-alt-note'), null);
  // The model was asked for three rewrites of the draft; the one equal to the draft was never measured.
  const [asked] = chat.chats();
  assert.ok(asked.messages.at(-1).content.includes(DRAFT.trim()), asked.messages.at(-1).content);
  assert.deepEqual((await calls(page, "equivalent")).map((a) => a.b), [MODEL_OTHER, MODEL_SHORT]);

  // The engine's first variant and the model's rewrite cost the same: their numbers share one
  // row at their place, none covering another, and pointing at a number marks its own card.
  const [first, third] = [0, 2];
  const costs = ['variant_every', 'variant_only', 'model_short'].map((name) => engineAnswer(`critique_${name}`)).map((c) => [c.two_qubit, c.depth]);
  assert.deepEqual(costs[first], costs[third]);
  assert.notDeepEqual(costs[first], costs[1]);
  const boxes = await numberBoxes(page);
  assert.deepEqual(boxes.map((b) => b.text).sort(), ['1,', '2', '3']);
  assert.deepEqual(covering(boxes), []);
  for (const i of [third, first]) {
    const { x, y } = await numberAt(page, i);
    await page.mouse.move(x, y);
    assert.deepEqual(await markedCards(page), [0, 1, 2].map((j) => j === i), `number ${i + 1}`);
  }
  assert.deepEqual(errors, []);
});

test('exploring on one’s own: Improve is the engine’s alone and asks no model; Explore waits; without a model Explore asks for one', async () => {
  const chat = await chatServer([finalAnswer(IMPROVE_ANSWER)]);
  const { page, errors } = await openFrame(chat, { organic: true });
  await page.evaluate(() => window.velmora.assistant.connect());
  await search(page);
  assert.equal((await cards(page)).length, 2, await page.textContent('#vl-alt-body'));
  assert.equal(await page.textContent('#vl-alt-note'), 'You are exploring on your own: these are the engine’s alone.');
  await page.click('#vl-alt-explore');
  assert.equal(
    await page.textContent('#vl-alt-body'),
    'You are exploring on your own: Explore asks the model, so it waits until you end that under Versions. Improve works without it.',
  );
  assert.equal(chat.chats().length, 0);

  const unconnected = await openFrame(await chatServer([finalAnswer('unused')]));
  await unconnected.page.click('#vl-alt-explore');
  assert.equal(
    await unconnected.page.textContent('#vl-alt-body'),
    'Explore asks a model for ideas, and none is connected. Connect one under “Model…” in the Assistant; Improve works without one.',
  );
  assert.deepEqual([...errors, ...unconnected.errors], []);
});

test('Explore: the model’s ideas toward the aim, each measured; a different one kept, its badge without the warning colour; a repeat dropped', async () => {
  const ideas = [`Idea: flip first\n${fenced(MODEL_OTHER)}`, `Idea: drop both pairs\n${fenced(MODEL_SHORT)}`, `Idea: again\n${fenced(MODEL_SHORT)}`].join('\n\n');
  const chat = await chatServer([finalAnswer(ideas)]);
  const { page, errors } = await openFrame(chat);
  await page.evaluate(() => window.velmora.assistant.connect());
  await page.fill('#vl-alt-aim', '  fewer gates  ');
  await page.press('#vl-alt-aim', 'Enter');
  await page.waitForFunction(() => document.querySelector('#vl-cands') !== null && !document.querySelector('#vl-alt-explore').disabled);
  const shown = await cards(page);
  assert.deepEqual(
    shown.map((c) => [c.title, c.from, c.badge, c.warns]),
    [
      ['flip first', 'the model', equivalenceBadge(engineAnswer('equivalent_model_other')).text, false],
      ['drop both pairs', 'the model', equivalenceBadge(engineAnswer('equivalent_model_short')).text, false],
    ],
  );
  assert.equal(await page.$('#vl-alt-note'), null, 'no taste ordering and no note');
  assert.equal(await page.$('#vl-alt-refused'), null);
  const [asked] = chat.chats();
  assert.match(asked.messages.at(-1).content, /toward this aim: fewer gates\. Make/);
  assert.deepEqual(errors, []);
});

// The atlas alone with three candidates of one cost and one of another, in a window of each size.
for (const size of [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
]) {
  test(`at ${size.width} × ${size.height}, three candidates of one cost: their numbers cover none of each other and each picks its own`, async () => {
    const server = await session.server();
    const { page, errors } = await session.open(server);
    await page.setViewportSize(size);
    await page.evaluate(() => {
      const same = { two_qubit: 2, depth: 4 };
      const candidates = [same, same, { two_qubit: 1, depth: 4 }, same].map((measures, i) => ({ measures, label: `idea ${i + 1}` }));
      window.pointed = [];
      const drawing = window.probe.atlas.atlas({ two_qubit: 2, depth: 6 }, candidates, (i, chosen) => window.pointed.push([i, chosen]));
      const box = document.createElement('div');
      box.className = 'vl-alt';
      box.append(drawing);
      document.body.append(box);
      drawing.scrollIntoView();
    });
    const boxes = await numberBoxes(page);
    assert.deepEqual(boxes.map((b) => b.text), ['1,', '2,', '3', '4']);
    assert.deepEqual(covering(boxes), []);
    // Each number inside the drawing.
    const frame = await page.$eval('#vl-atlas', (e) => e.getBoundingClientRect().toJSON());
    for (const b of boxes) assert.ok(b.left >= frame.left && b.right <= frame.right && b.top >= frame.top && b.bottom <= frame.bottom, JSON.stringify(b));

    // Pointing at each number marks its own candidate; a click on it picks it; the shared
    // place itself answers for the first of it.
    for (const i of [3, 1, 0]) {
      const { x, y } = await numberAt(page, i);
      await page.evaluate(() => (window.pointed = []));
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.up();
      // Leaving the number pointed at before says −1; no other candidate is ever named.
      const pointed = await page.evaluate(() => window.pointed);
      const said = `number ${i + 1}: ${JSON.stringify(pointed)}`;
      assert.ok(pointed.every(([j]) => j === i || j === -1), said);
      assert.ok(pointed.some(([j, chosen]) => j === i && !chosen), said);
      assert.deepEqual(pointed.filter(([, chosen]) => chosen), [[i, true]], said);
    }
    const dot = await page.$eval('#vl-atlas .vl-pt[data-i="3"] .vl-dot', (e) => {
      const { left, top, width, height } = e.getBoundingClientRect();
      return { x: left + width / 2, y: top + height / 2 };
    });
    await page.mouse.move(0, 0);
    await page.evaluate(() => (window.pointed = []));
    await page.mouse.click(dot.x, dot.y);
    assert.deepEqual(await page.evaluate(() => window.pointed.filter(([, chosen]) => chosen)), [[0, true]]);
    // Each candidate is still reached and picked from the keyboard, in its order.
    await page.evaluate(() => (window.pointed = []));
    await page.focus('#vl-atlas .vl-pt[data-i="0"]');
    for (let k = 0; k < 3; k += 1) await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.evaluate(() => window.pointed.filter(([, chosen]) => chosen)), [[3, true]]);
    assert.deepEqual(errors, []);
  });
}

// Every word of a drawing (its ticks, its axis titles, its numbers) keeps to its own place. In
// Chinese the axis titles are set in a CJK face, taller than the digits', and the last tick
// across often stands right above the title across.
for (const size of [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
]) {
  for (const lang of ['en', 'zh-CN']) {
    test(`at ${size.width} × ${size.height} in ${lang} no tick of the atlas meets an axis title or another tick, in the page's faces or a CJK face`, async () => {
      const server = await session.server();
      server.setRootAttributes({ 'data-lang': lang });
      const { page, errors } = await session.open(server);
      await page.setViewportSize(size);
      // Largest measures whose last ticks stand at the far end of each axis; the texts in the
      // page's own faces, then all in a CJK face (taller than a Latin one), as a Chinese
      // desktop may set even the digits.
      for (const face of [null, CJK_FACE]) {
        for (const [largest, depth] of [[4, 4], [7, 7], [3, 12]]) {
          const met = await page.evaluate(([a, d, f, meeting]) => {
            const candidates = [{ measures: { two_qubit: a, depth: 1 }, label: 'one' }, { measures: { two_qubit: 1, depth: d }, label: 'two' }];
            const drawing = window.probe.atlas.atlas({ two_qubit: 0, depth: 0 }, candidates);
            if (f) for (const t of drawing.querySelectorAll('text')) t.style.fontFamily = f;
            const box = document.createElement('div');
            box.className = 'vl-alt';
            box.append(drawing);
            document.body.replaceChildren(box);
            return new Function('svg', `return (${meeting})(svg)`)(drawing);
          }, [largest, depth, face, meetingTexts.toString()]);
          assert.deepEqual(met, [], `largest ${largest} and ${depth}, ${face ?? "the page's faces"}`);
        }
      }
      assert.deepEqual(errors, []);
    });
  }
}

// The pane alone on the bridge: a recording review whose outcomes the test gives, the choice// The pane alone on the bridge: a recording review whose outcomes the test gives, the choice
// log, and a taste store at the taste calls' fixed time.
async function openAlone() {
  const server = await session.server();
  const opened = await session.open(server, { bridge: ENGINE_CASES });
  await opened.page.evaluate(
    ([draft, at]) => {
      const p = window.probe;
      const engine = p.engine.baseEngine({ pkg: './none.js', script: './none.js' });
      window.outcomes = [];
      window.reviews = [];
      window.choices = [];
      window.taste = p.taste.tasteStore({ engine, now: () => at });
      const pane = p.gallery.galleryPane({
        engine: { ...engine, novelty: (args) => engine.novelty({ inputs: {}, ...args }) },
        draft: () => window.draftNow ?? draft,
        apply: async (...args) => (window.reviews.push(args), window.outcomes.shift() ?? null),
        check: (base, proposed) => engine.locks('check', { base, proposed, locks: {}, inputs: {} }),
        taste: window.taste,
        onChoice: (entry) => window.choices.push(entry),
      });
      window.pane = pane;
      document.body.append(pane.node);
    },
    [DRAFT, CHOSEN_AT],
  );
  return opened;
}

test('Apply: the choice logged, the review opened with the note and the engine’s hand; a whole take teaches taste, a partial one nothing; then Improve is ordered by taste', async () => {
  const { page, errors } = await openAlone();
  await search(page);
  assert.equal((await cards(page)).length, 2, await page.textContent('#vl-alt-body'));
  // A click on a point marks, shows and focuses its card.
  await page.click('#vl-atlas .vl-pt[data-i="1"] .vl-hit');
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.i), '1');

  const [every, only] = VARIANTS;
  await page.evaluate(() => window.outcomes.push({ offered: 1, accepted: 1, blocked: 0, version: 'v2' }));
  await page.click('#vl-cands .vl-cand[data-i="0"] .vl-actions .vl-btn');
  await page.waitForFunction(() => window.taste.profile().choices.length === 1);
  const [review] = await page.evaluate(() => window.reviews);
  const badge = equivalenceBadge(every.equivalence).text;
  assert.deepEqual(review, [
    every.qasm,
    `An improvement from the engine: ${every.label}. ${badge[0].toUpperCase()}${badge.slice(1)}.`,
    { kind: 'engine', name: 'Alternatives' },
    DRAFT,
  ]);
  const cheapest = every.measures.gates <= only.measures.gates ? 0 : 1;
  assert.deepEqual(await page.evaluate(() => window.choices), [{ kind: 'alternatives', k: 2, picked: 0, best: cheapest }]);
  const chosen = (await calls(page, 'taste')).filter((a) => a.name === 'choose').map((a) => JSON.parse(a.args));
  assert.deepEqual(chosen, [JSON.parse(engineCall('taste_choose').args.args)]);
  assert.equal(chosen[0].at, Math.floor(CHOSEN_AT / 1000));
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.taste')));
  assert.deepEqual(kept, { current: 'mine', profiles: { mine: engineAnswer('taste_choose').profile } });

  // Taking some of the changes only teaches nothing.
  await page.evaluate(() => window.outcomes.push({ offered: 2, accepted: 1, blocked: 0, version: 'v3' }));
  await page.click('#vl-cands .vl-cand[data-i="1"] .vl-actions .vl-btn');
  await page.waitForFunction(() => window.reviews.length === 2);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  assert.equal((await calls(page, 'taste')).filter((a) => a.name === 'choose').length, 1);

  // With a choice in the profile, Improve asks the engine to rank the two and shows its order.
  await search(page);
  const ranking = engineAnswer('taste_rank_gallery');
  assert.deepEqual(
    (await cards(page)).map((c) => c.title),
    ranking.ranked.map((r) => VARIANTS[Number(r.name)].label),
  );
  assert.equal(
    await page.textContent('#vl-alt-note'),
    'Ordered by your taste (mine, 1 choice). Connect a model under “Model…” in the Assistant for its rewrites as well.',
  );
  assert.deepEqual(errors, []);
});

// The cards were measured and checked against the draft they were found for: with another
// text in the editor, Apply offers nothing, and the cards say so until the draft is back.
test('Apply offers nothing once the editor holds another text than the draft the cards were found for', async () => {
  const { page, errors } = await openAlone();
  await search(page);
  await page.evaluate(() => (window.draftNow = 'OPENQASM 3.0;\nqubit[1] q;\nx q[0];\n'));
  await page.click('#vl-cands .vl-cand[data-i="0"] .vl-actions .vl-btn');
  const seen = await page.evaluate(() => ({
    reviews: window.reviews.length,
    note: document.querySelector('#vl-alt-body > :first-child').textContent,
    applies: [...document.querySelectorAll('#vl-cands .vl-actions .vl-btn')].map((b) => b.disabled),
  }));
  assert.deepEqual(seen, { reviews: 0, note: 'For an earlier version of the program: look again for the one in the editor.', applies: [true, true] });
  // The draft back in the editor: the cards hold for it again.
  await page.evaluate((draft) => {
    window.draftNow = draft;
    window.pane.stale(draft);
  }, DRAFT);
  assert.deepEqual(await page.$$eval('#vl-cands .vl-actions .vl-btn', (bs) => bs.map((b) => b.disabled)), [false, false]);
  assert.equal(await page.locator('#vl-alt-body .vl-stale-note').count(), 0);
  await page.click('#vl-cands .vl-cand[data-i="0"] .vl-actions .vl-btn');
  await page.waitForFunction(() => window.reviews.length === 1);
  assert.equal(await page.evaluate(() => window.reviews[0][3]), DRAFT);
  assert.deepEqual(errors, []);
});

// The taste view alone on the bridge; window.kept is the list of kept generators it ranks.
async function openTaste(stored = null) {
  const server = await session.server();
  const opened = await session.open(server, { bridge: ENGINE_CASES });
  await opened.page.evaluate(([at, text]) => {
    if (text !== null) localStorage.setItem('kiv.velmora.taste', text);
    const p = window.probe;
    const engine = p.engine.baseEngine({ pkg: './none.js', script: './none.js' });
    window.kept = [];
    window.picked = [];
    window.store = p.taste.tasteStore({ engine, now: () => at });
    const view = p.taste.tasteView({ store: window.store, candidates: () => window.kept, onPick: (name) => window.picked.push(name) });
    view.node.open = true;
    document.body.append(view.node);
  }, [CHOSEN_AT, stored]);
  return opened;
}

test('the taste view: profiles kept that do not read are set aside as they were and said; choosing a profile keeps them aside', async () => {
  const whole = JSON.stringify({ current: 'bold', profiles: { bold: { taste: 1, name: 'bold', choices: [] } } });
  const said = 'The taste profiles kept in this app did not read, so they started afresh. They are set aside in this app as they were, not deleted; download them to keep them.';
  for (const [what, text] of [
    ['cut short', whole.slice(0, 40)],
    ['profiles that are a list', JSON.stringify({ current: 'bold', profiles: [{ name: 'bold' }] })],
    ['choices that are not a list', JSON.stringify({ current: 'bold', profiles: { bold: { taste: 1, name: 'bold', choices: 'notalist' } } })],
    ['a choice whose side has features of mixed kinds', JSON.stringify({ current: 'bold', profiles: { bold: { taste: 1, name: 'bold', choices: [{ chosen: { digest: 'ab', source: 'A', features: { gates: 2 } }, other: { digest: 'cd', source: 'B', features: { gates: '3' } }, task: 'equivalent', how: 'exact', at: 1 }] } } })],
  ]) {
    const { page, errors } = await openTaste(text);
    assert.equal(await page.textContent('#vl-taste-aside .vl-note'), said, what);
    assert.equal(await page.inputValue('#vl-taste-name'), 'mine', what);
    await page.fill('#vl-taste-name', 'plain');
    await page.press('#vl-taste-name', 'Tab');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.taste'))).current, 'plain', what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.taste-set-aside')), text, what);
    await page.click('#vl-taste-aside-download');
    assert.equal(await page.textContent('#vl-taste-aside .ok'), 'Saved taste.profiles.damaged.json.', what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('the taste view: a fresh profile says no choices yet; one kept generator cannot be compared and is ranked by the dial alone', async () => {
  const { page, errors } = await openTaste();
  await page.waitForFunction(() => document.querySelector('#vl-taste-summary').textContent !== '');
  assert.equal(
    await page.textContent('#vl-taste-summary'),
    'No choices yet. Compare two kept generators, or apply or refuse an alternative that is the same circuit as the draft, and your taste is learned from what you choose.',
  );
  assert.equal(await page.textContent('#vl-taste-count'), '');
  assert.equal(await page.inputValue('#vl-taste-name'), 'mine');

  const { candidates } = JSON.parse(engineCall('taste_rank_one').args.args);
  await page.evaluate((c) => (window.kept = c), candidates);
  await page.click('#vl-taste-compare');
  assert.equal(await page.textContent('#vl-taste-pair'), 'Start an archive and keep two generators or more to compare and rank them.');
  await page.click('#vl-taste-rank');
  await page.waitForSelector('#vl-taste-ranked .vl-taste-list li');
  const ranked = engineAnswer('taste_rank_one');
  assert.equal(ranked.choices, 0);
  assert.equal(await page.textContent('#vl-taste-ranked > .vl-note'), 'No choices yet: ordered by the dial alone.');
  assert.deepEqual(await page.$eval('#vl-taste-ranked', (r) => [...r.childNodes].map((n) => n.nodeName)), ['P', 'OL'], 'the words and the list, no stray text');
  assert.deepEqual(await page.$$eval('.vl-taste-list li', (els) => els.map((e) => e.querySelector('.vl-chip').textContent)), ['e1']);
  await page.click('.vl-taste-list .vl-chip');
  assert.deepEqual(await page.evaluate(() => window.picked), ['e1']);
  assert.deepEqual(errors, []);
});

test('the taste view: a summary the engine refuses says why in the summary line, with no count', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server, { bridge: ENGINE_CASES });
  await page.evaluate(() => {
    const p = window.probe;
    const refusing = { taste: async () => Promise.reject(new Error('the taste profile is unreadable')) };
    const view = p.taste.tasteView({ store: p.taste.tasteStore({ engine: refusing }) });
    document.body.append(view.node);
  });
  await page.waitForFunction(() => document.querySelector('#vl-taste-summary').textContent !== '');
  assert.equal(await page.textContent('#vl-taste-summary'), 'The engine could not sum up this profile: the taste profile is unreadable');
  assert.equal(await page.getAttribute('#vl-taste-summary', 'class'), 'vl-note bad');
  assert.equal(await page.textContent('#vl-taste-count'), '');
  assert.deepEqual(errors, []);
});

test('the taste view: Compare shows the engine’s pair; This one records the choice in whole seconds, says it and counts it', async () => {
  const { page, errors } = await openTaste();
  const { candidates } = JSON.parse(engineCall('taste_next_two').args.args);
  await page.evaluate((c) => (window.kept = c), candidates);
  await page.click('#vl-taste-compare');
  await page.waitForSelector('#vl-taste-pair .vl-taste-side');
  const next = engineAnswer('taste_next_two');
  assert.equal(await page.textContent('#vl-taste-pair > .vl-note'), `Which do you prefer? The engine proves they do the same thing (${next.how}).`);
  const sides = await page.$$eval('#vl-taste-pair .vl-taste-side b', (els) => els.map((e) => e.textContent));
  assert.deepEqual(sides, [next.a, next.b]);
  assert.deepEqual(
    await page.$$eval('#vl-taste-part option', (els) => els.map((e) => [e.textContent, e.title])),
    [
      ['the whole', ''],
      ['economy', 'what it spends: gates, depth, T gates'],
      ['clarity', 'how readily it is read'],
      ['insight', 'what it shows about the problem'],
      ['precision', 'how exactly it does its job, under noise too'],
      ['utility', 'how readily it is used elsewhere'],
    ],
  );
  // The side holding e1 (the engine's variant of the draft) is chosen over the draft, e2.
  await page.click(`#vl-taste-pair .vl-taste-side:nth-child(${sides.indexOf('e1') + 1}) .vl-btn`);
  await page.waitForFunction(() => document.querySelector('#vl-taste-pair .ok') !== null);
  assert.equal(await page.textContent('#vl-taste-pair .ok'), 'Kept: e1 over e2. Another');
  const [chosen] = (await calls(page, 'taste')).filter((a) => a.name === 'choose').map((a) => JSON.parse(a.args));
  assert.equal(chosen.at, Math.floor(CHOSEN_AT / 1000));
  await page.waitForFunction(() => document.querySelector('#vl-taste-count').textContent === '1');
  assert.equal(await page.textContent('#vl-taste-summary'), summarySentence(engineAnswer('taste_summary_one')));
  assert.deepEqual(errors, []);
});
