export default {
  _meta: { locale: 'en', area: 'pulse', translation: 'source' },
  // The controls.
  'pulse.draw': 'Draw schedule',
  'pulse.draw_title': 'The program’s schedule on frames, read by the pulse reader',
  'pulse.run': 'Run on the pulse simulator',
  'pulse.run_title': 'Integrate the schedule under the master equation: its readings, the error bound, the receipt',
  'pulse.example': 'Load a pulse example',
  'pulse.example_title': 'A DRAG pulse for x and sx, and a measurement as a readout tone and a capture',
  'pulse.shots': 'shots',

  // The schedule's drawing.
  'pulse.frames': '{n} frames',
  'pulse.frames_one': '{n} frame',
  'pulse.gate_calls': '{n} gate calls',
  'pulse.gate_calls_one': '{n} gate call',
  'pulse.plays': '{n} plays',
  'pulse.plays_one': '{n} play',
  'pulse.captures': '{n} captures',
  'pulse.captures_one': '{n} capture',
  'pulse.schedule_label': 'Pulse schedule: {duration} samples ({ns} ns) on {frames}, {calls}',
  'pulse.call_title': '{call}: samples {start}–{end}, line {line}',
  'pulse.play_title': 'play {waveform} on {frame}: samples {start}–{end} ({samples} samples), phase {phase} rad at {ghz} GHz, line {line}',
  'pulse.capture_title': 'capture on {frame}: samples {start}–{end}{into}, line {line}',
  'pulse.capture_into': ' into {bit}',
  'pulse.barrier_title': 'barrier at sample {start}',
  'pulse.change_title': '{change} at sample {start}, line {line}',
  'pulse.axis': '{duration} samples · {ns} ns at dt = {dt} ns',

  // The lines under the drawing.
  'pulse.start': 'Draw the schedule of a pulse program: OpenPulse calibrations (cal, defcal) on physical qubits.',
  'pulse.invite': 'Load the pulse example to see one.',
  'pulse.reading': 'Reading the program’s calibrations…',
  'pulse.summary': '{duration} samples ({ns} ns) at dt = {dt} ns on {frames}: {plays}, {captures}, {calls}; the schedule is sealed and its seal verifies here.',
  'pulse.summary_fails':
    '{duration} samples ({ns} ns) at dt = {dt} ns on {frames}: {plays}, {captures}, {calls}; the schedule is sealed and its seal DOES NOT VERIFY here.',
  'pulse.integrating': 'Integrating the schedule…',
  'pulse.captured': '{captures}.',
  'pulse.no_capture': 'no capture: the final state read.',
  'pulse.counts': 'Counts {counts}.',
  'pulse.no_counts': 'none (the captures start at different samples)',
  'pulse.steps': '{n} steps',
  'pulse.steps_one': '{n} step',
  'pulse.accuracy':
    'Accuracy {class}: every probability within {bound} of the model’s exact solution (truncation proved {truncation}, rounding estimated {rounding}); {steps} of {step} ns a sample, order {order}.',
  'pulse.result_holds': 'The result is sealed and its seal verifies here.',
  'pulse.result_fails': 'The result is sealed and its seal DOES NOT VERIFY here.',
  'pulse.check_failed': 'The check could not be made: {error}.',
  'pulse.binds':
    'The receipt binds the program {program}, its calibrations {calibrations}, the schedule {schedule}, the device {device} and the final state {state}, the same bits on every platform.',
};
