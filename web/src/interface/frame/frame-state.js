// The frame's own data and its transitions, without the page: where the next run goes, the
// program it starts with and the draft it keeps, the name runs of the program take, the
// service's receipt key and this host's signer, whether a review blocks replacing the
// program, and whether the first drawing is still to come.
import { FIRST_EXAMPLE, exampleRequest, exampleShows } from '../panes/program/first-example.js';
import { readSigner } from '../../engine/answers/frame/signer.js';
import { readServiceDescription } from '../../engine/answers/frame/service.js';
import { text as pageText } from '../texts/index.js';

export const DRAFT_KEY = 'kiv.velmora.draft';
export const SIGNER_SHOWN = 32;
export const WHERE_SEGMENTS = ['local', 'service', 'hardware'];

// The program to start with: the link's, else the stored draft, else the first example.
// Answers {source, shows, from: "link" | "draft" | "example"}.
export function startingProgram(hash, draft, text = pageText) {
  const linked = new URLSearchParams(String(hash ?? '').replace(/^#/, '')).get('qasm');
  if (linked) return { source: linked, shows: text('frame.from_link'), from: 'link' };
  if (typeof draft === 'string' && draft !== '') return { source: draft, shows: '', from: 'draft' };
  const first = FIRST_EXAMPLE;
  return { source: exampleRequest(first).qasm, shows: exampleShows(first, text), from: 'example', example: first };
}

// The hands the versions history begins with for the first text: where it came from, and
// for a kept draft the person who wrote it. title: the starting example's title. The origin
// is named in the page's language, as the person reads it in the history later.
export function startingHands(start, title, text = pageText) {
  const origin = (name) => ({ kind: 'origin', name });
  if (start.from === 'draft') return [origin(text('frame.origin_draft')), { kind: 'person' }];
  return [origin(start.from === 'link' ? text('frame.origin_link') : text('frame.origin_example', { title }))];
}

export function signerLine(did, desktop, text = pageText) {
  const whose = desktop ? text('frame.key_computer') : text('frame.key_made_browser');
  return text('frame.signs_as', { did: String(did).slice(0, SIGNER_SHOWN), whose });
}

// The frame's state for the life of the page. desktop: the shell's command call is here;
// service: a job service was named.
export function frameState({ desktop, service }) {
  let where = 'local';
  let serviceKey = null;
  let serviceSilent = false;
  let ownSigner = null;
  let named = null;
  let firstDrawing = true;
  let reviewOpen = () => false;
  return {
    desktop,
    service,
    where: () => where,
    // Choosing where the next run goes: answers whether the place is one of the segments.
    choose(place) {
      if (!WHERE_SEGMENTS.includes(place)) return false;
      where = place;
      return true;
    },
    // The name runs of the program take while it is the text an example, a file or an
    // earlier run put in the editor; an edit makes it a program of its own.
    nameAs(name, source) {
      named = name ? { name, source } : null;
    },
    runName: (qasm) => (named?.source === qasm ? named.name : null),
    serviceKey: () => serviceKey,
    serviceSilent: () => serviceSilent,
    // The service's description: its receipt key, or none; a service that does not answer
    // stays out of reach.
    described(answer) {
      const read = readServiceDescription(answer);
      serviceKey = read.ok ? read.value.receiptKey : null;
    },
    unanswered() {
      serviceSilent = true;
    },
    ownSigner: () => ownSigner,
    // The engine's signer, read: answers the signer line's words, or null when the engine
    // gave no did to show (the line stays empty then).
    signed(did, text = pageText) {
      const read = readSigner(did);
      if (!read.ok) return null;
      ownSigner = read.value;
      return signerLine(read.value, desktop, text);
    },
    firstDrawing: () => firstDrawing,
    drawn() {
      firstDrawing = false;
    },
    reviewOpen: () => reviewOpen(),
    // Who says whether a review is open: the versions pane once it is in, or a test.
    reviewGuard(open) {
      reviewOpen = open;
    },
  };
}
