// The words of a page in a language other than English: what a person sees, what the engine
// wrote and is shown as it wrote it, and the Latin words left that are no name, unit or code.

// The texts a person sees in the page, or in the element `within` names: visible text, and the
// titles, labels, placeholders and choices of the elements shown. Left out: the program (the
// editor), the drawings of it (text and diagram), what the engine wrote, which is shown as the
// engine wrote it, and the words the interface keeps in English in every language (marked
// lang="en"). Run in the page: page.evaluate(visibleTexts, {engineTexts, within}).
export function visibleTexts({ engineTexts, within = '#velmora' }) {
  const root = document.querySelector(within);
  const shown = (el) => el.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true });
  // The history titles a run by a line of its program.
  const program = '.cm-editor, #vl-circuit, #vl-diagram svg, #vl-compile-diagram svg, code, pre, .vl-htitle, [lang="en"]';
  const texts = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || parent.closest(program) || parent.closest('option')) continue;
    if (shown(parent)) texts.push({ where: parent.id || parent.className || parent.tagName, text: node.textContent });
  }
  for (const el of root.querySelectorAll('*')) {
    if (el.closest(program) && !el.matches('#vl-circuit, #vl-diagram') ) continue;
    const visible = shown(el) || (el.tagName === 'OPTION' && shown(el.parentElement));
    if (!visible) continue;
    for (const attribute of ['title', 'aria-label', 'placeholder']) {
      const value = el.getAttribute(attribute);
      if (value) texts.push({ where: `${el.id || el.tagName}[${attribute}]`, text: value });
    }
    if (el.tagName === 'OPTION') texts.push({ where: `${el.parentElement.id} option`, text: el.textContent });
  }
  // The engine's own sentences and names are taken out first, longest first, also where the
  // page begins a sentence of the engine's with a capital or writes a word of it in capitals.
  const capital = (t) => t.charAt(0).toUpperCase() + t.slice(1);
  const theirs = [...new Set(engineTexts.flatMap((t) => [t, capital(t), t.toUpperCase()]))].sort((a, b) => b.length - a.length);
  return texts.map(({ where, text }) => {
    let left = text;
    for (const t of theirs) left = left.replace(new RegExp(`(^|[^A-Za-z])${t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?![A-Za-z])`, 'g'), '$1 ');
    return { where, text: left };
  });
}

// What the engine wrote that the page shows as it is: its sentences (every string with a
// blank in it) and the names of its parts (passes, rules, routes, methods, kernels and their
// parities, pulse frames' kinds) and its verdicts' words, which are names; of a name that is a
// path, its last part too.
const NAMED_BY_ENGINE = new Set(['pass', 'rule', 'route', 'id', 'name', 'kernel', 'parity', 'kind', 'verdict']);
export function engineTexts(value, into = [], key = '') {
  if (typeof value === 'string') {
    if (/\s/.test(value.trim()) || NAMED_BY_ENGINE.has(key)) into.push(value);
    if (NAMED_BY_ENGINE.has(key) && value.includes('/')) into.push(value.split('/').at(-1));
  } else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) engineTexts(v, into, Array.isArray(value) ? key : k);
  }
  return into;
}

// Latin words that are names, units or codes rather than words of the interface.
// Names of the product, of formats and languages, of people, codes and algorithms, of pulse
// shapes, of keys on the keyboard, and of the languages in the language list, each written in
// its own language. Gates (the visual editor's palette, the pulse example's) are named as
// programs name them.
const NAMES = new Set([
  ...['Velmora', 'OpenQASM', 'QIR', 'jeff', 'SVG', 'LaTeX', 'TikZ', 'OpenPulse', 'ruxML', 'Clifford', 'Pauli', 'CNOT', 'CNOTs', 'T', 'GHZ'],
  ...['Grover', 'Zuverur', 'Steane', 'Gross', 'Relay', 'BP', 'DRAG', 'Ctrl', 'Enter', 'Delete', 'English'],
  ...['H', 'X', 'Y', 'Z', 'S', 'Rz', 'CX', 'CZ', 'SWAP', 'sx'],
]);
// Units; the symbols of the state views (Bloch axes and the probability p(1)), of a code's
// distance d and size L, and of a capture's P(1); the example pulse program's bit c.
const UNITS = new Set([
  ...['ms', 's', 'ns', 'dt', 'rad', 'GHz', 'µJ', 'mJ', 'J', 'B', 'KiB', 'MiB', 'GiB', 'TiB'],
  ...['i', 'e', 'q', 'π', 'x', 'y', 'z', 'p', 'd', 'L', 'P', 'c'],
]);
function foreignWords({ text }) {
  const words = text.match(/[A-Za-z][A-Za-z0-9'’]*/g) ?? [];
  return words.filter(
    (w) =>
      !NAMES.has(w) &&
      !UNITS.has(w) &&
      // did:key identifiers, digests and other codes: a letter run inside letters and digits.
      !/^(did|key|z6Mk)$/.test(w) &&
      !/^[A-Za-z]\d/.test(w),
  );
}

// Codes and schema names, and the held-line markers, which are program text the person types.
const CODES = /\b(?:[0-9a-f]{12,}|did:key:\S+|[QJ]\d{3}|kiv\.[a-z_.]+\/\d+)\b|\/\/ @(?:un)?lock/g;

// The texts, as visibleTexts gives them, that keep a Latin word of the interface: {where, words}.
export function englishLeft(texts) {
  return texts
    .map((t) => ({ ...t, text: t.text.replace(CODES, ' ') }))
    .map((t) => ({ where: t.where, words: foreignWords(t) }))
    .filter((t) => t.words.length > 0);
}
