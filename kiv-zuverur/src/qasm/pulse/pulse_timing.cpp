// Frames and time: the physical qubits of a call, the frames of qubits,
// alignment, appending instructions and advancing frame clocks.
#include <algorithm>
#include <cmath>

#include "qasm/pulse/pulse_lower.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::pulse {

// Turns call operands into qubit numbers, in the order written. An operand that is not a plain
// name has no `name`, and that counts as not physical; past that check `name` is set, so the
// refusal of a repeated qubit can quote it. No operands give an empty list.
diag::Result<std::vector<std::uint32_t>> Lower::physical(const std::vector<ast::Expr>& operands) const {
  std::vector<std::uint32_t> qubits;
  for (const ast::Expr& operand : operands) {
    const auto* name = std::get_if<ast::E::Ident>(&operand.kind);
    const std::optional<std::uint32_t> qubit = name ? is_physical(name->text) : std::nullopt;
    if (!qubit) return fail("Q460", operand.loc, "a pulse program acts on physical qubits ($0, $1, …)");
    if (std::find(qubits.begin(), qubits.end(), *qubit) != qubits.end()) {
      return fail("Q109", operand.loc, name->text + " is named twice");
    }
    qubits.push_back(*qubit);
  }
  return qubits;
}

// Follows each frame to its port and from there to the qubit. The outer loop is over the frames,
// so the result is in order of declaration and holds a frame once, even when several qubits are
// asked for.
std::vector<std::uint32_t> Lower::frames_of(const std::vector<std::uint32_t>& qubits) const {
  std::vector<std::uint32_t> frames;
  for (std::size_t f = 0; f < schedule_.frames.size(); ++f) {
    const std::uint32_t qubit = schedule_.ports[schedule_.frames[f].port].qubit;
    if (std::find(qubits.begin(), qubits.end(), qubit) != qubits.end()) frames.push_back(static_cast<std::uint32_t>(f));
  }
  return frames;
}

// Moves the given frames to the latest of their clocks: with clocks at 100 and 160 both end at
// 160. No clock goes back, and the target is a time one of them already holds, so no length check
// is made here. With `record` each frame also gets a barrier instruction at that time.
void Lower::align(const std::vector<std::uint32_t>& frames, std::uint32_t line, bool record) {
  if (frames.empty()) return;
  std::uint64_t t = 0;
  for (const std::uint32_t f : frames) t = std::max(t, clocks_[f].time);
  for (const std::uint32_t f : frames) clocks_[f].time = t;
  if (!record) return;
  for (const std::uint32_t f : frames) {
    // Past the instruction limit the frames still align; the barrier is
    // only not recorded.
    if (schedule_.instructions.size() >= kMostInstructions) break;
    Instruction barrier;
    barrier.op = Op::Barrier;
    barrier.frame = f;
    barrier.start = t;
    barrier.line = line;
    schedule_.instructions.push_back(barrier);
  }
}

// Aligns the frames of some qubits and also counts the time kept for the qubits themselves, which
// covers a qubit that has no frames. If the frame of $0 stands at 50 and $1 has no frame but a
// kept time of 80, both continue from 80. Returns that common time.
std::uint64_t Lower::align_qubits(const std::vector<std::uint32_t>& qubits, std::uint32_t line, bool record) {
  const std::vector<std::uint32_t> frames = frames_of(qubits);
  std::uint64_t t = 0;
  for (const std::uint32_t f : frames) t = std::max(t, clocks_[f].time);
  for (const std::uint32_t q : qubits) {
    const auto it = qubit_clocks_.find(q);
    if (it != qubit_clocks_.end()) t = std::max(t, it->second);
  }
  // Set before `align` is called, because `align` sees frame clocks only. Without this a later
  // time kept for a qubit would be lost, and the barriers would start too early.
  for (const std::uint32_t f : frames) clocks_[f].time = t;
  align(frames, line, record);
  // Stored for qubits without frames as well, so the next alignment finds the time even though no
  // frame clock carries it.
  for (const std::uint32_t q : qubits) qubit_clocks_[q] = t;
  return t;
}

