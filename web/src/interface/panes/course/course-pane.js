// The course pane: the engine's built-in course beside the editor. The lessons by unit with
// the person's progress, one lesson's text and exercise, the exercise checked by the engine
// against the program in the editor, the course's own graded hints, what went wrong, and a
// hint asked of the assistant with any program in its answer held back. Everything the course
// says comes from the engine; the progress is kept only in this browser's storage.
import { element, setBadge } from '../../views/dom.js';
import { setAsideNote } from '../../views/set-aside.js';
import { questionFor } from '../assistant/assistant-prompts.js';
import { inlineNodes, lessonMarkdown } from './lesson-markdown.js';
import { readStored, writeStored } from '../../stores/stored.js';
import { addArea, countText, currentLocale, machineAssisted, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/course.js';
import zh from '../../texts/zh-CN/course.js';
import { verdictBadge } from '../../views/verdict-view.js';
import { messageOf } from '../../../engine/operations.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import { courseCalls, courseState, lessonIds, progressStore, startingLesson } from './course-state.js';

addArea('course', { en, 'zh-CN': zh });

const OPEN_KEY = 'kiv.velmora.course-open';
// How long the first click on Reset waits for the second.
export const RESET_ARMED_MS = 5000;
// The file progress set aside is saved as.
const SET_ASIDE_FILE = 'course.progress.damaged.json';

// A region's new children, the absent ones left out.
const fill = (node, ...children) => node.replaceChildren(...children.flat().filter((c) => c !== null && c !== undefined));

// An engine answer read once as it arrives (course-state.js asks it); a reader's failure is
// the call's.
const course = async (asked) => valueOf(await asked);

// The answer's text without its fenced blocks (from a fence to the next one, or to the end
// when it is not closed), trimmed; and whether anything was taken out.
export function withoutFences(answer) {
  const whole = String(answer ?? '');
  const kept = whole.replace(/```[^]*?(?:```|$)/g, '');
  return { text: kept.trim(), removed: kept !== whole };
}

// What is asked of the assistant for a hint on the exercise, after the engine's check.
export function hintPrompt({ title, task, requirements = [], check, locale }) {
  const wrong = check?.what_went_wrong ?? [];
  const paragraphs = [
    `I am doing the exercise "${title ?? ''}": ${task ?? ''}`,
    requirements.length > 0 ? `It must: ${requirements.join('; ')}.` : '',
    check?.statement ? `The engine checked my program: ${check.statement}` : '',
    wrong.length > 0
      ? ['What went wrong, as the engine found it:', ...wrong.map((w) => `- ${w.text}${w.engine ? ` (${w.engine})` : ''}`)].join('\n')
      : '',
    'Give me one hint toward the next step, in a sentence or two. Do not write the program, any line of it, or the answer; point me at what to think about.',
  ];
  return questionFor(paragraphs.filter((p) => p !== '').join('\n\n'), locale);
}

// The sentence of a check: a failed one that names what to look at says how many in the
// page's own words, so that one thing is not "1 thing(s)"; any other is the engine's.
export function checkStatement(checked, text = pageText) {
  const things = (checked?.what_went_wrong ?? []).filter((w) => w?.kind !== 'note').length;
  if (checked?.passed === true || things === 0) return checked?.statement ?? '';
  return countText('course.failed', things, {}, text);
}

// The companion's address when it is a web address; anything else is not linked.
function webAddress(url) {
  try {
    const parsed = new URL(String(url));
    return parsed.protocol === 'https:' || parsed.protocol === 'http:' ? parsed.href : null;
  } catch {
    return null;
  }
}

