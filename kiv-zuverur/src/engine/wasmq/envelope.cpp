/*
 * Adds up the size of an envelope from the numbers the contract and result declare, without
 * building it. The declared bytes are summed as the payload, and the fixed part, the widths and
 * the contract's text are then added on top.
 */
#include "engine/wasmq/envelope.hpp"

#include <string>

#include "engine/receipt.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::wasmq {

namespace {

// The bytes of the envelope that do not depend on the job.
constexpr Wide kFixedBytes = 212;

Wide declared_bytes(const Json& holder) { return count_or_zero(json::member_or_null(holder, "bytes")); }

Wide decimal_width(const Json& value) {
  std::uint64_t n = count_or_zero(value);
  // Starts at 1 because 0 still takes a digit: 1000 gives 4, and a value that is missing or not a
  // count is taken as 0 and gives 1.
  Wide width = 1;
  while (n >= 10) {
    n /= 10;
    ++width;
  }
  return width;
}

}  // namespace

Envelope envelope_bytes(const Json* contract, const Json& result) {
  // Stands in for an absent contract, so the lookups below need no test of their own.
  static const Json kNull;
  const Json& c = contract ? *contract : kNull;
  Envelope e;
  e.payload = declared_bytes(json::member_or_null(c, "program"));
  for (const Json& module : elements(json::member_or_null(c, "modules"))) {
    e.payload = add(e.payload, declared_bytes(module));
    for (const Json& prior : elements(json::member_or_null(module, "priors"))) {
      e.payload = add(e.payload, declared_bytes(prior));
    }
  }
  const Json& run = json::member_or_null(c, "run");
  Wide total = kFixedBytes;
  total = add(total, decimal_width(json::member_or_null(result, "qubits")));
  total = add(total, decimal_width(json::member_or_null(run, "shots")));
  total = add(total, decimal_width(json::member_or_null(run, "seed")));
  if (contract) {
    // Only the length is wanted; the text is dropped at once.
    std::string text;
    receipt::write(*contract, text);
    total = add(total, text.size());
  }
  e.total = add(total, e.payload);
  return e;
}

}  // namespace kiv_zuverur::engine::wasmq
