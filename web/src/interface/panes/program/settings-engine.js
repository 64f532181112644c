// The job settings' asks of the engine: the methods of the place runs go to, in the method
// list, and the plan line of the job as it stands. A module the settings load with the first
// of them (job-settings.js), so that the page's first script holds neither.
import { element } from '../../views/dom.js';
import { AUTO, methodName } from './job-request.js';
import { callFailed } from '../../../engine/failures.js';
import { readPlan } from '../../../engine/answers/programs/plan.js';
import { readMethods } from '../../../engine/answers/programs/methods.js';

// The method list's choices after "auto": every method of a read `methods` answer that can
// run; none when the answer did not read.
export function methodChoices(read, text) {
  return (read.ok ? read.value.methods : [])
    .filter((m) => m.available)
    .map((m) => ({
      value: m.method,
      label: text('frame.method_reach', { method: methodName(m.method, text), n: m.max_qubits }),
    }));
}

export const MESSAGE_CUT = 90;

// A message cut to its first 90 characters, with "…" when it was longer.
export function cutMessage(message) {
  const all = String(message);
  return all.length > MESSAGE_CUT ? `${all.slice(0, MESSAGE_CUT)}…` : all;
}

const MIB = 2 ** 20;

// The plan line of a plan answer: {text, title}.
export function planLine(plan, text) {
  return {
    text: text('frame.plan', { method: methodName(plan.method, text), mib: Math.round(plan.memory_bytes / MIB) }),
    title: plan.why,
  };
}

// The methods of the client a run goes to; the method chosen stays when it is still offered.
export async function refreshMethods(settings) {
  const { nodes, text } = settings;
  const remembered = settings.asked ?? nodes.method.value;
  const place = settings.where();
  let source = settings.engine;
  if (place === 'service' && settings.serviceEngine) source = settings.serviceEngine;
  if (place === 'hardware' && settings.hardwareEngine()) source = settings.hardwareEngine();
  let answer;
  try {
    answer = await source.methods();
  } catch {
    // The list keeps the methods it offers: "auto" is always there and lets the engine choose.
    return;
  }
  const choices = methodChoices(readMethods(answer), text);
  nodes.method.replaceChildren(settings.autoOption(), ...choices.map((choice) => element('option', { value: choice.value, text: choice.label })));
  nodes.method.value = choices.some((choice) => choice.value === remembered) ? remembered : AUTO;
  settings.asked = null;
  settings.keep();
}

// The plan line of the job as it stands, here only; only the newest plan lands: one asked
// earlier that answers later is dropped.
export async function refreshPlan(settings) {
  const { nodes, device, text } = settings;
  const mine = settings.plans.ask();
  if (settings.where() !== 'local') {
    nodes.plan.textContent = '';
    nodes.plan.title = '';
    return;
  }
  let answer;
  try {
    answer = readPlan(await settings.engine.plan(settings.request()));
  } catch (failure) {
    answer = callFailed(failure);
  }
  if (!settings.plans.isNewest(mine)) return;
  if (!answer.ok) {
    nodes.plan.textContent = cutMessage(answer.error);
    nodes.plan.title = answer.error;
    device?.showPlacement?.(null, null);
    return;
  }
  const plan = answer.value;
  const line = planLine(plan, text);
  nodes.plan.textContent = line.text;
  nodes.plan.title = line.title;
  device?.showPlacement?.(plan.target?.placement ?? null, plan.target?.noise ?? null);
}
