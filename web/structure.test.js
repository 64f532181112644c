// The shape of the page's sources: folders small enough to read, no failure dropped without a
// word on why, no function too long to follow, no words written into the page but through the
// text tables. The lists below hold what already broke the last three rules when they were set;
// they may only shrink: a new offender fails, and so does a listed one that no longer offends
// (take it off the list).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { parse } from 'acorn';
import { ancestor, simple } from 'acorn-walk';

const SOURCES = 'src';
const MOST_ENTRIES = 40;
const LONGEST_FUNCTION = 150;

// Swallowing catches with no comment beside them, counted per file and enclosing function.
const SILENT_CATCHES = [
];

// Functions longer than the bound, by file and name.
const LONG_FUNCTIONS = [
];

// Words written into the page from a literal, by file and line.
const LITERAL_WORDS = [
];

// Names shown as they are in every language: of formats, and of a family of gates.
const NAMES = new Set(['SVG', 'LaTeX', 'Clifford']);
// Where a page text goes: the properties set, the attributes given, and the builders whose
// attributes object and later arguments become the element's.
const TEXT_PROPERTIES = new Set(['textContent', 'innerText', 'title', 'placeholder', 'ariaLabel']);
const TEXT_ATTRIBUTES = new Set(['text', 'title', 'placeholder', 'aria-label', 'alt']);
const BUILDERS = new Set(['element', 'svgElement']);
// The tables themselves hold the words.
const TABLES_FOLDER = join('interface', 'texts');

function folders(dir) {
  const inside = readdirSync(dir, { withFileTypes: true }).filter((e) => e.isDirectory());
  return [dir, ...inside.flatMap((e) => folders(join(dir, e.name)))];
}

// The page's own modules (their tests aside).
const modules = () =>
  folders(SOURCES).flatMap((dir) =>
    readdirSync(dir).filter((name) => name.endsWith('.js') && !name.endsWith('.test.js')).map((name) => join(dir, name)),
  );

// The name a function is known by: its own, the variable, property or member it is given to.
function ownName(node, parent) {
  if (node.id) return node.id.name;
  if (parent?.type === 'VariableDeclarator') return parent.id.name;
  if (parent?.type === 'Property' || parent?.type === 'MethodDefinition') return parent.key.name ?? parent.key.value;
  if (parent?.type === 'AssignmentExpression') return parent.left.property?.name ?? parent.left.name;
  return null;
}

// The nearest named function around a node (the last of its ancestors), or "(module)".
function enclosingName(ancestors) {
  for (let i = ancestors.length - 1; i > 0; i -= 1) {
    const node = ancestors[i];
    if (/Function/.test(node.type)) {
      const name = ownName(node, ancestors[i - 1]);
      if (name) return name;
    }
  }
  return '(module)';
}

// A handler that drops the failure: no body, or a constant in place of an answer.
function dropsFailure(handler) {
  if (!handler || !/Function/.test(handler.type)) return false;
  const body = handler.body;
  if (body.type === 'BlockStatement') return body.body.length === 0;
  if (body.type === 'Literal') return true;
  if (body.type === 'Identifier') return body.name === 'undefined';
  if (body.type === 'UnaryExpression') return body.operator === 'void';
  if (body.type === 'ArrayExpression') return body.elements.length === 0;
  if (body.type === 'ObjectExpression') return body.properties.length === 0;
  return false;
}

// A literal's text (a template's fixed parts, each standing for a blank) when it holds a word
// of the interface: two or more Latin letters that are not a name. Else null.
function literalWords(node) {
  let value = null;
  if (node?.type === 'Literal' && typeof node.value === 'string') value = node.value;
  if (node?.type === 'TemplateLiteral') value = node.quasis.map((q) => q.value.cooked).join(' ');
  if (value === null) return null;
  const words = (value.match(/[A-Za-z]{2,}/g) ?? []).filter((w) => !NAMES.has(w));
  return words.length > 0 ? value : null;
}

// The literals of a module that become the page's words: set as a text property, given as a
// text attribute, or built into an element by the builders.
function wordsIntoPage(tree) {
  const found = [];
  const check = (node) => {
    if (literalWords(node) !== null) found.push({ line: node.loc?.start.line, text: literalWords(node) });
  };
  simple(tree, {
    AssignmentExpression(node) {
      const { left } = node;
      if (left.type === 'MemberExpression' && !left.computed && TEXT_PROPERTIES.has(left.property.name)) check(node.right);
    },
    CallExpression(node) {
      const { callee, arguments: args } = node;
      if (callee.type === 'MemberExpression' && callee.property.name === 'setAttribute') {
        if (TEXT_ATTRIBUTES.has(args[0]?.value)) check(args[1]);
      } else if (callee.type === 'Identifier' && BUILDERS.has(callee.name)) {
        for (const property of args[1]?.type === 'ObjectExpression' ? args[1].properties : []) {
          if (TEXT_ATTRIBUTES.has(property.key?.name ?? property.key?.value)) check(property.value);
        }
        for (const child of args.slice(2)) check(child);
      }
    },
  });
  return found;
}

