// The job settings under the editor: shots, seed, method, observables, amplitudes, the noise
// inputs with the mitigation list, and the plan line; with the examples list of the header.
// They build the job request a run sends and fill themselves back from a request. What is
// typed into them is kept in this browser at every change, so that the page loaded again (a
// language chosen, a reload, a web process that died) gives it back with the draft.
import { element } from '../../views/dom.js';
import { keptRecord } from '../../stores/set-aside.js';
import { fields, flag, oneOf, readShape, text as textShape } from '../../stores/record-shape.js';
import { EXAMPLES, exampleById, exampleRequest, exampleShows, exampleTitle } from './examples.js';
import { AUTO, MITIGATIONS, NOISE_CHANNELS, buildRequest, fieldsOf, pickerValue, replaceAtOnce, targetChosen } from './job-request.js';
import { messageOf } from '../../../engine/failures.js';
import { newestOnly } from './program-state.js';
import { paneTextsReady, text as pageText } from '../../texts/index.js';

export const PLAN_DELAY_MS = 250;
export const SETTINGS_KEY = 'kiv.velmora.job-settings';

const TYPED_FIELDS = ['shots', 'seed', 'observables', 'amplitudes'];

// Kept settings read whole: each field a text as typed, the mitigation one the list offers,
// the noise a text per channel, the fold's state a flag. What they hold under other names, at
// the top and in the noise, is kept beside them on every write (../../stores/set-aside.js),
// never in the fields or a request.
const SETTINGS = fields({
  ...Object.fromEntries([...TYPED_FIELDS, 'method'].map((name) => [name, textShape])),
  mitigate: oneOf(...MITIGATIONS),
  noise: fields(Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, textShape]))),
  noise_open: flag,
});
export const readKeptSettings = (v) => readShape(SETTINGS, v);
export const isTypedSettings = (v) => readKeptSettings(v).ok;

function field(label, control) {
  return element('label', { class: 'vl-field' }, element('span', { text: label }), control);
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

// The settings' controls, the noise fold and the plan line, in their block.
function settingsNodes(text, device) {
  const shots = numberInput('vl-shots', '1024');
  const seed = numberInput('vl-seed', '1');
  const method = element('select', { id: 'vl-method', class: 'vl-select' }, autoOption(text));
  const observables = textInput('vl-obs', 'Z0 Z1, 0.5 X2');
  const amplitudes = textInput('vl-amps', '000, 111');
  const noiseInputs = Object.fromEntries(
    NOISE_CHANNELS.map((channel) => [
      channel,
      element('input', { id: `vl-noise-${channel}`, class: 'vl-input', type: 'number', min: 0, max: 1, step: 0.001, placeholder: '0', 'data-noise': channel }),
    ]),
  );
  const mitigate = element(
    'select',
    { id: 'vl-mitigate', class: 'vl-select' },
    MITIGATIONS.map((value) => element('option', { value, text: text(`frame.mitigation_${value}`) })),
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
      field(text('frame.mitigate'), mitigate),
    ),
  );
  const plan = element('div', { id: 'vl-plan', class: 'vl-note' });
  const node = element(
    'div',
    { class: 'vl-job' },
    element('div', { class: 'vl-row' }, field(text('frame.shots'), shots), field(text('frame.seed'), seed), field(text('frame.method'), method)),
    element('div', { class: 'vl-row' }, field(text('frame.observables'), observables), field(text('frame.amplitudes'), amplitudes)),
    noise,
    device?.node ?? null,
    plan,
  );
  return { node, shots, seed, method, observables, amplitudes, noiseInputs, mitigate, noiseNote, noise, plan };
}

const autoOption = (text) => element('option', { value: AUTO, title: text('frame.auto_title'), text: text('frame.auto') });
const offered = (select) => Array.from(select.options, (option) => option.value);

