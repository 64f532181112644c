import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer, engineCall } from '../../../../test/harness/engine-answers.js';
import { PERSON, versionsFlow } from './versions-flow.js';

const argsOf = (call) => JSON.parse(engineCall(call).args.args);
const HELD = argsOf('history_start_held').source;
const PROPOSED = argsOf('history_changes_held').proposed;
const STARTED = engineAnswer('history_start_held').history;

// The engine's own answers by history operation; a function answers in its place (it may throw).
const ANSWERS = {
  start: engineAnswer('history_start_held'),
  commit: engineAnswer('history_commit_typed'),
  log: engineAnswer('history_log_bell'),
  blame: engineAnswer('history_blame_bell'),
  changes: engineAnswer('history_changes_held'),
  propose: engineAnswer('history_propose_held'),
  attest: { attestation: 'signed' },
};

// A flow on a stub engine and store, recording the engine's calls (the history operation's
// name, or "locks check") and what it hands the pane to draw, in one order.
function flowOn({ answers = {}, kept = {}, program = HELD, heldHistories = false, signer = async () => engineAnswer('signer').did }) {
  const events = [];
  const asked = [];
  const reviews = [];
  const given = { ...ANSWERS, ...answers };
  const engine = {
    history: async (name, args) => {
      events.push(name);
      asked.push([name, args]);
      const answer = given[name];
      return typeof answer === 'function' ? answer(args) : answer;
    },
    locks: async (op) => {
      events.push(`locks ${op}`);
      return engineAnswer('locks_check_held');
    },
  };
  const show = {};
  for (const name of ['hush', 'notKept', 'graph', 'drawn', 'closeReview']) show[name] = () => events.push(`show ${name}`);
  show.setAside = (asides, why) => events.push(`show setAside ${JSON.stringify(why)}`);
  show.review = (review) => {
    events.push('show review');
    reviews.push(review);
  };
  show.failed = (failure) => events.push(`failed: ${failure.message}`);
  show.said = (key) => events.push(`said ${key}`);
  const store = { value: null, unread: false, text: null, write: () => true, setAside: () => events.push('set aside'), asides: () => [], ...kept };
  let source = program;
  const flow = versionsFlow({
    engine,
    heldHistories,
    signer,
    kept: store,
    program: () => source,
    setProgram: (text) => {
      source = text;
      events.push('set program');
    },
    inputs: () => ({}),
    lock: (on) => events.push(`lock ${on}`),
    save: async () => '',
    rules: () => ({}),
    taken: () => events.push('taken'),
    editNote: () => null,
    now: () => 1765860000000,
    show,
  });
  return { flow, events, asked, reviews, type: (text) => (source = text) };
}

// Each drawing of the pane asks the log, then the blame.
const DRAWN = ['log', 'show graph', 'blame', 'show drawn'];

