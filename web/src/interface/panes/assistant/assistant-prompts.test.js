import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  ANSWER_IN_CHINESE,
  STANCES,
  SYSTEM_LINES,
  SYSTEM_PROMPT,
  exploreRequest,
  ideasOf,
  improveRequest,
  plainMath,
  proposeRequest,
  questionFor,
  ruled,
  rulesParagraph,
  specificationSentence,
  systemPrompt,
} from './assistant-prompts.js';

test('TeX in an answer becomes plain text', () => {
  const cases = [
    ['$\\frac{1}{\\sqrt{2}}(|00\\rangle + |11\\rangle)$', '1/√2(|00⟩ + |11⟩)'],
    ['\\frac{a+b}{2} and \\sqrt{3}', '(a+b)/(2) and √3'],
    ['\\langle Z\\rangle = \\cos\\theta', '⟨ Z⟩ = \\cosθ'],
    ['|\\Phi^+\\rangle, |\\Psi^{-}\\rangle, \\psi\\otimes\\phi', '|Φ⁺⟩, |Ψ⁻⟩, ψ⊗φ'],
    ['\\pi/2 \\cdot \\alpha \\pm \\beta\\gamma', 'π/2 · α ± βγ'],
    ['\\pitch \\phix', '\\pitch \\phix'],
    ['\\left( x \\right)', '( x )'],
    ['no maths here', 'no maths here'],
  ];
  for (const [answer, plain] of cases) assert.equal(plainMath(answer), plain, answer);
});

test('the rules paragraph ends with one line per rule, and is empty without rules or when they cannot be had', async () => {
  const paragraph = rulesParagraph(['no T gates']);
  assert.equal(
    paragraph,
    "\n\nThe reader's rules, which the Velmora checks every change against (a change that breaks one is blocked):\n- no T gates",
  );
  assert.ok(paragraph.endsWith('\n- no T gates'));
  assert.equal(rulesParagraph(['a', 'b']).split('\n').slice(-2).join('|'), '- a|- b');
  assert.equal(rulesParagraph([]), '');
  assert.equal(await ruled(async () => ['no T gates']), paragraph);
  assert.equal(await ruled(() => []), '');
  assert.equal(await ruled(async () => { throw new Error('no rules pane'); }), '');
});

test('the specification sentence states the task at every size, the gates, the connectivity and the cost', () => {
  assert.equal(
    specificationSentence({ task: 'equivalent', inputs: { n: [3, 4, 5] }, gates: [], connectivity: 'all', cost: { two_qubit: 1 } }),
    'Every member of the family must be the same circuit as the reference (the same unitary up to a global phase), at every size: n = 3, 4, 5. It may use any standard gate. A gate may join any qubits. The cost, summed over the sizes: 1 × two qubit.',
  );
  assert.equal(
    specificationSentence({
      task: 'prepares',
      inputs: { n: [2], m: [1, 2] },
      gates: ['h', 'cx'],
      connectivity: 'line',
      cost: { two_qubit: 1, t_count: 0.5 },
    }),
    'Every member of the family must prepare the same state from |0…0⟩ as the reference, up to a global phase, at every size: n = 2; m = 1, 2. It may use only these gates: h, cx. A two-qubit gate may join only neighbours on a line: q[i] and q[i + 1]. The cost, summed over the sizes: 1 × two qubit + 0.5 × t count.',
  );
  assert.match(specificationSentence({ task: 'sort the bits', inputs: {}, cost: {} }), /^Every member of the family must sort the bits, at every size: one size\. /);
});

