// A QIR or jeff file opened in the program pane: the engine's conversion to OpenQASM and the
// sentence that says what it gave. A module loaded when such a file is first opened, so it
// stays out of the page's first script.
import { callFailed } from '../../../engine/operations.js';
import { readConvert } from '../../../engine/answers/programs/convert.js';
import { text as pageText } from '../../texts/index.js';

// base64 is built in slices, so a large file never meets the limit on a call's arguments.
const BASE64_SLICE = 32768;

export const FORMAT_NAMES = { qir: 'QIR', jeff: 'jeff' };

export function base64Of(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += BASE64_SLICE) {
    binary += String.fromCharCode(...bytes.subarray(at, at + BASE64_SLICE));
  }
  return btoa(binary);
}

// The request of the `convert` command for one file's contents.
export function convertRequest(format, { bytes, source }) {
  return format === 'jeff'
    ? { from: 'jeff', to: 'qasm', program_base64: base64Of(bytes) }
    : { from: 'qir', to: 'qasm', program: source };
}

// The shows line of a converted file, or the status line's refusal: {ok, sentence}.
export function conversionSentence(name, format, converted, text = pageText) {
  const formatName = FORMAT_NAMES[format];
  if (!converted.ok) return { ok: false, sentence: text('frame.open_refused', { name, format: formatName, error: converted.error }) };
  const { notes: given, version, check } = converted.value;
  const notes = given.length > 0 ? given.map((n) => `${n.message} [${n.code}]`).join('; ') : text('frame.no_notes');
  return {
    ok: true,
    sentence: text('frame.opened_from', {
      name,
      format: version ? `${formatName} ${version}` : formatName,
      check,
      notes,
    }),
  };
}

// The engine's conversion of a file of the format ("qir" or "jeff"), as readConvert reads it;
// a failure of the call or of reading the file is a conversion that did not succeed.
export async function converted(engine, file, format) {
  try {
    const contents = format === 'jeff' ? { bytes: new Uint8Array(await file.arrayBuffer()) } : { source: await file.text() };
    return readConvert(await engine.convert(convertRequest(format, contents)));
  } catch (failure) {
    return callFailed(failure);
  }
}
