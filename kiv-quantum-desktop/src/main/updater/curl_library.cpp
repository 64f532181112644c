#include "main/updater/curl_library.hpp"

#include <dlfcn.h>

#include <string>

namespace kiv_zuverur_desktop {

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

template <class F>
bool resolve_symbol(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

// g++ 12 at -O2 misreads the string concatenations below, inlined into
// libstdc++'s copy, as writing past a short string's own buffer
// (-Warray-bounds, -Wstringop-overflow, -Wstringop-overread); the strings
// are built by the standard library alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
kiv_zuverur::Result<Curl> load_curl() {
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return kiv_zuverur::Error{std::string("the HTTPS client cannot be loaded: ") + ::dlerror()};
  Curl curl;
  const bool complete = resolve_symbol(library, "curl_global_init", curl.global_init) &&
                        resolve_symbol(library, "curl_easy_init", curl.easy_init) &&
                        resolve_symbol(library, "curl_easy_setopt", curl.easy_setopt) &&
                        resolve_symbol(library, "curl_easy_perform", curl.easy_perform) &&
                        resolve_symbol(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                        resolve_symbol(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                        resolve_symbol(library, "curl_easy_strerror", curl.easy_strerror) &&
                        resolve_symbol(library, "curl_slist_append", curl.slist_append) &&
                        resolve_symbol(library, "curl_slist_free_all", curl.slist_free_all);
  if (!complete) return kiv_zuverur::Error{std::string("the HTTPS client cannot be loaded: ") + kLibrary + " lacks a function"};
  if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return kiv_zuverur::Error{"the HTTPS client does not start"};
  return curl;
}
#pragma GCC diagnostic pop

}  // namespace

std::size_t take_capped_body(char* data, std::size_t size, std::size_t count, void* raw) {
  auto* body = static_cast<CappedBody*>(raw);
  const std::size_t n = size * count;
  if (body->bytes.size() + n > body->most) {
    body->too_large = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

const kiv_zuverur::Result<Curl>& curl_library() {
  static const kiv_zuverur::Result<Curl> loaded = load_curl();
  return loaded;
}

}  // namespace kiv_zuverur_desktop
