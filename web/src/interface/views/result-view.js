// The result area of one shown run: the method, accuracy, verdict, counts, expectation
// values, mitigation, device result, amplitudes and the receipt; then the checks made on this
// host (a verdict worked out here when none was sealed, the receipt's check, the account of
// who wrote the program), each writing only into its own row.
import { element, note, setBadge } from './dom.js';
import { methodName } from '../panes/program/job-request.js';
import {
  accuracyDetails,
  amplitudeCells,
  countBars,
  energyText,
  ownWord,
  exponent,
  formatDuration,
  shortBits,
  whereWords,
} from './result-format.js';
import { verdictLine } from './verdict-view.js';
import { messageOf } from '../../engine/operations.js';
import { valueOf } from '../../engine/answers/value-of.js';
import { readVerify } from '../../engine/answers/views/verify.js';
import { readVerdict } from '../../engine/answers/programs/verdict.js';

const has = (value) => value !== undefined && value !== null;
const fixed = (value, decimals) => (has(value) && Number.isFinite(Number(value)) ? Number(value).toFixed(decimals) : '—');

function block(id, heading, ...children) {
  return element('div', { class: 'vl-block', id }, heading ? element('div', { class: 'vl-k', text: heading }) : null, ...children);
}

function table(head, rows) {
  return element(
    'div',
    { class: 'vl-scroll' },
    element(
      'table',
      { class: 'vl-table' },
      head ? element('thead', {}, element('tr', {}, head.map((cell) => element('th', { text: cell })))) : null,
      element('tbody', {}, rows),
    ),
  );
}

export function countsBlock(result, text) {
  const { total, bars, more } = countBars(result.counts, result.omitted_shots);
  return block(
    'vl-counts',
    text('frame.counts', { total }),
    element(
      'div',
      { class: 'vl-bars' },
      bars.map((bar) =>
        element(
          'div',
          { class: 'vl-bar', 'data-outcome': bar.outcome, 'data-count': bar.count },
          element('span', { class: 'mono', title: bar.outcome, text: shortBits(bar.outcome, text) }),
          // The width goes through the style object: the window's policy ignores style
          // attributes.
          element('span', { class: 'vl-track' }, element('span', { class: 'vl-fill', style: { width: `${bar.width}%` } })),
          element('span', { class: 'vl-n', text: `${bar.count} · ${bar.share}%` }),
        ),
      ),
    ),
    more > 0 ? note(text('frame.more_outcomes', { n: more })) : null,
  );
}

export function expectationsBlock(result, text) {
  return block(
    'vl-expectations',
    text('frame.expectations'),
    table(
      null,
      result.expectations.map((e) => {
        let error = '';
        if (has(e.stderr)) error = `± ${exponent(e.stderr, 1)}`;
        else if (has(e.bound)) error = text('frame.error_bound', { bound: exponent(e.bound, 1) });
        return element(
          'tr',
          {},
          element('td', { text: `⟨${e.observable}⟩` }),
          element('td', { class: 'num', text: fixed(e.value, 6) }),
          element('td', { text: error }),
        );
      }),
    ),
  );
}

function mitigationBlock(m, text) {
  const observables = Array.isArray(m.observables) ? m.observables : [];
  const outcomes = Array.isArray(m.distribution) ? m.distribution.slice(0, 16) : [];
  const head = ['', text('frame.th_raw'), text('frame.th_mitigated')];
  if (observables.length > 0) head.push(text('frame.th_ideal'));
  const pm = (value, error, decimals, errorDecimals) => `${fixed(value, decimals)} ± ${fixed(error, errorDecimals)}`;
  const rows = [
    ...observables.map((o) =>
      element(
        'tr',
        {},
        element('td', { text: `⟨${o.observable}⟩` }),
        element('td', { text: pm(o.raw, o.raw_stderr, 5, 4) }),
        element('td', { text: pm(o.mitigated, o.stderr, 5, 4) }),
        element('td', { text: fixed(o.ideal, 5) }),
      ),
    ),
    ...outcomes.map((o) =>
      element(
        'tr',
        {},
        element('td', { class: 'mono', text: String(o.bits ?? '—') }),
        element('td', { text: fixed(o.raw, 4) }),
        element('td', { text: pm(o.mitigated, o.stderr, 4, 4) }),
      ),
    ),
  ];
  const cost = m.cost ?? {};
  return block(
    'vl-mitigation',
    text('frame.mitigated', { method: ownWord(text, `frame.mitigation_${m.method}`, m.method) }),
    table(head, rows),
    element('p', { id: 'vl-mitigation-bias', class: 'vl-why', text: text('frame.bias', { bias: m.assumptions?.bias ?? '—' }) }),
    element('p', {
      class: 'vl-why',
      text: text('frame.error_bars', { variance: m.assumptions?.variance ?? '—', circuits: cost.circuits ?? 0, shots: cost.shots ?? 0 }),
    }),
  );
}