// The frame's `load` for the course: the starter replaces the editor's program as the lesson's
// (refused, answering false, while a proposal is under review), and the line above the editor
// says whose starter it is; entered () is called the moment the starter is in the editor,
// before the versions have kept it. replaceWithOrigin, setProgram and shows are the frame's.
export function starterLoader({ replaceWithOrigin, setProgram, shows, text = pageText }) {
  return async (source, lesson, entered = () => {}) => {
    const change = async () => {
      await setProgram(source);
      entered();
    };
    const done = await replaceWithOrigin(text('frame.origin_lesson', { id: lesson.id }), change, lesson.title);
    if (done) shows(text('frame.lesson_loaded', { title: lesson.title }));
    return done;
  };
}

// The pane's places: the opener, the head with the progress, the list, the lesson with its
// exercise and the check's result, the companion line.
function courseNodes(text, translated, save) {
  const button = (id, words, title) => element('button', { type: 'button', class: 'vl-btn', id, text: words, title });
  const n = {
    // Said while progress kept in this browser that did not read is kept aside.
    aside: setAsideNote({ id: 'vl-course-aside', sentence: 'course.set_aside', download: 'course.download_set_aside', file: SET_ASIDE_FILE, save, text }),
    opener: element('button', { type: 'button', id: 'vl-course-open', class: 'vl-btn', text: text('course.open'), title: text('course.open_title'), 'aria-expanded': 'false', 'aria-controls': 'vl-course' }),
    progressLine: element('span', { id: 'vl-course-progress', class: 'vl-note' }),
    resetButton: button('vl-course-reset', text('course.reset')),
    list: element('nav', { id: 'vl-course-list', class: 'vl-course-list', 'aria-label': text('course.lessons') }),
    where: element('p', { id: 'vl-course-where', class: 'vl-note' }),
    title: element('h3', { id: 'vl-course-title', class: 'vl-course-title' }),
    lessonText: element('div', { id: 'vl-course-text', class: 'vl-course-text' }),
    task: element('p', { id: 'vl-course-task', class: 'vl-course-task' }),
    must: element('ul', { id: 'vl-course-must', class: 'vl-course-must' }),
    starterButton: button('vl-course-starter', text('course.starter'), text('course.starter_title')),
    checkButton: button('vl-course-check', text('course.check'), text('course.check_title')),
    hintButton: button('vl-course-hint', text('course.hint')),
    whyButton: button('vl-course-why', text('course.why')),
    askButton: button('vl-course-ask', text('course.ask'), text('course.ask_title')),
    badge: element('span', { id: 'vl-course-badge', class: 'vl-badge' }),
    statement: element('span', { id: 'vl-course-statement' }),
    cases: element('ul', { id: 'vl-course-cases', class: 'vl-course-cases' }),
    rules: element('ul', { id: 'vl-course-rules', class: 'vl-course-rules' }),
    estimate: element('p', { id: 'vl-course-estimate', class: 'vl-note', hidden: true }),
    hints: element('ol', { id: 'vl-course-hints', class: 'vl-course-hints' }),
    pointer: element('p', { id: 'vl-course-pointer', class: 'vl-note', hidden: true }),
    wrong: element('div', { id: 'vl-course-wrong', class: 'vl-course-wrong', hidden: true, 'aria-live': 'polite' }),
    asked: element('div', { id: 'vl-course-asked', class: 'vl-course-asked', hidden: true, 'aria-live': 'polite' }),
    previous: button('vl-course-prev', text('course.previous')),
    next: button('vl-course-next', text('course.next')),
    companion: element('p', { id: 'vl-course-companion', class: 'vl-note' }),
  };
  const lessonView = element(
    'article',
    { id: 'vl-course-lesson', class: 'vl-course-lesson' },
    n.where,
    n.title,
    translated ? element('p', { class: 'vl-note', text: text('course.machine_assisted') }) : null,
    n.lessonText,
    element(
      'div',
      { class: 'vl-course-exercise' },
      element('h4', { text: text('course.exercise') }),
      n.task,
      n.must,
      element('div', { class: 'vl-actions' }, n.starterButton, n.checkButton, n.hintButton, n.whyButton, n.askButton),
      element('p', { class: 'vl-course-result' }, n.badge, ' ', n.statement),
      n.cases,
      n.rules,
      n.estimate,
      n.hints,
      n.pointer,
      n.wrong,
      n.asked,
    ),
    element('div', { class: 'vl-course-nav' }, n.previous, n.next),
  );
  n.node = element(
    'section',
    { id: 'vl-course', class: 'vl-pane vl-course', hidden: true },
    element('div', { class: 'vl-head' }, element('h2', { text: text('course.title') }), n.progressLine, n.resetButton),
    n.aside.node,
    element('div', { class: 'vl-course-body' }, n.list, lessonView),
    n.companion,
  );
  return n;
}