test('the flow calls the history in its order, keeps what it took and says each failure', async () => {
  const refused = () => {
    throw new Error('history: refused');
  };
  const cases = [
    ['begin with nothing kept starts a history', {}, (f) => f.begin(PERSON), ['show hush', 'start', ...DRAWN], 'v0'],
    [
      'a kept history whose log does not verify is set aside before a new one starts',
      { kept: { value: { history: STARTED, current: 'v0' }, text: '{}' }, answers: { log: engineAnswer('history_log_damaged') } },
      (f) => f.begin(PERSON),
      ['show hush', 'log', 'set aside', `show setAside ${JSON.stringify({ problem: engineAnswer('history_log_damaged').check.problems[0] })}`, 'start', ...DRAWN],
      'v0',
    ],
    [
      'on this computer, a kept history with a version another key sealed is set aside naming it',
      { heldHistories: true, kept: { value: { history: STARTED, current: 'v0' }, text: '{}' }, answers: { log: engineAnswer('history_log_stranger') } },
      (f) => f.begin(PERSON),
      ['show hush', 'log', 'set aside', `show setAside ${JSON.stringify({ problem: engineAnswer('history_log_stranger').check.problems[0] })}`, 'start', ...DRAWN],
      'v0',
    ],
    [
      'in a plain browser, a kept history whose seals hold under another key is set aside naming it',
      { kept: { value: { history: STARTED, current: 'v0' }, text: '{}' }, answers: { log: { ...ANSWERS.log, check: { ...ANSWERS.log.check, signers: [engineAnswer('signer_stranger').did] } } } },
      (f) => f.begin(PERSON),
      ['show hush', 'log', 'set aside', `show setAside ${JSON.stringify({ version: 'v0', signer: engineAnswer('signer_stranger').did })}`, 'start', ...DRAWN],
      'v0',
    ],
    [
      'a kept history holding a version copied under another id is set aside naming both, though its engine found every seal holding',
      {
        kept: { value: { history: JSON.parse(engineCall('history_log_copied').args.args).history, current: 'v2' }, text: '{}' },
        answers: { log: { ...ANSWERS.log, check: { ok: true, versions: 3, sealed: 3, problems: [], signers: Array(3).fill(engineAnswer('signer').did) } } },
      },
      (f) => f.begin(PERSON),
      ['show hush', 'log', 'set aside', `show setAside ${JSON.stringify({ version: 'v2', original: 'v1' })}`, 'start', ...DRAWN],
      'v0',
    ],
    [
      'a kept history whose check cannot be made is said and set aside',
      { kept: { value: { history: STARTED, current: 'v0' }, text: '{}' }, answers: { log: refused, start: engineAnswer('history_start_held') } },
      (f) => f.begin(PERSON),
      ['show hush', 'log', 'failed: history: refused', 'set aside', 'show setAside null', 'start', 'log', 'failed: history: refused', 'show graph', 'blame', 'show drawn'],
      'v0',
    ],
    [
      'a kept history that verifies is taken up and the editor text already in it opened; a plain browser says what its check shows',
      { kept: { value: { history: STARTED, current: 'v0' }, text: '{}' } },
      (f) => f.begin(PERSON),
      ['show hush', 'log', 'said versions.browser_checked', ...DRAWN],
      'v0',
    ],
    [
      'on this computer, a kept history that verifies is taken up without a word',
      { heldHistories: true, kept: { value: { history: STARTED, current: 'v0' }, text: '{}' } },
      (f) => f.begin(PERSON),
      ['show hush', 'log', ...DRAWN],
      'v0',
    ],
    [
      'a proposal taken whole checks the rules, records the allowed changes and draws again',
      {},
      async (f) => {
        await f.begin(PERSON);
        return (await f.review(PROPOSED, { kind: 'model' }, null, { all: true })).version;
      },
      ['show hush', 'start', ...DRAWN, 'show hush', 'changes', 'locks check', 'show hush', 'propose', 'lock false', 'show closeReview', 'set program', 'taken', ...DRAWN],
      'v1',
    ],
    [
      'a proposal the same as the editor text says so and asks no rules',
      { answers: { changes: { changes: [] } } },
      async (f) => {
        await f.begin(PERSON);
        return f.review(HELD);
      },
      ['show hush', 'start', ...DRAWN, 'show hush', 'changes', 'said versions.proposal_same'],
      null,
    ],
    [
      'an edit whose commit is refused fails its caller and leaves the version in the editor',
      { answers: { commit: refused } },
      async (f, type) => {
        await f.begin(PERSON);
        type('OPENQASM 3.0;\n');
        await assert.rejects(f.record(), /refused/);
        return f.state.current();
      },
      ['show hush', 'start', ...DRAWN, 'show hush', 'commit'],
      'v0',
    ],
    [
      'a history the store refuses is said, the flow going on',
      { kept: { write: () => false } },
      (f) => f.begin(PERSON),
      ['show hush', 'start', 'show notKept', 'show notKept', ...DRAWN],
      'v0',
    ],
    [
      'an attestation records the edit first, then attests the version in the editor',
      {},
      async (f) => {
        await f.begin(PERSON);
        return (await f.attest()).attestation;
      },
      ['show hush', 'start', ...DRAWN, 'show hush', 'show hush', 'attest'],
      'signed',
    ],
  ];
  for (const [name, setup, act, calls, answer] of cases) {
    const { flow, events, type } = flowOn(setup);
    assert.deepEqual(await act(flow, type), answer, name);
    assert.deepEqual(events, calls, name);
  }
});

