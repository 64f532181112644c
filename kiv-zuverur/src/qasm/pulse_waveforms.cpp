// Calls in calibration expressions: maths, waveform templates and captures;
// waveforms stored once by their content.
#include "qasm/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {

diag::Result<V> Lower::call_value(const ast::E::Call& call, const ast::Loc& loc, const Locals&) {
  // least form: calls in calibration expressions (maths, waveform templates,
  // captures) are not built yet.
  return fail("Q455", loc, call.name.text + "(…) in a calibration is not built yet, so the calibration was not read");
}

diag::Result<V> Lower::sample_list(const ast::E::Set&, const ast::Loc& loc, const Locals&) {
  // least form: explicit waveforms are not built yet.
  return fail("Q455", loc, "explicit waveform samples are not built yet, so the calibration was not read");
}

}  // namespace kiv_zuverur::qasm::pulse
