/*
 * Derives a stable identity for this machine, holds the registries of accelerator members, and
 * turns a requested name into a member or a worded refusal. The identity hashes the architecture,
 * the processor model read from /proc/cpuinfo and the thread count. The statevector registry is
 * filled on the first call to its accessor, which then raises an atomic flag, so callers can ask
 * whether discovery has happened without causing it. Name lookup works on whatever registry it is
 * passed and, when nothing matches, its refusal lists what that registry holds.
 */
#include "engine/fabric/members.hpp"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "domain_tags.hpp"
#include "engine/refusal.hpp"
#include "hash.hpp"

namespace kiv_zuverur::engine::fabric {

namespace {

constexpr std::string_view kRunWideKernel = "kiv.zuverur.sv/run-wide";
constexpr std::uint32_t kNarrowWidth = 3;

std::atomic<bool> g_statevector_discovered{false};

// Writes the byte count before the bytes so neighbouring fields cannot run together: model "1"
// with 6 threads and an empty model with 16 threads would otherwise both feed "16" to the hash.
void length_prefixed(hash::Blake3Hasher& h, std::string_view field) {
  h.update_u64_be(field.size());
  h.update(field);
}

// A file that cannot be opened gives empty text, which leads to an empty model name and still to a
// well-formed identity.
std::string cpuinfo_text() {
  std::ifstream in("/proc/cpuinfo");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The result is a view into `s` and must not outlive that text. For "  AMD Ryzen 9 7950X  " first
// is 2 and last is 18, so 17 characters remain.
std::string_view cpuinfo_trimmed(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kSpace);
  return s.substr(first, last - first + 1);
}

// The string test has to precede get, which throws on another type; a malformed entry thus leaves
// a blank in a refusal instead of raising an exception.
std::string listed_text(const nlohmann::ordered_json& entry, const char* name) {
  if (!entry.is_object()) return {};
  const auto it = entry.find(name);
  if (it == entry.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

const std::string& host() {
  static const std::string identity = [] {
    // The machine's thread count, not the processors this process may use: it
    // names the machine, the same under any affinity, and starts no thread.
    const unsigned threads = std::thread::hardware_concurrency();
    // hardware_concurrency answers 0 when the count is unknown, and the identity then hashes a
    // count of 1.
    return imp::host_of(zuverur_fabric::architecture(), imp::model_name(cpuinfo_text()), threads == 0 ? 1 : threads);
  }();
  return identity;
}

namespace imp {

std::string host_of(std::string_view architecture, std::string_view model, std::uint64_t threads) {
  hash::Blake3Hasher h;
  h.update(domain_tags::kFabricHost);
  length_prefixed(h, architecture);
  length_prefixed(h, model);
  length_prefixed(h, std::to_string(threads));
  const hash::Digest digest = h.finish();
  return "cpu-" + std::string(architecture) + "-" + hash::hex(std::span<const std::uint8_t>(digest.data(), 6));
}

std::string model_name(std::string_view cpuinfo) {
  std::size_t start = 0;
  while (start < cpuinfo.size()) {
    std::size_t end = cpuinfo.find('\n', start);
    if (end == std::string_view::npos) end = cpuinfo.size();
    const std::string_view line = cpuinfo.substr(start, end - start);
    if (line.starts_with("model name")) {
      const auto colon = line.find(':');
      // The first matching line decides: without a colon the search ends here, even if a later
      // line has one.
      if (colon == std::string_view::npos) return {};
      return std::string(cpuinfo_trimmed(line.substr(colon + 1)));
    }
    start = end + 1;
  }
  return {};
}

std::string_view class_word(MemberClass member_class) {
  switch (member_class) {
    case MemberClass::Cpu: return "cpu";
    case MemberClass::CpuMatrix: return "cpu-matrix";
    case MemberClass::Gpu: return "gpu";
    case MemberClass::Npu: return "npu";
    case MemberClass::Tensor: return "tensor";
    case MemberClass::Dataflow: return "dataflow";
    case MemberClass::Fpga: return "fpga";
    case MemberClass::Qpu: return "qpu";
    case MemberClass::AnalogIsing: return "analog-ising";
    case MemberClass::Dsp: return "dsp";
  }
  return "cpu";
}

bool Accelerator::wide_exact(const Accelerator& member) {
  // get_if gives null when run_wide holds the reason text, so the null test must stay ahead of the
  // dereferences.
  const auto* wide = std::get_if<zuverur_fabric::Certificate>(&member.run_wide);
  return wide != nullptr && std::holds_alternative<zuverur_fabric::BitExact>(wide->parity) &&
         wide->kernel == kRunWideKernel && wide->cases != 0 &&
         wide->implementation == member.certificate.implementation && wide->member == member.id;
}

Registry discover() { return {}; }

SpdRegistry discover_spd() { return {}; }

const Registry& registry() {
  static const Registry found = discover();
  // Stored only after the static above is built, with release order pairing with the acquire in
  // discovered(): a thread that reads true also sees the finished registry.
  g_statevector_discovered.store(true, std::memory_order_release);
  return found;
}

const SpdRegistry& spd_registry() {
  static const SpdRegistry found = discover_spd();
  return found;
}

bool discovered() { return g_statevector_discovered.load(std::memory_order_acquire); }

// The identity is computed here, but the registries are passed as functions, so building a site
// discovers no members.
Site site() { return Site{fabric::host(), discovered, registry, spd_registry}; }

// Tries the CPU names, then ids, then keys, so an id wins over an equal key. The answer points
// into `registry`, which must outlive it with its member vector unchanged.
Result<Named> named(const Registry& registry, std::string_view name) {
  if (name == "cpu" || name == zuverur_fabric::detect_local().id) return Named{};
  for (const Accelerator& member : registry.members) {
    if (member.id == name) return Named{&member};
  }
  std::vector<const Accelerator*> keyed;
  for (const Accelerator& member : registry.members) {
    if (member.key == name) keyed.push_back(&member);
  }
  if (keyed.size() == 1) return Named{keyed.front()};
  if (keyed.size() > 1) {
    std::string ids;
    for (const Accelerator* member : keyed) ids += (ids.empty() ? "" : ", ") + member->id;
    return Error{refusal::tag("fabric: " + std::to_string(keyed.size()) + " members have the key " +
                                  std::string(name) + "; name one by its id (" + ids + ")",
                              "J013")};
  }
  return Error{refusal::tag("fabric: no member " + std::string(name) + " here; " + here(registry), "J013")};
}

std::string here(const Registry& registry) {
  std::string members = "the members are cpu";
  for (const Accelerator& member : registry.members) members += ", " + member.key + " (" + member.id + ")";
  std::vector<std::string> parts{members};
  for (const auto& entry : registry.unusable) {
    parts.push_back(listed_text(entry, "backend") + ": " + listed_text(entry, "why"));
  }
  for (const auto& entry : registry.unplaced) {
    parts.push_back(listed_text(entry, "backend") + " " + listed_text(entry, "key") +
                    " not placed: " + listed_text(entry, "why"));
  }
  parts.emplace_back("this build reaches no accelerator (the engine's zuverur_fabric_cuda, zuverur_fabric_hip and "
                     "zuverur_fabric_opencl features)");
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "; ") + part;
  return joined;
}

std::string narrow_only(std::uint32_t width) {
  const std::string narrow = std::to_string(kNarrowWidth);
  return "this job's gates act on up to " + std::to_string(width) +
         " qubits at once (its fusion or its widest gate), and a member runs gates on more than " + narrow +
         " at once only where its kernels for them (" + std::string(kRunWideKernel) +
         ") certified bit-exact here; give fusion " + narrow + " or less, or another member";
}

}  // namespace imp

}  // namespace kiv_zuverur::engine::fabric