test('the system prompt is its nineteen lines, then the stance’s paragraph; an unknown stance asks questions', () => {
  assert.equal(SYSTEM_LINES.length, 19);
  assert.equal(SYSTEM_PROMPT.split('\n').length, 19);
  assert.equal(SYSTEM_LINES[0], 'You are the assistant in Velmora, an editor for OpenQASM programs.');
  assert.equal(SYSTEM_LINES[18], 'Answer briefly.');
  assert.ok(SYSTEM_LINES[12].includes('{"distribution": {"00": 0.5, "11": 0.5}}'));
  assert.ok(SYSTEM_LINES[15].includes('```qasm'));
  assert.deepEqual(STANCES.map((s) => s.key), ['questions', 'suggest', 'write']);
  assert.equal(systemPrompt('write'), `${SYSTEM_PROMPT}\nWhen a change is wanted, write the whole program as described above.`);
  assert.equal(systemPrompt('shout'), systemPrompt('questions'));
  assert.ok(systemPrompt('questions').endsWith('Write a whole program only when they ask you to.'));
});

test('a question from the Chinese interface asks for an answer in Simplified Chinese after a blank line', () => {
  assert.equal(questionFor('What does line 3 do?', 'zh-CN'), `What does line 3 do?\n\n${ANSWER_IN_CHINESE}`);
  assert.equal(ANSWER_IN_CHINESE, 'Answer in Simplified Chinese.');
  assert.equal(questionFor('What does line 3 do?', 'en'), 'What does line 3 do?');
});

test('ideas are read from the line before each program; a prose block starts the text before the next', () => {
  const answer = [
    '1. **Idea:** use a fan-out.',
    '```qasm',
    'OPENQASM 3.0;\nqubit[3] q;',
    '```',
    '> - Idea. Merge the rotations',
    'Idea: a second thought',
    '```',
    'just prose, no program',
    '```',
    '```OpenQASM3',
    'qreg q[2];',
    '```',
  ].join('\n');
  assert.deepEqual(ideasOf(answer), [
    { idea: 'use a fan-out', qasm: 'OPENQASM 3.0;\nqubit[3] q;\n' },
    { idea: '', qasm: 'qreg q[2];\n' },
  ]);
  assert.deepEqual(ideasOf('Idea: none\n```qasm\nqubits are fine\n```'), []);
});

test('the improve, explore and propose requests carry the count, the aim, the rules and the program', () => {
  const rules = rulesParagraph(['no T gates']);
  const improve = improveRequest('qubit q;', 3, rules);
  assert.ok(improve.startsWith('Write 3 programs that are the same circuit as this one'));
  assert.ok(improve.endsWith(`${rules}\n\n\`\`\`qasm\nqubit q;\n\`\`\``));
  assert.ok(exploreRequest('qubit q;', 'fewer qubits', 4, '').startsWith('Imagine 4 different programs in the spirit of this one, toward this aim: fewer qubits. Make them differ'));
  assert.ok(exploreRequest('qubit q;', '', 4, '').startsWith('Imagine 4 different programs in the spirit of this one. Make them differ'));
  const spec = { task: 'equivalent', inputs: { n: [3, 4, 5] }, gates: [], connectivity: 'all', cost: { two_qubit: 1 } };
  const propose = proposeRequest(
    spec,
    [
      { cost: 12.5, proposer: 'reference', source: ' qubit[n] q; ' },
      { cost: 13.14159, proposer: 'assistant', note: 'a chain', source: 'qubit[n] r;' },
      { cost: 14, proposer: 'search', source: 'qubit[n] s;' },
    ],
    3,
  );
  assert.equal(
    propose,
    `Write 3 generators that meet this specification at a lower cost than any found so far. ${specificationSentence(spec)}\n\n` +
      'The cheapest found: cost 12.5, the reference.\n```qasm\nqubit[n] q;\n```\n\n' +
      'Also found: cost 13.142, from the idea "a chain".\n```qasm\nqubit[n] r;\n```\n\n' +
      'Also found: cost 14.\n```qasm\nqubit[n] s;\n```\n\n' +
      'Make the ideas differ from each other in kind: another structure, another order of the gates, another way to share the work between the qubits. Before each, one line that starts "Idea:" and says what it tries. Each generator whole, with its input declarations, in its own ```qasm block.',
  );
});