const hintItem = (heading, words) => element('li', {}, element('strong', { text: heading }), ' ', inlineNodes(words));
const setHintWords = ({ nodes, text }, more) => (nodes.hintButton.textContent = more ? text('course.hint') : text('course.no_more_hints'));
function showPointer({ nodes, text }, words) {
  nodes.pointer.hidden = !words;
  nodes.pointer.textContent = words ? `${text('course.where_to_look')} ${words}` : '';
}

function refreshProgress(ctx) {
  const { nodes, store, text } = ctx;
  const lesson = ctx.state.lesson();
  nodes.progressLine.textContent = `${text('course.progress', { passed: store.passedCount(), of: ctx.state.listing()?.lessons ?? '?' })} · ${text('course.kept')}`;
  for (const item of nodes.list.querySelectorAll('.vl-course-item')) {
    const done = store.passed(item.dataset.lesson);
    item.classList.toggle('done', done);
    item.querySelector('.vl-course-mark').textContent = done ? '✓' : '·';
    if (lesson && item.dataset.lesson === lesson.id) item.setAttribute('aria-current', 'true');
    else item.removeAttribute('aria-current');
  }
}

// The first companion, linked when its address is a web address.
function companionParts(first, text) {
  if (!first) return [];
  const address = webAddress(first.url);
  return [
    `${text('course.companion')} `,
    address ? element('a', { href: address, target: '_blank', rel: 'noopener noreferrer', text: first.title ?? address }) : (first.title ?? ''),
    first.summary ? ` · ${first.summary}` : '',
  ];
}

function drawListing(ctx) {
  const { nodes, text } = ctx;
  const listing = ctx.state.listing();
  const item = (entry) =>
    element(
      'li',
      {},
      element(
        'button',
        { type: 'button', class: 'vl-course-item', 'data-lesson': entry.id, onclick: () => show(ctx, entry.id) },
        element('span', { class: 'vl-course-mark', 'aria-hidden': 'true', text: '·' }),
        element('span', { text: entry.title }),
      ),
    );
  nodes.list.replaceChildren(
    ...listing.units.map((unit) =>
      element('div', { class: 'vl-course-unit' }, element('h3', { text: unit.title }), element('ol', { start: unit.lessons[0]?.number ?? 1 }, unit.lessons.map(item))),
    ),
  );
  nodes.companion.replaceChildren(...companionParts(listing.companions[0], text));
  refreshProgress(ctx);
}

function clearResult(ctx) {
  const { nodes, text } = ctx;
  ctx.state.forgetCheck();
  setBadge(nodes.badge, text('course.not_checked'), '');
  nodes.statement.textContent = '';
  nodes.cases.replaceChildren();
  nodes.rules.replaceChildren();
  nodes.estimate.hidden = true;
  nodes.estimate.textContent = '';
  nodes.wrong.hidden = true;
  nodes.wrong.replaceChildren();
  showPointer(ctx, '');
  nodes.asked.hidden = true;
  nodes.asked.replaceChildren();
}

