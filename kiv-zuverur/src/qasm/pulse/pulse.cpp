#include "qasm/pulse/pulse.hpp"

#include <cmath>

#include "qasm/read/lex.hpp"
#include "qasm/read/parser.hpp"
#include "qasm/pulse/pulse_lower.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::pulse {

diag::Result<Reading> read(std::string_view source, const Options& options) {
  if (!(options.dt_ns > 0.0) || !std::isfinite(options.dt_ns)) {
    return diag::Diagnostic(
        "the sample period is " + text::display(options.dt_ns) + " ns; it is a positive number of nanoseconds",
        "Q458");
  }
  KIV_TRY(const std::vector<lex::Token> tokens, lex::lex(source));
  KIV_TRY(const parser::Program program, parser::parse(source, tokens));
  Lower lower(source, options);
  KIV_CHECK(lower.program(program.statements));
  return std::move(lower).finish();
}

}  // namespace kiv_zuverur::qasm::pulse
