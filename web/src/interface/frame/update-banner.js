// The desktop's update banner: asked once after start whether a newer version is waiting,
// the page offers it at its top; installing downloads it, checks its signature against the
// key the application carries and restarts into it.
import { element } from '../views/dom.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/update.js';
import zh from '../texts/zh-CN/update.js';
import { callFailed, messageOf } from '../../engine/operations.js';
import { readUpdateCheck } from '../../engine/answers/frame/update-check.js';
import { readUpdateInstall } from '../../engine/answers/frame/update-install.js';

addArea('update', { en, 'zh-CN': zh });

// engine: a client with `updateCheck` and `updateInstall` (the desktop bridge). check answers
// the read answer of `update_check`, {ok, value} or {ok: false, error}: a call that fails is
// read as a failed check.
export function updateClient(engine, text = pageText) {
  let waiting = null;
  return {
    async check() {
      let read;
      try {
        read = readUpdateCheck(await engine.updateCheck());
      } catch (failure) {
        read = callFailed(failure);
      }
      waiting = read.ok && read.value.state === 'available' ? read.value : null;
      return read;
    },
    async install() {
      if (!waiting) throw new Error(text('update.none_waiting'));
      const read = readUpdateInstall(await engine.updateInstall());
      if (!read.ok) throw new Error(read.error);
      return read.value;
    },
  };
}

// say (sentence, class): the status line. Answers {node, check}.
export function updateBanner({ engine, say = () => {}, text = pageText }) {
  const client = updateClient(engine, text);
  const words = element('span', { id: 'vl-update-text', class: 'vl-update-text' });
  const install = element('button', { type: 'button', id: 'vl-update-install', class: 'vl-btn vl-primary', text: text('update.install') });
  const later = element('button', { type: 'button', id: 'vl-update-later', class: 'vl-btn', text: text('update.later') });
  const node = element(
    'div',
    { id: 'vl-update', class: 'vl-update', role: 'region', 'aria-label': text('update.label'), hidden: true },
    words,
    install,
    later,
  );
  let dismissed = false;

  // Only an available update is offered; any other state, a failed check among them, is no
  // news to the person and shows nothing.
  async function check() {
    const read = await client.check();
    if (!read.ok || read.value.state !== 'available' || dismissed) return;
    const { version, current } = read.value;
    words.textContent = text('update.available', { version, current });
    install.disabled = false;
    later.disabled = false;
    node.hidden = false;
  }

  later.addEventListener('click', () => {
    dismissed = true;
    node.hidden = true;
  });
  install.addEventListener('click', async () => {
    install.disabled = true;
    later.disabled = true;
    words.textContent = text('update.installing');
    try {
      await client.install();
    } catch (failure) {
      node.hidden = true;
      say(messageOf(failure), 'bad');
    }
  });

  return { node, check };
}
