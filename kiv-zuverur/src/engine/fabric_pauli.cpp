/*
 * Runs a sparse Pauli propagation on this machine's processor for one request. `pauli` reads where
 * the request wants to run, refuses a place other than this machine, and hands the caller's body a
 * function that propagates one circuit. The body calls that function as it needs and returns the
 * result entries. Each call goes through `cpu_propagate`, which checks the input and then picks a
 * key width compiled in ahead of time.
 */
#include "engine/fabric_pauli.hpp"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "engine/fabric.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_spd_check.hpp"

namespace kiv_zuverur::engine::fabric {

namespace {

constexpr std::string_view kKernel = "kiv.zuverur.spd/propagate";

template <std::size_t N>
std::pair<zuverur_spd::SpdResult, double> run_width(const zuverur_spd::RotCircuit& circuit,
                                                    std::span<const zuverur_spd::ObservableTerm> terms,
                                                    const zuverur_spd::Truncation& truncation,
                                                    std::uint64_t term_cap, std::size_t threads) {
  return zuverur_spd::run<N>(circuit.ops, terms, truncation, threads, static_cast<std::size_t>(term_cap));
}

// Whether the ask keeps the sum on this computer's processor.
bool on_cpu(const Ask& ask) {
  switch (ask.form) {
    case Ask::Form::Auto:
    case Ask::Form::Cpu: return true;
    // Only the first name is compared, with the id detected at this moment. The ask must hold at
    // least one name, since `front` on an empty list is undefined.
    case Ask::Form::Member: return ask.names.front() == zuverur_fabric::detect_local().id;
    default: return false;
  }
}

}  // namespace

namespace imp {

Result<Propagated> cpu_propagate(const zuverur_spd::RotCircuit& circuit,
                                 std::span<const zuverur_spd::ObservableTerm> terms,
                                 const zuverur_spd::Truncation& truncation, std::uint64_t term_cap,
                                 std::size_t threads) {
  // A refusal from this check is returned in its own words; only an exception thrown later gets
  // the "stopped" prefix below.
  KIV_CHECK(zuverur_spd::check(circuit, terms));
  // The pool's guard has stopped and joined every worker by the time an
  // exception reaches this frame, so a failed rung leaves no thread behind.
  try {
    std::pair<zuverur_spd::SpdResult, double> ran;
    // The width is a template argument, so a number known only at run time has to be mapped onto
    // one of five instantiations. Any width other than 1, 2, 4 or 8 runs at 16.
    switch (zuverur_spd::key_width(circuit.qubits)) {
      case 1: ran = run_width<1>(circuit, terms, truncation, term_cap, threads); break;
      case 2: ran = run_width<2>(circuit, terms, truncation, term_cap, threads); break;
      case 4: ran = run_width<4>(circuit, terms, truncation, term_cap, threads); break;
      case 8: ran = run_width<8>(circuit, terms, truncation, term_cap, threads); break;
      default: ran = run_width<16>(circuit, terms, truncation, term_cap, threads); break;
    }
    return Propagated{ran.first, ran.second};
  } catch (const std::exception& e) {
    return Error{std::string("the sparse Pauli propagation stopped: ") + e.what()};
  }
}

}  // namespace imp

Result<PauliRun> pauli(const nlohmann::ordered_json& request, std::size_t threads, const PauliBody& body) {
  KIV_TRY(const Ask ask, asked(request));
  if (!on_cpu(ask)) return imp::pauli_refusal(ask);
  const Propagation cpu = [threads](const zuverur_spd::RotCircuit& circuit,
                                    std::span<const zuverur_spd::ObservableTerm> terms,
                                    const zuverur_spd::Truncation& truncation, std::uint64_t term_cap) {
    return imp::cpu_propagate(circuit, terms, truncation, term_cap, threads);
  };
  KIV_TRY(nlohmann::ordered_json entries, body(cpu));
  PauliRun run{std::move(entries), std::nullopt};
  // An Auto ask named no place, so its run carries no report.
  if (ask.form != Ask::Form::Auto) {
    nlohmann::ordered_json report = imp::cpu_json(kKernel);
    imp::complete(report, kKernel, ask, std::string("its sum of terms on the CPU, as the job asked"));
    run.report = std::move(report);
  }
  return run;
}

}  // namespace kiv_zuverur::engine::fabric
