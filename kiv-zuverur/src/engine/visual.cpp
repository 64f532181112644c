#include "engine/visual.hpp"

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::visual {

Result<json::Json> edit(std::string_view, const json::Json&) {
  // least form: the visual editor's edits are not built yet; the program
  // text is left as it is.
  return Error{"edits from the visual editor are not built into this version yet"};
}

}  // namespace kiv_zuverur::engine::visual
