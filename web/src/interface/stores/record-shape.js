// The shapes the page's kept records are read by. Anything can write the page's storage, so a
// record is read whole before any of it is used: each member of the kind its owner writes, at
// every depth, or the record does not read at all. A shape is a function (value, at) that
// answers null when the value has the shape, else the place inside the record where it first
// does not ("lessons.intro.checks", "items[2].title"; "" for the value itself).
//
// A record may hold, in any object of named members at any depth, members of names its shape
// does not know: a later page's, kept beside the owner's on every write (./set-aside.js). A
// shape that reads such objects carries `split` (value): [the value as its owner types it,
// with only the members the shape knows at every depth; what it held beside them, or null
// when nothing]. What is held beside is {members: the members of other names, as read;
// within: by the name of a member (or a key of a map), what that member's value holds beside;
// each: for a list, {id (element): the element's identity as a text, of: what the elements
// read hold beside, by identity, in their order}}, each part only when it holds something.
import { isObject } from '../../engine/answers/reading.js';

const at = (holds, place) => (holds ? null : place);
const member = (place, name) => (place === '' ? name : `${place}.${name}`);
// A member of the object's own: a name such as "constructor" is not found on every object.
const own = (v, name) => (Object.hasOwn(v, name) ? v[name] : undefined);

// A value split by its shape; by one that reads no object of named members, the value as it is.
const splitBy = (shape, v) => (shape.split ? shape.split(v) : [v, null]);
const splitting = (shape, split) => Object.assign(shape, { split });
// What a value holds beside its owner's members, from the parts found ([name, value] pairs
// for `members` and `within`), or null when it holds nothing.
function beside({ members = [], within = [], each = null }) {
  if (members.length === 0 && within.length === 0 && each === null) return null;
  const held = {};
  if (members.length > 0) held.members = Object.fromEntries(members);
  if (within.length > 0) held.within = Object.fromEntries(within);
  if (each !== null) held.each = each;
  return held;
}

// A JSON value as a text that does not depend on the order of its members.
const canonical = (v) => JSON.stringify(v, (name, x) => (isObject(x) ? Object.fromEntries(Object.keys(x).sort().map((key) => [key, x[key]])) : x)) ?? '';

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
export const orNull = (shape) => {
  const or = (v, place) => (v === null ? null : shape(v, place));
  return shape.split ? splitting(or, (v) => (v === null ? [v, null] : shape.split(v))) : or;
};
export const object = (v, place) => at(isObject(v), place);

// Several shapes at once, the first that does not hold answering; a test of the whole value
// (`where`) after its members, for what ties them together. The members their objects of
// named members know, they know together.
export const all = (...shapes) => {
  const shape = (v, place) => {
    for (const part of shapes) {
      const fault = part(v, place);
      if (fault !== null) return fault;
    }
    return null;
  };
  const named = shapes.filter((part) => part.named);
  if (named.length > 0) return namedShape(shape, new Map(named.flatMap((part) => [...part.named]).reverse()));
  const split = shapes.find((part) => part.split)?.split;
  return split ? splitting(shape, split) : shape;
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

// A list whose every element has the shape; `most` elements at most. What an element holds
// beside its owner's members goes with the element it is: the one of the same identity in the
// list written, which is `id` (element) of it as its owner types it (its members that tell
// elements apart, such as an id), else the whole element: an element changed in a list that
// names no identity is another element, and what the one read held beside is not carried to
// it. Elements of one identity take what was held beside in their order.
export const listOf = (shape, { most = Infinity, id = (element) => element } = {}) => {
  const list = (v, place) => (Array.isArray(v) && v.length <= most ? elements(v, place, () => shape) : place);
  if (!shape.split) return list;
  const identity = (element) => canonical(id(shape.split(element)[0]));
  return splitting(list, (v) => {
    if (!Array.isArray(v)) return [v, null];
    const parts = v.map((element) => shape.split(element));
    const of = new Map();
    for (const [typed, held] of parts) {
      const key = canonical(id(typed));
      of.set(key, [...(of.get(key) ?? []), held]);
    }
    const holds = parts.some(([, held]) => held !== null);
    return [parts.map(([typed]) => typed), holds ? beside({ each: { id: identity, of } }) : null];
  });
};

// The members named by `names` of an element: its identity in a list (`listOf`'s `id`).
export const byMembers =
  (...names) =>
  (element) =>
    names.map((name) => (isObject(element) ? own(element, name) : undefined) ?? null);

// A list of exactly these elements, each of its own shape, kept as it is.
export const tuple =
  (...shapes) =>
  (v, place) =>
    Array.isArray(v) && v.length === shapes.length ? elements(v, place, (i) => shapes[i]) : place;

// An object used as a map: every value of the shape, every name passing `name`. Its names are
// all its owner's: none is kept beside them, and a name the owner drops is gone; a value under
// a name both the record read and the one written hold keeps what it held beside.
export const mapOf = (shape, name = anything) => {
  const map = (v, place) => {
    if (!isObject(v)) return place;
    for (const [key, value] of Object.entries(v)) {
      const fault = name(key, member(place, key)) ?? shape(value, member(place, key));
      if (fault !== null) return fault;
    }
    return null;
  };
  if (!shape.split) return map;
  return splitting(map, (v) => {
    if (!isObject(v)) return [v, null];
    const parts = Object.entries(v).map(([key, value]) => [key, ...shape.split(value)]);
    const within = parts.filter(([, , held]) => held !== null).map(([key, , held]) => [key, held]);
    return [Object.fromEntries(parts.map(([key, typed]) => [key, typed])), beside({ within })];
  });
};

// A value of an object of named members (`named`: each name's shape) split into the members
// it knows, each split by its shape, and the rest.
function splitNamed(v, named) {
  if (!isObject(v)) return [v, null];
  const typed = [];
  const members = [];
  const within = [];
  for (const [name, value] of Object.entries(v)) {
    if (!named.has(name)) {
      members.push([name, value]);
      continue;
    }
    const [inner, held] = splitBy(named.get(name), value);
    typed.push([name, inner]);
    if (held !== null) within.push([name, held]);
  }
  return [Object.fromEntries(typed), beside({ members, within })];
}
const namedShape = (shape, named) => Object.assign(splitting(shape, (v) => splitNamed(v, named)), { named });

// An object with `required` members, each of its shape, and `optional` ones, each of its shape
// when given. Members of other names are let be: what a later page kept beside them.
export const fields = (required, optional = {}) =>
  namedShape(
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
    new Map([...Object.entries(required), ...Object.entries(optional)]),
  );

// A value read by a shape: {ok: true, value: the value as its owner types it (the members of
// other names left out at every depth), and `beside`, what it holds beside them, when it holds
// any} or {ok: false, fault: the place it failed at}.
export function readShape(shape, value) {
  const fault = shape(value, '');
  if (fault !== null) return { ok: false, fault };
  const [typed, held] = splitBy(shape, value);
  return held === null ? { ok: true, value: typed } : { ok: true, value: typed, beside: held };
}
