// The course pane: the engine's built-in course beside the editor. The lessons by unit with
// the person's progress, one lesson's text and exercise, the exercise checked by the engine
// against the program in the editor, the course's own graded hints, what went wrong, and a
// hint asked of the assistant with any program in its answer held back. Everything the course
// says comes from the engine; the progress is kept only in this browser's storage.
import { element, setBadge } from '../../views/dom.js';
import { questionFor } from '../assistant/assistant-prompts.js';
import { inlineNodes, lessonMarkdown } from './lesson-markdown.js';
import { readStored, writeStored } from '../../stores/stored.js';
import { addArea, countText, currentLocale, machineAssisted, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/course.js';
import zh from '../../texts/zh-CN/course.js';
import { verdictBadge } from '../../views/verdict-view.js';
import { messageOf } from '../../../engine/operations.js';

addArea('course', { en, 'zh-CN': zh });

const PROGRESS_KEY = 'kiv.velmora.course';
const OPEN_KEY = 'kiv.velmora.course-open';
// How long the first click on Reset waits for the second.
export const RESET_ARMED_MS = 5000;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
// A region's new children, the absent ones left out.
const fill = (node, ...children) => node.replaceChildren(...children.flat().filter((c) => c !== null && c !== undefined));

// The lesson ids of a listing, in unit order.
export const lessonIds = (listing) => (listing?.units ?? []).flatMap((unit) => (unit.lessons ?? []).map((lesson) => lesson.id));

// The lesson to show on opening: the one last shown when the listing holds it, else the first
// not passed, else the first lesson of the first unit (null when there is none).
export function startingLesson(listing, progress) {
  const ids = lessonIds(listing);
  if (ids.includes(progress?.current)) return progress.current;
  return ids.find((id) => progress?.lessons?.[id]?.passed !== true) ?? listing?.units?.[0]?.lessons?.[0]?.id ?? null;
}

// The progress record and its accessors. A stored record counts only when its "lessons" is an
// object (the store has already refused another schema); it is laid over a fresh record.
// Every save replaces the whole record; a refused write leaves the progress in memory.
export function progressStore({ read = () => readStored(PROGRESS_KEY), write = (v) => writeStored(PROGRESS_KEY, v), now = () => Date.now() } = {}) {
  const fresh = () => readStored(PROGRESS_KEY, null);
  let record = fresh();
  const stored = read();
  if (isObject(stored) && isObject(stored.lessons)) record = { ...record, ...stored };
  const save = () => write(record);
  return {
    get: () => record,
    // The lesson's record, made when it has none.
    lesson(id) {
      if (!isObject(record.lessons[id])) record.lessons[id] = { passed: false, checks: 0, hints: 0 };
      return record.lessons[id];
    },
    passed: (id) => record.lessons[id]?.passed === true,
    // Counts a check of the lesson; the first pass keeps its time.
    checked(id, passed) {
      const lesson = this.lesson(id);
      lesson.checks = (Number(lesson.checks) || 0) + 1;
      if (passed && lesson.passed !== true) {
        lesson.passed = true;
        lesson.passed_at = now();
      }
      save();
    },
    save,
    reset() {
      record = fresh();
      save();
    },
  };
}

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
// says whose starter it is. replaceWithOrigin, setProgram and shows are the frame's.
export function starterLoader({ replaceWithOrigin, setProgram, shows, text = pageText }) {
  return async (source, lesson) => {
    const done = await replaceWithOrigin(`the lesson ${lesson.id}`, () => setProgram(source), lesson.title);
    if (done) shows(text('frame.lesson_loaded', { title: lesson.title }));
    return done;
  };
}

// engine: the base engine client; program (): the editor's text; load (text, lesson) → true
// when the starter is in the editor; ask {available (), hint (prompt)}: the assistant;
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
    text = pageText,
  } = options;
  const store = progressStore({ now });
  let listing = null;
  let listed = null;
  let lesson = null;
  let lastCheck = null;
  let showing = 0;
  let resetTimer = null;

  const button = (id, words, title) => element('button', { type: 'button', class: 'vl-btn', id, text: words, title });
  const opener = element('button', {
    type: 'button',
    id: 'vl-course-open',
    class: 'vl-btn',
    text: text('course.open'),
    title: text('course.open_title'),
    'aria-expanded': 'false',
    'aria-controls': 'vl-course',
  });
  const progressLine = element('span', { id: 'vl-course-progress', class: 'vl-note' });
  const resetButton = button('vl-course-reset', text('course.reset'));
  const list = element('nav', { id: 'vl-course-list', class: 'vl-course-list', 'aria-label': text('course.lessons') });
  const where = element('p', { id: 'vl-course-where', class: 'vl-note' });
  const title = element('h3', { id: 'vl-course-title', class: 'vl-course-title' });
  const lessonText = element('div', { id: 'vl-course-text', class: 'vl-course-text' });
  const task = element('p', { id: 'vl-course-task', class: 'vl-course-task' });
  const must = element('ul', { id: 'vl-course-must', class: 'vl-course-must' });
  const starterButton = button('vl-course-starter', text('course.starter'), text('course.starter_title'));
  const checkButton = button('vl-course-check', text('course.check'), text('course.check_title'));
  const hintButton = button('vl-course-hint', text('course.hint'));
  const whyButton = button('vl-course-why', text('course.why'));
  const askButton = button('vl-course-ask', text('course.ask'), text('course.ask_title'));
  const badge = element('span', { id: 'vl-course-badge', class: 'vl-badge' });
  const statement = element('span', { id: 'vl-course-statement' });
  const cases = element('ul', { id: 'vl-course-cases', class: 'vl-course-cases' });
  const rules = element('ul', { id: 'vl-course-rules', class: 'vl-course-rules' });
  const estimate = element('p', { id: 'vl-course-estimate', class: 'vl-note', hidden: true });
  const hints = element('ol', { id: 'vl-course-hints', class: 'vl-course-hints' });
  const pointer = element('p', { id: 'vl-course-pointer', class: 'vl-note', hidden: true });
  const wrong = element('div', { id: 'vl-course-wrong', class: 'vl-course-wrong', hidden: true, 'aria-live': 'polite' });
  const asked = element('div', { id: 'vl-course-asked', class: 'vl-course-asked', hidden: true, 'aria-live': 'polite' });
  const previous = button('vl-course-prev', text('course.previous'));
  const next = button('vl-course-next', text('course.next'));
  const companion = element('p', { id: 'vl-course-companion', class: 'vl-note' });
  const lessonView = element(
    'article',
    { id: 'vl-course-lesson', class: 'vl-course-lesson' },
    where,
    title,
    translated ? element('p', { class: 'vl-note', text: text('course.machine_assisted') }) : null,
    lessonText,
    element(
      'div',
      { class: 'vl-course-exercise' },
      element('h4', { text: text('course.exercise') }),
      task,
      must,
      element('div', { class: 'vl-actions' }, starterButton, checkButton, hintButton, whyButton, askButton),
      element('p', { class: 'vl-course-result' }, badge, ' ', statement),
      cases,
      rules,
      estimate,
      hints,
      pointer,
      wrong,
      asked,
    ),
    element('div', { class: 'vl-course-nav' }, previous, next),
  );
  const node = element(
    'section',
    { id: 'vl-course', class: 'vl-pane vl-course', hidden: true },
    element('div', { class: 'vl-head' }, element('h2', { text: text('course.title') }), progressLine, resetButton),
    element('div', { class: 'vl-course-body' }, list, lessonView),
    companion,
  );

  const failed = (failure) => status(messageOf(failure), 'bad');
  const received = () => (lesson ? Number(store.lesson(lesson.id).hints) || 0 : 0);
  const setHintWords = (more) => (hintButton.textContent = more ? text('course.hint') : text('course.no_more_hints'));
  const showPointer = (words) => {
    pointer.hidden = !words;
    pointer.textContent = words ? `${text('course.where_to_look')} ${words}` : '';
  };

  function refreshProgress() {
    const passed = Object.values(store.get().lessons).filter((l) => l?.passed === true).length;
    progressLine.textContent = `${text('course.progress', { passed, of: listing?.lessons ?? '?' })} · ${text('course.kept')}`;
    for (const item of list.querySelectorAll('.vl-course-item')) {
      const done = store.passed(item.dataset.lesson);
      item.classList.toggle('done', done);
      item.querySelector('.vl-course-mark').textContent = done ? '✓' : '·';
      if (lesson && item.dataset.lesson === lesson.id) item.setAttribute('aria-current', 'true');
      else item.removeAttribute('aria-current');
    }
  }

  function drawListing() {
    list.replaceChildren(
      ...(listing.units ?? []).map((unit) =>
        element(
          'div',
          { class: 'vl-course-unit' },
          element('h3', { text: unit.title ?? '' }),
          element(
            'ol',
            { start: unit.lessons?.[0]?.number ?? 1 },
            (unit.lessons ?? []).map((entry) =>
              element(
                'li',
                {},
                element(
                  'button',
                  { type: 'button', class: 'vl-course-item', 'data-lesson': entry.id, onclick: () => show(entry.id) },
                  element('span', { class: 'vl-course-mark', 'aria-hidden': 'true', text: '·' }),
                  element('span', { text: entry.title ?? '' }),
                ),
              ),
            ),
          ),
        ),
      ),
    );
    const [first] = listing.companions ?? [];
    const address = first ? webAddress(first.url) : null;
    companion.replaceChildren(
      ...(first
        ? [
            `${text('course.companion')} `,
            address ? element('a', { href: address, target: '_blank', rel: 'noopener noreferrer', text: first.title ?? address }) : (first.title ?? ''),
            first.summary ? ` · ${first.summary}` : '',
          ]
        : []),
    );
    refreshProgress();
  }

  function clearResult() {
    lastCheck = null;
    setBadge(badge, text('course.not_checked'), '');
    statement.textContent = '';
    cases.replaceChildren();
    rules.replaceChildren();
    estimate.hidden = true;
    estimate.textContent = '';
    wrong.hidden = true;
    wrong.replaceChildren();
    showPointer('');
    asked.hidden = true;
    asked.replaceChildren();
  }

  const hintItem = (heading, words) => element('li', {}, element('strong', { text: heading }), ' ', inlineNodes(words));

  async function show(id) {
    const asking = (showing += 1);
    let view;
    try {
      view = await engine.courseLesson(id, locale);
    } catch (failure) {
      if (asking === showing) failed(failure);
      return null;
    }
    if (asking !== showing) return null;
    lesson = view;
    store.get().current = view.id;
    const record = store.lesson(view.id);
    store.save();
    where.textContent = text('course.where', { number: view.number, of: view.of, unit: view.unit_title ?? '' });
    title.textContent = view.title ?? '';
    lessonText.replaceChildren(...lessonMarkdown(view.text));
    task.replaceChildren(...inlineNodes(view.task));
    must.replaceChildren(...(view.requirements ?? []).map((r) => element('li', {}, inlineNodes(r))));
    starterButton.disabled = typeof view.starter !== 'string';
    previous.disabled = !view.previous;
    next.disabled = !view.next;
    clearResult();
    const texts = view.hints ?? [];
    const shown = Math.min(Number(record.hints) || 0, texts.length);
    hints.replaceChildren(...texts.slice(0, shown).map((words, i) => hintItem(text('course.hint_of', { level: i + 1, of: texts.length }), words)));
    setHintWords(shown < texts.length);
    refreshProgress();
    return view;
  }

  // The listing, loaded once; a failure lets the next opening ask again.
  async function loadListing(preferred) {
    try {
      listing = await engine.course(locale);
    } catch (failure) {
      listed = null;
      failed(failure);
      return;
    }
    drawListing();
    const first = lessonIds(listing).includes(preferred) ? preferred : startingLesson(listing, store.get());
    if (first !== null) await show(first);
  }

  // Shows or hides the pane (toggles when not told); the first opening loads the listing.
  async function open(wanted = node.hidden, preferred = null) {
    node.hidden = !wanted;
    opener.setAttribute('aria-expanded', String(wanted));
    writeStored(OPEN_KEY, wanted);
    if (wanted) listed ??= loadListing(preferred);
    return wanted ? listed : undefined;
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

  function drawWrong(checked) {
    const items = checked.what_went_wrong ?? [];
    fill(
      wrong,
      element('h4', { text: text('course.why') }),
      items.length > 0
        ? element(
            'ul',
            {},
            items.map((item) =>
              element(
                'li',
                { class: `vl-course-w-${item.kind}` },
                inlineNodes(item.text),
                item.engine ? [' ', element('span', { class: 'vl-course-engine', text: `${text('course.engine_says')} ${item.engine}` })] : null,
              ),
            ),
          )
        : element('p', { text: text('course.nothing_wrong') }),
      checked.pointer && !checked.passed ? element('p', {}, element('strong', { text: text('course.where_to_look') }), ` ${checked.pointer}`) : null,
    );
    wrong.hidden = false;
  }

  async function check() {
    if (!lesson) return null;
    const shown = lesson;
    const source = program();
    checkButton.disabled = true;
    try {
      const checked = await engine.courseCheck(shown.id, source, locale);
      store.checked(shown.id, checked.passed === true);
      if (lesson !== shown) return checked;
      lastCheck = { lesson: shown.id, text: source, check: checked };
      setBadge(badge, checked.passed ? text('course.passed') : text('course.not_yet'), checked.passed ? 'ok' : 'bad');
      statement.textContent = checkStatement(checked, text);
      cases.replaceChildren(
        ...(checked.cases ?? []).map((c) =>
          element('li', { class: c.passed ? 'ok' : 'bad' }, c.name ? `${c.name}: ` : '', verdictBadge(c.verdict), ` ${c.statement ?? ''}`),
        ),
      );
      rules.replaceChildren(
        ...(checked.constraints ?? []).map((c) =>
          element('li', { class: c.holds ? 'ok' : 'bad', 'data-rule': c.rule }, c.holds ? '✓ ' : '✗ ', inlineNodes(c.text)),
        ),
      );
      estimate.hidden = !checked.estimate?.figures;
      estimate.textContent = checked.estimate?.figures ?? '';
      if (!wrong.hidden) drawWrong(checked);
      showPointer('');
      refreshProgress();
      if (checked.passed) status(text('course.passed_status', { title: shown.title }), 'ok');
      else status(text('course.not_yet_status'), 'bad');
      return checked;
    } catch (failure) {
      failed(failure);
      return null;
    } finally {
      checkButton.disabled = false;
    }
  }

  // The last check while the editor still holds the program it checked, else a new one.
  const reusedCheck = () =>
    lastCheck && lesson && lastCheck.lesson === lesson.id && lastCheck.text === program() ? lastCheck.check : check();

  async function whatWentWrong() {
    if (!lesson) return;
    const checked = await reusedCheck();
    if (checked && lesson?.id === lastCheck?.lesson) drawWrong(checked);
  }

  async function courseHint() {
    if (!lesson) return;
    const shown = lesson;
    const level = Math.min(received() + 1, (shown.hints ?? []).length);
    try {
      const answer = await engine.courseHint(shown.id, program(), level, locale);
      const record = store.lesson(shown.id);
      if (Number(answer.level) > (Number(record.hints) || 0)) {
        record.hints = Number(answer.level);
        store.save();
        if (lesson === shown) hints.append(hintItem(answer.label ?? '', answer.hint ?? ''));
      }
      if (lesson !== shown) return;
      showPointer(answer.passed ? '' : (answer.pointer ?? ''));
      setHintWords(answer.more === true);
    } catch (failure) {
      failed(failure);
    }
  }

  async function passes(id, qasm) {
    try {
      return (await engine.courseCheck(id, qasm, locale))?.passed === true;
    } catch {
      return false;
    }
  }

  async function askAssistant() {
    if (!lesson) return;
    const shown = lesson;
    const checked = await reusedCheck();
    if (!checked || lesson !== shown) return;
    asked.hidden = false;
    if (!ask.available()) {
      asked.replaceChildren(element('p', { text: text('course.ask_needs_model') }));
      return;
    }
    asked.replaceChildren(element('p', { class: 'vl-note', text: text('course.asking') }));
    try {
      const answer = await ask.hint(
        hintPrompt({ title: shown.title, task: shown.task, requirements: shown.requirements ?? [], check: checked, locale }),
      );
      let held = false;
      for (const proposal of answer?.proposals ?? []) {
        if (await passes(shown.id, proposal?.qasm ?? '')) held = true;
      }
      const { text: words, removed } = withoutFences(answer?.text);
      const note = held ? text('course.held_solution') : removed ? text('course.held_code') : null;
      fill(
        asked,
        element('h4', { text: text('course.assistant_says') }),
        words !== '' ? element('p', {}, inlineNodes(words)) : null,
        note ? element('p', { id: 'vl-course-held', class: 'vl-note', text: note }) : null,
      );
    } catch (failure) {
      asked.replaceChildren(element('p', { class: 'bad', text: text('course.ask_failed', { error: messageOf(failure) }) }));
    }
  }

  async function loadStarter() {
    if (!lesson || typeof lesson.starter !== 'string') return;
    if ((await load(lesson.starter, lesson)) === true) {
      clearResult();
      status(text('course.starter_loaded', { title: lesson.title }), 'ok');
    }
  }

  function disarm() {
    clearTimeout(resetTimer);
    resetTimer = null;
    resetButton.textContent = text('course.reset');
  }

  async function reset() {
    if (resetTimer === null) {
      resetButton.textContent = text('course.reset_confirm');
      resetTimer = setTimeout(disarm, RESET_ARMED_MS);
      return;
    }
    disarm();
    const shown = lesson;
    store.reset();
    refreshProgress();
    if (shown) await show(shown.id);
    status(text('course.reset_done'), 'ok');
  }

  opener.addEventListener('click', () => open());
  resetButton.addEventListener('click', reset);
  starterButton.addEventListener('click', once(starterButton, loadStarter));
  checkButton.addEventListener('click', check);
  hintButton.addEventListener('click', once(hintButton, courseHint));
  whyButton.addEventListener('click', once(whyButton, whatWentWrong));
  askButton.addEventListener('click', once(askButton, askAssistant));
  previous.addEventListener('click', () => lesson?.previous && show(lesson.previous));
  next.addEventListener('click', () => lesson?.next && show(lesson.next));
  clearResult();
  refreshProgress();

  // At start the pane opens by itself when the address asks for the course, or when it was
  // left open; a lesson the address names is the one shown.
  const named = new URLSearchParams(String(hash ?? '').replace(/^#/, '')).get('course');
  const opened = named !== null || readStored(OPEN_KEY) === true ? open(true, named) : Promise.resolve();

  return {
    node,
    button: opener,
    open,
    show,
    check,
    store,
    current: () => lesson?.id ?? null,
    opened,
  };
}
