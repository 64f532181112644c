import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readChat } from './chat.js';

test('a chat answer gives its first message, with its text and tool calls, and the usage', () => {
  const read = readChat({ choices: [{ message: { role: 'assistant', content: null, tool_calls: [{ id: 'a' }] } }], usage: { total_tokens: 9 } });
  assert.deepEqual(read, { ok: true, message: { role: 'assistant', content: '', tool_calls: [{ id: 'a' }] }, usage: { total_tokens: 9 } });
});

test('a chat answer with an error or without a message is a failure with the reason', () => {
  const cases = [
    [{ error: { message: 'no such model' } }, 'no such model'],
    [{ error: { code: 7 } }, '{"code":7}'],
    [{ error: 'refused' }, 'refused'],
    [{ choices: [] }, 'the model gave no answer'],
    [null, 'the model gave no answer'],
  ];
  for (const [answer, error] of cases) assert.deepEqual(readChat(answer), { ok: false, error }, JSON.stringify(answer));
});
