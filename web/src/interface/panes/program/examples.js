// The example programs of the examples list, each with the job request it loads. The titles
// and the sentences of what each shows are interface texts (area "examples"): the English
// words of every example but the first come with this module.
import { BELL, FIRST_EXAMPLE, exampleProgram as program } from './first-example.js';
import { addAreaKeys } from '../../texts/index.js';
import laterWords from '../../texts/en/examples-later.js';

export { exampleRequest, exampleShows, exampleTitle } from './first-example.js';

addAreaKeys('en', 'examples', laterWords);

const chain = (n) => Array.from({ length: n - 1 }, (_, i) => `cx q[${i}], q[${i + 1}];`);

const GROVER_ROUND = [
  'x q[1];',
  'h q[2];',
  'ccx q[0], q[1], q[2];',
  'h q[2];',
  'x q[1];',
  'h q;',
  'x q;',
  'h q[2];',
  'ccx q[0], q[1], q[2];',
  'h q[2];',
  'x q;',
  'h q;',
];

// key: the part of the text keys that names the example.
export const EXAMPLES = [
  FIRST_EXAMPLE,
  {
    id: 'ghz',
    key: 'ghz',
    request: {
      qasm: program(['qubit[40] q;', 'bit[40] c;', 'h q[0];', ...chain(40), 'c = measure q;']),
      shots: 1000,
    },
  },
  {
    id: 'rotation',
    key: 'rotation',
    request: { qasm: program(['qubit[1] q;', 'rx(0.3) q[0];']), observables: ['Z0', 'Y0'], amplitudes: ['0', '1'] },
  },
  {
    id: 'qft',
    key: 'qft',
    request: {
      qasm: program([
        'qubit[3] q;',
        'x q[2];',
        'h q[0];',
        'cp(pi/2) q[1], q[0];',
        'cp(pi/4) q[2], q[0];',
        'h q[1];',
        'cp(pi/2) q[2], q[1];',
        'h q[2];',
        'swap q[0], q[2];',
      ]),
      amplitudes: ['000', '001', '010', '011'],
      shots: 2000,
    },
  },
  {
    id: 'teleport',
    key: 'teleport',
    request: {
      qasm: program([
        'qubit[3] q;',
        'bit[3] c;',
        'ry(0.7) q[0];',
        'h q[1];',
        'cx q[1], q[2];',
        'cx q[0], q[1];',
        'h q[0];',
        'c[0] = measure q[0];',
        'c[1] = measure q[1];',
        'if (c[1]) x q[2];',
        'if (c[0]) z q[2];',
        'c[2] = measure q[2];',
      ]),
      observables: ['Z2', 'X2'],
      shots: 2000,
    },
  },
  {
    id: 'grover',
    key: 'grover',
    request: {
      qasm: program(['qubit[3] q;', 'bit[3] c;', 'h q;', ...GROVER_ROUND, ...GROVER_ROUND, 'c = measure q;']),
      shots: 2000,
    },
  },
  {
    id: 'noisy-bell',
    key: 'noisy_bell',
    request: {
      qasm: program(BELL),
      shots: 2000,
      observables: ['Z0 Z1'],
      noise: { depolarizing_1q: 0.01, depolarizing_2q: 0.03, readout: 0.02 },
    },
  },
];

export function exampleById(id) {
  return EXAMPLES.find((example) => example.id === id) ?? null;
}
