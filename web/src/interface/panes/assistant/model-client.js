// The page's handle on the person's model server (an OpenAI-compatible chat server at the
// address they typed): `chat`, `models` and `stream`. In the browser the page sends its
// requests itself; on the desktop the window's policy refuses that, and the application's
// `chat` and `models` commands make the same requests for it.
import './assistant-area.js';
import { text as pageText } from '../../texts/index.js';
import { errorText, readChat } from '../../../engine/answers/programs/chat.js';
import { readModels } from '../../../engine/answers/programs/models.js';
import { valueOf } from '../../../engine/answers/value-of.js';

// The address as typed, without its trailing "/" characters.
export const endpointOf = (address) => String(address ?? '').trim().replace(/\/+$/, '');

// An address split into the address shown and kept (without its user part) and its user part
// ("user:password" as the address writes it, or null): the part after "://" and before the
// last "@" that comes ahead of any "/", "?" or "#", as the desktop reads it.
export function withoutUserPart(address) {
  const typed = String(address ?? '').trim();
  const scheme = typed.indexOf('://');
  if (scheme < 0) return { address: typed, credential: null };
  const start = scheme + 3;
  const rest = typed.slice(start);
  const end = rest.search(/[/?#]/);
  const at = (end < 0 ? rest : rest.slice(0, end)).lastIndexOf('@');
  if (at < 0) return { address: typed, credential: null };
  return { address: typed.slice(0, start) + rest.slice(at + 1), credential: rest.slice(0, at) };
}

// HTTP's basic authorization for a user part: its name and password decoded, then base64.
export function basicAuthorization(credential) {
  const [user, ...rest] = String(credential).split(':');
  const decode = (part) => {
    try {
      return decodeURIComponent(part);
    } catch {
      return part;
    }
  };
  const bytes = new TextEncoder().encode(`${decode(user)}:${decode(rest.join(':'))}`);
  return `Basic ${btoa(String.fromCharCode(...bytes))}`;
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

// The client that speaks to the server from the page. fetch: the page's; credential: the user
// part of the server's address, sent as basic authorization (a browser refuses an address
// that carries it).
export function directModelClient({ endpoint, name = '', fetch = globalThis.fetch.bind(globalThis), text = pageText, credential = null }) {
  const base = endpointOf(endpoint);
  const authorization = credential ? { Authorization: basicAuthorization(credential) } : {};
  const post = (body) =>
    fetch(`${base}/chat/completions`, { method: 'POST', headers: { 'Content-Type': 'application/json', ...authorization }, body: JSON.stringify(body) });
  const failed = async (response, fallback) => {
    const answer = await readJson(response);
    if (answer?.error?.message !== undefined) return new Error(errorText(answer.error.message));
    if (answer?.error !== undefined && answer?.error !== null) return new Error(errorText(answer.error));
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
      const response = await fetch(`${base}/models`, { method: 'GET', headers: authorization });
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
  const chat = async (body) => {
    const answer = await engine.chat(base, body);
    const read = readChat(answer);
    if (!read.ok) throw new Error(read.error);
    return answer;
  };
  return {
    endpoint: base,
    name,
    chat,
    async models() {
      return valueOf(readModels(await engine.models(base)));
    },
    async stream(body, onText) {
      const content = readChat(await chat(body)).value?.message?.content ?? '';
      await onText(content);
      return content;
    },
  };
}

// The model client of this host. credential: the browser's user part for the server (the
// desktop keeps its own and adds it to the address itself).
export function modelClient({ endpoint, name, desktop, engine, fetch, text, credential = null }) {
  return desktop ? desktopModelClient({ endpoint, name, engine }) : directModelClient({ endpoint, name, fetch, text, credential });
}
