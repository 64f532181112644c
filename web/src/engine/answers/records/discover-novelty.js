// The reader of the engine's `discover_novelty` answer: how far an archive entry is from the
// known constructions, what it rediscovers, what it gains that the specification did not ask
// for. An answer the engine could not give (ok false) fails with its reason; else
// {ok: true, value: {novelty, nearest, rediscovers, unasked}} as the novelty phrases read them.
import { answered, isObject } from '../reading.js';
import { failureOf, isCount, isText, listOf, unreadable } from './members.js';
import { readRediscovery } from '../programs/novelty.js';

const COMMAND = 'discover_novelty';

export function readDiscoverNovelty(answer) {
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  if (answer.ok === false) return unreadable(COMMAND, 'says the entry could not be compared');
  return answered({
    ...answer,
    novelty: isCount(answer.novelty) ? answer.novelty : null,
    nearest: isObject(answer.nearest) && isText(answer.nearest.name) ? answer.nearest : null,
    rediscovers: listOf(answer.rediscovers)
      .filter((r) => isObject(r) && isText(r.name))
      .map(readRediscovery),
    unasked: listOf(answer.unasked).filter(isObject),
  });
}

