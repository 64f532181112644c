import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TOOLS } from './assistant-tools.js';

test('the tool table holds the nine tools in their order, each a function with an object schema', () => {
  assert.deepEqual(
    TOOLS.map((t) => t.function.name),
    ['get_program', 'lint_qasm', 'critique_qasm', 'check_equivalent', 'classical_shortcuts', 'novelty_qasm', 'draw_circuit', 'plan_job', 'run_job'],
  );
  for (const t of TOOLS) {
    assert.equal(t.type, 'function');
    assert.equal(t.function.parameters.type, 'object');
    assert.ok(t.function.description.length > 0);
  }
});

test('each tool names its arguments, their types and the ones it needs', () => {
  const shape = Object.fromEntries(
    TOOLS.map(({ function: f }) => [
      f.name,
      [Object.entries(f.parameters.properties).map(([name, schema]) => `${name}:${schema.type === 'array' ? `${schema.items.type}[]` : schema.type ?? '-'}`).join(' '), f.parameters.required.join(' ')],
    ]),
  );
  assert.deepEqual(shape, {
    get_program: ['', ''],
    lint_qasm: ['qasm:string', 'qasm'],
    critique_qasm: ['qasm:string', 'qasm'],
    check_equivalent: ['a:string b:string', 'a'],
    classical_shortcuts: ['qasm:string thorough:boolean', ''],
    novelty_qasm: ['qasm:string', ''],
    draw_circuit: ['qasm:string', 'qasm'],
    plan_job: ['qasm:string shots:integer observables:string[] method:string', 'qasm'],
    run_job: ['qasm:string shots:integer observables:string[] amplitudes:string[] method:string intent:-', 'qasm'],
  });
  const intent = TOOLS[8].function.parameters.properties.intent;
  assert.match(intent.description, /^What the program must do: \{"distribution": \{\.\.\.\}\}, .* The verdict says how far the engine checked it\.$/);
  // The table travels as JSON in every request.
  assert.deepEqual(JSON.parse(JSON.stringify(TOOLS)), TOOLS);
});
