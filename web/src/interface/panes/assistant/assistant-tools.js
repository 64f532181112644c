// The tool table of the assistant's tool loop: the "tools" member of every request, nine
// functions the model may call, each with the JSON schema of its arguments. What each tool
// does is the loop's.

const STRING = { type: 'string' };
const BOOLEAN = { type: 'boolean' };
const INTEGER = { type: 'integer' };
const STRINGS = { type: 'array', items: STRING };
// An intent has no one type: an object or a list of them.
const INTENT = {
  description:
    'What the program must do: {"distribution": {...}}, {"equivalent": "<a reference program>"}, {"prepares": "<a reference program>"}, or a list of them. The verdict says how far the engine checked it.',
};

function tool(name, description, properties = {}, required = []) {
  return { type: 'function', function: { name, description, parameters: { type: 'object', properties, required } } };
}

export const TOOLS = [
  tool(
    'get_program',
    'The program in the editor, the job settings, and a summary of the last result.',
  ),
  tool(
    'lint_qasm',
    'Read an OpenQASM program as the engine reads it: its qubits, gates and measurements, or the first problem with its line.',
    { qasm: STRING },
    ['qasm'],
  ),
  tool(
    'critique_qasm',
    'A program\'s measures (gates by kind, two-qubit gates, depth, two-qubit depth, T count, whether it is a Clifford circuit, a fidelity under reference error rates, which is a model and not a run) and its smells: gates that cancel, rotations that merge or do nothing, idle or unmeasured qubits, each with its lines.',
    { qasm: STRING },
    ['qasm'],
  ),
  tool(
    'check_equivalent',
    'Whether two programs are the same circuit up to a global phase, and how the engine knows: equal tableaus (Clifford, any size), every basis state (to 8 qubits), checked rewrites to nothing (a proof at any width), random inputs (to 22 qubits, evidence rather than proof), or unchecked. b defaults to the program in the editor.',
    { a: STRING, b: STRING },
    ['a'],
  ),
  tool(
    'classical_shortcuts',
    'Every exact classical route the engine knows for simulating a program (stabilizer tableau, cut-rank sum, exact matrix product state at a rigorous bond bound, light cone, tensor network when thorough, state vector), each with its memory and the log2 of its operations, and the cheapest for each question. A cheap route proves the program classically easy; none being cheap proves nothing about hardness.',
    { qasm: STRING, thorough: BOOLEAN },
  ),
  tool(
    'novelty_qasm',
    'What is new in a program: its structural distance, 0 (built alike) to 1 (nothing shared), from the known constructions (GHZ by a chain, by doubling and by fan-out; the uniform superposition; the quantum Fourier transform) and from the program in the editor, the nearest named; and each known construction the engine proves it to be (the same state, or the same circuit), built alike or by a different route. A high distance is a reason to look, not a claim that nobody has built it. qasm defaults to the program in the editor.',
    { qasm: STRING },
  ),
  tool(
    'draw_circuit',
    'A program\'s circuit drawn as text.',
    { qasm: STRING },
    ['qasm'],
  ),
  tool(
    'plan_job',
    'The method a job would run on and why, with the memory it needs, without running it.',
    { qasm: STRING, shots: INTEGER, observables: STRINGS, method: STRING },
    ['qasm'],
  ),
  tool(
    'run_job',
    'Run a job on this device: measurement counts, Pauli expectation values (as "Z0 Z1") and/or amplitudes (bit strings, highest qubit first), with the method used and its accuracy.',
    { qasm: STRING, shots: INTEGER, observables: STRINGS, amplitudes: STRINGS, method: STRING, intent: INTENT },
    ['qasm'],
  ),
];

export const TOOL_NAMES = TOOLS.map((t) => t.function.name);