// Appends an instruction and stamps it with the frame, the frame's current time and the source
// line, replacing whatever the caller had there. It does not move the clock: an instruction that
// takes time must be pushed first and advanced after, or its start would be its end. The index
// returned is how a capture is found again.
diag::Result<std::size_t> Lower::push(std::uint32_t frame, Instruction instruction, const ast::Loc& loc) {
  if (schedule_.instructions.size() >= kMostInstructions) {
    return fail("Q458", loc, "the schedule holds more than " + std::to_string(kMostInstructions) + " instructions");
  }
  instruction.frame = frame;
  instruction.start = clocks_[frame].time;
  instruction.line = static_cast<std::uint32_t>(loc.line);
  schedule_.instructions.push_back(instruction);
  return schedule_.instructions.size() - 1;
}

diag::Result<Unit> Lower::advance(std::uint32_t frame, std::uint64_t samples, const ast::Loc& loc) {
  const std::uint64_t now = clocks_[frame].time;
  // The sum is held at the largest value instead of wrapping round, as a wrapped sum could be
  // small and pass the limit test below.
  const std::uint64_t later = now > UINT64_MAX - samples ? UINT64_MAX : now + samples;
  // A clock may reach exactly 4194304; one sample more is refused, and the clock then keeps its
  // old time.
  if (later > kMostSamplesPerFrame) {
    return fail("Q458", loc,
                "the schedule runs past " + std::to_string(kMostSamplesPerFrame) + " samples on " +
                    schedule_.frames[frame].name);
  }
  clocks_[frame].time = later;
  return Unit{};
}

namespace frame_timing {

constexpr double kTwoPi = 6.283185307179586;

// Removes whole turns. Rounding down also brings negative phases up: -π/2 is -0.25 turns, whose
// floor is -1, so one turn is added and 3π/2 results.
double reduced(double phase) { return phase - std::floor(phase / kTwoPi) * kTwoPi; }

// "a number" for a number that is not finite, else the value's kind phrase.
std::string kind_or_number(const V& v) { return std::string(phrase(v.kind)); }

bool finite_number(const V& v) { return v.is(V::Kind::Number) && std::isfinite(v.re); }

}  // namespace frame_timing

// Evaluates an argument that must be a frame and returns its index, which serves both the
// schedule's frames and the clocks. `what` begins the refusal, as in "a play is on a frame, not
// …".
diag::Result<std::uint32_t> Lower::frame_arg(const ast::Expr& e, const Locals& locals, std::string_view what) {
  KIV_TRY(const V v, eval(e, locals));
  if (!v.is(V::Kind::Frame)) {
    return fail("Q457", e.loc, std::string(what) + " is on a frame, not " + std::string(phrase(v.kind)));
  }
  return static_cast<std::uint32_t>(*v.index);
}

// The cycles the carrier has run at the frame's clock, whole cycles dropped. It counts from the
// last frequency change: the samples since then times the cycles per sample, plus the carrier kept
// at that change. At 5.0e6 Hz and 0.5 ns a sample is 0.0025 cycles, so 100 samples after a kept
// 0.9 the sum is 1.15 and the result about 0.15. Time spent in delays or skipped by an alignment
// counts too; the frame's phase is not included.
double Lower::carrier(std::uint32_t frame) const {
  const FrameClock& clock = clocks_[frame];
  const double elapsed = static_cast<double>(clock.time - clock.changed_at);
  const double c = elapsed * ((options_.dt_ns * 1e-9) * clock.frequency) + clock.carrier_at_change;
  return c - std::floor(c);
}

diag::Result<Unit> Lower::set_frequency(std::uint32_t frame, double hertz, const ast::Loc& loc) {
  // Written as the negation of `>=` so that a NaN, for which every comparison is false, is refused
  // here as well.
  if (!(hertz >= 0.0) || !std::isfinite(hertz)) {
    return fail("Q457", loc, "a frame's frequency is a number of hertz, 0 or more, not " + text::display(hertz));
  }
  FrameClock& clock = clocks_[frame];
  // Must come before the next two lines: `carrier` reads the old frequency and the old time of
  // change. Keeping its result makes the carrier run on without a jump, with the new frequency
  // counting from this moment.
  clock.carrier_at_change = carrier(frame);
  clock.changed_at = clock.time;
  clock.frequency = hertz;
  return Unit{};
}

