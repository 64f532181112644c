// The reader of `layout`'s answer: the circuit's columns as the diagram draws them. Every
// member the engine gave is kept; checked are the qubit count (a whole number), the columns (a
// list of lists of items, each item's cells a list of [qubit, label], `joined` true or false,
// `op` the operation's index or null for a mark that is no operation) and the legend (a list).
// An answer carrying an error is that failure.
import { isObject, listMember, objectAnswer, refusal, unreadable } from './shape.js';

function readItem(item) {
  if (!isObject(item)) throw unreadable('layout', 'an item of a column is not an object');
  const cells = listMember('layout', item, 'cells');
  if (!cells.every((cell) => Array.isArray(cell) && Number.isInteger(cell[0]))) throw unreadable('layout', 'a cell is not [qubit, label]');
  const op = Number.isInteger(item.op) ? item.op : null;
  return { ...item, cells: cells.map(([qubit, label]) => [qubit, String(label ?? '')]), joined: item.joined === true, op };
}

export function readLayout(answer) {
  const given = objectAnswer('layout', answer);
  const refused = refusal(given);
  if (refused !== null) throw new Error(refused);
  if (!Number.isInteger(given.qubits) || given.qubits < 0) throw unreadable('layout', '"qubits" is not a whole number');
  const columns = listMember('layout', given, 'columns').map((column) => {
    if (!Array.isArray(column)) throw unreadable('layout', 'a column is not a list');
    return column.map(readItem);
  });
  return { ...given, columns, legend: listMember('layout', given, 'legend') };
}