// On this computer the application holds the histories it answered: a recorded version
// sends the edit with the digest of the history it builds on, not the history, and takes the
// version appended; the drawing after it names the grown history by its digest. The check of a
// history kept on the device is of that copy, so it is sent whole.
test('on this computer recording a version sends what changed and the drawing sends no history', async () => {
  const started = engineAnswer('history_start_bell');
  const committed = engineAnswer('history_commit_typed');
  const typed = argsOf('history_commit_typed').source;
  const byDigest = (whole, named) => (args) => (typeof args.history === 'string' ? named : whole);
  const { flow, asked, type } = flowOn({
    heldHistories: true,
    program: argsOf('history_start_bell').source,
    kept: { value: { history: started.history, current: 'v0' }, text: '{}' },
    answers: {
      commit: byDigest(committed, { recorded: committed.history.versions.at(-1), version: committed.version }),
    },
  });
  await flow.begin(PERSON);
  assert.deepEqual(asked[0], ['log', { history: started.history }]);
  asked.length = 0;
  type(typed);
  await flow.record();
  const digestOf = (history) => history.versions.at(-1).digest;
  assert.deepEqual(asked, [
    ['commit', { history: digestOf(started.history), parent: 'v0', source: typed, by: PERSON, note: null, at: 1765860000000 }],
    ['log', { history: digestOf(committed.history) }],
    ['blame', { history: digestOf(committed.history), version: committed.version, inputs: {} }],
  ]);
  assert.deepEqual(flow.state.history(), committed.history);
  assert.equal(flow.state.current(), committed.version);
});

// Lets the flow's pending calls settle (the stub engine answers at once).
const settled = () => new Promise((resolve) => setImmediate(resolve));

test('a review records only the allowed changes it was given; a failed take keeps it open, a failed rejection closes it', async () => {
  const PROPOSE = argsOf('history_propose_held');
  const refusals = { propose: 0 };
  const { flow, events, asked, reviews } = flowOn({
    answers: {
      propose: () => {
        if (refusals.propose-- > 0) throw new Error('history: refused');
        return engineAnswer('history_propose_held');
      },
    },
  });
  await flow.begin(PERSON);
  // Ticked: both changes, the first one breaking a held range; only the second is recorded.
  let outcome = flow.review(PROPOSED, PROPOSE.by, PROPOSE.note);
  await settled();
  assert.deepEqual(reviews[0].breaches.map((b) => b.length), [1, 0]);
  reviews[0].take([0, 1]);
  assert.deepEqual(await outcome, { offered: 2, accepted: 1, blocked: 1, version: 'v1' });
  const [, args] = asked.at(-3);
  assert.deepEqual({ ...args, history: null }, { ...PROPOSE, history: null });
  assert.equal(flow.state.reviewing(), false);

  // A take the history refuses leaves the review open; its rejection refused too closes it.
  refusals.propose = 2;
  events.length = 0;
  outcome = flow.review(PROPOSED, PROPOSE.by);
  await settled();
  reviews[1].take([1]);
  await settled();
  assert.equal(flow.state.reviewing(), true);
  let disabled = false;
  reviews[1].second(() => (disabled = true));
  await assert.rejects(outcome, /refused/);
  assert.equal(disabled, true);
  assert.equal(flow.state.reviewing(), false);
  assert.deepEqual(events, [
    'show hush', 'changes', 'locks check', 'lock true', 'show review',
    'show hush', 'propose', 'failed: history: refused',
    'show hush', 'propose', 'failed: history: refused', 'lock false', 'show closeReview',
  ]);
});

