// The job-service client: runs and a few other operations sent to a remote job service
// over HTTP ("the service").
import { CANCELLED } from './operations.js';
import { hexOf, randomBytes } from './random.js';

export const SERVICE_WHERE = 'the service';

const JOBS = 'POST /v1/jobs';
const FIRST_PAUSE_MS = 300;
const PAUSE_GROWTH = 1.5;
const LONGEST_PAUSE_MS = 2000;
const FAILED_POLLS = 5;
const SUBMISSIONS = 3;
const RESUBMIT_AFTER_MS = 1000;

const JSON_TYPE = { 'content-type': 'application/json' };
const segment = (value) => encodeURIComponent(String(value));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A key for one submission: a random UUID, or where the browser has none, 16 random bytes
// as hexadecimal digits.
export function idempotencyKey(random = globalThis.crypto) {
  if (typeof random?.randomUUID === 'function') return random.randomUUID();
  return hexOf(randomBytes(16, random));
}

// Every answer is read as JSON (an unreadable body counts as an empty object); an answer
// that is not a success fails with its "error" or its status.
const failureText = (answer, otherwise) => {
  const error = answer?.error;
  return typeof error === 'string' && error !== '' ? error : otherwise;
};

async function readAnswer(response) {
  let body;
  try {
    body = JSON.parse(await response.text());
  } catch {
    body = {};
  }
  if (!response.ok) throw new Error(failureText(body, `the service answered ${response.status}`));
  return body;
}

// base: the service's address. fetch, random and wait stand in for the browser in tests.
export function serviceClient(base, { fetch = globalThis.fetch.bind(globalThis), random, wait = sleep } = {}) {
  const root = String(base).replace(/\/+$/, '');
  let currentJob = null;
  let cancelled = false;
  let keepsKeys = null;

  const request = async (method, path, body) => {
    const init = { method };
    if (body !== undefined) {
      init.headers = JSON_TYPE;
      init.body = JSON.stringify(body ?? {});
    }
    return readAnswer(await fetch(`${root}${path}`, init));
  };

  const client = {
    where: SERVICE_WHERE,
    describe: () => request('GET', '/v1'),
    methods: () => request('GET', '/v1/methods'),
    qec: (name, args) => request('POST', `/v1/qec/${segment(name)}`, args ?? {}),
    pulse: (name, args) => request('POST', `/v1/pulse/${segment(name)}`, args ?? {}),
    landscape: (name, body) => request('POST', `/v1/landscape/${segment(name)}`, body ?? {}),
  };

  // Asked once per client; a description that fails counts as no.
  function keysKept() {
    keepsKeys ??= client.describe().then(
      (description) => {
        const on = description?.idempotency?.on;
        return Array.isArray(on) && on.includes(JOBS);
      },
      () => false,
    );
    return keepsKeys;
  }

  // Only a submission that carries a key may be sent again: the service then runs it once.
  async function submit(job) {
    const key = (await keysKept()) ? idempotencyKey(random) : null;
    const headers = key === null ? JSON_TYPE : { ...JSON_TYPE, 'idempotency-key': key };
    const body = JSON.stringify(job);
    for (let attempt = 1; ; attempt++) {
      let response;
      try {
        response = await fetch(`${root}/v1/jobs`, { method: 'POST', headers, body });
      } catch (failure) {
        if (key !== null && attempt < SUBMISSIONS && !cancelled) {
          await wait(RESUBMIT_AFTER_MS * attempt);
          continue;
        }
        throw failure;
      }
      return readAnswer(response);
    }
  }

  function remove(id) {
    // The run has already ended here as cancelled, and that is what the person is told; a
    // service that cannot be reached to end the job ends it on its own, and nothing on this
    // page waits for it.
    fetch(`${root}/v1/jobs/${segment(id)}`, { method: 'DELETE' }).catch(() => {});
  }

  // One job at a time: a run replaces the current job.
  client.run = async (job, progress) => {
    cancelled = false;
    currentJob = null;
    const submitted = await submit(job);
    const id = submitted?.id;
    currentJob = id;
    if (cancelled) {
      // Cancelled while the submission was on its way: the job exists now, so end it too.
      currentJob = null;
      remove(id);
      throw new Error(CANCELLED);
    }
    let pause = FIRST_PAUSE_MS;
    let failures = 0;
    for (;;) {
      if (cancelled) {
        currentJob = null;
        throw new Error(CANCELLED);
      }
      let response;
      try {
        response = await fetch(`${root}/v1/jobs/${segment(id)}`, { method: 'GET' });
      } catch (failure) {
        failures += 1;
        if (failures >= FAILED_POLLS) throw failure;
        await wait(pause);
        continue;
      }
      failures = 0;
      const answer = await readAnswer(response);
      progress?.(answer);
      const status = answer?.status;
      if (status === 'done') {
        if (answer.request === undefined || answer.request === null) answer.request = job;
        currentJob = null;
        return answer;
      }
      if (status === 'queued' || status === 'running') {
        await wait(pause);
        pause = Math.min(pause * PAUSE_GROWTH, LONGEST_PAUSE_MS);
        continue;
      }
      currentJob = null;
      throw new Error(failureText(answer, `the job ${status}`));
    }
  };

  // The polling loop sees the mark at its next round.
  client.cancel = async () => {
    cancelled = true;
    if (currentJob !== null && currentJob !== undefined) remove(currentJob);
  };

  return client;
}
