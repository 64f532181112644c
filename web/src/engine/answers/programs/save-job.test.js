import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readSaveJob } from './save-job.js';

test('a saved job names its path, or the name given when the answer names none', () => {
  assert.deepEqual(readSaveJob({ path: '/home/me/Velmora/bell.json' }, 'bell.json'), { ok: true, value: '/home/me/Velmora/bell.json' });
  assert.deepEqual(readSaveJob(null, 'bell.json'), { ok: true, value: 'bell.json' });
  assert.deepEqual(readSaveJob({ error: 'disk full' }, 'bell.json'), { ok: false, error: 'disk full' });
});
