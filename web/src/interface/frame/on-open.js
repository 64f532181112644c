// A pane or view whose module loads when it first opens: until the module has built it, its
// place in the page holds the loading state; a module that cannot be loaded says so in the
// same place.
import { element } from '../views/dom.js';
import { paneTextsReady, text as pageText } from '../texts/index.js';
import { messageOf } from '../../engine/failures.js';

// load (): the module's import; build (module): the built pane, whose `node` (or `element`)
// takes the place. Answers {node, open}: the place, and open () → a promise of the built
// pane, the same promise on every call. (A view's own words come with its module, so the
// place does not name it; the frame words the panes share come beside the first module.)
export function onOpen({ load, build, text = pageText, texts = paneTextsReady }) {
  const words = element('p', { class: 'vl-why', text: text('frame.pane_loading') });
  const place = element('section', { class: 'vl-pane vl-loading', 'aria-busy': 'true' }, words);
  let opened = null;

  function open() {
    opened ??= Promise.resolve()
      .then(() => Promise.all([load(), texts()]))
      .then(([module]) => {
        const pane = build(module);
        place.replaceWith(pane.node ?? pane.element);
        return pane;
      })
      .catch((failure) => {
        place.setAttribute('aria-busy', 'false');
        words.classList.add('bad');
        words.textContent = text('frame.pane_unloaded', { error: messageOf(failure) });
        throw failure;
      });
    return opened;
  }

  return { node: place, open };
}
