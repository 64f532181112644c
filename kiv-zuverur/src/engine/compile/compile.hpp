// The compile pipeline: the compile itself and the quarter-rotation test the
// passes share. The options and the pass lists that steer it are
// compile_options'; what a pass is given and gives back is compile_pass'; the
// certificate's counts and checks are compile_counts' and
// compile_certificate'; the request and the summary are compile_request's.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/compile/options.hpp"
#include "engine/compile/pass.hpp"
#include "engine/synth/quarter.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The most ops one compile takes.
inline constexpr std::size_t kMostCompiledOps = 200000;

// One compile's result, owned by its caller.
struct Compiled {
  // The output ops with the source's measurement pairs, qubit and bit
  // counts, declared outputs and kept texts; no timing, natives or steps.
  qasm::Program program;
  // The output written as OpenQASM 3.
  std::string qasm;
  // (pass name, OpenQASM 3 text after it), one per pass run, in run order;
  // empty unless the options ask for stages.
  std::vector<std::pair<std::string, std::string>> stages;
  // The certificate "kiv.zuverur.compile/1".
  nlohmann::ordered_json certificate;
};

// Compiles a program whose measurements all come at the end: the options'
// pipeline, then the chosen passes, then twirl and dd when set, each pass
// looked up by name among `passes`; then the Clifford+T output check, the
// budget, the whole check where affordable and the read-back. A failure is
// a message (the request form refuses it as "compile: {}" with J006).
Result<Compiled> compile_in(const std::vector<registry::Entry>& passes, const qasm::Program& program,
                            const Options& options, const PassList& chosen);
// The same with a compile as read: its options, then its passes.
Result<Compiled> compile_in(const std::vector<registry::Entry>& passes, const qasm::Program& program,
                            const Compile& compile);

// The quarter-rotation test lives with the lowering, which the passes share.
using synth::quarter_multiple;

}  // namespace kiv_zuverur::engine::compile