// The page decides on what an engine's answer carries (its members, codes and shape), never
// on its words: they are the engine's English, which a translation or a reworded message
// changes. The text of a failure: what messageOf or answerError gives, an "error" or "message"
// member, or a variable of that name.
const FAILURE_TEXT_CALLS = new Set(['messageOf', 'answerError']);
const FAILURE_TEXT_NAMES = new Set(['error', 'message']);
const MATCHERS = new Set(['includes', 'startsWith', 'endsWith', 'indexOf', 'lastIndexOf', 'match', 'matchAll', 'search']);
const PATTERN_CALLS = new Set(['test', 'exec']);
const EQUALITIES = new Set(['===', '!==', '==', '!=']);
// The one failure told by its text: a cancelled run, whose failure every host gives in this
// one word (two of them the page's own clients), with no code to carry.
const TOLD_BY_TEXT = new Set(['CANCELLED']);

function isFailureText(node) {
  if (node?.type === 'CallExpression') return node.callee.type === 'Identifier' && FAILURE_TEXT_CALLS.has(node.callee.name);
  if (node?.type === 'MemberExpression') return !node.computed && FAILURE_TEXT_NAMES.has(node.property.name);
  return node?.type === 'Identifier' && FAILURE_TEXT_NAMES.has(node.name);
}

// A text written in the source to compare with: a string that is not empty, a template, a
// pattern, or a constant (a name in capitals) other than the cancelled run's.
function isFixedText(node) {
  if (node?.type === 'Literal') return (typeof node.value === 'string' && node.value !== '') || node.regex !== undefined;
  if (node?.type === 'TemplateLiteral') return true;
  return node?.type === 'Identifier' && /^[A-Z][A-Z0-9_]*$/.test(node.name) && !TOLD_BY_TEXT.has(node.name);
}

// The places a module tests a failure's text against a fixed text, by line.
function textDecisions(tree) {
  const found = [];
  const at = (node) => found.push(node.loc?.start.line);
  simple(tree, {
    CallExpression(node) {
      const { callee, arguments: args } = node;
      if (callee.type !== 'MemberExpression' || callee.computed) return;
      const name = callee.property.name;
      if (MATCHERS.has(name) && isFailureText(callee.object) && isFixedText(args[0])) at(node);
      else if (PATTERN_CALLS.has(name) && isFailureText(args[0]) && isFixedText(callee.object)) at(node);
    },
    BinaryExpression(node) {
      if (!EQUALITIES.has(node.operator)) return;
      const sides = [node.left, node.right];
      if (sides.some(isFailureText) && sides.some(isFixedText)) at(node);
    },
    SwitchStatement(node) {
      if (isFailureText(node.discriminant) && node.cases.some((c) => isFixedText(c.test))) at(node);
    },
  });
  return found;
}

// Every module read once: its silent catches, its long functions, its literal words and its
// decisions on a failure's words.
function survey() {
  const catches = new Map();
  const long = [];
  const words = [];
  const decisions = [];
  for (const path of modules()) {
    const file = relative(SOURCES, path);
    const comments = [];
    const tree = parse(readFileSync(path, 'utf8'), { ecmaVersion: 'latest', sourceType: 'module', locations: true, onComment: comments });
    if (!file.startsWith(TABLES_FOLDER)) words.push(...wordsIntoPage(tree).map(({ line }) => ({ file, line })));
    decisions.push(...textDecisions(tree).map((line) => ({ file, line })));
    // A comment on the line before the catch, on its line or inside its handler says why.
    const explained = (from, to) => comments.some((c) => c.loc.end.line >= from - 1 && c.loc.start.line <= to);
    ancestor(tree, {
      Function(node, _state, ancestors) {
        const lines = node.loc.end.line - node.loc.start.line + 1;
        if (lines <= LONGEST_FUNCTION) return;
        const name = ownName(node, ancestors[ancestors.length - 2]) ?? `(anonymous in ${enclosingName(ancestors.slice(0, -1))})`;
        long.push({ file, name, lines });
      },
      CallExpression(node, _state, ancestors) {
        const { callee } = node;
        if (callee.type !== 'MemberExpression' || callee.property.name !== 'catch' || !dropsFailure(node.arguments[0])) return;
        if (explained(callee.property.loc.start.line, node.loc.end.line)) return;
        const key = `${file}\t${enclosingName(ancestors)}`;
        catches.set(key, (catches.get(key) ?? 0) + 1);
      },
    });
  }
  return {
    catches: [...catches].map(([key, count]) => {
      const [file, within] = key.split('\t');
      return { file, within, count };
    }),
    long,
    words,
    decisions,
  };
}

