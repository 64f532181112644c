import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { finalAnswer, startChatServer } from '../../../../test/harness/chat-server.js';
import { basicAuthorization, desktopModelClient, directModelClient, endpointOf, withoutUserPart } from './model-client.js';

const servers = [];
after(() => Promise.all(servers.map((s) => s.close())));
async function server(options) {
  const started = await startChatServer(options);
  servers.push(started);
  return started;
}

test('the address loses its blanks and trailing slashes', () => {
  assert.equal(endpointOf(' http://127.0.0.1:8080/v1// '), 'http://127.0.0.1:8080/v1');
});

test('the direct client lists the models and fails a chat with the server’s own message, else its status', async () => {
  const s = await server({
    script: [{ status: 400, body: { error: { message: 'no such model' } } }, { status: 500, body: { error: 'overloaded' } }, { status: 503, body: 'down' }],
    models: ['a', 'b'],
  });
  const client = directModelClient({ endpoint: `${s.address}/` });
  assert.deepEqual(await client.models(), ['a', 'b']);
  await assert.rejects(client.chat({ messages: [] }), { message: 'no such model' });
  await assert.rejects(client.chat({ messages: [] }), { message: 'overloaded' });
  await assert.rejects(client.chat({ messages: [] }), { message: 'the model answered 503' });
});

test('a stream hands each piece on as it comes and ends at [DONE], or when the server closes', async () => {
  const s = await server({ script: [{ events: ['Bell ', 'pair', '', ' ⟩'] }, { events: ['cut ', 'short'], done: false }] });
  const client = directModelClient({ endpoint: s.address });
  const pieces = [];
  assert.equal(await client.stream({ messages: [] }, async (p) => pieces.push(p)), 'Bell pair ⟩');
  assert.deepEqual(pieces, ['Bell ', 'pair', ' ⟩']);
  assert.equal(s.chats()[0].stream, true);
  assert.equal(await client.stream({ messages: [] }, () => {}), 'cut short');
});

test('the desktop client goes through the chat and models commands and fails only on an error without an answer', async () => {
  const sent = [];
  const answers = [{ error: { message: 'refused' } }, { error: 'partial', choices: [{ message: { content: 'yes' } }] }, finalAnswer('whole')];
  const engine = {
    chat: async (endpoint, body) => (sent.push([endpoint, body]), answers.shift()),
    models: async () => ({ error: 'http://x: a model server\'s address starts with http:// or https://' }),
  };
  const client = desktopModelClient({ endpoint: 'http://127.0.0.1:9/v1/', engine });
  await assert.rejects(client.chat({ messages: [] }), { message: 'refused' });
  assert.equal((await client.chat({ messages: [] })).choices[0].message.content, 'yes');
  const pieces = [];
  assert.equal(await client.stream({ messages: [] }, (p) => pieces.push(p)), 'whole');
  assert.deepEqual(pieces, ['whole']);
  assert.deepEqual(sent.map(([endpoint, body]) => [endpoint, 'stream' in body]), [
    ['http://127.0.0.1:9/v1', false],
    ['http://127.0.0.1:9/v1', false],
    ['http://127.0.0.1:9/v1', false],
  ]);
  await assert.rejects(client.models(), { message: 'http://x: a model server\'s address starts with http:// or https://' });
});

test('the user part of an address is taken out as the desktop reads it; the rest of the address stays as typed', () => {
  for (const [typed, address, credential] of [
    ['http://me:hunter2@127.0.0.1:8080/v1', 'http://127.0.0.1:8080/v1', 'me:hunter2'],
    ['  https://me@host/v1  ', 'https://host/v1', 'me'],
    ['http://a@b:p%40ss@host/v1?x=y@z', 'http://host/v1?x=y@z', 'a@b:p%40ss'],
    ['http://host/v1?user=me@x', 'http://host/v1?user=me@x', null],
    ['http://127.0.0.1:8080/v1', 'http://127.0.0.1:8080/v1', null],
    ['me:hunter2@host', 'me:hunter2@host', null],
  ]) {
    assert.deepEqual(withoutUserPart(typed), { address, credential }, typed);
  }
  assert.equal(basicAuthorization('me:hunter2'), 'Basic bWU6aHVudGVyMg==');
  assert.equal(basicAuthorization('m%C3%A9:p%3Aw'), `Basic ${Buffer.from('mé:p:w').toString('base64')}`);
});

test('the direct client carries a credential it was given as basic authorization, and none otherwise', async () => {
  const s = await server({ script: [finalAnswer('hi')] });
  await directModelClient({ endpoint: s.address, credential: 'me:hunter2' }).models();
  await directModelClient({ endpoint: s.address, credential: 'me:hunter2' }).chat({ messages: [] });
  await directModelClient({ endpoint: s.address }).models();
  assert.deepEqual(s.requests.map((r) => r.authorization ?? null), ['Basic bWU6aHVudGVyMg==', 'Basic bWU6aHVudGVyMg==', null]);
});