// Gives a port its kind and qubit. An entry in the job's map wins and may have any name; without
// one the name has to be d, m or a followed by a qubit number.
diag::Result<Unit> Lower::declare_port(const std::string& name, const ast::Loc& loc) {
  Port port{name, PortKind::Drive, 0};
  const auto mapped = std::find_if(options_.ports.begin(), options_.ports.end(),
                                   [&](const Port& p) { return p.name == name; });
  if (mapped != options_.ports.end()) {
    port = *mapped;
  } else {
    const char first = name.empty() ? '\0' : name[0];
    // The name's tail is read as a physical qubit: d12 becomes $12, so the port reaches qubit 12.
    const std::optional<std::uint32_t> qubit = name.empty() ? std::nullopt : is_physical("$" + name.substr(1));
    if ((first != 'd' && first != 'm' && first != 'a') || !qubit) {
      return fail("Q457", loc,
                  "the port " + name +
                      " reaches no qubit: name drive ports d0, d1, …, measurement ports m0, … and acquisition ports "
                      "a0, …, or map it in the job's pulse.ports");
    }
    port.kind = first == 'd' ? PortKind::Drive : first == 'm' ? PortKind::Measure : PortKind::Acquire;
    port.qubit = *qubit;
  }
  // The value holds the index the port is about to take, so the push has to follow directly.
  // Declaring first also means that a refused name leaves no port behind.
  KIV_CHECK(declare_global(name, V::of(V::Kind::Port, schedule_.ports.size()), loc));
  schedule_.ports.push_back(port);
  return Unit{};
}

// Checks the `newframe` call piece by piece, then adds the frame together with its clock. The
// arguments are evaluated with no locals, so names in them can refer to globals only.
diag::Result<Unit> Lower::declare_frame(const CStmt& s) {
  const auto* call = s.value ? std::get_if<ast::E::Call>(&s.value->kind) : nullptr;
  if (call == nullptr) return fail("Q457", s.loc, "a frame is made with newframe(port, frequency, phase)");
  if (call->name.text != "newframe" || call->args.size() != 3) {
    return fail("Q457", s.loc, "a frame is made with newframe(port, frequency, phase): three arguments");
  }
  const Locals none;
  KIV_TRY(const V port, eval(call->args[0], none));
  if (!port.is(V::Kind::Port)) {
    return fail("Q457", s.loc, "newframe's first argument is a port, not " + std::string(phrase(port.kind)));
  }
  KIV_TRY(const V frequency, eval(call->args[1], none));
  if (!frequency.is(V::Kind::Number)) {
    return fail("Q457", s.loc,
                "a frame's frequency is a number of hertz, 0 or more, not " + std::string(phrase(frequency.kind)));
  }
  if (!(frequency.re >= 0.0) || !std::isfinite(frequency.re)) {
    return fail("Q457", s.loc, "a frame's frequency is a number of hertz, 0 or more, not " + text::display(frequency.re));
  }
  KIV_TRY(const V phase, eval(call->args[2], none));
  if (!frame_timing::finite_number(phase)) {
    return fail("Q457", s.loc, "a frame's phase is an angle, not " + frame_timing::kind_or_number(phase));
  }
  // A frequency of -0.0 passes the test above; this turns it into plain 0.0, so the sign does not
  // reach the frame or the document.
  const double hertz = frequency.re == 0.0 ? 0.0 : frequency.re;
  Frame frame{s.name, static_cast<std::uint32_t>(*port.index), hertz, frame_timing::reduced(phase.re)};
  KIV_CHECK(declare_global(s.name, V::of(V::Kind::Frame, schedule_.frames.size()), s.loc));
  // Clocks and frames share their indices, so one must be added for each of the other. The clock
  // starts at time 0 with the frame's initial phase and frequency, whatever time other frames have
  // reached.
  clocks_.push_back(FrameClock{0, frame.phase, frame.frequency_hz, 0, 0.0});
  schedule_.frames.push_back(std::move(frame));
  return Unit{};
}

