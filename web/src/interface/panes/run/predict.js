// Predict first: before a run the person names the outcome they expect most often and its
// share of the shots; after it, the prediction is set against the run's counts and added to
// a tally kept on the device.
import { element } from '../../views/dom.js';
import { predictionsRecord } from '../../stores/predictions.js';
import { setAsideNote } from '../../views/set-aside.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/predict.js';
import zh from '../../texts/zh-CN/predict.js';

addArea('predict', { en, 'zh-CN': zh });

// The tally keeps the newest predictions only.
export const PREDICTIONS_KEPT = 200;
// The file predictions set aside are saved as.
const SET_ASIDE_FILE = 'predictions.damaged.json';

// A share as a percentage: one decimal below 10%, none from there.
export function percent(share) {
  const points = 100 * share;
  return `${share < 0.1 ? points.toFixed(1) : points.toFixed(0)}%`;
}

const points = (off) => (100 * off).toFixed(1);

// prediction {bits, share} against a run's counts (outcome → count) and its omitted shots.
// Answers {bits, share, top, topShare, got, right, off, width}, or null without counts.
export function scorePrediction(prediction, counts, omitted = 0) {
  const entries = counts !== null && typeof counts === 'object' ? Object.entries(counts) : [];
  if (entries.length === 0) return null;
  const total = entries.reduce((sum, [, count]) => sum + Number(count), 0) + (Number(omitted) || 0);
  // The most counts; on a tie the smaller outcome text.
  const [top, topCount] = entries.reduce((best, entry) =>
    entry[1] > best[1] || (entry[1] === best[1] && entry[0] < best[0]) ? entry : best,
  );
  const got = (Number(counts[prediction.bits]) || 0) / total;
  return {
    bits: prediction.bits,
    share: prediction.share,
    top,
    topShare: topCount / total,
    got,
    right: top === prediction.bits,
    off: Math.abs(got - prediction.share),
    width: top.length,
  };
}

// The tally of the kept predictions: {n, right, off (the mean)}, or null when there are none.
export function predictionTally(list) {
  if (!Array.isArray(list) || list.length === 0) return null;
  return {
    n: list.length,
    right: list.filter((entry) => entry.right === true).length,
    off: list.reduce((sum, entry) => sum + (Number(entry.off) || 0), 0) / list.length,
  };
}

// The kept list with one more entry, the oldest dropped past the bound.
export function keptPredictions(list, entry) {
  return [...(Array.isArray(list) ? list : []), entry].slice(-PREDICTIONS_KEPT);
}

// What is wrong with a prediction's fields, as {key, values, field} ("bits" or "share"), or
// null when they read: the outcome only 0s and 1s (its length the width, when known), the
// share a number from 0 to 100.
export function predictionFault(bits, share, width) {
  if (!/^[01]+$/.test(bits)) return { key: 'predict.not_bits', field: 'bits' };
  if (width > 0 && bits.length !== width) {
    const key = width === 1 ? 'predict.wrong_width_one' : 'predict.wrong_width_other';
    return { key, values: { width, length: bits.length }, field: 'bits' };
  }
  const number = String(share).trim() === '' ? NaN : Number(share);
  if (!(number >= 0 && number <= 100)) return { key: 'predict.bad_share', field: 'share' };
  return null;
}

