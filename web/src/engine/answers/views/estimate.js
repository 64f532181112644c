// The reader of `estimate`'s answer: the signed job document (kept whole, as `estimate_verify`
// checks its seals) and its result, whose parts the view reads checked as objects (the
// counts, the error split, the code model, the options, the headline estimate) and the
// frontier as a list of points. A result the engine refused is that failure.
import { isObject, listMember, objectAnswer, objectMember, refusal, unreadable } from './shape.js';

export function readEstimate(answer) {
  const job = objectAnswer('estimate', answer);
  const result = objectMember('estimate', job, 'result');
  const refused = refusal(result);
  if (refused !== null) throw new Error(refused);
  const frontier = listMember('estimate', result, 'frontier');
  if (!frontier.every(isObject)) throw unreadable('estimate', 'a point of the frontier is not an object');
  const options = objectMember('estimate', result, 'options');
  return {
    job,
    result: {
      ...result,
      counts: objectMember('estimate', result, 'counts'),
      epsilon: objectMember('estimate', result, 'epsilon'),
      calibration: objectMember('estimate', result, 'calibration'),
      options: { ...options, qubit: objectMember('estimate', options, 'qubit') },
      estimate: objectMember('estimate', result, 'estimate'),
      frontier: frontier.map((point) => ({ ...point, headline: point.headline === true })),
    },
  };
}