const found = survey();
const listed = (entries) => entries.map((entry) => JSON.stringify(entry)).sort();

test(`no folder of ${SOURCES}/ holds more than ${MOST_ENTRIES} entries`, () => {
  const crowded = folders(SOURCES)
    .map((dir) => [dir, readdirSync(dir).length])
    .filter(([, entries]) => entries > MOST_ENTRIES);
  assert.deepEqual(crowded, []);
});

test('no catch drops a failure without a comment on why, beyond the listed ones', () => {
  assert.deepEqual(listed(found.catches), listed(SILENT_CATCHES));
});

test(`no function is longer than ${LONGEST_FUNCTION} lines, beyond the listed ones`, () => {
  const names = found.long.map(({ file, name }) => ({ file, name }));
  assert.deepEqual(listed(names), listed(LONG_FUNCTIONS));
});

test('no module writes a word into the page but through the text tables, beyond the listed ones', () => {
  assert.deepEqual(listed(found.words), listed(LITERAL_WORDS));
});

test("no module decides on the words of an engine's failure", () => {
  assert.deepEqual(listed(found.decisions), []);
});

// The checks themselves, on small sources: what counts as dropping a failure.
test('a handler drops the failure when it answers nothing or a constant', () => {
  const handler = (source) => parse(`p.catch(${source})`, { ecmaVersion: 'latest' }).body[0].expression.arguments[0];
  const cases = [
    ['() => {}', true],
    ['() => null', true],
    ['() => undefined', true],
    ['() => []', true],
    ['function () {}', true],
    ['(e) => say(e)', false],
    ['() => { flag = true; }', false],
    ['failed', false],
  ];
  for (const [source, drops] of cases) assert.equal(dropsFailure(handler(source)), drops, source);
});

// What counts as a word written into the page from a literal.
test('a literal with a word of the interface, set as text or built into an element, is written into the page', () => {
  const cases = [
    ["node.textContent = 'Decode';", ['Decode']],
    ['node.title = `Run ${n} shots`;', ['Run   shots']],
    ["node.setAttribute('aria-label', 'Shots per point');", ['Shots per point']],
    ["element('button', { text: 'Clear', title: 'Empty the lattice', class: 'vl-btn' });", ['Clear', 'Empty the lattice']],
    ["svgElement('text', { x: 4 }, 'physical error rate');", ['physical error rate']],
    ["element('label', {}, 'shots', field);", ['shots']],
    // Looked up, a name, a number, a symbol or a one-letter variable: not words.
    ["node.textContent = text('qec.decode');", []],
    ["element('option', { text: 'SVG' });", []],
    ["node.title = `d = ${d}`;", []],
    ["node.textContent = '…';", []],
    // Not the page's: a class, a data attribute, an id.
    ["element('p', { class: 'vl-why', id: 'vl-qec-result', 'data-logical': 'yes' });", []],
    ["node.dataset.logical = 'yes';", []],
  ];
  for (const [source, texts] of cases) {
    const tree = parse(source, { ecmaVersion: 'latest', locations: true });
    assert.deepEqual(wordsIntoPage(tree).map((w) => w.text), texts, source);
  }
});

// What counts as a decision on a failure's words.
test("a failure's text tested against a text written in the source is a decision on its words", () => {
  const cases = [
    ["if (error.includes(PATH_ENDS)) go();", true],
    ["if (messageOf(failure).startsWith(`${name}: history: none held here `)) again();", true],
    ["const refused = read.error === 'the engine refused';", true],
    ["if (/ends at position/.test(answer.message)) go();", true],
    ["switch (error) { case 'cancelled': stop(); }", true],
    // The cancelled run's one word, what the answer carries, or whether there is any text.
    ["const cancelled = message === CANCELLED;", false],
    ["if (answer.code === 'J030') later();", false],
    ["if (answer.error !== '' && typeof answer.error === 'string') fail();", false],
    // An "error" member that is not a failure's text: the qubits of an error pattern.
    ["const on = state.error.includes(qubit);", false],
  ];
  for (const [source, decides] of cases) {
    const tree = parse(source, { ecmaVersion: 'latest', locations: true });
    assert.equal(textDecisions(tree).length > 0, decides, source);
  }
});
