// The words and the shape of a version history as the Versions pane shows it: the phrases
// of hands and versions, the counts, and the lanes of the graph.
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/versions.js';
import zh from '../../texts/zh-CN/versions.js';

addArea('versions', { en, 'zh-CN': zh });

const HAND_KINDS = ['person', 'assistant', 'agent', 'engine', 'origin', 'assistant_then_person', 'agent_then_person'];

// The word of a hand's kind; the kind itself when unknown, "?" when missing.
export function handWord(kind, text = pageText) {
  if (kind === undefined || kind === null || kind === '') return '?';
  return HAND_KINDS.includes(kind) ? text(`versions.hand_${kind}`) : String(kind);
}

// The names the page gives the engine's hands (kept in the history as given), in the page's
// words; any other name is shown as it is.
const ENGINE_NAMES = {
  Compile: 'versions.name_compile',
  'Rewrite lens': 'versions.name_rewrite_lens',
  'a fix': 'versions.name_a_fix',
  'the blind search': 'versions.name_blind_search',
  Alternatives: 'versions.name_alternatives',
};
const nameWord = (by, text) =>
  by.kind === 'engine' && Object.prototype.hasOwnProperty.call(ENGINE_NAMES, by.name) ? text(ENGINE_NAMES[by.name]) : String(by.name);

// Who a "by" object names: an origin by its name ("where it came from" without one), anyone
// else by the word of the kind and " (name)" when named.
export function handPhrase(by, text = pageText) {
  if (by?.kind === 'origin') return by.name ? String(by.name) : text('versions.hand_origin');
  const name = by?.name ? ` (${nameWord(by, text)})` : '';
  return `${handWord(by?.kind, text)}${name}`;
}

// How a version came to be: an origin "started from …" or "opened …", else "{how} by {who}".
export function versionPhrase(version, text = pageText) {
  const who = handPhrase(version?.by, text);
  if (version?.by?.kind === 'origin') return text(version.how === 'start' ? 'versions.started_from' : 'versions.opened_from', { who });
  const how = ['start', 'edit', 'proposal', 'merge'].includes(version?.how) ? text(`versions.how_${version.how}`) : String(version?.how ?? '');
  return text('versions.made_by', { how, who });
}

// "1 change" / "2 changes", and the same for gates and lines.
export function counted(n, one, many, text = pageText) {
  return text(n === 1 ? `versions.${one}` : `versions.${many}`, { n });
}

// The lane of each version, in history order: a version whose first parent has a lane not yet
// continued takes it; any other opens a new one. Answers {lane: id → lane, count (at least 1)}.
export function lanes(versions) {
  const lane = new Map();
  const continued = new Set();
  let count = 0;
  for (const version of versions ?? []) {
    const first = version.parents?.[0];
    if (first !== undefined && lane.has(first) && !continued.has(first)) {
      lane.set(version.id, lane.get(first));
      continued.add(first);
    } else {
      lane.set(version.id, count);
      count += 1;
    }
  }
  return { lane, count: Math.max(count, 1) };
}

export const ROW = 30;
export const LANE = 14;
