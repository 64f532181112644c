// The shapes the page's kept records are read by. Anything can write the page's storage, so a
// record is read whole before any of it is used: each member of the kind its owner writes, at
// every depth, or the record does not read at all. A shape is a function (value, at) that
// answers null when the value has the shape, else the place inside the record where it first
// does not ("lessons.intro.checks", "items[2].title"; "" for the value itself).
import { isObject } from '../../engine/answers/reading.js';

const at = (holds, place) => (holds ? null : place);
const member = (place, name) => (place === '' ? name : `${place}.${name}`);
// A member of the object's own: a name such as "constructor" is not found on every object.
const own = (v, name) => (Object.hasOwn(v, name) ? v[name] : undefined);

export const anything = () => null;
export const text = (v, place) => at(typeof v === 'string', place);
export const flag = (v, place) => at(typeof v === 'boolean', place);
// A finite number: JSON reads a number past the double's range as Infinity.
export const number = (v, place) => at(typeof v === 'number' && Number.isFinite(v), place);
// A whole number from `least` to `most` (within ±(2^53 − 1), where every whole number is exact).
export const whole = (least = 0, most = Number.MAX_SAFE_INTEGER) => (v, place) => at(Number.isSafeInteger(v) && v >= least && v <= most, place);
export const between = (least, most) => (v, place) => at(typeof v === 'number' && v >= least && v <= most, place);
export const oneOf = (...words) => (v, place) => at(words.includes(v), place);
export const matching = (pattern) => (v, place) => at(typeof v === 'string' && pattern.test(v), place);
export const orNull = (shape) => (v, place) => (v === null ? null : shape(v, place));
export const object = (v, place) => at(isObject(v), place);

// A shape of an object of named members carries their names (`known`): what its record holds
// under other names is a later page's, kept beside them on every write (./set-aside.js).
const knowing = (shape, names) => Object.assign(shape, { known: new Set(names) });

// Several shapes at once, the first that does not hold answering; a test of the whole value
// (`where`) after its members, for what ties them together. The names they know together.
export const all = (...shapes) => {
  const shape = (v, place) => {
    for (const part of shapes) {
      const fault = part(v, place);
      if (fault !== null) return fault;
    }
    return null;
  };
  const named = shapes.filter((part) => part.known);
  return named.length > 0 ? knowing(shape, named.flatMap((part) => [...part.known])) : shape;
};
export const where = (holds) => (v, place) => at(holds(v), place);

// The first fault of the elements of a list, each by the shape `shapeAt (i)` gives.
function elements(v, place, shapeAt) {
  for (let i = 0; i < v.length; i += 1) {
    const fault = shapeAt(i)(v[i], `${place}[${i}]`);
    if (fault !== null) return fault;
  }
  return null;
}

// A list whose every element has the shape; `most` elements at most.
export const listOf =
  (shape, { most = Infinity } = {}) =>
  (v, place) =>
    Array.isArray(v) && v.length <= most ? elements(v, place, () => shape) : place;

// A list of exactly these elements, each of its own shape.
export const tuple =
  (...shapes) =>
  (v, place) =>
    Array.isArray(v) && v.length === shapes.length ? elements(v, place, (i) => shapes[i]) : place;

// An object used as a map: every value of the shape, every name passing `name`.
export const mapOf =
  (shape, name = anything) =>
  (v, place) => {
    if (!isObject(v)) return place;
    for (const [key, value] of Object.entries(v)) {
      const fault = name(key, member(place, key)) ?? shape(value, member(place, key));
      if (fault !== null) return fault;
    }
    return null;
  };

// An object with `required` members, each of its shape, and `optional` ones, each of its shape
// when given. Members of other names are let be: what a later page kept beside them.
export const fields = (required, optional = {}) =>
  knowing(
    (v, place) => {
      if (!isObject(v)) return place;
      for (const [name, shape] of Object.entries(required)) {
        const given = own(v, name);
        const fault = given === undefined ? member(place, name) : shape(given, member(place, name));
        if (fault !== null) return fault;
      }
      for (const [name, shape] of Object.entries(optional)) {
        const given = own(v, name);
        const fault = given === undefined ? null : shape(given, member(place, name));
        if (fault !== null) return fault;
      }
      return null;
    },
    [...Object.keys(required), ...Object.keys(optional)],
  );

// A value read by a shape: {ok: true, value, known: the names of its members the shape reads,
// for an object of named members} or {ok: false, fault: the place it failed at}.
export function readShape(shape, value) {
  const fault = shape(value, '');
  if (fault !== null) return { ok: false, fault };
  return shape.known ? { ok: true, value, known: shape.known } : { ok: true, value };
}