export function amplitudesBlock(result, text) {
  return block(
    'vl-amplitudes',
    null,
    table(
      [text('frame.th_state'), text('frame.th_amplitude'), text('frame.th_probability'), text('frame.th_phase')],
      result.amplitudes.map((a) => {
        const cells = amplitudeCells(a);
        return element(
          'tr',
          {},
          element('td', { class: 'mono', title: String(a.bits), text: `|${shortBits(a.bits, text)}⟩` }),
          element('td', { class: 'num', text: cells.value }),
          element('td', { class: 'num', text: cells.probability }),
          element('td', { class: 'num', text: cells.phase }),
        );
      }),
    ),
  );
}

const row = (label, ...cells) => element('tr', {}, element('th', { text: label }), element('td', {}, ...cells));

function writtenBy(history, text, handWord) {
  const authorship = history.authorship ?? history;
  const contributors = Array.isArray(authorship.contributors) ? authorship.contributors : [];
  const parts = contributors
    .filter((c) => Number(c.gates) > 0)
    .map((c) => {
      const who = handWord(c.hand) + (c.name ? ` (${c.name})` : '');
      return text('frame.gates_by', { n: c.gates, who });
    });
  return text('frame.written', {
    parts: parts.length > 0 ? parts.join(', ') : text('frame.no_gates'),
    of: authorship.of?.gates ?? 0,
    version: history.version,
  });
}