// A lesson shown: its place, text, exercise, the course's hints already received.
async function show(ctx, id) {
  const { nodes, state, store, text } = ctx;
  const turn = state.ask();
  let view;
  try {
    view = await course(ctx.calls.lesson(id));
  } catch (failure) {
    if (state.latest(turn)) ctx.failed(failure);
    return null;
  }
  if (!state.latest(turn)) return null;
  state.show(view);
  store.showing(view.id);
  nodes.where.textContent = text('course.where', { number: view.number, of: view.of, unit: view.unit_title });
  nodes.title.textContent = view.title;
  nodes.lessonText.replaceChildren(...lessonMarkdown(view.text));
  nodes.task.replaceChildren(...inlineNodes(view.task));
  nodes.must.replaceChildren(...view.requirements.map((r) => element('li', {}, inlineNodes(r))));
  nodes.starterButton.disabled = view.starter === null;
  nodes.previous.disabled = !view.previous;
  nodes.next.disabled = !view.next;
  clearResult(ctx);
  const shown = Math.min(store.hints(view.id), view.hints.length);
  nodes.hints.replaceChildren(...view.hints.slice(0, shown).map((words, i) => hintItem(text('course.hint_of', { level: i + 1, of: view.hints.length }), words)));
  setHintWords(ctx, shown < view.hints.length);
  refreshProgress(ctx);
  return view;
}

// The listing, loaded once; a failure lets the next opening ask again.
async function loadListing(ctx, preferred) {
  try {
    ctx.state.listed(await course(ctx.calls.listing()));
  } catch (failure) {
    ctx.listed = null;
    ctx.failed(failure);
    return;
  }
  drawListing(ctx);
  const listing = ctx.state.listing();
  const first = lessonIds(listing).includes(preferred) ? preferred : startingLesson(listing, ctx.store.get());
  if (first !== null) await show(ctx, first);
}

// Shows or hides the pane (toggles when not told); the first opening loads the listing.
async function open(ctx, wanted = ctx.nodes.node.hidden, preferred = null) {
  ctx.nodes.node.hidden = !wanted;
  ctx.nodes.opener.setAttribute('aria-expanded', String(wanted));
  writeStored(OPEN_KEY, wanted);
  if (wanted) ctx.listed ??= loadListing(ctx, preferred);
  return wanted ? ctx.listed : undefined;
}

// One press at a time per button: a press while its work runs is dropped.
const once = (control, work) => async () => {
  if (control.dataset.busy === '1') return;
  control.dataset.busy = '1';
  try {
    await work();
  } finally {
    delete control.dataset.busy;
  }
};

function drawWrong({ nodes, text }, checked) {
  const items = checked.what_went_wrong;
  const item = (w) =>
    element('li', { class: `vl-course-w-${w.kind}` }, inlineNodes(w.text), w.engine ? [' ', element('span', { class: 'vl-course-engine', text: `${text('course.engine_says')} ${w.engine}` })] : null);
  fill(
    nodes.wrong,
    element('h4', { text: text('course.why') }),
    items.length > 0 ? element('ul', {}, items.map(item)) : element('p', { text: text('course.nothing_wrong') }),
    checked.pointer && !checked.passed ? element('p', {}, element('strong', { text: text('course.where_to_look') }), ` ${checked.pointer}`) : null,
  );
  nodes.wrong.hidden = false;
}

// A read check drawn: the badge and sentence, each case and rule, the estimate.
function drawCheck(ctx, checked) {
  const { nodes, text } = ctx;
  setBadge(nodes.badge, checked.passed ? text('course.passed') : text('course.not_yet'), checked.passed ? 'ok' : 'bad');
  nodes.statement.textContent = checkStatement(checked, text);
  nodes.cases.replaceChildren(...checked.cases.map((c) => element('li', { class: c.passed ? 'ok' : 'bad' }, c.name ? `${c.name}: ` : '', verdictBadge(c.verdict), ` ${c.statement}`)));
  nodes.rules.replaceChildren(...checked.constraints.map((c) => element('li', { class: c.holds ? 'ok' : 'bad', 'data-rule': c.rule }, c.holds ? '✓ ' : '✗ ', inlineNodes(c.text))));
  nodes.estimate.hidden = checked.figures === null;
  nodes.estimate.textContent = checked.figures ?? '';
  if (!nodes.wrong.hidden) drawWrong(ctx, checked);
  showPointer(ctx, '');
}

