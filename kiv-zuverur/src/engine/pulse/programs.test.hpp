// Pulse programs the pulse tests run: plays on two qubits, and captures of
// two qubits at one sample or at two.
#pragma once

#include <string>

namespace kiv_zuverur::engine::pulse::testing {

inline constexpr const char* kPorts =
    "OPENQASM 3;\n"
    "cal { extern port d0; extern port d1; extern port a0; extern port a1;\n"
    "  frame q0 = newframe(d0, 5.0e9, 0); frame q1 = newframe(d1, 5.1e9, 0);\n"
    "  frame r0 = newframe(a0, 7.0e9, 0); frame r1 = newframe(a1, 7.1e9, 0); }\n";

// Plays on qubits 0 (2 samples) and 1 (3 samples), no capture.
inline std::string on_qubits_01() {
  std::string text(kPorts);
  text += "defcal x $0 { play(q0, {0.5, 0.5}); }\n"
          "defcal x $1 { play(q1, {0.5, 0.5, 0.5}); }\n"
          "x $0;\nx $1;\n";
  return text;
}

// Qubit 0 played, then both qubits captured into c[1] and c[0] of three bits:
// at one sample after a barrier, else each at its own qubit's time.
inline std::string captured(bool barrier) {
  return std::string(kPorts) +
         "defcal x $0 { play(q0, {0.5, 0.5}); }\n"
         "defcal measure $0 -> bit { return capture_v2(r0, 2dt); }\n"
         "defcal measure $1 -> bit { return capture_v2(r1, 2dt); }\n"
         "bit[3] c;\n"
         "x $0;\n" +
         (barrier ? "barrier $0, $1;\n" : "") + "c[1] = measure $0;\nc[0] = measure $1;\n";
}

}  // namespace kiv_zuverur::engine::pulse::testing
