export default {
  _meta: { locale: 'en', area: 'landscape', translation: 'source' },
  // The controls.
  'landscape.program_label': 'Program in ruxML',
  'landscape.op_label': 'Operation',
  'landscape.op_run': 'Run',
  'landscape.op_replay': 'Replay seeds',
  'landscape.op_sweep': 'Sweep temperatures',
  'landscape.op_compare': 'Compare with classical methods',
  'landscape.seed_label': 'Seed',
  'landscape.seed': 'seed',
  'landscape.temperature_label': 'Starting temperature',
  'landscape.temperature': 'temperature',
  'landscape.temperature_placeholder': 'the program’s',
  'landscape.run': 'Run',
  'landscape.run_title': 'Run the job on the reference, and check its receipt here',

  // The lines of a result.
  'landscape.start': 'Write a program, or run the example.',
  'landscape.running': 'Running on the reference…',
  'landscape.refused': 'Refused: {error}',
  'landscape.member': 'Ran on {member} ({kernels}).',
  'landscape.state_all':
    'State {state}, energy {energy}; all {arrangements} arrangements checked, the lowest {lowest}. Replay digest {replay}.',
  'landscape.state_too_many': 'State {state}, energy {energy}; too many arrangements to check them all. Replay digest {replay}.',
  'landscape.replay':
    '{seeds} seeds, one line each: the seed, a digest of its answer, the state, its energy, the verdict, the accumulates, the replay digest.',
  'landscape.sweep': '{n} temperatures, the same budget at each.',
  'landscape.best': 'best {energy}',
  'landscape.mean': 'mean {energy}',
  'landscape.target_exact': 'Target {target}, from every arrangement.',
  'landscape.target_found': 'Target {target}, the lowest any solver found.',
  'landscape.at_target': '{reached}/{runs} at target',
  'landscape.operations': '{n} operations a run',

  // The receipt line.
  'landscape.form_rules': 'the rules of kiv.zuverur.landscape/1, as the engine’s landscape answer checks set them out',
  'landscape.this_engine': 'this engine',
  'landscape.recomputed': ', and its energy and plan are its program’s',
  'landscape.sealed': 'Sealed by {signer}; the seal verifies here, the answer holds every rule of its form ({rules}){recomputed}.',
  'landscape.unread': 'unread',
  'landscape.problems': ' ({problems})',
  'landscape.does_not_verify': 'Its receipt DOES NOT VERIFY here: {reasons}{problems}.',
};
