// What the engine's novelty assessment says, in words: a known construction reached by a
// different route, a known one built alike, or how far a program stands from the nearest
// program it was compared with. Used by the Found pane, the gallery and the Workbench.
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/novelty.js';
import zh from '../texts/zh-CN/novelty.js';

addArea('novelty', { en, 'zh-CN': zh });

// A verified entry this far from the nearest known program is flagged as new.
export const NOVEL_FROM = 0.75;

// The value rounded to hundredths, with exactly two digits after the point.
export const twoDecimals = (value) => (Math.round(Number(value) * 100) / 100).toFixed(2);

// The name the page gives the engine for the draft a candidate is compared with; shown in the
// page's own words (the engine gives the name back as it was given).
export const DRAFT_NAME = 'the draft';
const nameWord = (name, text) => (name === DRAFT_NAME ? text('novelty.the_draft') : name);

// Where a find was made (Found keeps the place's name: "Workbench", "Improve", "Explore"), in
// the page's words; another place is shown as it is.
const PLACES = { Workbench: 'novelty.found_where_workbench', Improve: 'novelty.found_where_improve', Explore: 'novelty.found_where_explore' };
export function placeWord(where, text = pageText) {
  return Object.prototype.hasOwnProperty.call(PLACES, where) ? text(PLACES[where]) : String(where ?? '');
}

// The kinds of what is found, in words; another kind is shown as it is.
export function kindWord(kind, text = pageText) {
  return ['route', 'aberration', 'novel'].includes(kind) ? text(`novelty.kind_${kind}`) : String(kind ?? '');
}

// answer: the value of the read `novelty` (or `discover_novelty`) answer, or null when there is
// none (each match decided on by its route's code, never its words); verified: the program is a verified Workbench entry. Answers {text, cls ("find" or ""),
// flag ("route", "novel" or null), why}, or null when there is nothing to say.
export function noveltyPhrase(answer, { verified = false } = {}, text = pageText) {
  if (answer === null) return null;
  const what = (r) => text(r.prepares ? 'novelty.same_state' : 'novelty.same_circuit');
  const found = answer.rediscovers.map((r) => ({ ...r, name: nameWord(r.name, text) }));
  const route = found.find((r) => r.code === 'different_route');
  if (route) {
    return {
      text: text('novelty.route', { name: route.name }),
      cls: 'find',
      flag: 'route',
      why: text('novelty.route_why', { what: what(route), name: route.name, how: route.how, distance: twoDecimals(route.distance) }),
    };
  }
  if (found.length > 0) {
    const known = found.find((r) => r.code === 'same_construction') ?? found[0];
    return {
      text: text('novelty.known', { name: known.name }),
      cls: '',
      flag: null,
      why: text('novelty.known_why', { what: what(known), name: known.name, how: known.how }),
    };
  }
  if (!answer.nearest) return null;
  const novelty = twoDecimals(answer.novelty);
  const name = nameWord(answer.nearest.name, text);
  const novel = verified && Number(answer.novelty) >= NOVEL_FROM;
  return {
    text: text('novelty.new', { novelty, name }),
    cls: novel ? 'find' : '',
    flag: novel ? 'novel' : null,
    why: text('novelty.new_why', { novelty, name, compared: answer.compared }),
  };
}

// The measures on which a candidate beats the reference although the cost does not weigh
// them, as one sentence, from the read `discover_novelty` answer; labels: a measure's words by
// its name. Null when there are none.
export function unaskedSentence(answer, labels = {}, text = pageText) {
  const { unasked } = answer;
  if (unasked.length === 0) return null;
  const items = unasked.map((u) =>
    text('novelty.unasked_item', { measure: labels[u.measure] ?? u.measure, candidate: u.candidate, reference: u.reference }),
  );
  return text('novelty.unasked', { list: items.join('; ') });
}
