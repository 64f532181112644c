// Gate calls and measurements played through their calibrations.
#include "qasm/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {

diag::Result<Unit> Lower::call_gate(const std::string& name, const std::vector<std::uint32_t>&,
                                    const std::vector<double>&, std::optional<std::size_t>, const ast::Loc& loc) {
  // least form: playing gate calls through their calibrations is not built
  // yet; a call is refused rather than left out of the schedule.
  return fail("Q459", loc, "playing " + name + " through its calibration is not built yet, so the call was not read");
}

}  // namespace kiv_zuverur::qasm::pulse
