// The reader of the engine's `discover_search` answer: the archive and summary (as every
// discovery answer), and the ids of the entries this search kept. Answers
// {ok: true, value: {archive, summary, kept}} or {ok: false, error}.
import { answered } from '../reading.js';
import { isText, listOf } from './members.js';
import { readArchiveAnswer } from './discover-start.js';

export function readDiscoverSearch(answer) {
  const read = readArchiveAnswer('discover_search', answer);
  return read.ok ? answered({ ...read.value, kept: listOf(answer.kept).filter(isText) }) : read;
}
