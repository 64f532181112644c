// The reader of `taste`'s answers, by the question asked: "summary" (the choices, the parts,
// the leanings in words, how often the profile predicted the choice), "choose" (the profile as
// it now is, and its summary), "next" (the names of the pair the profile is least sure of, or
// the reason there is none) and "rank" (the ranked entries, where parts disagree, and how far
// the ranking narrows). An answer without what its question needs is a failure. Answers
// {ok: true, value} or {ok: false, error}.
import { answered } from '../reading.js';
import { isObject, listMember, objectAnswer, objectMember, reader, stop, textOrNull } from './shape.js';

const count = (value) => (Number.isInteger(value) && value >= 0 ? value : 0);
const tally = (value) => ({ right: count(value?.right), of: count(value?.of) });

function readSummary(given) {
  const leanings = listMember('taste', given, 'leanings')
    .map((leaning) => (isObject(leaning) ? leaning.words : null))
    .filter((words) => typeof words === 'string' && words !== '');
  return {
    ...given,
    choices: count(given.choices),
    parts: objectMember('taste', given, 'parts'),
    leanings,
    as_made: tally(given.as_made),
    held_out: tally(given.held_out),
    unmeasured: count(given.unmeasured),
  };
}

function readChoose(given) {
  if (!isObject(given.profile)) throw stop('taste', 'the answer carries no "profile"');
  return { ...given, profile: given.profile, summary: readSummary(objectMember('taste', given, 'summary')) };
}

function readNext(given) {
  return { ...given, a: textOrNull(given.a), b: textOrNull(given.b), how: textOrNull(given.how) ?? '', why: textOrNull(given.why) ?? '' };
}

function readRank(given) {
  const ranked = listMember('taste', given, 'ranked');
  if (!ranked.every(isObject)) throw stop('taste', 'a ranked entry is not an object');
  const narrowing = isObject(given.narrowing) && typeof given.narrowing.ranked === 'number' && typeof given.narrowing.baseline === 'number' ? given.narrowing : null;
  return {
    ...given,
    choices: count(given.choices),
    ranked: ranked.map((entry) => ({
      ...entry,
      typicality: typeof entry.typicality === 'number' ? entry.typicality : null,
      parts: isObject(entry.parts) ? entry.parts : {},
    })),
    disagree: listMember('taste', given, 'disagree').filter(isObject),
    narrowing,
  };
}

const READERS = { summary: readSummary, choose: readChoose, next: readNext, rank: readRank };

export const readTaste = reader((name, answer) => {
  const given = objectAnswer(`taste ${name}`, answer);
  const read = READERS[name];
  if (!read) throw stop('taste', `no question "${name}"`);
  return answered(read(given));
});
