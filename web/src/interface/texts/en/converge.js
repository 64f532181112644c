export default {
  _meta: { locale: 'en', area: 'converge', translation: 'source' },

  // The sentence from the engine's convergence answer.
  'converge.converging': 'Converging: {why}.',
  'converge.latest': 'Your latest version is {distance} from the model’s proposals in how it is built.',
  'converge.own_one': 'On your own: {n} version, {distance} from them{rest}.',
  'converge.own_many': 'On your own: {n} versions, {distance} from them{rest}.',
  'converge.own_rest': '; the rest {distance}',
  'converge.try_own': 'Try a while on your own: the assistant then only asks.',

  // The block and its switch.
  'converge.chip': 'on your own',
  'converge.title': 'Your own way',
  'converge.end': 'End: let the assistant propose again',
  'converge.start': 'Explore on my own for a while',
  'converge.end_title': 'The assistant, Alternatives and the Workbench may ask the model again',
  'converge.start_title':
    'The assistant only asks; Alternatives and the Workbench do not ask the model; your versions are noted as made on your own',
  'converge.failed': 'Whether your versions converge could not be read: {error}.',
};
