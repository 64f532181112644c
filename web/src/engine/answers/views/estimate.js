// The reader of `estimate`'s answer: the signed job document (kept whole, as `estimate_verify`
// checks its seals) and its result, whose parts the view reads checked as objects (the
// counts, the error split, the code model, the options, the headline estimate) and the
// frontier as a list of points. A result the engine refused is that failure. Answers
// {ok: true, value} or {ok: false, error}.
import { answered, failed } from '../reading.js';
import { isObject, listMember, objectAnswer, objectMember, reader, refusal, stop } from './shape.js';

export const readEstimate = reader((answer) => {
  const job = objectAnswer('estimate', answer);
  const result = objectMember('estimate', job, 'result');
  const refused = refusal(result);
  if (refused !== null) return failed(refused);
  const frontier = listMember('estimate', result, 'frontier');
  if (!frontier.every(isObject)) throw stop('estimate', 'a point of the frontier is not an object');
  const options = objectMember('estimate', result, 'options');
  return answered({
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
  });
});
