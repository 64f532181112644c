#include "main/own_origin.hpp"

namespace kiv_zuverur_desktop::own_origin {

bool is_own_address(std::string_view address) {
  if (!address.starts_with(kOrigin)) return false;
  const std::string_view rest = address.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace kiv_zuverur_desktop::own_origin
