// The builders every control and drawing of the interface is made with. Attributes and texts
// are always set as text and children appended as nodes, so nothing the engine, a model or a
// file wrote is ever read as markup.

const SVG_NS = 'http://www.w3.org/2000/svg';

// The window's policy carries a style nonce, which makes the web view ignore style
// attributes; a style given to a builder therefore goes through the element's style object,
// which the policy leaves alone. An object sets each property (custom properties included);
// a text sets the whole declaration list.
function setStyle(el, style) {
  if (typeof style === 'string') {
    el.style.cssText = style;
    return;
  }
  for (const [name, value] of Object.entries(style)) {
    if (value !== null && value !== undefined) el.style.setProperty(name, String(value));
  }
}

function appendChildren(el, children) {
  for (const child of children.flat(1)) {
    if (child === null || child === undefined) continue;
    el.append(typeof child === 'object' ? child : String(child));
  }
}

// Replaces the children of `el` with `children`, skipping null and undefined as element()
// does (the DOM's own replaceChildren would write them as the words "null" and "undefined").
export function fill(el, ...children) {
  el.replaceChildren();
  appendChildren(el, children);
  return el;
}

// element(tag, attributes, ...children): "class" sets the class list, "text" the text
// content, "on…" with a function listens to the event named by the rest; true sets the
// attribute empty; false, null and nothing set nothing; any other value is set as text.
// Lists among the children are flattened one level; null and nothing are skipped.
export function element(tag, attributes = {}, ...children) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (value === false || value === null || value === undefined) continue;
    if (name === 'class') el.className = Array.isArray(value) ? value.filter(Boolean).join(' ') : String(value);
    else if (name === 'text') el.textContent = String(value);
    else if (name === 'style') setStyle(el, value);
    else if (name.startsWith('on')) {
      // A listener is only ever a function: a text here would be script from a string.
      if (typeof value === 'function') el.addEventListener(name.slice(2), value);
    } else el.setAttribute(name, value === true ? '' : String(value));
  }
  appendChildren(el, children);
  return el;
}

// A paragraph of class vl-note with the text.
export function note(text, attributes = {}) {
  const classes = ['vl-note', attributes.class].filter(Boolean).join(' ');
  return element('p', { ...attributes, class: classes, text });
}

// svgElement(tag, attributes, ...children): an element in the SVG namespace; every attribute
// whose value is neither null nor undefined is set as text, every child that is not null is
// appended (texts as text nodes).
export function svgElement(tag, attributes = {}, ...children) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (value === null || value === undefined) continue;
    if (name === 'style') setStyle(el, value);
    else el.setAttribute(name, String(value));
  }
  appendChildren(el, children);
  return el;
}

// A badge's words and its one state class.
export function setBadge(badge, words, cls) {
  badge.textContent = words;
  badge.className = ['vl-badge', cls].filter(Boolean).join(' ');
}

// Brings what an action opened to the person: scrolled into view within whatever scrolls
// around it ("start" puts its top first) and, when `focus` is given, that element focused
// there, without a second scroll.
export function bringIntoView(node, { focus = null, block = 'nearest' } = {}) {
  node.scrollIntoView?.({ block });
  focus?.focus({ preventScroll: true });
}
