// The statements of a calibration body, split from its tokens.
#include "qasm/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {

diag::Result<std::vector<CStmt>> Lower::statements(TokenRun tokens) {
  if (tokens.empty()) return std::vector<CStmt>{};
  // least form: splitting a calibration body into statements is not built
  // yet; a body that holds any is refused rather than read as empty.
  const lex::Token& first = tokens.front();
  return fail("Q455", ast::Loc{first.line, first.column, first.start, first.end},
              "reading the statements of a calibration body is not built yet, so this calibration was not read");
}

}  // namespace kiv_zuverur::qasm::pulse