// shown: {job, where, took, prediction, receiptCheck, accountCheck}: the checks of the
// receipt and of the account that the job's answer carried (its application sealed the job
// and checked it there), each else none and made here. ctx: engine (the frame engine), text, desktop,
// serviceKey () and ownSigner () (or null), checkJob (job, carried) of the versions pane, handWord
// (hand), deviceResult (target, ideal) and device (the picker), comparison (prediction,
// counts, omitted shots) of the prediction form, onDownload (job). Answers {node, checks}:
// checks settles once the three checks wrote their rows.
export function resultView(shown, ctx) {
  const { engine, text } = ctx;
  const job = shown.job ?? {};
  const result = job.result ?? {};
  const request = job.request ?? {};
  const where = whereWords(shown.where, text);
  const nodes = [];

  if (shown.prediction && ctx.comparison) nodes.push(ctx.comparison(shown.prediction, result.counts, result.omitted_shots));

  nodes.push(
    block(
      'vl-method-block',
      text('frame.method'),
      element(
        'p',
        { class: 'vl-why' },
        element('b', { class: 'vl-method', text: methodName(job.method, text) }),
        job.why ? ` ${job.why}` : '',
      ),
    ),
  );

  const accuracyClass = result.accuracy?.class;
  const details = accuracyDetails(result, text);
  const sentenceKey = `accuracy.${accuracyClass}`;
  const sentence = has(accuracyClass) && text(sentenceKey) !== sentenceKey ? text(sentenceKey) : '';
  nodes.push(
    block(
      'vl-accuracy',
      text('frame.accuracy'),
      element(
        'p',
        { class: 'vl-why' },
        element('span', { class: 'vl-badge', text: has(accuracyClass) ? ownWord(text, `accuracy.class_${accuracyClass}`, accuracyClass) : '?' }),
        ` ${sentence}${details.length > 0 ? ` ${details.join(', ')}.` : ''}`,
      ),
      has(result.warning) ? element('p', { class: 'vl-warn', text: String(result.warning) }) : null,
    ),
  );

  const verdictLineNode = element(
    'div',
    { id: 'vl-verdict-line' },
    has(result.verdict) ? verdictLine(result.verdict, { sealed: true }) : note(text('frame.working_out')),
  );
  nodes.push(block('vl-verdict-block', text('frame.verdict'), verdictLineNode));

  if (result.counts && typeof result.counts === 'object') nodes.push(countsBlock(result, text));
  if (Array.isArray(result.expectations) && result.expectations.length > 0) nodes.push(expectationsBlock(result, text));
  if (result.mitigation && typeof result.mitigation === 'object') nodes.push(mitigationBlock(result.mitigation, text));
  if (has(result.target)) {
    if (ctx.deviceResult) nodes.push(ctx.deviceResult(result.target, result.ideal));
    ctx.device?.showPlacement?.(result.target.placement ?? null, result.target.noise ?? null);
  }
  if (Array.isArray(result.amplitudes) && result.amplitudes.length > 0) nodes.push(amplitudesBlock(result, text));

  const key = typeof result.receipt?.key === 'string' ? result.receipt.key : '';
  const signedBy = element('td', { id: 'vl-signed-by', text: key ? `${key.slice(0, 16)}…` : '' });
  const verified = element('span', { id: 'vl-verified', class: 'vl-badge', text: text('frame.checking') });
  const history = request.history && typeof request.history === 'object' ? request.history : null;
  const account = element('span', { id: 'vl-account', class: 'vl-badge', text: text('frame.checking') });
  const ranIn = has(result.elapsed_ms)
    ? formatDuration(result.elapsed_ms, text)
    : text('frame.timed_here', { took: formatDuration(shown.took ?? 0, text) });
  const handWord = ctx.handWord ?? ((hand) => String(hand?.kind ?? hand ?? ''));
  const download = element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-download-job', text: text('frame.download_job') });
  download.addEventListener('click', () => ctx.onDownload?.(job));
  nodes.push(
    block(
      'vl-receipt',
      text('frame.receipt'),
      element(
        'table',
        { class: 'vl-table' },
        element(
          'tbody',
          {},
          row(text('frame.ran_on'), where),
          element('tr', {}, element('th', { text: text('frame.signed_by') }), signedBy),
          row(text('frame.check'), verified),
          row(text('frame.ran_in'), ranIn),
          row(text('frame.energy'), energyText(result.energy, text)),
          history ? row(text('frame.written_by'), element('span', { id: 'vl-written-by', text: writtenBy(history, text, handWord) })) : null,
          history ? row(text('frame.account'), account) : null,
        ),
      ),
      note(text('frame.receipt_note')),
      element('div', { class: 'vl-actions' }, download),
    ),
  );

  const node = element('div', { class: 'vl-result-body' }, nodes);

  const verdictCheck = has(result.verdict)
    ? Promise.resolve()
    : engine
        .verdict({ request, result }, null)
        .then(readVerdict)
        // A verdict the engine could not work out here reads as none: the line says so.
        .catch((failure) => ({ ok: false, error: messageOf(failure) }))
        .then((read) => {
          verdictLineNode.replaceChildren(read.ok ? verdictLine(read.value, { sealed: false }) : note(text('frame.no_verdict')));
        });

  const receiptChecked = has(shown.receiptCheck) ? Promise.resolve(shown.receiptCheck) : engine.verify({ request, result });
  const receiptCheck = receiptChecked
    .then(readVerify)
    .then(valueOf)
    .then(
      (answer) => {
        const serviceKey = ctx.serviceKey?.() ?? null;
        const ownSigner = ctx.ownSigner?.() ?? null;
        const signer = answer.signer ?? '';
        let label = text('frame.key_named');
        if (serviceKey && answer.key === serviceKey) label = text('frame.key_service');
        else if (ownSigner && signer === ownSigner) label = text(ctx.desktop ? 'frame.key_computer' : 'frame.key_browser');
        signedBy.textContent = `${label} ${signer ? `${signer.slice(0, 28)}…` : ''}`;
        if (answer.valid) {
          setBadge(verified, text('frame.verifies', { where: text(ctx.desktop ? 'frame.here_computer' : 'frame.here_device') }), 'ok');
        } else {
          setBadge(verified, text('frame.does_not_verify'), 'bad');
        }
      },
      (failure) => setBadge(verified, text('frame.not_checked', { error: messageOf(failure) }), 'bad'),
    );

  const accountCheck = !history
    ? Promise.resolve()
    : Promise.resolve()
        .then(() => {
          if (!ctx.checkJob) throw new Error('no version history here');
          return ctx.checkJob(job, shown.accountCheck ?? null);
        })
        .then(
          (checked) => {
            if (checked.ok) setBadge(account, text('frame.recomputed', { version: checked.version }), 'ok');
            else setBadge(account, `✗ ${checked.problems.join('; ')}`, 'bad');
          },
          (failure) => {
            setBadge(account, text(ctx.desktop ? 'frame.not_in_computer' : 'frame.not_in_browser'), '');
            account.title = messageOf(failure);
          },
        );

  return { node, checks: Promise.all([verdictCheck, receiptCheck, accountCheck]) };
}
