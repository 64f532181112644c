// A stand-in for the remote job service, served over HTTP on the loopback address: its
// description, its method list, jobs that pass through scripted states, and the error
// correction, pulse and landscape operations; it records every request it gets.
import { createServer } from 'node:http';

// options: description: the answer to GET /v1 (or {status, body} to fail it); states: the
// statuses a job reports to its polls, in order (the last one stays); done: further members
// of the job's answer once it is done; failSubmissions / failPolls: how many submissions /
// polls the service drops without answering (the connection is cut); id: the jobs' id.
export async function startJobService({
  description = {},
  states = ['done'],
  done = {},
  failSubmissions = 0,
  failPolls = 0,
  id = 'job-1',
} = {}) {
  const requests = [];
  let polls = 0;
  let dropSubmissions = failSubmissions;
  let dropPolls = failPolls;

  function send(response, status, body) {
    response.writeHead(status, { 'content-type': 'application/json' });
    response.end(typeof body === 'string' ? body : JSON.stringify(body));
  }

  const server = createServer(async (request, response) => {
    let text = '';
    for await (const chunk of request) text += chunk;
    const path = request.url;
    requests.push({ method: request.method, path, headers: request.headers, body: text });
    const route = `${request.method} ${path}`;
    if (route === 'GET /v1') {
      if (description.status) return send(response, description.status, description.body ?? '');
      return send(response, 200, description);
    }
    if (route === 'GET /v1/methods') return send(response, 200, { methods: [{ method: 'stabilizer', available: true, max_qubits: 64 }] });
    if (route === 'POST /v1/jobs') {
      if (dropSubmissions > 0) {
        dropSubmissions -= 1;
        return request.socket.destroy();
      }
      return send(response, 201, { id, status: 'queued' });
    }
    const job = /^\/v1\/jobs\/(.+)$/.exec(path);
    if (job && request.method === 'GET') {
      if (dropPolls > 0) {
        dropPolls -= 1;
        return request.socket.destroy();
      }
      const state = states[Math.min(polls, states.length - 1)];
      polls += 1;
      const answer = typeof state === 'string' ? { id, status: state } : { id, ...state };
      return send(response, 200, answer.status === 'done' ? { ...answer, ...done } : answer);
    }
    if (job && request.method === 'DELETE') return send(response, 200, { id, status: 'cancelled' });
    const operation = /^\/v1\/(qec|pulse|landscape)\/(.+)$/.exec(path);
    if (operation && request.method === 'POST') {
      return send(response, 200, { operation: operation[1], name: operation[2], body: JSON.parse(text) });
    }
    return send(response, 404, { error: `no such address ${path}` });
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
