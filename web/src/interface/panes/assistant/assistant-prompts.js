// The texts the assistant gives the model, in English whatever the interface's language: the
// system prompt of the tool loop, the stance paragraphs, the paragraph of the person's rules,
// the sentence that states a specification; and the clean-up of the mathematical notation a
// model writes into its answers.

// What the model is told first, one line of the prompt each.
export const SYSTEM_LINES = [
  'You are the assistant in Velmora, an editor for OpenQASM programs.',
  'Tools run the Velmora\'s own engine:',
  '- get_program: the program in the editor, the job\'s settings and the last result.',
  '- lint_qasm: read a program as the engine reads it (its qubits and gates, or the first problem and its line).',
  '- critique_qasm: the program\'s measures (gates, two-qubit gates, depth, T gates, whether it is Clifford, a modelled fidelity) and its smells, each with its lines.',
  '- check_equivalent: whether two programs are the same circuit, and how the engine knows.',
  '- classical_shortcuts: every exact classical route to simulating a program and its cost; a cheap route proves it classically easy, none being cheap proves nothing.',
  '- novelty_qasm: how far a program\'s build is from the known constructions and from the editor\'s program, the nearest named, and each known construction the engine proves it to be, built alike or by a different route.',
  '- draw_circuit: the circuit as text.',
  '- plan_job: the method that would run a job, why, and the memory it needs.',
  '- run_job: run a job on this device; counts, expectation values, amplitudes and the accuracy of each, and the engine\'s verdict: the level it checked to (proof, evidence, executed, parsed, refused) and whether the intent you gave it holds.',
  'Use them. Never state a probability, count, amplitude, expectation value or cost that a tool did not return; quote the tool\'s figure.',
  'To say what a program must do, give run_job an intent (an exact distribution as {"distribution": {"00": 0.5, "11": 0.5}}, or a reference program\'s text as {"equivalent": "…"} or {"prepares": "…"}). Quote the verdict\'s level and statement; never call a program valid or correct beyond it.',
  'Never call a program new, novel or a discovery unless novelty_qasm says so, and then say that it is the engine\'s structural distance from what it knows, not a search of the literature. When it is a known construction, name it.',
  'The engine reads OpenQASM 3 and the OpenQASM 2 forms in common use: registers, the standard gates, gate definitions, ctrl and negctrl modifiers, measurement and reset anywhere, and if on measured bits. It refuses while, inv and pow. A program that declares integer inputs (input uint n;) is a generator: for loops over integer ranges and if on integer conditions write out one circuit for each value, and the tools read it at the values in the Velmora\'s inputs bar.',
  'When you write a program, run it with run_job and also show the whole program in one ```qasm block; the Velmora checks it and runs it before offering it.',
  'For a state, a probability or an amplitude, run the program and quote the result rather than working it out yourself.',
  'Write plain text: no Markdown headings, no LaTeX. Write states as |00⟩ and roots as √2. Qubit 0 is the rightmost bit of a basis state.',
  'Answer briefly.',
];

export const SYSTEM_PROMPT = SYSTEM_LINES.join('\n');

// The stances in the order of the pane's list: each one's key, the key of its label in the
// area "assistant", and the paragraph added after the system prompt.
export const STANCES = [
  {
    key: 'questions',
    label: 'assistant.stance_questions',
    paragraph:
      'The user is the author and is learning. Before you propose a program or a change, ask one short question that helps them see it themselves: what they expect a line to do, or what a result shows. Answer a direct question from the tools, then ask one question back that moves them forward. Write a whole program only when they ask you to.',
  },
  {
    key: 'suggest',
    label: 'assistant.stance_suggest',
    paragraph:
      'The user is the author. Suggest changes as small edits to their program, each naming its line and the reason the tools gave; write a whole program only when they ask for one.',
  },
  {
    key: 'write',
    label: 'assistant.stance_write',
    paragraph: 'When a change is wanted, write the whole program as described above.',
  },
];

// A stance by its key; an unknown key is the first, "questions".
export function stance(key) {
  return STANCES.find((s) => s.key === key) ?? STANCES[0];
}

// The system message of the tool loop for a stance.
export function systemPrompt(stanceKey) {
  return `${SYSTEM_PROMPT}\n${stance(stanceKey).paragraph}`;
}

