#include "engine/rewrite.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "engine/named_call.hpp"
#include "engine/rewrite_loop.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

using qasm::Kind;
using qasm::Op;

// The most gates the two programs of a proof by rewriting hold together.
constexpr std::size_t kMostProofGates = 8192;

// Appends the inverse of the gate: its adjoint kind, its angles negated (u and
// cu with φ and λ trading places), or iswap three times, iswap⁴ being the
// identity.
void append_inverse(std::vector<Op>& out, const Op& op) {
  Op inverse = op;
  switch (op.kind) {
    case Kind::S: inverse.kind = Kind::Sdg; break;
    case Kind::T: inverse.kind = Kind::Tdg; break;
    case Kind::Sx: inverse.kind = Kind::Sxdg; break;
    case Kind::Sdg: inverse.kind = Kind::S; break;
    case Kind::Tdg: inverse.kind = Kind::T; break;
    case Kind::Sxdg: inverse.kind = Kind::Sx; break;
    case Kind::Rx: case Kind::Ry: case Kind::Rz: case Kind::P: case Kind::Cp: case Kind::Crx: case Kind::Cry:
    case Kind::Crz: case Kind::Rxx: case Kind::Ryy: case Kind::Rzz:
      if (!op.params.empty()) inverse.params = {-op.params[0]};
      break;
    case Kind::U: case Kind::Cu:
      if (op.params.size() >= 3) {
        inverse.params[0] = -op.params[0];
        inverse.params[1] = -op.params[2];
        inverse.params[2] = -op.params[1];
        for (std::size_t k = 3; k < op.params.size(); ++k) inverse.params[k] = -op.params[k];
      }
      break;
    case Kind::Iswap:
      out.push_back(op);
      out.push_back(op);
      break;
    default: break;
  }
  out.push_back(std::move(inverse));
}

bool provable_shapes(const qasm::Program& a, const qasm::Program& b) {
  return !a.steps && !b.steps && a.qubit_count == b.qubit_count && qasm::readout(a.pairs) == qasm::readout(b.pairs) &&
         a.ops.size() + b.ops.size() <= kMostProofGates;
}

// The program members each call reads, in the order it reads them.
std::span<const std::string_view> members_read(std::string_view name) {
  static constexpr std::string_view kApply[] = {"id", "qasm"};
  static constexpr std::string_view kTwo[] = {"a", "b"};
  static constexpr std::string_view kOne[] = {"qasm"};
  if (name == "apply") return kApply;
  if (name == "prove" || name == "explain") return kTwo;
  return kOne;
}

}  // namespace

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args) {
  KIV_CHECK(named_call::pick(name, {"options", "explain", "simplify", "apply", "prove"}, "the rewrites"));
  for (std::string_view key : members_read(name)) KIV_CHECK(named_call::text_member(args, name, key));
  // least form: checked rewrites are not built yet; no program is rewritten
  // unchecked.
  return Error{std::string(name) + ": checked rewrites are not built into this engine yet"};
}

std::optional<nlohmann::ordered_json> prove(const qasm::Program& a, const qasm::Program& b) {
  if (!provable_shapes(a, b)) return std::nullopt;
  std::vector<Op> both = a.ops;
  for (auto op = b.ops.rbegin(); op != b.ops.rend(); ++op) append_inverse(both, *op);
  const auto [left, steps] = simplify(std::move(both));
  if (!left.empty()) return std::nullopt;
  const std::string count = std::to_string(steps.size());
  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  answer["verdict"] = "equivalent";
  answer["how"] = "rewrites";
  answer["why"] = "the first followed by the second's inverse rewrites to nothing in " + count +
                  " steps, each checked on the qubits it touches: the same unitary up to a global phase, at any "
                  "number of qubits";
  answer["steps"] = steps.size();
  return answer;
}

}  // namespace kiv_zuverur::engine::rewrite