async function check(ctx) {
  const { state, nodes, text } = ctx;
  const shown = state.lesson();
  if (!shown) return null;
  const source = ctx.program();
  nodes.checkButton.disabled = true;
  try {
    const checked = await course(ctx.calls.check(shown.id, source));
    ctx.store.checked(shown.id, checked.passed);
    if (state.lesson() !== shown) return checked;
    state.checked(shown.id, source, checked);
    drawCheck(ctx, checked);
    refreshProgress(ctx);
    if (checked.passed) ctx.status(text('course.passed_status', { title: shown.title }), 'ok');
    else ctx.status(text('course.not_yet_status'), 'bad');
    return checked;
  } catch (failure) {
    ctx.failed(failure);
    return null;
  } finally {
    nodes.checkButton.disabled = false;
  }
}

// The last check while the editor still holds the program it checked, else a new one.
const reusedCheck = (ctx) => ctx.state.reusable(ctx.program()) ?? check(ctx);

async function whatWentWrong(ctx) {
  const lesson = ctx.state.lesson();
  if (!lesson) return;
  const checked = await reusedCheck(ctx);
  if (checked && ctx.state.lesson()?.id === ctx.state.checkedLesson()) drawWrong(ctx, checked);
}

async function courseHint(ctx) {
  const { state, store } = ctx;
  const shown = state.lesson();
  if (!shown) return;
  const level = Math.min(store.hints(shown.id) + 1, shown.hints.length);
  try {
    const answer = await course(ctx.calls.hint(shown.id, ctx.program(), level));
    if (store.hinted(shown.id, answer.level) && state.lesson() === shown) ctx.nodes.hints.append(hintItem(answer.label, answer.hint));
    if (state.lesson() !== shown) return;
    showPointer(ctx, answer.passed ? '' : answer.pointer);
    setHintWords(ctx, answer.more);
  } catch (failure) {
    ctx.failed(failure);
  }
}

// Whether a program of the assistant's answer solves the exercise. One the engine cannot check
// counts as not solving it: the note then only says code was held back, and no program of
// the answer is ever shown either way.
async function passes(ctx, id, qasm) {
  try {
    return (await course(ctx.calls.check(id, qasm))).passed;
  } catch {
    return false;
  }
}

async function askAssistant(ctx) {
  const { state, nodes, text } = ctx;
  const shown = state.lesson();
  if (!shown) return;
  const checked = await reusedCheck(ctx);
  if (!checked || state.lesson() !== shown) return;
  nodes.asked.hidden = false;
  if (!ctx.ask.available()) {
    nodes.asked.replaceChildren(element('p', { text: text('course.ask_needs_model') }));
    return;
  }
  nodes.asked.replaceChildren(element('p', { class: 'vl-note', text: text('course.asking') }));
  try {
    const answer = await ctx.ask.hint(hintPrompt({ title: shown.title, task: shown.task, requirements: shown.requirements, check: checked, locale: ctx.locale }));
    let held = false;
    for (const proposal of answer?.proposals ?? []) {
      if (await passes(ctx, shown.id, proposal?.qasm ?? '')) held = true;
    }
    const { text: words, removed } = withoutFences(answer?.text);
    const note = held ? text('course.held_solution') : removed ? text('course.held_code') : null;
    fill(
      nodes.asked,
      element('h4', { text: text('course.assistant_says') }),
      words !== '' ? element('p', {}, inlineNodes(words)) : null,
      note ? element('p', { id: 'vl-course-held', class: 'vl-note', text: note }) : null,
    );
  } catch (failure) {
    nodes.asked.replaceChildren(element('p', { class: 'bad', text: text('course.ask_failed', { error: messageOf(failure) }) }));
  }
}

