// The built-in noise model a job switches on: the parameter p of each of the
// five built-in channels. The noisy simulators read it directly; the job
// request form in the engine's catalog reads it from a request.
#pragma once

namespace kiv_zuverur::zuverur_noisy {

// The parameter p of each built-in channel, 0 for a channel the request
// leaves off.
struct BuiltinNoise {
  double depolarizing_1q = 0.0;
  double depolarizing_2q = 0.0;
  double amplitude_damping = 0.0;
  double dephasing = 0.0;
  double readout = 0.0;

  bool operator==(const BuiltinNoise&) const = default;
};

}  // namespace kiv_zuverur::zuverur_noisy
