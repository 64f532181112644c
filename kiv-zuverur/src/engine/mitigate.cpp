#include "engine/mitigate.hpp"

#include <nlohmann/json.hpp>

#include "engine/catalog.hpp"

namespace kiv_zuverur::engine::mitigate {

Result<Options> Options::read(const nlohmann::ordered_json&, std::uint64_t) {
  // least form: error mitigation is not built yet; a job that asks for it is
  // refused rather than run unmitigated.
  return Error{"mitigate: error mitigation is not built yet; run the job without \"mitigate\""};
}

Status admits(const Options&, const qasm::Program&, const std::optional<catalog::BuiltinNoise>&, std::size_t,
              std::uint64_t) {
  // least form: error mitigation is not built yet.
  return Error{"mitigate: error mitigation is not built yet; run the job without \"mitigate\""};
}

Result<nlohmann::ordered_json> run(const qasm::Program&, const catalog::BuiltinNoise&,
                                   const std::vector<catalog::Observable>&, const Options&,
                                   const nlohmann::ordered_json*) {
  // least form: error mitigation is not built yet.
  return Error{"mitigate: error mitigation is not built yet; run the job without \"mitigate\""};
}

}  // namespace kiv_zuverur::engine::mitigate