// width: the program's classical bits, 0 when unknown. onRun (prediction or null).
export function predictForm({ width = 0, onRun, text = pageText }) {
  const bits = element('input', {
    id: 'vl-predict-bits',
    class: 'vl-input',
    type: 'text',
    placeholder: '0'.repeat(width > 0 ? width : 2),
    pattern: '[01]+',
    inputmode: 'numeric',
    autocomplete: 'off',
  });
  const share = element('input', {
    id: 'vl-predict-share',
    class: 'vl-input',
    type: 'number',
    min: 0,
    max: 100,
    step: 1,
    placeholder: '50',
  });
  const keyed = width > 0 ? text('predict.keyed_width', { width }) : text('predict.keyed');
  const note = element('p', { id: 'vl-predict-note', class: 'vl-note', text: keyed });
  const skip = element('button', { type: 'button', class: 'vl-btn', id: 'vl-predict-skip', text: text('predict.skip') });
  const form = element(
    'form',
    { id: 'vl-predict', class: 'vl-predict', novalidate: true },
    element('div', { class: 'vl-k', text: text('predict.before') }),
    element('p', { text: text('predict.question') }),
    element(
      'div',
      { class: 'vl-row' },
      element('label', { class: 'vl-field' }, element('span', { text: text('predict.outcome_label') }), bits),
      element('label', { class: 'vl-field' }, element('span', { text: text('predict.share_label') }), share),
    ),
    note,
    element(
      'div',
      { class: 'vl-actions' },
      element('button', { type: 'submit', class: 'vl-btn vl-primary', id: 'vl-predict-run', text: text('predict.run') }),
      skip,
    ),
  );

  // Enter in either field submits the form, as the button does.
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const outcome = bits.value.trim();
    const fault = predictionFault(outcome, share.value, width);
    if (fault) {
      note.textContent = text(fault.key, fault.values);
      note.classList.add('bad');
      (fault.field === 'bits' ? bits : share).focus();
      return;
    }
    onRun({ bits: outcome, share: Number(share.value) / 100 });
  });
  skip.addEventListener('click', () => onRun(null));
  // The outcome field takes the focus once the form is in the page.
  queueMicrotask(() => bits.focus());
  return form;
}

function answerRow(head, words) {
  return element('tr', {}, element('th', { text: head }), element('td', { text: words }));
}

// The block at the top of a run's result: the prediction against the run (result: the job's
// result, whose "counts" and "omitted_shots" it reads). A scored prediction is added to the
// kept tally; kept predictions that did not read are set aside as they were, the tally starts
// afresh and the block says so, with their text to download (save (name, text, type)).
export function predictedBlock(prediction, result, { text = pageText, now = () => Date.now(), save = async (name) => name, store } = {}) {
  const block = element('div', { id: 'vl-predicted', class: 'vl-block vl-predicted' }, element('div', { class: 'vl-k', text: text('predict.yours') }));
  const score = scorePrediction(prediction, result?.counts, result?.omitted_shots);
  if (!score) {
    block.append(element('p', { class: 'vl-note', text: text('predict.no_counts') }));
    return block;
  }
  const record = predictionsRecord(store);
  const kept = keptPredictions(record.value, { at: now(), right: score.right, off: score.off });
  record.write(kept);
  const tally = predictionTally(kept);
  block.append(
    element(
      'table',
      { class: 'vl-table' },
      element(
        'tbody',
        {},
        answerRow(text('predict.you_said'), text('predict.bits_in', { bits: score.bits, share: percent(score.share) })),
        answerRow(text('predict.the_run'), text('predict.bits_in', { bits: score.bits, share: percent(score.got) })),
      ),
    ),
    element('p', {
      id: 'vl-predict-verdict',
      class: score.right ? 'ok' : 'bad',
      text: score.right
        ? text('predict.right', { points: points(score.off) })
        : text('predict.wrong', { top: score.top, share: percent(score.topShare) }),
    }),
    element('p', {
      id: 'vl-calibration',
      class: 'vl-note',
      text: tally.n === 1 ? text('predict.first') : text('predict.tally', { n: tally.n, right: tally.right, points: points(tally.off) }),
    }),
  );
  // Said under the tally while predictions kept before that did not read are kept aside.
  const aside = setAsideNote({ id: 'vl-predict-aside', sentence: 'predict.set_aside', download: 'predict.download_set_aside', file: SET_ASIDE_FILE, save, text, record });
  aside.show(record.asides());
  block.append(aside.node);
  return block;
}
