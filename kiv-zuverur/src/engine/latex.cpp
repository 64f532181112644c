#include "engine/latex.hpp"

namespace kiv_zuverur::engine::latex {

Result<std::string> circuit(const json::Json&) {
  // least form: the TikZ writer is not built yet; the built one never fails.
  return Error{"the LaTeX picture of a circuit is not built into this version yet"};
}

}  // namespace kiv_zuverur::engine::latex
