// The frame area's words the page needs from its start: the header, the footer, the program
// pane, the editor and the job settings. The words only the panes and views use are in
// frame-panes.js, loaded with the first of them to open.
export default {
  _meta: { locale: 'en', area: 'frame', translation: 'source' },

  // The header, the footer and the frame's own sentences.
  'frame.run': '▶ Run',
  'frame.this_computer': 'This computer',
  'frame.this_browser': 'This browser',
  'frame.the_service': 'The service',
  'frame.velmora': 'Velmora',
  'frame.run_on': 'Run on',
  'frame.choose_first': 'Choose on the proposal under review first.',
  'frame.from_link': 'The program from the link.',
  'frame.signs_as': 'Signs as {did}… ({whose})',
  'frame.key_made_browser': 'a key made for this browser',
  'frame.service_silent': 'The service did not answer',
  'frame.history_unread': 'The run history could not be read: {error}',
  'frame.hardware_unloaded': 'Runs on your hardware could not be loaded: {error}',
  'frame.machine_assisted':
    "This interface's words are a machine-assisted translation, to be reviewed by a fluent reader.",

  // The program and circuit panes.
  'frame.program': 'Program',
  'frame.review_label': 'A proposal to review',
  'frame.open': 'Open',
  'frame.save': 'Save',
  'frame.copy_link': 'Copy link',
  'frame.copy_link_title': 'A link with the program in its fragment, which no server sees',
  'frame.copied': 'Copied a link with the program in its fragment, which no server sees.',
  'frame.saved': 'Saved {path}.',
  'frame.engine_not_loaded': 'engine not loaded',
  'frame.lint': '{qubits} · {gates}',
  'frame.qubits_one': '{n} qubit',
  'frame.qubits': '{n} qubits',
  'frame.gates_one': '{n} gate',
  'frame.gates': '{n} gates',
  'frame.lint_at': ' at {values}',
  'frame.lint_dynamic': ' · measures in the middle',
  'frame.problem': 'problem',
  'frame.no_rewrite': 'The engine has no rewrite for that one now; the program may have changed.',
  'frame.fix_blocked':
    'Your rules block that fix: it would change what they hold. {version} in Versions keeps it.',
  'frame.fixed_shows': 'Fixed: {message}. The engine checked the result: {why}.',
  'frame.fixed': 'Fixed, as {version}. Undo brings the lines back.',
  'frame.opened': 'Opened {name}.',
  'frame.target_not_set': 'The device of this job was not chosen: {error}',
  'frame.opened_from':
    'Opened {name}, read from {format} as OpenQASM 3 (written back and checked: {check}). Notes: {notes}.',
  'frame.open_refused': '{name} does not read as {format}: {error}',
  'frame.no_notes': 'none',

  // The editor and the language list.
  'frame.editor_label': 'The OpenQASM program. Tab indents; press Escape, then Tab, to leave the editor',
  'frame.pane_loading': 'Loading…',
  'frame.pane_unloaded': 'This part of the page could not be loaded: {error}',
  'frame.language': 'Language',

  // The job settings.
  'frame.examples_label': 'Load an example',
  'frame.examples': 'Examples…',
  'frame.shots': 'Shots',
  'frame.seed': 'Seed',
  'frame.auto_title': 'The strongest method the program admits',
  'frame.method': 'Method',
  'frame.observables': 'Observables',
  'frame.amplitudes': 'Amplitudes',
  'frame.device_noise': 'A device is chosen: the noise is the device’s own, from its calibration.',
  'frame.noise': 'Noise',
  'frame.auto': 'auto',
  'frame.plan': '{method} · {mib} MiB at most',
  'frame.method_reach': '{method} (to {n} qubits)',
  'method.exact': 'Exact state vector',
  'method.statevector': 'State vector, double precision',
  'method.statevector_single': 'State vector on the GPU, single precision',
  'method.stabilizer': 'Stabilizer tableau',
  'method.pauli': 'Sparse Pauli dynamics',
  'method.mps': 'Matrix product state',
  'method.tensor_network': 'Tensor network',
  'method.cutrank': 'Cut-rank sum',
  'method.cutrank_single': 'Cut-rank sum on the GPU, single precision',
  'method.stabilizer_rank': 'Stabilizer-rank sum',
  'method.density_matrix': 'Density matrix',
  'method.trajectories': 'Trajectories',
  'noise.depolarizing_1q': 'one-qubit depolarizing',
  'noise.depolarizing_2q': 'two-qubit depolarizing',
  'noise.amplitude_damping': 'amplitude damping',
  'noise.dephasing': 'dephasing',
  'noise.readout': 'readout flips',

  // The run and the result view.
  'frame.key_computer': 'this computer’s key',
};
