import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readTelemetry } from './telemetry.js';

test('a completed entry is the value; the engine’s refusal is a failure with its error', () => {
  const entry = engineAnswer('telemetry_record');
  assert.deepEqual(readTelemetry('record', entry), { ok: true, value: entry });
  assert.deepEqual(readTelemetry('record', { error: 'fields must be an object' }), { ok: false, error: 'fields must be an object' });
  assert.deepEqual(readTelemetry('corpus', 'records'), { ok: false, error: 'telemetry corpus: the answer is not an object' });
});
