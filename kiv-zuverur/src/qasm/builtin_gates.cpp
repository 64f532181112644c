#include "qasm/builtin_gates.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace kiv_zuverur::qasm {

std::optional<BuiltinGate> builtin(std::string_view name) {
  struct Row {
    std::string_view name;
    Kind kind;
    std::uint8_t params;
  };
  static constexpr std::array<Row, 46> kRows = {{
      {"id", Kind::Id, 0},      {"i", Kind::Id, 0},        {"x", Kind::X, 0},        {"y", Kind::Y, 0},
      {"z", Kind::Z, 0},        {"h", Kind::H, 0},         {"s", Kind::S, 0},        {"sdg", Kind::Sdg, 0},
      {"t", Kind::T, 0},        {"tdg", Kind::Tdg, 0},     {"sx", Kind::Sx, 0},      {"sxdg", Kind::Sxdg, 0},
      {"rx", Kind::Rx, 1},      {"ry", Kind::Ry, 1},       {"rz", Kind::Rz, 1},      {"p", Kind::P, 1},
      {"phase", Kind::P, 1},    {"u1", Kind::P, 1},        {"u", Kind::U, 3},        {"U", Kind::U, 3},
      {"u3", Kind::U, 3},       {"u2", Kind::U, 2},        {"cx", Kind::Cx, 0},      {"CX", Kind::Cx, 0},
      {"cnot", Kind::Cx, 0},    {"cy", Kind::Cy, 0},       {"cz", Kind::Cz, 0},      {"ch", Kind::Ch, 0},
      {"cp", Kind::Cp, 1},      {"cphase", Kind::Cp, 1},   {"cu1", Kind::Cp, 1},     {"crx", Kind::Crx, 1},
      {"cry", Kind::Cry, 1},    {"crz", Kind::Crz, 1},     {"cu", Kind::Cu, 4},      {"cu3", Kind::Cu, 3},
      {"swap", Kind::Swap, 0},  {"iswap", Kind::Iswap, 0}, {"rxx", Kind::Rxx, 1},    {"ryy", Kind::Ryy, 1},
      {"rzz", Kind::Rzz, 1},    {"ccx", Kind::Ccx, 0},     {"toffoli", Kind::Ccx, 0}, {"ccz", Kind::Ccz, 0},
      {"cswap", Kind::Cswap, 0}, {"fredkin", Kind::Cswap, 0},
  }};
  // Every written-out gate is looked up here, so the rows are grouped by
  // the length of their names once, and only one group is searched.
  constexpr std::size_t kLongest = 7;
  static const std::array<std::vector<Row>, kLongest + 1> kBySize = [] {
    std::array<std::vector<Row>, kLongest + 1> out;
    for (const Row& r : kRows) out[r.name.size()].push_back(r);
    return out;
  }();
  if (name.empty() || name.size() > kLongest) return std::nullopt;
  for (const Row& r : kBySize[name.size()]) {
    if (r.name[0] == name[0] && r.name == name) return BuiltinGate{r.kind, r.params};
  }
  return std::nullopt;
}

}  // namespace kiv_zuverur::qasm