// The paragraph of the person's rules, to follow a request: empty without rules.
export function rulesParagraph(rules) {
  if (!Array.isArray(rules) || rules.length === 0) return '';
  const lines = rules.map((rule) => `- ${rule}`).join('\n');
  return `\n\nThe reader's rules, which the Velmora checks every change against (a change that breaks one is blocked):\n${lines}`;
}

// The rules paragraph from the rules function (a list, or a promise of one); a function that
// fails gives the empty text.
export async function ruled(rules) {
  try {
    return rulesParagraph(await rules());
  } catch {
    return '';
  }
}

// What a request from the Simplified Chinese interface adds to the question it sends.
export const ANSWER_IN_CHINESE = 'Answer in Simplified Chinese.';

// The question as sent to the model from an interface in this locale (the line shown to
// the person stays as typed).
export function questionFor(question, locale) {
  return locale === 'zh-CN' ? `${question}\n\n${ANSWER_IN_CHINESE}` : question;
}

const TASK_PHRASES = {
  prepares: 'prepare the same state from |0…0⟩ as the reference, up to a global phase',
  equivalent: 'be the same circuit as the reference (the same unitary up to a global phase)',
};

export const taskPhrase = (task) => TASK_PHRASES[task] ?? String(task);

// The sentence that states a discovery specification: its task at every size, its gates,
// its connectivity and its cost.
export function specificationSentence({ task, inputs = {}, gates = [], connectivity, cost = {} }) {
  const sizes = Object.entries(inputs ?? {}).map(([name, list]) => `${name} = ${list.join(', ')}`);
  const terms = Object.entries(cost ?? {}).map(([name, weight]) => `${weight} × ${name.replaceAll('_', ' ')}`);
  return [
    `Every member of the family must ${taskPhrase(task)}, at every size: ${sizes.length > 0 ? sizes.join('; ') : 'one size'}.`,
    Array.isArray(gates) && gates.length > 0 ? `It may use only these gates: ${gates.join(', ')}.` : 'It may use any standard gate.',
    connectivity === 'line'
      ? 'A two-qubit gate may join only neighbours on a line: q[i] and q[i + 1].'
      : 'A gate may join any qubits.',
    `The cost, summed over the sizes: ${terms.join(' + ')}.`,
  ].join(' ');
}

// The symbols the clean-up writes for whole-word commands.
const SYMBOLS = {
  Phi: 'Φ',
  Psi: 'Ψ',
  psi: 'ψ',
  phi: 'φ',
  theta: 'θ',
  pi: 'π',
  alpha: 'α',
  beta: 'β',
  gamma: 'γ',
  otimes: '⊗',
  cdot: '·',
  pm: '±',
};
const SYMBOL_COMMAND = new RegExp(`\\\\(${Object.keys(SYMBOLS).join('|')})(?![A-Za-z])`, 'g');

// A model's answer with its TeX made plain text: no "$", fractions and roots as / and √, kets
// and bras as ⟩ and ⟨, Greek letters and operators as their symbols, superscript signs.
export function plainMath(answer) {
  return String(answer ?? '')
    .replaceAll('$', '')
    .replace(/\\frac\{([^{}]*)\}\{\\sqrt\{([^{}]*)\}\}/g, '$1/√$2')
    .replace(/\\frac\{([^{}]*)\}\{([^{}]*)\}/g, '($1)/($2)')
    .replace(/\\sqrt\{([^{}]*)\}/g, '√$1')
    .replaceAll('\\rangle', '⟩')
    .replaceAll('\\langle', '⟨')
    .replace(SYMBOL_COMMAND, (_, name) => SYMBOLS[name])
    .replace(/\^(?:\{\+\}|\+)/g, '⁺')
    .replace(/\^(?:\{-\}|-)/g, '⁻')
    .replace(/\\(?:left|right)(?![A-Za-z])/g, '');
}

// ---- The single-shot proposals: alternatives (improve, explore) and generators (propose) ----

export const ALTERNATIVES_PROMPT =
  'You propose OpenQASM 3 programs for Velmora\'s Alternatives. The Velmora\'s engine reads, measures and compares every program you write; you do not judge them. Write each program whole, in its own ```qasm block, each after one line that starts "Idea:". State no counts, probabilities or costs. Use only what the engine reads: registers, the standard gates, gate definitions, ctrl and negctrl modifiers, measurement and reset, and if on measured bits; no while, inv or pow, and loops only in a program that declares an integer input.';
