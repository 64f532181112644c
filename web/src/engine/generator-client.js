// The generator-aware engine client: it answers every operation of an engine client, and
// before an operation that needs one circuit it writes a generator program out at the inputs
// bar's values, so every pane works on generators without knowing of them.
import { declaredInputs } from '../interface/views/generator-inputs.js';

// The operations whose first argument is a program, written out before the call: the
// drawing, its description for a screen reader and its exported pictures among them.
const ON_A_PROGRAM = ['draw', 'layout', 'picture', 'variants', 'shortcuts'];
// The operations whose first argument is a request with the program in "qasm": a job, its
// plan, and a compile (whose certificate then speaks of the program written out).
const ON_A_REQUEST = ['run', 'plan', 'compile'];

const hasInputs = (program) => declaredInputs(program).length > 0;

// client: the engine client to answer for; values (): the inputs in force at each call;
// generatorClient: the engine that writes programs out and lints and critiques them with
// inputs (always one on this machine, also when client is a remote one).
export function withInputs(client, values, generatorClient = client) {
  const wrapped = {};
  for (const [name, member] of Object.entries(client)) {
    wrapped[name] = typeof member === 'function' ? member.bind(client) : member;
  }
  const has = (name) => typeof client[name] === 'function';

  // The program at the current values; a program without inputs is itself. The engine's
  // refusal to write one out fails the operation that needed it, with the engine's message.
  async function instance(program) {
    if (!hasInputs(program)) return program;
    const answer = await generatorClient.instantiate(program, values());
    if (typeof answer?.text !== 'string') throw new Error('instantiate: the answer carries no "text"');
    return answer.text;
  }
  wrapped.instance = instance;

  if (has('lint')) {
    wrapped.lint = (program, ...rest) =>
      hasInputs(program) ? generatorClient.lintWith(program, values()) : client.lint(program, ...rest);
  }
  if (has('critique')) {
    wrapped.critique = (program, ...rest) =>
      hasInputs(program) ? generatorClient.critiqueWith(program, values()) : client.critique(program, ...rest);
  }
  if (has('equivalent')) {
    wrapped.equivalent = async (a, b, ...rest) => client.equivalent(await instance(a), await instance(b), ...rest);
  }
  for (const name of ON_A_PROGRAM.filter(has)) {
    wrapped[name] = async (program, ...rest) => client[name](await instance(program), ...rest);
  }
  for (const name of ON_A_REQUEST.filter(has)) {
    wrapped[name] = async (request, ...rest) =>
      client[name](hasInputs(request?.qasm) ? { ...request, qasm: await instance(request.qasm) } : request, ...rest);
  }
  if (has('novelty')) {
    // The caller's members win over the bar's inputs.
    wrapped.novelty = (args) => generatorClient.novelty({ inputs: values(), ...args });
  }
  return wrapped;
}
