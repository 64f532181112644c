#include "zuverur_fabric/mod.hpp"

#include <sys/utsname.h>

#include <bit>
#include <thread>
#include <utility>

#include "domain_tags.hpp"

namespace kiv_zuverur::zuverur_fabric {

namespace {

void text(hash::Blake3Hasher& h, const std::string& s) {
  h.update_u64_be(s.size());
  h.update(std::string_view(s));
}

std::string vector_units() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return vector_units_of(__builtin_cpu_supports("sse4.2") != 0, __builtin_cpu_supports("avx2") != 0,
                         __builtin_cpu_supports("avx512f") != 0);
#else
  return vector_units_of(false, false, false);
#endif
}

}  // namespace

Certificate Certificate::reference(std::string kernel, std::string member) {
  Certificate c;
  c.kernel = std::move(kernel);
  c.implementation = "reference";
  c.member = std::move(member);
  c.generator = "definition";
  return c;
}

hash::Digest Certificate::hash() const {
  hash::Blake3Hasher h;
  h.update(domain_tags::kFabricCertificate);
  text(h, kernel);
  text(h, implementation);
  text(h, member);
  text(h, generator);
  if (std::holds_alternative<BitExact>(parity)) {
    h.update_u8(1);
  } else if (const auto* w = std::get_if<Within>(&parity)) {
    h.update_u8(2).update_u64_be(w->max_ulp).update_u64_be(std::bit_cast<std::uint64_t>(w->max_abs));
  } else if (const auto* s = std::get_if<Statistical>(&parity)) {
    h.update_u8(3).update_u64_be(std::bit_cast<std::uint64_t>(s->fidelity)).update_u64_be(s->shots);
  } else {
    h.update_u8(0);
  }
  h.update_u64_be(cases);
  h.update(corpus);
  if (const auto* e = std::get_if<Emulator>(&provenance)) {
    h.update_u8(1);
    text(h, e->name);
  } else if (const auto* s = std::get_if<Simulator>(&provenance)) {
    h.update_u8(2);
    text(h, s->name);
  }
  return h.finish();
}

std::string vector_units_of(bool sse42, bool avx2, bool avx512f) {
  std::string found;
  const std::pair<const char*, bool> features[] = {{"sse4.2", sse42}, {"avx2", avx2}, {"avx512f", avx512f}};
  for (const auto& [name, present] : features) {
    if (!present) continue;
    if (!found.empty()) found += ", ";
    found += name;
  }
  return found.empty() ? "none found" : found;
}

std::string architecture() {
  struct utsname name {};
  if (uname(&name) == 0 && name.machine[0] != '\0') return name.machine;
#if defined(__x86_64__)
  return "x86_64";
#else
  return "unknown";
#endif
}

LocalMember detect_local() {
  const std::string arch = architecture();
  LocalMember local;
  local.id = "local/cpu-" + arch;
  for (const char* kernel : {"kiv.zuverur.circuit/apply", "kiv.zuverur.circuit2/apply"}) {
    local.kernels.push_back(KernelEntry{kernel, "reference", Certificate::reference(kernel, local.id)});
  }
  // The machine's thread count, not the processors this process may use: it
  // names the machine, the same under any affinity, and starts no thread.
  const unsigned threads = std::thread::hardware_concurrency();
  local.description = arch + "; vector units (asked of the CPU): " + vector_units() +
                      "; threads: " + std::to_string(threads == 0 ? 1 : threads);
  return local;
}

}  // namespace kiv_zuverur::zuverur_fabric
