// libcurl, loaded with dlopen the first time something is fetched: the job
// process and the sub-commands start from the same executable, and linking
// the library would make each of them load it and its TLS stack before
// anything else. Loaded once for the process and kept.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

#include "result.hpp"

namespace kiv_zuverur_desktop {

struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// A response body read into memory up to `most` bytes; one byte more ends
// the transfer and sets `too_large`, so that a wrong address cannot fill the
// memory.
struct CappedBody {
  std::string bytes;
  std::size_t most = 0;
  bool too_large = false;
};

// The write function for CURLOPT_WRITEFUNCTION, its data a `CappedBody`.
std::size_t take_capped_body(char* data, std::size_t size, std::size_t count, void* body);

// The loaded library, or why it cannot be loaded.
const kiv_zuverur::Result<Curl>& curl_library();

}  // namespace kiv_zuverur_desktop