// Checks the frame, the waveform and the port before anything is scheduled, then records the play
// at the frame's clock and moves the clock past the waveform.
diag::Result<Unit> Lower::play(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals) {
  if (call.args.size() != 2) return fail("Q104", loc, "play takes 2 arguments, not " + std::to_string(call.args.size()));
  KIV_TRY(const std::uint32_t frame, frame_arg(call.args[0], locals, "a play"));
  KIV_CHECK(known_template(call.args[1]));
  KIV_TRY(const V waveform, eval(call.args[1], locals));
  if (!waveform.is(V::Kind::Waveform)) {
    return fail("Q456", loc, "a play plays a waveform, not " + std::string(phrase(waveform.kind)));
  }
  const Frame& f = schedule_.frames[frame];
  const Port& port = schedule_.ports[f.port];
  if (port.kind == PortKind::Acquire) {
    return fail("Q457", loc,
                "a play on " + f.name + ", a frame of the acquisition port " + port.name +
                    ": acquisition ports are captured, not played on");
  }
  // The insertion succeeds once per frame, so repeated plays on a measurement frame give a single
  // note. The kind is tested first, which keeps drive frames out of the set.
  if (port.kind == PortKind::Measure && noted_frames_.insert(frame).second) {
    note("Q462", loc,
         "plays on " + f.name + ", a frame of the measurement port " + port.name +
             ", are scheduled and timed; their effect on the readout is not simulated (a capture reads the qubit's "
             "state)");
  }
  Instruction ins;
  ins.op = Op::Play;
  ins.waveform = static_cast<std::uint32_t>(*waveform.index);
  // Phase, frequency and carrier are copied as they stand now. The carrier depends on the clock's
  // time, so it must be taken before the clock advances.
  ins.phase = clocks_[frame].phase;
  ins.frequency_hz = clocks_[frame].frequency;
  ins.carrier = carrier(frame);
  KIV_CHECK(push(frame, ins, loc));
  // A waveform of 160 samples played at 100 leaves the clock at 260.
  return advance(frame, schedule_.waveforms[*waveform.index].samples.size(), loc);
}

// Handles the four shift and set calls. They take no time, so the instruction is pushed and the
// clock's time stays. The instruction keeps the value as written while the clock keeps the running
// result: three shifts by π are recorded as π each, and a clock that started at 0 ends at about π.
diag::Result<Unit> Lower::phase_or_frequency(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals) {
  const std::string& name = call.name.text;
  if (call.args.size() != 2) {
    return fail("Q104", loc, name + " takes 2 arguments, not " + std::to_string(call.args.size()));
  }
  KIV_TRY(const std::uint32_t frame, frame_arg(call.args[0], locals, name));
  KIV_TRY(const V value, eval(call.args[1], locals));
  const bool phase = name == "shift_phase" || name == "set_phase";
  if (!frame_timing::finite_number(value)) {
    return fail("Q457", loc,
                std::string(phase ? "a phase is an angle, not " : "a frequency is a number of hertz, not ") +
                    frame_timing::kind_or_number(value));
  }
  FrameClock& clock = clocks_[frame];
  Instruction ins;
  ins.value = value.re;
  if (name == "shift_phase" || name == "set_phase") {
    ins.op = name == "set_phase" ? Op::SetPhase : Op::ShiftPhase;
    clock.phase = frame_timing::reduced(name == "set_phase" ? value.re : clock.phase + value.re);
  } else {
    ins.op = name == "set_frequency" ? Op::SetFrequency : Op::ShiftFrequency;
    // A shift is checked on its sum, not on its own sign: -1.0e9 is fine on a frame at 5.0e9,
    // while -6.0e9 would go below zero and is refused.
    KIV_CHECK(set_frequency(frame, name == "set_frequency" ? value.re : clock.frequency + value.re, loc));
  }
  KIV_CHECK(push(frame, ins, loc));
  return Unit{};
}