async function loadStarter(ctx) {
  const lesson = ctx.state.lesson();
  if (!lesson || lesson.starter === null) return;
  // The old result goes the moment the starter is in the editor, not when the load ends: the
  // versions keep the starter after that, and a check pressed meanwhile is of the starter.
  await ctx.load(lesson.starter, lesson, () => {
    clearResult(ctx);
    ctx.status(ctx.text('course.starter_loaded', { title: lesson.title }), 'ok');
  });
}

function disarm(ctx) {
  clearTimeout(ctx.resetTimer);
  ctx.resetTimer = null;
  ctx.nodes.resetButton.textContent = ctx.text('course.reset');
}

async function reset(ctx) {
  if (ctx.resetTimer === null) {
    ctx.nodes.resetButton.textContent = ctx.text('course.reset_confirm');
    ctx.resetTimer = setTimeout(() => disarm(ctx), RESET_ARMED_MS);
    return;
  }
  disarm(ctx);
  const shown = ctx.state.lesson();
  ctx.store.reset();
  refreshProgress(ctx);
  if (shown) await show(ctx, shown.id);
  ctx.status(ctx.text('course.reset_done'), 'ok');
}

// engine: the base engine client; program (): the editor's text; load (text, lesson, entered)
// → true when the starter is in the editor, entered () called as it goes in; ask {available (), hint (prompt)}: the assistant;
// status (text, kind). hash: the page address's fragment, read once at start.
export function coursePane(options) {
  const {
    engine,
    program = () => '',
    load = async () => false,
    ask = { available: () => false, hint: async () => ({ text: '', proposals: [] }) },
    status = () => {},
    hash = globalThis.location?.hash ?? '',
    locale = currentLocale(),
    translated = machineAssisted(),
    now = () => Date.now(),
    save = async (name) => name,
    text = pageText,
  } = options;
  // Progress this browser refuses to keep is said, once per refusal, in the status line.
  const store = progressStore({ store: options.store, now, onRefused: () => status(text('course.not_kept'), 'bad') });
  const nodes = courseNodes(text, translated, save);
  nodes.aside.show(store.asides());
  const ctx = { engine, calls: courseCalls(engine, locale), program, load, ask, status, locale, text, store, nodes, state: courseState(), listed: null, resetTimer: null };
  ctx.failed = (failure) => status(messageOf(failure), 'bad');

  nodes.opener.addEventListener('click', () => open(ctx));
  nodes.resetButton.addEventListener('click', () => reset(ctx));
  nodes.starterButton.addEventListener('click', once(nodes.starterButton, () => loadStarter(ctx)));
  nodes.checkButton.addEventListener('click', () => check(ctx));
  nodes.hintButton.addEventListener('click', once(nodes.hintButton, () => courseHint(ctx)));
  nodes.whyButton.addEventListener('click', once(nodes.whyButton, () => whatWentWrong(ctx)));
  nodes.askButton.addEventListener('click', once(nodes.askButton, () => askAssistant(ctx)));
  nodes.previous.addEventListener('click', () => ctx.state.lesson()?.previous && show(ctx, ctx.state.lesson().previous));
  nodes.next.addEventListener('click', () => ctx.state.lesson()?.next && show(ctx, ctx.state.lesson().next));
  clearResult(ctx);
  refreshProgress(ctx);

  // At start the pane opens by itself when the address asks for the course, or when it was
  // left open; a lesson the address names is the one shown.
  const named = new URLSearchParams(String(hash ?? '').replace(/^#/, '')).get('course');
  const opened = named !== null || readStored(OPEN_KEY) === true ? open(ctx, true, named) : Promise.resolve();

  return {
    node: nodes.node,
    button: nodes.opener,
    open: (wanted, preferred) => open(ctx, wanted, preferred),
    show: (id) => show(ctx, id),
    check: () => check(ctx),
    store,
    current: () => ctx.state.lesson()?.id ?? null,
    opened,
  };
}
