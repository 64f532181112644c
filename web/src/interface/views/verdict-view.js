// How an engine verdict and an equivalence answer look everywhere in the interface: the same
// level words, the same colour classes, the statement as the badge's title.
import { element } from './dom.js';
import { addArea, text } from '../texts/index.js';
import en from '../texts/en/verdict_view.js';
import zh from '../texts/zh-CN/verdict_view.js';
import enDom from '../texts/en/dom.js';
import zhDom from '../texts/zh-CN/dom.js';

// The view's own words travel with it: its levels, and the verdict's sentences (area "dom").
addArea('verdict_view', { en, 'zh-CN': zh });
addArea('dom', { en: enDom, 'zh-CN': zhDom });

// Levels weakest first, each with its colour class ('' for none).
const LEVEL_CLASS = {
  refused: 'bad',
  parsed: '',
  executed: '',
  evidence: 'run',
  proof: 'ok',
};

const HOW_KEY = {
  tableau: 'dom.how_tableau',
  exact: 'dom.how_exact',
  rewrites: 'dom.how_rewrites',
  random: 'dom.how_random',
};

const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

// What the badge shows of a verdict: its level, the level's words and class, and whether it
// fails. Only a checked level can fail: a failed intent under a weaker level shows nothing.
export function readVerdict(verdict) {
  const raw = verdict?.level;
  const level = raw === undefined || raw === null ? 'parsed' : String(raw);
  const known = own(LEVEL_CLASS, level);
  const fails = verdict?.holds === false && (level === 'proof' || level === 'evidence');
  return {
    level,
    words: known ? text(`verdict_view.${level}`) : level,
    levelClass: known ? LEVEL_CLASS[level] : '',
    fails,
  };
}

export function verdictBadge(verdict, id) {
  const seen = readVerdict(verdict);
  const statement = verdict?.statement;
  return element('span', {
    class: ['vl-badge', 'vl-level', seen.levelClass, seen.fails ? 'bad' : ''],
    'data-level': seen.level,
    title: typeof statement === 'string' ? statement : '',
    id,
    text: seen.fails ? seen.words + text('verdict_view.fails') : seen.words,
  });
}

// The badge and the statement beside it, saying whether a receipt sealed it.
export function verdictLine(verdict, { sealed = false, id } = {}) {
  if (!verdict) return element('span', { class: 'vl-note', text: text('verdict_view.no_verdict') });
  const statement = typeof verdict.statement === 'string' ? verdict.statement : '';
  const where = text(sealed ? 'verdict_view.sealed' : 'verdict_view.not_sealed');
  return element(
    'span',
    { class: 'vl-verdict' },
    verdictBadge(verdict, id),
    element('span', { class: 'vl-why', text: text('verdict_view.why', { statement, where }) }),
  );
}

// {text, class, why} of an equivalence answer, for whichever element shows it.
export function equivalenceBadge(answer) {
  if (!answer) return { text: text('dom.not_checked'), class: '', why: '' };
  const why = typeof answer.why === 'string' ? answer.why : '';
  if (answer.verdict === 'equivalent') {
    const how = own(HOW_KEY, answer.how) ? text(HOW_KEY[answer.how]) : String(answer.how ?? '');
    return { text: text('dom.same_circuit', { how }), class: 'ok', why };
  }
  if (answer.verdict === 'different') return { text: text('dom.different_circuit'), class: 'bad', why };
  return { text: text('dom.not_checked'), class: '', why };
}