// Schedules a capture and returns a bit value that holds the index of the capture instruction, so
// a bit given this value leads back to where it is measured.
diag::Result<V> Lower::capture(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals) {
  const std::string& name = call.name.text;
  if (call.args.size() != 2) return fail("Q461", loc, name + " takes a frame and a duration or a waveform");
  KIV_TRY(const V on, eval(call.args[0], locals));
  if (!on.is(V::Kind::Frame)) return fail("Q461", loc, "a capture is on a frame, not " + std::string(phrase(on.kind)));
  const auto frame = static_cast<std::uint32_t>(*on.index);
  const Frame& f = schedule_.frames[frame];
  const Port& port = schedule_.ports[f.port];
  if (port.kind != PortKind::Acquire) {
    return fail("Q461", loc,
                "a capture is on a frame of an acquisition port (a0 for qubit 0); " + f.name + " is on " + port.name +
                    ", a " + std::string(kind_word(port.kind)) + " port");
  }
  KIV_TRY(const V length, eval(call.args[1], locals));
  std::uint64_t n = 0;
  if (length.is(V::Kind::Duration)) {
    KIV_TRY(n, samples(length, "the capture", loc));
  } else if (length.is(V::Kind::Waveform)) {
    // A waveform given here lends only its length; the capture instruction does not refer to its
    // samples.
    n = schedule_.waveforms[*length.index].samples.size();
  } else {
    return fail("Q461", loc, "a capture lasts a duration or a waveform's length, not " + std::string(phrase(length.kind)));
  }
  // Reached by a duration that comes to no samples.
  if (n == 0) return fail("Q461", loc, "a capture lasts at least one sample");
  Instruction ins;
  ins.op = Op::Capture;
  ins.length = n;
  // Pushed before the clock advances, so the start is the first captured sample, not the end.
  KIV_TRY(const std::size_t index, push(frame, ins, loc));
  KIV_CHECK(advance(frame, n, loc));
  return V::of(V::Kind::Bit, index);
}

