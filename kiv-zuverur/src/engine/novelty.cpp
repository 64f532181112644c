#include "engine/novelty.hpp"

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::novelty {

json::Json assess(std::string_view, const qasm::Inputs&, const std::vector<Reference>&,
                  const std::vector<std::string>&, const std::optional<std::string>&) {
  // least form: the comparison with known constructions is not built yet;
  // no program is called new or known without it.
  return json::Json{{"ok", false},
                    {"error", "novelty: the comparison with known constructions is not built into this version yet"}};
}

}  // namespace kiv_zuverur::engine::novelty
