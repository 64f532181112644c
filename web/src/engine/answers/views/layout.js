// The reader of `layout`'s answer: the circuit's columns as the diagram draws them. Every
// member the engine gave is kept; checked are the qubit count (a whole number), the columns (a
// list of lists of items, each item's cells a list of [qubit, label], `joined` true or false,
// `op` the operation's index or null for a mark that is no operation) and the legend (a list).
// An answer carrying an error is that failure. Answers {ok: true, value} or {ok: false, error}.
import { answered, failed } from '../reading.js';
import { isObject, listMember, objectAnswer, reader, refusal, stop } from './shape.js';

function readItem(item) {
  if (!isObject(item)) throw stop('layout', 'an item of a column is not an object');
  const cells = listMember('layout', item, 'cells');
  if (!cells.every((cell) => Array.isArray(cell) && Number.isInteger(cell[0]))) throw stop('layout', 'a cell is not [qubit, label]');
  const op = Number.isInteger(item.op) ? item.op : null;
  return { ...item, cells: cells.map(([qubit, label]) => [qubit, String(label ?? '')]), joined: item.joined === true, op };
}

export const readLayout = reader((answer) => {
  const given = objectAnswer('layout', answer);
  const refused = refusal(given);
  if (refused !== null) return failed(refused);
  if (!Number.isInteger(given.qubits) || given.qubits < 0) throw stop('layout', '"qubits" is not a whole number');
  const columns = listMember('layout', given, 'columns').map((column) => {
    if (!Array.isArray(column)) throw stop('layout', 'a column is not a list');
    return column.map(readItem);
  });
  return answered({ ...given, columns, legend: listMember('layout', given, 'legend') });
});
