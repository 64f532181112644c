// The job settings under the editor: shots, seed, method, observables, amplitudes, the noise
// inputs with the mitigation list, and the plan line; with the examples list of the header.
// They build the job request a run sends and fill themselves back from a request.
import { element } from '../../views/dom.js';
import { EXAMPLES, exampleById, exampleRequest, exampleShows, exampleTitle } from './examples.js';
import {
  AUTO,
  MITIGATIONS,
  NOISE_CHANNELS,
  buildRequest,
  cutMessage,
  fieldsOf,
  methodChoices,
  planLine,
  targetChosen,
} from './job-request.js';
import { messageOf } from '../../../engine/operations.js';
import { text as pageText } from '../../texts/index.js';

export const PLAN_DELAY_MS = 250;

// The device picker's values, whether it offers them as members or as calls.
export const pickerValue = (member) => (typeof member === 'function' ? member() : member);

// A replacement of the editor text made at once, where no versions pane reviews it.
export async function replaceAtOnce(_origin, change) {
  await change();
  return true;
}

// The mitigation list's label, English in every language like its choices.
const MITIGATE_LABEL = 'Mitigate';

function field(label, control, labelAttributes = {}) {
  return element('label', { class: 'vl-field' }, element('span', { ...labelAttributes, text: label }), control);
}

function numberInput(id, placeholder, extra = {}) {
  return element('input', {
    id,
    class: 'vl-input',
    type: 'number',
    min: 0,
    step: 1,
    inputmode: 'numeric',
    placeholder,
    ...extra,
  });
}

function textInput(id, placeholder) {
  return element('input', {
    id,
    class: 'vl-input',
    type: 'text',
    placeholder,
    autocomplete: 'off',
    autocapitalize: 'off',
    spellcheck: 'false',
  });
}

