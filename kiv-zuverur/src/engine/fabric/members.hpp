// The fabric's members: this computer's processor, always present, and the
// accelerator members a back end would discover for the statevector and
// pauli methods; how a request's name picks one, and the host identity that
// ties measured rates to this machine.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/fabric/pauli.hpp"
#include "result.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_fabric/sv64.hpp"

namespace kiv_zuverur::engine::fabric {

// "cpu-{architecture}-{12 hex digits}", computed on the first call and kept
// for the life of the process.
const std::string& host();

namespace imp {

// The host identity of a processor described by its architecture, model
// and thread count.
std::string host_of(std::string_view architecture, std::string_view model, std::uint64_t threads);

// The processor model of a /proc/cpuinfo text: what follows the first colon
// of the first line starting "model name", trimmed; empty when absent.
std::string model_name(std::string_view cpuinfo);

enum class MemberClass : std::uint8_t { Cpu, CpuMatrix, Gpu, Npu, Tensor, Dataflow, Fpga, Qpu, AnalogIsing, Dsp };

// "cpu", "cpu-matrix", "gpu", ... as reports write the class.
std::string_view class_word(MemberClass member_class);

// A partition's or a whole state's amplitudes, real and imaginary parts.
struct Amplitudes {
  std::vector<double> re;
  std::vector<double> im;
};

// What an accelerator member offers the fabric.
struct MemberRunner {
  // The largest state it holds, in qubits.
  std::function<std::uint32_t()> capacity;
  // One partition's new amplitudes after launches whose bits all lie inside it.
  std::function<Result<Amplitudes>(Amplitudes part, const std::vector<zuverur_fabric::sv64::Launch>& launches)>
      run_part;
  // The state the launches make from |0…0⟩ on `qubits` qubits.
  std::function<Result<Amplitudes>(std::uint32_t qubits, const std::vector<zuverur_fabric::sv64::Launch>& launches)>
      run_whole;
};

// A member for the statevector method.
struct Accelerator {
  zuverur_fabric::Certificate certificate;
  // The certificate of its kernel for gates on more than three qubits, or
  // why it has none.
  std::variant<zuverur_fabric::Certificate, std::string> run_wide;
  std::string id;
  std::string key;
  MemberRunner runner;
  MemberClass member_class = MemberClass::Gpu;

  // Whether it may run gates on more than three qubits at once: only with a
  // bit-exact run-wide certificate over real cases, for its own
  // implementation and id.
  static bool wide_exact(const Accelerator& member);
};

// A member for the pauli method; its runner runs one rung of the method's
// truncation ladder.
struct SpdMember {
  zuverur_fabric::Certificate certificate;
  std::string id;
  std::string key;
  MemberClass member_class = MemberClass::Gpu;
  Propagation runner;
};

// The members a discovery found, in discovery order; the devices found but
// not placed ({"backend", "key", "why"}); the back ends that could not be
// used ({"backend", "why"}). The process-wide ones come from `registry` and
// `spd_registry`; tests build their own to stand in for a back end.
struct Registry {
  std::vector<Accelerator> members;
  std::vector<nlohmann::ordered_json> unplaced;
  std::vector<nlohmann::ordered_json> unusable;
};
struct SpdRegistry {
  std::vector<SpdMember> members;
  std::vector<nlohmann::ordered_json> unplaced;
  std::vector<nlohmann::ordered_json> unusable;
};

// This build has no accelerator back end: both find nothing.
Registry discover();
SpdRegistry discover_spd();

// The process-wide registries, discovered on first use and read-only after.
const Registry& registry();
const SpdRegistry& spd_registry();
// Whether this process has discovered its statevector members yet.
bool discovered();

// What placement sees of the machine it runs on: the host identity, whether
// the statevector members were discovered yet, and the two registries, each
// discovered on its first use. `site()` is this process's own; tests stand a
// measured host and members of their own in its place.
struct Site {
  std::string host;
  std::function<bool()> discovered;
  std::function<const Registry&()> members;
  std::function<const SpdRegistry&()> spd_members;
};
Site site();

// The member a name picks: the CPU (no member) or one accelerator member.
struct Named {
  const Accelerator* member = nullptr;
  bool cpu() const { return member == nullptr; }
};

// "cpu", the CPU member's id, a member's id, or a key held by exactly one
// member; otherwise refused J013.
Result<Named> named(const Registry& registry, std::string_view name);

// The statevector members present, as refusals describe them.
std::string here(const Registry& registry);

// Why a job whose gates act on `width` qubits at once has no member that may
// run them.
std::string narrow_only(std::uint32_t width);

}  // namespace imp

}  // namespace kiv_zuverur::engine::fabric
