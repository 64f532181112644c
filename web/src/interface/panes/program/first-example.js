// The example a first start shows, the Bell pair, and what names any example: its request,
// its title and the sentence of what it shows (interface texts, area "examples"). It comes with
// the page's script; the other examples (examples.js) come with the job settings.

const HEADER = ['OPENQASM 3.0;', 'include "stdgates.inc";'];

// A program from its statements, one a line, after the header; every line ends in a break.
export const exampleProgram = (lines) => [...HEADER, ...lines].map((line) => `${line}\n`).join('');

export const BELL = ['qubit[2] q;', 'bit[2] c;', 'h q[0];', 'cx q[0], q[1];', 'c = measure q;'];

// key: the part of the text keys that names the example.
export const FIRST_EXAMPLE = {
  id: 'bell',
  key: 'bell',
  request: { qasm: exampleProgram(BELL), shots: 1000, observables: ['Z0 Z1', 'X0 X1'] },
};

// A fresh copy of the example's request, so that a caller may change it.
export function exampleRequest(example) {
  return structuredClone(example.request);
}

export function exampleTitle(example, text) {
  return text(`examples.${example.key}_title`);
}

export function exampleShows(example, text) {
  return text(`examples.${example.key}_shows`);
}
