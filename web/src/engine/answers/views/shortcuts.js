// The reader of `shortcuts`' answer: each exact classical route with its price, the cheapest
// route for each kind of answer (and for counts, by name), the summary sentence and the closing note (a text or null).
// A program the engine could not read (any refusal) is a value with `unread`, the reason
// (null when it read), as the view says it. Answers {ok: true, value} or {ok: false, error}.
import { answered } from '../reading.js';
import { isObject, listMember, objectAnswer, objectMember, reader, refusal, stop, textOrNull } from './shape.js';

export const readShortcuts = reader((answer) => {
  const given = objectAnswer('shortcuts', answer);
  const refused = refusal(given);
  if (refused !== null) return answered({ unread: refused });
  const routes = listMember('shortcuts', given, 'routes');
  if (!routes.every(isObject)) throw stop('shortcuts', 'a route is not an object');
  const cheapest = objectMember('shortcuts', given, 'cheapest');
  const forCounts = isObject(cheapest.counts) ? cheapest.counts : {};
  return answered({
    ...given,
    ok: true,
    routes: routes.map((route) => ({ ...route, applies: route.applies === true, why: textOrNull(route.why) ?? '' })),
    cheapest,
    // The cheapest route to a sample of counts, the one the table marks best.
    cheapestRoute: textOrNull(forCounts.route),
    summary: textOrNull(given.summary) ?? '',
    note: textOrNull(given.note),
    unread: null,
  });
});