export const GENERATORS_PROMPT =
  'You propose OpenQASM 3 generators for Velmora\'s Workbench: programs with integer inputs (input uint n;) that write out one circuit for each value. The Velmora\'s engine checks every generator you write at every size of the specification and keeps the cheapest; you do not judge them. Write each generator whole, in its own ```qasm block, each after one line that starts "Idea:". State no counts or costs. Use what the engine reads: integer inputs, registers sized by an input (qubit[n] q;), for loops over inclusive integer ranges (for uint i in [0:n-2] { … }), if on integer conditions (< <= == != && || % **), and the standard gates; no while, inv or pow.';
const IMPROVE =
  'Write {n} programs that are the same circuit as this one (the same unitary up to a global phase, and the same measurements) but cheaper: fewer two-qubit gates, less depth or fewer T gates. Before each, one line that starts "Idea:" and says what it changes. Each program whole, in its own ```qasm block.';
const EXPLORE_START = 'Imagine {n} different programs in the spirit of this one';
const EXPLORE_END =
  '. Make them differ from each other in kind, not only in their angles: another structure, another entangler, another symmetry, another use of the qubits. Before each, one line that starts "Idea:" and says what it tries. Each program whole, in its own ```qasm block.';
const PROPOSE_START = 'Write {n} generators that meet this specification at a lower cost than any found so far. ';
const PROPOSE_END =
  'Make the ideas differ from each other in kind: another structure, another order of the gates, another way to share the work between the qubits. Before each, one line that starts "Idea:" and says what it tries. Each generator whole, with its input declarations, in its own ```qasm block.';

const fenced = (source) => `\`\`\`qasm\n${source}\n\`\`\``;
const withCount = (template, n) => template.replace('{n}', String(n));

// A cost rounded to three decimals, without trailing zeros.
export const costWords = (cost) => String(Number(Number(cost).toFixed(3)));

// The improve request: cheaper programs that are the same circuit. rules: the paragraph.
export function improveRequest(program, n, rules = '') {
  return `${withCount(IMPROVE, n)}${rules}\n\n${fenced(program)}`;
}

// The explore request: programs in the spirit of this one, toward an aim when there is one.
export function exploreRequest(program, aim, n, rules = '') {
  const toward = aim ? `, toward this aim: ${aim}` : '';
  return `${withCount(EXPLORE_START, n)}${toward}${EXPLORE_END}${rules}\n\n${fenced(program)}`;
}

// One entry of the workbench's archive as the propose request shows it.
function entryWords(entry, first) {
  const from = entry.proposer === 'reference' ? ', the reference' : entry.note ? `, from the idea "${entry.note}"` : '';
  return `${first ? 'The cheapest found' : 'Also found'}: cost ${costWords(entry.cost)}${from}.\n${fenced(String(entry.source ?? '').trim())}`;
}

// The propose request: generators that meet the specification more cheaply than the entries.
export function proposeRequest(specification, entries, n) {
  const shown = entries.map((entry, i) => entryWords(entry, i === 0)).join('\n\n');
  return `${withCount(PROPOSE_START, n)}${specificationSentence(specification)}\n\n${shown}\n\n${PROPOSE_END}`;
}

// An "Idea:" line: optional quote, bullet or heading marks, a list number, asterisks.
const IDEA_LINE = /^[ \t>*#-]*(?:\d+[.)][ \t]*)?\**idea\**[ \t]*[:.][ \t*]*(.*)$/i;

// The ideas and programs of an answer, in its order: each fenced block that holds a program,
// with the last "Idea:" line of the text between it and the block before it.
export function ideasOf(answer) {
  const text = String(answer ?? '');
  const blocks = /```(?:qasm|openqasm3|openqasm)?\s*\n([^]*?)```/gi;
  const found = [];
  let from = 0;
  for (const match of text.matchAll(blocks)) {
    const before = text.slice(from, match.index);
    from = match.index + match[0].length;
    const body = match[1];
    if (!/\b(?:qubit|qreg|OPENQASM)\b/.test(body)) continue;
    let idea = '';
    for (const line of before.split('\n')) {
      const read = IDEA_LINE.exec(line);
      if (read) idea = read[1].replaceAll('*', '').trim().replace(/\.$/, '');
    }
    found.push({ idea, qasm: `${body.trim()}\n` });
  }
  return found;
}