// A proposal made from an answer for one program text (a compile, a rewrite) is offered only
// against that text; keys typed while its changes are worked out make the review start over,
// so that what is shown and taken is against the text in the editor.
test('a proposal made for another text is refused before anything is asked; typing meanwhile works the changes out again', async () => {
  const { flow, events, reviews } = flowOn({});
  await flow.begin(PERSON);
  events.length = 0;
  await assert.rejects(flow.review(PROPOSED, { kind: 'engine', name: 'Compile' }, 'within 0', { madeFor: 'another text' }), (failure) => failure.message === 'stale');
  assert.deepEqual(events, ['show hush']);
  assert.equal(flow.state.reviewing(), false);

  // Made for the text in the editor, it is reviewed; a key typed while the changes are asked
  // for records the edit and asks for them again, and the proposal, made for the text before
  // that key, is then refused.
  let typedOnce = false;
  const { flow: typing, events: seen, type: typeHere } = flowOn({
    answers: {
      changes: () => {
        if (!typedOnce) {
          typedOnce = true;
          typeHere(`${HELD}x q[0];\n`);
        }
        return engineAnswer('history_changes_held');
      },
    },
  });
  await typing.begin(PERSON);
  seen.length = 0;
  await assert.rejects(typing.review(PROPOSED, { kind: 'engine', name: 'Compile' }, null, { madeFor: HELD }), (failure) => failure.message === 'stale');
  assert.deepEqual(seen.slice(0, 4), ['show hush', 'changes', 'show hush', 'commit']);
  assert.equal(typing.state.reviewing(), false);
  assert.equal(reviews.length, 0);
});

test('a line brought in is reviewed without the rules; Not now closes it with nothing recorded', async () => {
  const line = engineAnswer('history_commit_line_a');
  const program = line.history.versions.find((v) => v.id === line.version).source;
  const { flow, events, reviews } = flowOn({ answers: { start: line }, program });
  await flow.begin(PERSON);
  events.length = 0;
  const id = flow.state.history().versions[0].id;
  const outcome = flow.bringIn(id);
  await settled();
  assert.deepEqual(reviews[0].proposal.merge, id);
  reviews[0].second(() => assert.fail('a merge’s review has no take to turn off'));
  assert.equal(await outcome, null);
  assert.deepEqual(events, ['show hush', 'changes', 'lock true', 'show review', 'lock false', 'show closeReview']);
});

test('a job’s check is the one its run carried, read as the call’s answer, else asked of the history', async () => {
  const { flow, events } = flowOn({ answers: { check_job: { ok: true, version: 'v0', problems: [] } } });
  await flow.begin(PERSON);
  events.length = 0;
  await assert.rejects(flow.checkJob({}, { error: 'the account does not read' }), /the account does not read/);
  assert.deepEqual(events, []);
  await flow.checkJob({});
  assert.deepEqual(events, ['check_job']);
});

// A run's Cancel stops every call the engine is making, the pane's recording of an edit among
// them: the pane does not say the run's word as its own failure, and records the edit again
// after the next quiet time; any other failure it says.
test("a recording stopped by a run's Cancel is not the pane's failure, and is made again", async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  let commits = 0;
  const { flow, events, type } = flowOn({
    answers: {
      commit: () => {
        commits += 1;
        if (commits === 1) throw new Error('cancelled');
        return ANSWERS.commit;
      },
    },
  });
  const settle = async (until) => {
    for (let i = 0; i < 50 && !until(); i += 1) await new Promise((r) => setImmediate(r));
  };
  await flow.begin(PERSON);
  type(`${HELD}x q[0];\n`);
  // The run's attestation records the edit first; the Cancel stops that recording.
  await assert.rejects(flow.attest(), /cancelled/);
  assert.equal(commits, 1);
  assert.ok(!events.some((e) => e.startsWith('failed')), events.join(' | '));
  t.mock.timers.tick(4000);
  await settle(() => commits === 2);
  assert.equal(commits, 2, 'the edit was recorded again after the quiet time');
  assert.ok(!events.some((e) => e.startsWith('failed')), events.join(' | '));
});
