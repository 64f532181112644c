#include "main/json_argument.hpp"

#include <nlohmann/json.hpp>

namespace kiv_zuverur_desktop {

kiv_zuverur::Result<kiv_zuverur::json::Json> json_argument(std::string_view text) {
  return kiv_zuverur::json::read(text, kArgumentNesting);
}

}  // namespace kiv_zuverur_desktop
