// Sentences written one after another: English puts a blank between two, Chinese none after
// its full-width stops. Empty parts are left out.
const FULL_WIDTH_END = /[。！？；：）」』]$/;

export function joinSentences(parts) {
  let joined = '';
  for (const part of parts) {
    if (!part) continue;
    joined += joined === '' || FULL_WIDTH_END.test(joined) ? part : ` ${part}`;
  }
  return joined;
}
