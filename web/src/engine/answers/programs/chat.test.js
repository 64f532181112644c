import assert from 'node:assert/strict';
import { test } from 'node:test';
import { finalAnswer, toolCalls } from '../../../../test/harness/chat-server.js';
import { readChat } from './chat.js';

test('a chat answer gives its first message, with its text and tool calls, and the usage', () => {
  const read = readChat({ choices: [{ message: { role: 'assistant', content: null, tool_calls: [{ id: 'a' }] } }], usage: { total_tokens: 9 } });
  assert.deepEqual(read, { ok: true, value: { message: { role: 'assistant', content: '', tool_calls: [{ id: 'a' }] }, usage: { total_tokens: 9 } } });
  assert.equal(readChat(finalAnswer('whole')).value.message.content, 'whole');
  assert.equal(readChat(toolCalls([['lint_qasm', {}]])).value.message.tool_calls.length, 1);
});

test('an error without choices is a failure with the reason; an error beside a message is still an answer', () => {
  const cases = [
    [{ error: { message: 'no such model' } }, 'no such model'],
    [{ error: { code: 7 } }, '{"code":7}'],
    [{ error: 'refused' }, 'refused'],
  ];
  for (const [answer, error] of cases) assert.deepEqual(readChat(answer), { ok: false, error }, JSON.stringify(answer));
  assert.equal(readChat({ error: 'partial', choices: [{ message: { content: 'yes' } }] }).value.message.content, 'yes');
});

test('an answer without a message reads as one with none', () => {
  for (const answer of [null, { choices: [] }, { choices: [{}] }]) assert.equal(readChat(answer).value.message, null, JSON.stringify(answer));
});
