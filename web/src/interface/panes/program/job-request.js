// The job request as the job settings make it and read it back: plain values in, plain
// values out, so the rules hold whatever controls carry them.
import { isObject } from '../../../engine/answers/reading.js';

// The noise channels in the order their inputs stand, each the request member it sets.
export const NOISE_CHANNELS = ['depolarizing_1q', 'depolarizing_2q', 'amplitude_damping', 'dephasing', 'readout'];

// The mitigation choices (value, label); the labels are the same in every language.
// The mitigation choices, each named in the page's language by `frame.mitigation_{value}`.
export const MITIGATIONS = ['none', 'zne', 'pea', 'pec', 'cdr', 'vd', 'readout'];

export const AUTO = 'auto';

// The device picker's values, whether it offers them as members or as calls.
export const pickerValue = (member) => (typeof member === 'function' ? member() : member);

// A replacement of the editor text made at once, where no versions pane reviews it (the
// settings and the run view use it alike).
export async function replaceAtOnce(_origin, change) {
  await change();
  return true;
}

// A field read as a decimal whole number: reading stops at the first character that is not
// a digit, so "12.7" is 12 and "1e3" is 1; nothing readable is NaN.
export function readWhole(field) {
  return Number.parseInt(String(field ?? ''), 10);
}

// A list field: pieces between commas and line breaks, trimmed, the empty ones dropped.
export function splitList(field) {
  return String(field ?? '')
    .split(/[,\r\n]/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

// Whether the device picker's value names a target.
export const targetChosen = (target) => target !== null && target !== undefined && target !== '';

// fields: {qasm, shots, seed, observables, amplitudes (the fields' texts), noise: {channel:
// text}, method, mitigate (the lists' values), target (the device picker's value, none when
// no device is chosen)}.
export function buildRequest(fields) {
  const request = { qasm: String(fields.qasm ?? '') };
  const shots = readWhole(fields.shots);
  if (Number.isFinite(shots) && shots > 0) request.shots = shots;
  const seedField = String(fields.seed ?? '');
  const seed = readWhole(seedField);
  // Math.abs folds a typed "-0" into the plain 0 it means.
  if (seedField !== '' && Number.isFinite(seed) && seed >= 0) request.seed = Math.abs(seed);
  const observables = splitList(fields.observables);
  if (observables.length > 0) request.observables = observables;
  const amplitudes = splitList(fields.amplitudes);
  if (amplitudes.length > 0) request.amplitudes = amplitudes;
  const noise = {};
  for (const channel of NOISE_CHANNELS) {
    const value = Number.parseFloat(String(fields.noise?.[channel] ?? ''));
    if (Number.isFinite(value) && value > 0) noise[channel] = value;
  }
  // A device brings its own noise, from its calibration: the hand-set noise does not go.
  if (targetChosen(fields.target)) request.target = fields.target;
  else if (Object.keys(noise).length > 0) request.noise = noise;
  if (fields.method && fields.method !== AUTO) request.method = fields.method;
  if (fields.mitigate && fields.mitigate !== 'none' && request.noise) request.mitigate = fields.mitigate;
  return request;
}

const numberText = (value) => (typeof value === 'number' && Number.isFinite(value) ? String(value) : '');

const listText = (value) => (Array.isArray(value) ? value.map(String).join(', ') : '');

// The fields a request fills. methods / mitigations: the values the two lists offer.
export function fieldsOf(request, { methods = [AUTO], mitigations = MITIGATIONS } = {}) {
  const r = isObject(request) ? request : {};
  const noise = isObject(r.noise) ? r.noise : {};
  const mitigate = typeof r.mitigate === 'string' ? r.mitigate : isObject(r.mitigate) ? r.mitigate.method : undefined;
  return {
    qasm: typeof r.qasm === 'string' ? r.qasm : '',
    shots: numberText(r.shots),
    seed: numberText(r.seed),
    observables: listText(r.observables),
    amplitudes: listText(r.amplitudes),
    noise: Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, numberText(noise[channel])])),
    method: typeof r.method === 'string' && methods.includes(r.method) ? r.method : AUTO,
    mitigate: typeof mitigate === 'string' && mitigations.includes(mitigate) ? mitigate : 'none',
    noiseOpen: Object.keys(noise).length > 0,
    target: r.target ?? null,
  };
}

// The interface's name of a method, or its own name when the interface has none.
export function methodName(method, text) {
  const key = `method.${method}`;
  const name = text(key);
  return name === key ? String(method) : name;
}
