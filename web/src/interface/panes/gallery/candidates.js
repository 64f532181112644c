// The candidates of a search measured by the engine: each linted, critiqued, compared with the
// draft, asked its novelty and its rewrite chain, screened against the person's rules, and the
// kept ones ordered by the person's taste.
import { lineChanges } from '../../views/atlas.js';
import { DRAFT_NAME } from '../../views/novelty.js';
import { declaredInputs } from '../../views/generator-inputs.js';
import { text as pageText } from '../../texts/index.js';
import { callFailed } from '../../../engine/operations.js';
import { readCritique } from '../../../engine/answers/programs/critique.js';
import { readEquivalent } from '../../../engine/answers/programs/equivalent.js';
import { readLint } from '../../../engine/answers/programs/lint.js';
import { readNovelty } from '../../../engine/answers/programs/novelty.js';
import { readRewriteExplain } from '../../../engine/answers/views/rewrite.js';

export const hasInputs = (program) => declaredInputs(program).length > 0;
const same = (a, b) => String(a ?? '').trim() === String(b ?? '').trim();

// How the candidate reduces to the draft, for an equivalent one that is not a generator, or
// null. The rewrite answer is read as it comes (its reader belongs with the rewrite command).
async function chainOf(engine, draft, candidate, equivalence) {
  if (equivalence.verdict !== 'equivalent' || hasInputs(draft)) return null;
  // The chain only explains a candidate already shown as equivalent: without it the card
  // simply has no "how" block, which is all a failed explanation should cost.
  const explained = await engine
    .rewrite('explain', { a: draft, b: candidate.qasm })
    .then(readRewriteExplain)
    .catch(callFailed);
  return explained.ok && explained.value.found ? explained.value : null;
}

// One candidate measured against the draft (whose critique is `base`): the candidate with its
// measures, equivalence, novelty, chain and line distance, or with "refused" and the reason.
export async function measureCandidate(engine, draft, base, candidate, text = pageText) {
  const linted = readLint(await engine.lint(candidate.qasm).catch(callFailed));
  if (!linted.ok) return { ...candidate, refused: text('gallery.does_not_parse', { error: linted.error }) };
  const measures = readCritique(await engine.critique(candidate.qasm).catch(callFailed));
  if (!measures.ok) return { ...candidate, refused: measures.error };
  let equivalence = candidate.equivalence ?? null;
  if (!equivalence) {
    const compared = readEquivalent(await engine.equivalent(draft, candidate.qasm).catch(callFailed));
    if (!compared.ok) return { ...candidate, refused: compared.error };
    equivalence = compared.value;
  }
  // A novelty that failed is kept as the failure: the card then shows no novelty badge, the
  // one thing the answer was for.
  const novelty = readNovelty(await engine.novelty({ qasm: candidate.qasm, against: [{ name: DRAFT_NAME, qasm: draft }] }).catch(callFailed));
  const chain = await chainOf(engine, draft, candidate, equivalence);
  return { ...candidate, equivalence, measures: measures.value, novelty, chain, distance: lineChanges(draft, candidate.qasm), base };
}

// Why a measured candidate breaks the person's rules, or null when it passes: a failed check,
// an answer without changes or one that allows some change passes. check (base, proposed):
// the frame's check, which answers the rules' check as its reader gives it.
export async function rulesBreach(check, draft, candidate) {
  const checked = await Promise.resolve()
    .then(() => check(draft, candidate.qasm))
    // The rules hold lines and gates the person set: when the check itself cannot run, the
    // review of the applied candidate checks them again, so the candidate is offered.
    .catch(() => null);
  if (!checked || checked.changes.length === 0 || checked.allowed.length > 0) return null;
  const [breach] = checked.changes.flatMap((c) => c.breaches);
  return breach ? breach.why : null;
}

// The candidates measured and screened in order. improve: a candidate "different" from the
// draft is set aside, and one equal to the draft dropped. Answers {kept, refused}: the kept
// candidates and a line for each one set aside.
export async function gatherCandidates({ engine, check, draft, base, candidates, improve, text = pageText }) {
  const kept = [];
  const refused = [];
  for (const candidate of candidates) {
    if (typeof candidate.qasm !== 'string') continue;
    if (kept.some((k) => same(k.qasm, candidate.qasm)) || (improve && same(candidate.qasm, draft))) continue;
    const measured = await measureCandidate(engine, draft, base, candidate, text);
    if (measured.refused !== undefined) {
      refused.push(`${measured.label}: ${measured.refused}`);
      continue;
    }
    const why = await rulesBreach(check, draft, measured);
    if (why !== null) refused.push(text('gallery.breaks_rules', { label: measured.label, why }));
    else if (improve && measured.equivalence?.verdict === 'different') {
      refused.push(text('gallery.not_same', { label: measured.label, why: measured.equivalence.why ?? '' }));
    } else kept.push(measured);
  }
  return { kept, refused };
}

// The kept candidates in the order of the person's taste, with the sentence that says so, or
// as they are and no sentence when taste cannot order them.
export async function tasteOrder(taste, candidates, { on, draft }, text = pageText) {
  const unchanged = { candidates, sentence: '' };
  if (!taste || !on || candidates.length < 2 || hasInputs(draft) || !(taste.profile()?.choices?.length > 0)) return unchanged;
  try {
    const answer = await taste.rank(candidates.map((c, i) => ({ name: String(i), qasm: c.qasm })), {}, 0);
    const order = answer.ranked.map((r) => Number(r.name));
    if (order.length !== candidates.length || new Set(order).size !== order.length || !order.every((i) => candidates[i])) return unchanged;
    const n = answer.choices;
    return {
      candidates: order.map((i) => candidates[i]),
      sentence: text(n === 1 ? 'gallery.by_taste_one' : 'gallery.by_taste_many', { profile: taste.name(), n }),
    };
  } catch {
    return unchanged;
  }
}