// Runs the statements in order against the schedule and the frame clocks. `cal_block` decides
// where names go: into the globals for a `cal` block, into `locals` for a `defcal` body. The
// result holds a value only when a `return` was reached. A refusal stops the run at once, and what
// earlier statements scheduled is not taken back.
diag::Result<std::optional<V>> Lower::exec(const std::vector<CStmt>& body, Locals& locals, bool cal_block,
                                           const std::vector<std::uint32_t>& default_frames) {
  using K = CStmt::Kind;
  using Done = std::optional<V>;
  for (const CStmt& s : body) {
    switch (s.kind) {
      case K::Port:
        if (!cal_block) return fail("Q455", s.loc, "declare ports in a `cal` block");
        KIV_CHECK(declare_port(s.name, s.loc));
        break;
      case K::Template: break;
      case K::Frame: KIV_CHECK(declare_frame(s)); break;
      case K::Value: {
        if (s.type == "waveform") KIV_CHECK(known_template(*s.value));
        KIV_TRY(const V value, eval(*s.value, locals));
        KIV_TRY(const V converted, typed(s.type, value, s.loc));
        // Equal waveforms share one entry, so the first declaration gives it the name and later
        // ones leave that alone. A flag records this rather than the name itself, so an entry made
        // by a direct play can still be named afterwards.
        if (s.type == "waveform" && !waveform_named_[*converted.index]) {
          waveform_named_[*converted.index] = true;
          schedule_.waveforms[*converted.index].name = s.name;
        }
        if (cal_block) {
          KIV_CHECK(declare_global(s.name, converted, s.loc));
        } else {
          // Only the body's own names are compared, so a name that is also a global is not refused
          // by this test.
          const bool twice =
              std::any_of(locals.begin(), locals.end(), [&](const Named& l) { return l.name == s.name; });
          if (twice) return fail("Q101", s.loc, s.name + " is declared twice");
          locals.push_back(Named{s.name, converted});
        }
        break;
      }
      case K::Bit: {
        // A bit without a value is still of the bit kind but refers to no capture; a later
        // assignment supplies one.
        V bit = V::of(V::Kind::Bit, std::nullopt);
        if (s.value) {
          KIV_TRY(const V value, eval(*s.value, locals));
          if (!value.is(V::Kind::Bit)) {
            return fail("Q461", s.loc, "a bit is given a capture, not " + std::string(phrase(value.kind)));
          }
          bit = value;
        }
        if (cal_block) {
          KIV_CHECK(declare_global(s.name, bit, s.loc));
        } else {
          locals.push_back(Named{s.name, bit});
        }
        break;
      }
      case K::Call: {
        const auto* call = s.value ? std::get_if<ast::E::Call>(&s.value->kind) : nullptr;
        if (call == nullptr) return fail("Q455", s.loc, "a statement the pulse reader does not take");
        const std::string& name = call->name.text;
        if (name == "play") {
          KIV_CHECK(play(*call, s.loc, locals));
        } else if (name == "shift_phase" || name == "set_phase" || name == "shift_frequency" ||
                   name == "set_frequency") {
          // The prefix takes in the versioned names, such as capture_v2. The value is dropped, but
          // a capture is scheduled all the same.
          KIV_CHECK(phase_or_frequency(*call, s.loc, locals));
        } else if (name == "capture" || name.rfind("capture_v", 0) == 0 || name == "get_phase" ||
                   name == "get_frequency" || name == "newframe") {
          KIV_CHECK(call_value(*call, s.loc, locals));
        } else {
          return fail("Q455", s.loc,
                      "`" + name +
                          "(…)` is not a statement the pulse reader takes: play, shift_phase, set_phase, "
                          "shift_frequency, set_frequency, a capture, delay and barrier are");
        }
        break;
      }
      case K::Delay: {
        KIV_TRY(const V length, eval(*s.value, locals));
        KIV_TRY(const std::uint64_t n, samples(length, "the delay", s.loc));
        if (s.operands.empty()) return fail("Q457", s.loc, "a delay in a calibration names its frames: `delay[100dt] f;`");
        // All frames are resolved before the first delay is pushed, so an operand that is not a
        // frame leaves none of them delayed.
        std::vector<std::uint32_t> frames;
        for (const ast::Expr& operand : s.operands) {
          KIV_TRY(const std::uint32_t frame, frame_arg(operand, locals, "a delay"));
          frames.push_back(frame);
        }
        // A delay does not align its frames; each goes on from its own clock. With f at 0 and g at
        // 50, a delay of 100 leaves them at 100 and 150.
        for (const std::uint32_t frame : frames) {
          Instruction ins;
          ins.op = Op::Delay;
          ins.length = n;
          KIV_CHECK(push(frame, ins, s.loc));
          KIV_CHECK(advance(frame, n, s.loc));
        }
        break;
      }
      case K::Barrier: {
        std::vector<std::uint32_t> frames;
        for (const ast::Expr& operand : s.operands) {
          KIV_TRY(const std::uint32_t frame, frame_arg(operand, locals, "a barrier"));
          frames.push_back(frame);
        }
        // A bare barrier in a `cal` block covers the frames declared up to this point. In a
        // `defcal` body it covers the default frames given by the caller, and if those are empty
        // `align` does nothing.
        if (s.operands.empty() && cal_block) {
          for (std::size_t f = 0; f < schedule_.frames.size(); ++f) frames.push_back(static_cast<std::uint32_t>(f));
        } else if (s.operands.empty()) {
          frames = default_frames;
        }
        align(frames, static_cast<std::uint32_t>(s.loc.line), true);
        break;
      }
      case K::Assign: {
        KIV_TRY(const V value, eval(*s.value, locals));
        Named* target = nullptr;
        // The search runs from the latest declaration back, locals before globals, so a local bit
        // is assigned in preference to a global of the same name. The second loop does not start
        // once a target is found.
        for (auto it = locals.rbegin(); it != locals.rend() && target == nullptr; ++it) {
          if (it->name == s.name) target = &*it;
        }
        for (auto it = globals_.rbegin(); it != globals_.rend() && target == nullptr; ++it) {
          if (it->name == s.name) target = &*it;
        }
        if (target == nullptr || !target->value.is(V::Kind::Bit)) {
          return fail("Q455", s.loc,
                      "an assignment to " + s.name +
                          ": a calibration's values are fixed where they are declared; only a bit is given a capture "
                          "later");
        }
        // A bit may also be given another bit, as in `c = b`; it then refers to the same capture,
        // or to none if b has none yet.
        if (!value.is(V::Kind::Bit)) {
          return fail("Q461", s.loc,
                      s.name + " is a bit: it is given a capture, not " + std::string(phrase(value.kind)));
        }
        target->value = value;
        break;
      }
      case K::Return: {
        if (cal_block) {
          return fail("Q455", s.loc, "`return` in a `cal` block: only a measurement's `defcal` returns its capture");
        }
        // Ends the body here, leaving later statements unexecuted. The kind of the value is not
        // checked at this point.
        KIV_TRY(const V value, eval(*s.value, locals));
        return Done{value};
      }
    }
  }
  return Done{};
}

}  // namespace kiv_zuverur::qasm::pulse