// engine: the frame engine; serviceEngine: the job-service client, or none; where (): "local",
// "service" or "hardware"; program () / setProgram (text): the editor text; device: the
// device-target picker, or none; hardwareEngine (): the provider client once it is in, or none
// (its method list is empty: only "auto" runs on hardware); replaceWithOrigin (origin, change, name): the frame's, answering
// whether the change was made; shows (text): the line above the editor.
export function jobSettings({
  engine,
  serviceEngine = null,
  where = () => 'local',
  program,
  setProgram,
  device = null,
  hardwareEngine = () => null,
  replaceWithOrigin = replaceAtOnce,
  shows = () => {},
  text = pageText,
} = {}) {
  const shots = numberInput('vl-shots', '1024');
  const seed = numberInput('vl-seed', '1');
  const method = element(
    'select',
    { id: 'vl-method', class: 'vl-select' },
    element('option', { value: AUTO, title: text('frame.auto_title'), text: text('frame.auto') }),
  );
  const observables = textInput('vl-obs', 'Z0 Z1, 0.5 X2');
  const amplitudes = textInput('vl-amps', '000, 111');
  const noiseInputs = Object.fromEntries(
    NOISE_CHANNELS.map((channel) => [
      channel,
      element('input', {
        id: `vl-noise-${channel}`,
        class: 'vl-input',
        type: 'number',
        min: 0,
        max: 1,
        step: 0.001,
        placeholder: '0',
        'data-noise': channel,
      }),
    ]),
  );
  const mitigate = element(
    'select',
    { id: 'vl-mitigate', class: 'vl-select', lang: 'en' },
    MITIGATIONS.map(([value, label]) => element('option', { value, text: label })),
  );
  const noiseNote = element('p', { id: 'vl-noise-note', class: 'vl-note', hidden: true, text: text('frame.device_noise') });
  const noise = element(
    'details',
    { class: 'vl-noise' },
    element('summary', { text: text('frame.noise') }),
    noiseNote,
    element(
      'div',
      { class: 'vl-row' },
      NOISE_CHANNELS.map((channel) => field(text(`noise.${channel}`), noiseInputs[channel])),
      field(MITIGATE_LABEL, mitigate, { lang: 'en' }),
    ),
  );
  const plan = element('div', { id: 'vl-plan', class: 'vl-note' });
  const node = element(
    'div',
    { class: 'vl-job' },
    element(
      'div',
      { class: 'vl-row' },
      field(text('frame.shots'), shots),
      field(text('frame.seed'), seed),
      field(text('frame.method'), method),
    ),
    element(
      'div',
      { class: 'vl-row' },
      field(text('frame.observables'), observables),
      field(text('frame.amplitudes'), amplitudes),
    ),
    noise,
    device?.node ?? null,
    plan,
  );

  const target = () => (device ? pickerValue(device.target) : null);

  function request() {
    return buildRequest({
      qasm: program(),
      shots: shots.value,
      seed: seed.value,
      observables: observables.value,
      amplitudes: amplitudes.value,
      noise: Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, noiseInputs[channel].value])),
      method: method.value,
      mitigate: mitigate.value,
      target: target(),
    });
  }

  const offered = (select) => Array.from(select.options, (option) => option.value);

  function fill(job) {
    const fields = fieldsOf(job, { methods: offered(method), mitigations: offered(mitigate) });
    setProgram(fields.qasm);
    shots.value = fields.shots;
    seed.value = fields.seed;
    observables.value = fields.observables;
    amplitudes.value = fields.amplitudes;
    for (const channel of NOISE_CHANNELS) noiseInputs[channel].value = fields.noise[channel];
    method.value = fields.method;
    mitigate.value = fields.mitigate;
    if (fields.noiseOpen) noise.open = true;
    if (targetChosen(fields.target) && device) {
      Promise.resolve()
        .then(() => device.set?.(fields.target))
        .catch(() => {});
      if (device.node && 'open' in device.node) device.node.open = true;
    }
  }

  // A device chosen (or none): its noise replaces the hand-set noise.
  function targetChanged(value) {
    const on = targetChosen(value);
    for (const input of Object.values(noiseInputs)) input.disabled = on;
    noiseNote.hidden = !on;
    refreshPlan();
  }

  async function refreshMethods() {
    const remembered = method.value;
    const place = where();
    let source = engine;
    if (place === 'service' && serviceEngine) source = serviceEngine;
    if (place === 'hardware' && hardwareEngine()) source = hardwareEngine();
    let answer;
    try {
      answer = await source.methods();
    } catch {
      return;
    }
    const choices = methodChoices(answer, text);
    method.replaceChildren(
      element('option', { value: AUTO, title: text('frame.auto_title'), text: text('frame.auto') }),
      ...choices.map((choice) => element('option', { value: choice.value, text: choice.label })),
    );
    method.value = choices.some((choice) => choice.value === remembered) ? remembered : AUTO;
  }

  // Only the newest plan lands: one asked earlier that answers later is dropped.
  let planning = 0;
  async function refreshPlan() {
    const mine = ++planning;
    if (where() !== 'local') {
      plan.textContent = '';
      plan.title = '';
      return;
    }
    try {
      const answer = await engine.plan(request());
      if (mine !== planning) return;
      const line = planLine(answer, text);
      plan.textContent = line.text;
      plan.title = line.title;
      device?.showPlacement?.(answer?.target?.placement ?? null, answer?.target?.noise ?? null);
    } catch (failure) {
      if (mine !== planning) return;
      const message = messageOf(failure);
      plan.textContent = cutMessage(message);
      plan.title = message;
      device?.showPlacement?.(null, null);
    }
  }

  let planTimer = null;
  function schedulePlan() {
    clearTimeout(planTimer);
    planTimer = setTimeout(refreshPlan, PLAN_DELAY_MS);
  }
  for (const control of [shots, seed, method, observables, amplitudes, mitigate, ...Object.values(noiseInputs)]) {
    control.addEventListener('input', schedulePlan);
    if (control.tagName === 'SELECT') control.addEventListener('change', schedulePlan);
  }

  // The header's examples list: choosing one loads it and goes back to "Examples…".
  const examples = element(
    'select',
    { id: 'vl-example', class: 'vl-select', 'aria-label': text('frame.examples_label') },
    element('option', { value: '', text: text('frame.examples') }),
    EXAMPLES.map((example) => element('option', { value: example.id, text: exampleTitle(example, text) })),
  );

  async function loadExample(id) {
    const example = exampleById(id);
    if (!example) return false;
    const title = exampleTitle(example, text);
    const done = await replaceWithOrigin(`the example ${title}`, () => fill(exampleRequest(example)), title);
    if (done) shows(exampleShows(example, text));
    return done;
  }

  examples.addEventListener('change', () => {
    const id = examples.value;
    examples.value = '';
    loadExample(id);
  });

  return {
    node,
    examples,
    plan,
    request,
    fill,
    loadExample,
    targetChanged,
    refreshMethods,
    refreshPlan,
    schedulePlan,
  };
}
