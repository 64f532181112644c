// "Your own way": under the version list, whether the person's versions are drifting toward
// the model's proposals (the engine's convergence monitor, `converge` "history"), and the
// switch to explore on one's own for a while. While the switch is on the model proposes
// nothing, and the person's versions carry the note the engine tells them apart by.
import { element } from '../../views/dom.js';
import { readStored, writeStored } from '../../stores/stored.js';
import { readConverge } from '../../../engine/answers/records/converge.js';
import { messageOf } from '../../../engine/operations.js';
import { convergeByDigest } from '../../../engine/history-by-digest.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/converge.js';
import zh from '../../texts/zh-CN/converge.js';

addArea('converge', { en, 'zh-CN': zh });

export const ORGANIC_KEY = 'kiv.velmora.organic';
// The note of the person's versions made while exploring on their own; the engine looks for
// exactly this text.
export const ORGANIC_NOTE = 'organic exploration';

// The switch, kept in local storage; a refused write leaves it working for the page's life.
// Answers {on (), set (on), onChange (listener)}.
export function organicSwitch({ store } = {}) {
  let on = readStored(ORGANIC_KEY, store) === true;
  const listeners = [];
  return {
    on: () => on,
    set(value) {
      on = Boolean(value);
      writeStored(ORGANIC_KEY, on, store);
      for (const listener of listeners) listener(on);
    },
    onChange: (listener) => listeners.push(listener),
  };
}

const twoDecimals = (value) => (value === null ? '—' : value.toFixed(2));
const sentenceOf = (why) => {
  const words = String(why ?? '');
  return `${words.charAt(0).toUpperCase()}${words.slice(1)}.`;
};

// The sentence of a read convergence answer, told whether the person explores on their own.
export function convergenceSentence(answer, organicOn, text = pageText) {
  const pieces = [answer.converging ? text('converge.converging', { why: answer.why }) : sentenceOf(answer.why)];
  if (answer.series.length > 0) pieces.push(text('converge.latest', { distance: twoDecimals(answer.series.at(-1).distance) }));
  const own = answer.organic;
  if (own.versions > 0) {
    const assisted = answer.assisted.distance;
    const rest = assisted !== null ? text('converge.own_rest', { distance: twoDecimals(assisted) }) : '';
    pieces.push(text(own.versions === 1 ? 'converge.own_one' : 'converge.own_many', { n: own.versions, distance: twoDecimals(own.distance), rest }));
  }
  if (answer.converging && !organicOn) pieces.push(text('converge.try_own'));
  return pieces.join(' ');
}

// engine: the plain engine client (its `converge`); namesHeld: the engine holds the
// histories it answered (the application, a browser's engine worker), so the history is
// named by its digest;
// history (): the Versions pane's history, or nothing; inputs (): the generator inputs;
// organic: the switch. Answers {node, show}; the Versions pane calls `show` after each of its
// renders.
export function convergenceView({ engine, namesHeld = false, history, inputs = () => ({}), organic, text = pageText }) {
  const converge = convergeByDigest(engine, namesHeld);
  let answer = null;
  // Why the latest answer could not be had, said in place of the sentence.
  let failure = null;
  let asked = 0;
  const sentence = element('p', { class: 'vl-note vl-converge-why' });
  const chip = element('span', { class: 'vl-chip', text: text('converge.chip') });
  const button = element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-organic' });
  const node = element(
    'div',
    { id: 'vl-converge-box', class: 'vl-converge' },
    element('div', { class: 'vl-head' }, element('h3', { text: text('converge.title') }), chip),
    sentence,
    element('div', { class: 'vl-actions' }, button),
  );

  function refresh() {
    const on = organic.on();
    button.textContent = text(on ? 'converge.end' : 'converge.start');
    button.title = text(on ? 'converge.end_title' : 'converge.start_title');
    button.setAttribute('aria-pressed', String(on));
    chip.hidden = !on;
    node.classList.toggle('converging', Boolean(answer?.converging) && !on);
    sentence.classList.toggle('bad', failure !== null);
    sentence.textContent = failure ?? (answer ? convergenceSentence(answer, on, text) : '');
  }

  async function show() {
    const held = history();
    if (!held) {
      refresh();
      return;
    }
    asked += 1;
    const mine = asked;
    const got = await converge('history', { history: held, inputs: inputs() }).then(readConverge, (thrown) => ({ ok: false, error: messageOf(thrown) }));
    // Only the latest show's answer is held.
    if (mine !== asked) return;
    answer = got.ok ? got.value : null;
    failure = got.ok ? null : text('converge.failed', { error: got.error });
    refresh();
  }

  button.addEventListener('click', () => {
    organic.set(!organic.on());
    show();
  });
  organic.onChange(refresh);
  refresh();
  return { node, show };
}
