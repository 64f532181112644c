// A stand-in for the person's model server on loopback: an OpenAI-compatible chat server
// whose answers a test scripts. Each POST to /chat/completions takes the next scripted answer
// (the last one again when the script has run out) and records the request's body; a
// streaming request is answered as server-sent events; GET /models lists the scripted models.
import { createServer } from 'node:http';

// A scripted chat answer that calls tools: calls is a list of [name, args].
export function toolCalls(calls, round = 0) {
  return {
    choices: [
      {
        message: {
          role: 'assistant',
          content: null,
          tool_calls: calls.map(([name, args], i) => ({
            id: `call_${round}_${i}`,
            type: 'function',
            function: { name, arguments: typeof args === 'string' ? args : JSON.stringify(args) },
          })),
        },
      },
    ],
    usage: { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15 },
  };
}

// A scripted final answer.
export function finalAnswer(content) {
  return { choices: [{ message: { role: 'assistant', content } }], usage: { prompt_tokens: 20, completion_tokens: 7, total_tokens: 27 } };
}

// script: the answers in order; each is an answer body, or {status, body} for a failure, or
// {events: [text pieces], done: boolean} for a stream. models: the model names it lists.
export async function startChatServer({ script = [], models = ['stand-in-model'] } = {}) {
  const requests = [];
  let next = 0;
  const server = createServer((request, response) => {
    let raw = '';
    request.on('data', (chunk) => (raw += chunk));
    request.on('end', () => {
      // The credential a request carried, when it carried one.
      const sent = request.headers.authorization ? { authorization: request.headers.authorization } : {};
      if (request.method === 'GET' && request.url.endsWith('/models')) {
        requests.push({ path: request.url, method: 'GET', ...sent });
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ object: 'list', data: models.map((id) => ({ id, object: 'model' })) }));
        return;
      }
      let body = null;
      try {
        body = JSON.parse(raw);
      } catch {
        body = raw;
      }
      requests.push({ path: request.url, method: request.method, body, ...sent });
      const answer = script[Math.min(next, script.length - 1)];
      next += 1;
      if (answer?.status) {
        response.writeHead(answer.status, { 'Content-Type': 'application/json' });
        response.end(typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body ?? {}));
        return;
      }
      if (answer?.events) {
        response.writeHead(200, { 'Content-Type': 'text/event-stream' });
        for (const piece of answer.events) {
          response.write(`data: ${JSON.stringify({ choices: [{ delta: { content: piece } }] })}\n\n`);
        }
        if (answer.done !== false) response.write('data: [DONE]\n\n');
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(answer ?? {}));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    address: `http://127.0.0.1:${port}/v1`,
    requests,
    chats: () => requests.filter((r) => r.method === 'POST').map((r) => r.body),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// What the desktop's `chat` and `models` commands do, done here for a page test: the
// command's arguments sent on to the model server they name, the answer body's text back.
export async function modelProxy(command, args) {
  const base = String(args?.endpoint ?? '').trim().replace(/\/+$/, '');
  const response =
    command === 'models'
      ? await fetch(`${base}/models`)
      : await fetch(`${base}/chat/completions`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: args?.body });
  return response.text();
}
