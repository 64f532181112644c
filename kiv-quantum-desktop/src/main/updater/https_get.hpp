// One HTTPS GET over libcurl, for the updater's release description and
// update files. Only https is spoken, redirects included, and the body is
// capped so that a wrong address cannot fill the memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur_desktop {

struct HttpsOptions {
  // The most bytes the body may hold.
  std::size_t most_bytes = 0;
  // A certificate authority file trusted instead of the system's; only tests
  // set it, to reach a server of their own on the loopback address.
  std::string test_authority;
};

// The body of a 2xx answer, or a message naming the address and what failed.
kiv_zuverur::Result<std::string> https_get(std::string_view url, const HttpsOptions& options);

}  // namespace kiv_zuverur_desktop
