// The shape of the page's sources: folders small enough to read, no failure dropped without a
// word on why, no function too long to follow. The two lists below hold what already broke the
// last two rules when they were set; they may only shrink: a new offender fails, and so does a
// listed one that no longer offends (take it off the list).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { parse } from 'acorn';
import { ancestor } from 'acorn-walk';

const SOURCES = 'src';
const MOST_ENTRIES = 40;
const LONGEST_FUNCTION = 150;

// Swallowing catches with no comment beside them, counted per file and enclosing function.
const SILENT_CATCHES = [
];

// Functions longer than the bound, by file and name.
const LONG_FUNCTIONS = [
];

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

// Every module read once: its silent catches and its long functions.
function survey() {
  const catches = new Map();
  const long = [];
  for (const path of modules()) {
    const file = relative(SOURCES, path);
    const comments = [];
    const tree = parse(readFileSync(path, 'utf8'), { ecmaVersion: 'latest', sourceType: 'module', locations: true, onComment: comments });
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