function request(settings) {
  const { nodes, device } = settings;
  return buildRequest({
    qasm: settings.program(),
    shots: nodes.shots.value,
    seed: nodes.seed.value,
    observables: nodes.observables.value,
    amplitudes: nodes.amplitudes.value,
    noise: Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, nodes.noiseInputs[channel].value])),
    method: nodes.method.value,
    mitigate: nodes.mitigate.value,
    target: device ? pickerValue(device.target) : null,
  });
}

function fill(settings, job) {
  const { nodes, device, text } = settings;
  const fields = fieldsOf(job, { methods: offered(nodes.method), mitigations: offered(nodes.mitigate) });
  // The same text again is no edit (an example's program shows before its settings are in).
  if (settings.program() !== fields.qasm) settings.setProgram(fields.qasm);
  nodes.shots.value = fields.shots;
  nodes.seed.value = fields.seed;
  nodes.observables.value = fields.observables;
  nodes.amplitudes.value = fields.amplitudes;
  for (const channel of NOISE_CHANNELS) nodes.noiseInputs[channel].value = fields.noise[channel];
  nodes.method.value = fields.method;
  nodes.mitigate.value = fields.mitigate;
  if (fields.noiseOpen) nodes.noise.open = true;
  settings.asked = null;
  settings.keep();
  if (targetChosen(fields.target) && device) {
    Promise.resolve()
      .then(() => device.set?.(fields.target))
      .catch((failure) => settings.shows(text('frame.target_not_set', { error: messageOf(failure) })));
    if (device.node && 'open' in device.node) device.node.open = true;
  }
}

// The settings as typed, each field as its text: a value a run would refuse is kept too. A
// method asked for before the list offers it counts as chosen.
function typed(settings) {
  const { nodes } = settings;
  return {
    ...Object.fromEntries(TYPED_FIELDS.map((name) => [name, nodes[name].value])),
    method: settings.asked ?? nodes.method.value,
    mitigate: nodes.mitigate.value,
    noise: Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, nodes.noiseInputs[channel].value])),
    noise_open: nodes.noise.open,
  };
}

// Typed settings back in their fields. A method the list does not offer yet is chosen once
// the list of the place runs go to comes (`refreshMethods`).
function restore(settings, kept) {
  const { nodes } = settings;
  for (const name of TYPED_FIELDS) nodes[name].value = kept[name];
  for (const channel of NOISE_CHANNELS) nodes.noiseInputs[channel].value = kept.noise[channel];
  if (offered(nodes.mitigate).includes(kept.mitigate)) nodes.mitigate.value = kept.mitigate;
  if (offered(nodes.method).includes(kept.method)) nodes.method.value = kept.method;
  else settings.asked = kept.method;
  nodes.noise.open = kept.noise_open;
}

// The settings kept in this browser (../../stores/set-aside.js keptRecord): a text that does
// not read is set aside as it was, and the settings start afresh. The note under the settings
// that says so, and that a change was not kept, comes as a module only while a text is kept
// aside or once a change is refused, as seldom happens.
function keptSettings({ store, save, text, node }) {
  const kept = keptRecord(SETTINGS_KEY, { store, read: readKeptSettings });
  let noted = false;
  const note = () => {
    if (noted) return;
    noted = true;
    Promise.all([import('./settings-aside.js'), paneTextsReady()]).then(([m]) => m.settingsSetAside({ asides: kept.asides(), save, text, node, record: kept }));
  };
  if (kept.asides().length > 0) note();
  kept.watch((refused) => refused && note());
  return kept;
}

// The method list and the plan line ask the engine: their module (settings-engine.js) comes
// with the first of them. One that cannot be loaded leaves the list as it is ("auto" lets the
// engine choose) and the plan line unsaid.
const refreshing = (name) => (settings) =>
  import('./settings-engine.js')
    .then((m) => m[name](settings))
    // Nothing to show without it: see above.
    .catch(() => {});
