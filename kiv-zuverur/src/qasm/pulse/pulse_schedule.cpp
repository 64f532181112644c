/*
 * Writes a schedule as a JSON document, along with the two facts it derives for it: how long each
 * instruction lasts and which qubits are played on. Records point to each other by index
 * (instruction to frame, frame to port, play to waveform, capture to bit), and `to_json` follows
 * those links with `at()`, so a bad index throws instead of reading out of bounds. The ordered
 * JSON type keeps keys as they are inserted, so the order of the assignments is the order in the
 * output.
 */
#include "qasm/pulse/pulse_schedule.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kiv_zuverur::qasm::pulse {

namespace {

using Json = nlohmann::ordered_json;

// A double as the document writes it: null when it is not finite.
Json schedule_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json port_json(const Port& port) {
  Json p = Json::object();
  p["name"] = port.name;
  p["kind"] = kind_word(port.kind);
  p["qubit"] = port.qubit;
  return p;
}

// The port's name, qubit and kind are copied into the frame's record, so a reader of the document
// need not look the port up.
Json frame_json(const Frame& frame, const std::vector<Port>& ports) {
  const Port& port = ports.at(frame.port);
  Json f = Json::object();
  f["name"] = frame.name;
  f["port"] = port.name;
  f["qubit"] = port.qubit;
  f["kind"] = kind_word(port.kind);
  f["frequency_hz"] = schedule_number(frame.frequency_hz);
  f["phase"] = schedule_number(frame.phase);
  return f;
}

Json waveform_json(const Waveform& waveform) {
  Json samples = Json::array();
  for (const Sample& s : waveform.samples) {
    // Each sample becomes a pair, real part first: 0.5 + 0.25i is written as [0.5, 0.25].
    samples.push_back(Json::array({schedule_number(s.re), schedule_number(s.im)}));
  }
  Json w = Json::object();
  w["name"] = waveform.name;
  w["length"] = waveform.samples.size();
  w["samples"] = std::move(samples);
  return w;
}

Json call_json(const Call& call) {
  Json params = Json::array();
  for (double p : call.params) params.push_back(schedule_number(p));
  Json c = Json::object();
  c["name"] = call.name;
  c["qubits"] = call.qubits;
  c["params"] = std::move(params);
  c["start"] = call.start;
  c["end"] = call.end;
  c["line"] = call.line;
  return c;
}

}  // namespace

std::string_view kind_word(PortKind kind) {
  switch (kind) {
    case PortKind::Drive: return "drive";
    case PortKind::Measure: return "measure";
    case PortKind::Acquire: return "acquire";
  }
  // Reached only by a value outside the enumerators. Leaving out a `default` lets a compiler warn
  // when a new kind has no case; `op_name` is built the same way.
  return "drive";
}

std::string_view op_name(Op op) {
  switch (op) {
    case Op::Play: return "play";
    case Op::Delay: return "delay";
    case Op::ShiftPhase: return "shift_phase";
    case Op::SetPhase: return "set_phase";
    case Op::ShiftFrequency: return "shift_frequency";
    case Op::SetFrequency: return "set_frequency";
    case Op::Capture: return "capture";
    case Op::Barrier: return "barrier";
  }
  return "barrier";
}

// A play's length is its waveform's sample count, not the instruction's own `length` field, so a
// play of a 160-sample waveform lasts 160. Phase and frequency changes and barriers take no time.
std::uint64_t Schedule::length_of(const Instruction& instruction) const {
  switch (instruction.op) {
    case Op::Play: return waveforms.at(instruction.waveform).samples.size();
    case Op::Delay:
    case Op::Capture: return instruction.length;
    default: return 0;
  }
}

Json Schedule::to_json() const {
  Json doc = Json::object();
  doc["dt_ns"] = schedule_number(dt_ns);
  doc["duration"] = duration;
  // Samples times nanoseconds per sample: 320 samples at 0.5 ns give 160 ns.
  doc["duration_ns"] = schedule_number(dt_ns * static_cast<double>(duration));
  doc["grammar"] = grammar ? Json(*grammar) : Json(nullptr);

  Json port_list = Json::array();
  for (const Port& port : ports) port_list.push_back(port_json(port));
  doc["ports"] = std::move(port_list);

  Json frame_list = Json::array();
  for (const Frame& frame : frames) frame_list.push_back(frame_json(frame, ports));
  doc["frames"] = std::move(frame_list);

  Json waveform_list = Json::array();
  for (const Waveform& waveform : waveforms) waveform_list.push_back(waveform_json(waveform));
  doc["waveforms"] = std::move(waveform_list);

  Json instruction_list = Json::array();
  for (const Instruction& ins : instructions) {
    Json i = Json::object();
    i["frame"] = ins.frame;
    i["op"] = op_name(ins.op);
    i["start"] = ins.start;
    i["length"] = length_of(ins);
    i["line"] = ins.line;
    // The keys above are common to all instructions; these depend on the operation, so a reader
    // must look at `op` before expecting them.
    switch (ins.op) {
      case Op::Play:
        i["waveform"] = ins.waveform;
        i["phase"] = schedule_number(ins.phase);
        i["frequency_hz"] = schedule_number(ins.frequency_hz);
        i["carrier"] = schedule_number(ins.carrier);
        break;
      case Op::ShiftPhase:
      case Op::SetPhase:
      case Op::ShiftFrequency:
      case Op::SetFrequency: i["value"] = schedule_number(ins.value); break;
      // Written as the bit's name rather than its index, or null when the capture is tied to no
      // bit.
      case Op::Capture: i["bit"] = ins.bit ? Json(bits.at(*ins.bit)) : Json(nullptr); break;
      case Op::Delay:
      case Op::Barrier: break;
    }
    instruction_list.push_back(std::move(i));
  }
  doc["instructions"] = std::move(instruction_list);

  Json call_list = Json::array();
  for (const Call& call : calls) call_list.push_back(call_json(call));
  doc["calls"] = std::move(call_list);
  doc["bits"] = bits;
  doc["qubits"] = qubits();
  return doc;
}

// Lists the qubits that have at least one instruction, ascending; a port that nothing plays on is
// left out. Instructions on qubits 1, 0, 1 give 0, 1. The sort is needed because `unique` removes
// only neighbours.
std::vector<std::uint32_t> Schedule::qubits() const {
  std::vector<std::uint32_t> found;
  found.reserve(instructions.size());
  for (const Instruction& ins : instructions) found.push_back(ports.at(frames.at(ins.frame).port).qubit);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace kiv_zuverur::qasm::pulse
