// The page's handle on the person's model server (an OpenAI-compatible chat server at the
// address they typed): `chat`, `models` and `stream`. In the browser the page sends its
// requests itself; on the desktop the window's policy refuses that, and the application's
// `chat` and `models` commands make the same requests for it.
import { text as pageText } from './texts/index.js';

// The address as typed, without its trailing "/" characters.
export const endpointOf = (address) => String(address ?? '').trim().replace(/\/+$/, '');

// The message of a failed answer's "error": its "message" when it is an object, else itself.
function errorMessage(error) {
  if (error !== null && typeof error === 'object') return typeof error.message === 'string' ? error.message : JSON.stringify(error);
  return String(error);
}

async function readJson(response) {
  try {
    return JSON.parse(await response.text());
  } catch {
    return {};
  }
}

// The model names of a model list answer.
export const modelNames = (answer) => (Array.isArray(answer?.data) ? answer.data.map((m) => m?.id).filter((id) => typeof id === 'string') : []);

// Reads server-sent events from a body's stream of bytes, handing each non-empty piece of
// "choices"[0]."delta"."content" to onText (awaited) and answering the whole text.
export async function readEvents(reader, onText) {
  const decoder = new TextDecoder();
  let text = '';
  let pending = '';
  for (;;) {
    const { value, done } = await reader.read();
    pending += done ? decoder.decode() : decoder.decode(value, { stream: true });
    const lines = pending.split('\n');
    pending = done ? '' : lines.pop();
    for (const raw of lines) {
      const line = raw.trim();
      if (!line.startsWith('data:')) continue;
      const data = line.slice(5).trim();
      if (data === '[DONE]') return text;
      let event;
      try {
        event = JSON.parse(data);
      } catch {
        continue;
      }
      const piece = event?.choices?.[0]?.delta?.content;
      if (typeof piece === 'string' && piece !== '') {
        text += piece;
        await onText(piece);
      }
    }
    if (done) return text;
  }
}

// The client that speaks to the server from the page. fetch: the page's.
export function directModelClient({ endpoint, name = '', fetch = globalThis.fetch.bind(globalThis), text = pageText }) {
  const base = endpointOf(endpoint);
  const post = (body) =>
    fetch(`${base}/chat/completions`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const failed = async (response, fallback) => {
    const answer = await readJson(response);
    if (answer?.error?.message !== undefined) return new Error(errorMessage(answer.error.message));
    if (answer?.error !== undefined && answer?.error !== null) return new Error(errorMessage(answer.error));
    return new Error(fallback);
  };
  return {
    endpoint: base,
    name,
    async chat(body) {
      const response = await post(body);
      if (!response.ok) throw await failed(response, text('assistant.model_answered', { status: response.status }));
      return readJson(response);
    },
    async models() {
      const response = await fetch(`${base}/models`, { method: 'GET' });
      if (!response.ok) throw new Error(text('assistant.server_answered', { status: response.status }));
      return modelNames(await readJson(response));
    },
    async stream(body, onText) {
      const response = await post({ ...body, stream: true });
      if (!response.ok) throw await failed(response, `the model answered ${response.status}`);
      return readEvents(response.body.getReader(), onText);
    },
  };
}

// The client that goes through the application's commands. engine: a client with the
// operations `chat` and `models` (the desktop bridge).
export function desktopModelClient({ endpoint, name = '', engine }) {
  const base = endpointOf(endpoint);
  // A command's answer with "error" and without the member a success carries is a failure.
  const checked = (answer, member) => {
    if (answer?.error !== undefined && answer?.error !== null && answer?.[member] === undefined) {
      throw new Error(errorMessage(answer.error));
    }
    return answer;
  };
  const chat = async (body) => checked(await engine.chat(base, body), 'choices');
  return {
    endpoint: base,
    name,
    chat,
    async models() {
      return modelNames(checked(await engine.models(base), 'data'));
    },
    async stream(body, onText) {
      const answer = await chat(body);
      const content = answer?.choices?.[0]?.message?.content ?? '';
      await onText(content);
      return content;
    },
  };
}

// The model client of this host.
export function modelClient({ endpoint, name, desktop, engine, fetch, text }) {
  return desktop ? desktopModelClient({ endpoint, name, engine }) : directModelClient({ endpoint, name, fetch, text });
}
