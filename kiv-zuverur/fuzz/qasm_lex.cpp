// libFuzzer harness for the lexer; not part of the build. Run by hand:
//
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined \
//     -I ../src ../src/qasm/lex.cpp ../src/qasm/diag.cpp ../src/qasm/diag_table.cpp \
//     ../src/unicode.cpp ../src/text.cpp ../src/result.cpp qasm_lex.cpp -o qasm_lex
//   ./qasm_lex -max_total_time=120 -max_len=4096
//
// Beyond not crashing, it checks that tokens come in order inside the text,
// that every token writes back as text, and that a refusal writes as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "qasm/read/lex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv_zuverur::qasm;
  const std::string_view src(reinterpret_cast<const char*>(data), size);
  auto r = lex::lex(src);
  if (r.ok()) {
    std::size_t previous_end = 0;
    for (const lex::Token& t : r.value()) {
      if (t.start < previous_end || t.start >= t.end || t.end > src.size()) std::abort();
      previous_end = t.end;
      (void)nlohmann::json(lex::text(t.kind)).dump();
    }
  } else {
    const diag::Diagnostic& d = r.error();
    if (!d.location() || d.location()->length == 0) std::abort();
    (void)d.to_json().dump();
  }
  return 0;
}
