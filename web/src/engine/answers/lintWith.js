// The engine's lint of a generator at the inputs given: the same answer as a lint, read the
// same way.
import { readLint } from './lint.js';

export const readLintWith = (answer) => readLint(answer);