const refreshMethods = refreshing('refreshMethods');
const refreshPlan = refreshing('refreshPlan');

// A device chosen (or none): its noise replaces the hand-set noise.
function targetChanged(settings, value) {
  const on = targetChosen(value);
  for (const input of Object.values(settings.nodes.noiseInputs)) input.disabled = on;
  settings.nodes.noiseNote.hidden = !on;
  refreshPlan(settings);
}

// The header's examples list: choosing one loads it and goes back to "Examples…".
function examplesList(text, load) {
  const examples = element(
    'select',
    { id: 'vl-example', class: 'vl-select', 'aria-label': text('frame.examples_label') },
    element('option', { value: '', text: text('frame.examples') }),
    EXAMPLES.map((example) => element('option', { value: example.id, text: exampleTitle(example, text) })),
  );
  examples.addEventListener('change', () => {
    const id = examples.value;
    examples.value = '';
    load(id);
  });
  return examples;
}

async function loadExample(settings, id) {
  const { text } = settings;
  const example = exampleById(id);
  if (!example) return false;
  const title = exampleTitle(example, text);
  const done = await settings.replaceWithOrigin(text('frame.origin_example', { title }), () => fill(settings, exampleRequest(example)), title);
  if (done) settings.shows(exampleShows(example, text));
  return done;
}

// engine: the frame engine; serviceEngine: the job-service client, or none; where (): "local",
// "service" or "hardware"; program () / setProgram (text): the editor text; device: the
// device-target picker, or none; hardwareEngine (): the provider client once it is in, or none
// (its method list is empty: only "auto" runs on hardware); replaceWithOrigin (origin, change, name): the frame's, answering
// whether the change was made; shows (text): the line above the editor; store: the page's
// local storage unless given; save (name, text, type): the frame's, for settings set aside.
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
  store,
  save = async (name) => name,
  text = pageText,
} = {}) {
  const nodes = settingsNodes(text, device);
  const kept = keptSettings({ store, save, text, node: nodes.node });
  const settings = { nodes, engine, serviceEngine, where, program, setProgram, device, hardwareEngine, replaceWithOrigin, shows, text, plans: newestOnly(), asked: null };
  settings.request = () => request(settings);
  settings.autoOption = () => autoOption(text);
  // asked: a method kept from before that the list does not offer yet, chosen once it does.
  // A refused write leaves the settings on the page alone.
  settings.keep = () => kept.write(typed(settings));
  let planTimer = null;
  const schedulePlan = () => {
    clearTimeout(planTimer);
    planTimer = setTimeout(() => refreshPlan(settings), PLAN_DELAY_MS);
  };
  const { shots, seed, method, observables, amplitudes, mitigate, noiseInputs } = nodes;
  // Kept at every change; a method the person chooses is theirs, whatever was asked for
  // before the list came.
  const typedNow = (event) => {
    if (event.target === method) settings.asked = null;
    settings.keep();
  };
  for (const control of [shots, seed, method, observables, amplitudes, mitigate, ...Object.values(noiseInputs)]) {
    control.addEventListener('input', schedulePlan);
    control.addEventListener('input', typedNow);
    if (control.tagName === 'SELECT') control.addEventListener('change', schedulePlan);
  }
  nodes.noise.addEventListener('toggle', typedNow);
  return {
    node: nodes.node,
    examples: examplesList(text, (id) => loadExample(settings, id)),
    plan: nodes.plan,
    request: () => request(settings),
    fill: (job) => fill(settings, job),
    // The settings kept in this browser, back in their fields (none kept: nothing changes).
    restoreKept: () => {
      if (kept.value !== null) restore(settings, kept.value);
    },
    loadExample: (id) => loadExample(settings, id),
    targetChanged: (value) => targetChanged(settings, value),
    refreshMethods: () => refreshMethods(settings),
    refreshPlan: () => refreshPlan(settings),
    schedulePlan,
  };
}
