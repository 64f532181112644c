// The course's lesson texts are a small Markdown: fenced program blocks, headings, bulleted
// and numbered lists and paragraphs, with strong, code and emphasis inside a line. This reader
// knows nothing more: everything else, HTML included, stays the text it is, and every node is
// made through the element builder, which sets texts as text.
import { element } from '../../views/dom.js';

const FENCE = '```';
const HEADING = /^(#{1,4})\s+(\S.*)$/;
const ITEM = /^\s*(?:[-*]|(\d+)\.)\s+(\S.*)$/;
const CONTINUED = /^ {2}/;
// **strong**, `code`, *emphasis* (whose first character is neither "*" nor white space).
const INLINE = /\*\*(.+?)\*\*|`([^`]+)`|\*([^*\s][^*]*)\*/g;

// The text's blocks in order: {kind: "code", lang, text}, {kind: "heading", level (3 to 6),
// text}, {kind: "list", ordered, items: [text]} and {kind: "paragraph", text}.
export function lessonBlocks(source) {
  const lines = String(source ?? '')
    .replace(/<!--[^]*?-->/g, '')
    .split(/\r?\n/);
  const blocks = [];
  let paragraph = null;
  let list = null;
  const endParagraph = () => {
    if (paragraph) blocks.push({ kind: 'paragraph', text: paragraph.join(' ') });
    paragraph = null;
  };
  const endList = () => {
    if (list) blocks.push(list);
    list = null;
  };

  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (line.startsWith(FENCE)) {
      endParagraph();
      endList();
      const lang = line.slice(FENCE.length).match(/^\S*/)[0];
      const body = [];
      for (i += 1; i < lines.length && !lines[i].startsWith(FENCE); i += 1) body.push(lines[i]);
      blocks.push({ kind: 'code', lang: lang || 'text', text: body.join('\n') });
      continue;
    }
    const heading = line.match(HEADING);
    if (heading) {
      endParagraph();
      endList();
      blocks.push({ kind: 'heading', level: heading[1].length + 2, text: heading[2].trim() });
      continue;
    }
    const item = line.match(ITEM);
    if (item) {
      endParagraph();
      const ordered = item[1] !== undefined;
      if (list && list.ordered !== ordered) endList();
      list ??= { kind: 'list', ordered, items: [] };
      list.items.push(item[2].trim());
      continue;
    }
    if (line.trim() === '') {
      endParagraph();
      endList();
      continue;
    }
    if (list && CONTINUED.test(line)) {
      list.items[list.items.length - 1] += ` ${line.trim()}`;
      continue;
    }
    endList();
    (paragraph ??= []).push(line.trim());
  }
  endParagraph();
  endList();
  return blocks;
}

// One line's pieces: {kind: "strong" | "code" | "em" | "text", text}.
export function inlineParts(line) {
  const source = String(line ?? '');
  const parts = [];
  let at = 0;
  for (const match of source.matchAll(INLINE)) {
    if (match.index > at) parts.push({ kind: 'text', text: source.slice(at, match.index) });
    if (match[1] !== undefined) parts.push({ kind: 'strong', text: match[1] });
    else if (match[2] !== undefined) parts.push({ kind: 'code', text: match[2] });
    else parts.push({ kind: 'em', text: match[3] });
    at = match.index + match[0].length;
  }
  if (at < source.length) parts.push({ kind: 'text', text: source.slice(at) });
  return parts;
}

const INLINE_TAG = { strong: 'strong', code: 'code', em: 'em' };

// A line rendered inline: a list of nodes and texts for the element builder.
export function inlineNodes(line) {
  return inlineParts(line).map((part) => (part.kind === 'text' ? part.text : element(INLINE_TAG[part.kind], { text: part.text })));
}

// The lesson text as a list of elements.
export function lessonMarkdown(source) {
  return lessonBlocks(source).map((block) => {
    switch (block.kind) {
      case 'code':
        return element('pre', { class: 'vl-code', 'data-lang': block.lang, text: block.text });
      case 'heading':
        return element(`h${block.level}`, {}, inlineNodes(block.text));
      case 'list':
        return element(block.ordered ? 'ol' : 'ul', {}, block.items.map((item) => element('li', {}, inlineNodes(item))));
      default:
        return element('p', {}, inlineNodes(block.text));
    }
  });
}
