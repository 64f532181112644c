#include "engine/svg.hpp"

namespace kiv_zuverur::engine::svg {

Result<std::string> circuit(const json::Json&) {
  // least form: the SVG writer is not built yet; the built one never fails.
  return Error{"the SVG picture of a circuit is not built into this version yet"};
}

}  // namespace kiv_zuverur::engine::svg
