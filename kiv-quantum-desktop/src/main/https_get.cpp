#include "main/https_get.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <optional>

namespace kiv_zuverur_desktop {

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

// libcurl, loaded the first time something is fetched: the job process and
// the sub-commands start from the same executable, and linking the library
// would make each of them load it and its TLS stack before anything else.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
};

template <class F>
bool resolve_symbol(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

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
                        resolve_symbol(library, "curl_easy_strerror", curl.easy_strerror);
  if (!complete) return kiv_zuverur::Error{std::string("the HTTPS client cannot be loaded: ") + kLibrary + " lacks a function"};
  if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return kiv_zuverur::Error{"the HTTPS client does not start"};
  return curl;
}

// Loaded once for the process and kept.
const kiv_zuverur::Result<Curl>& curl_library() {
  static const kiv_zuverur::Result<Curl> loaded = load_curl();
  return loaded;
}

struct Body {
  std::string bytes;
  std::size_t most = 0;
  bool too_large = false;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* raw) {
  auto* body = static_cast<Body*>(raw);
  const std::size_t n = size * count;
  if (body->bytes.size() + n > body->most) {
    body->too_large = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

}  // namespace

kiv_zuverur::Result<std::string> https_get(std::string_view url, const HttpsOptions& options) {
  const std::string address(url);
  if (!address.starts_with("https://")) return kiv_zuverur::Error{address + ": only https addresses are fetched"};
  const auto& library = curl_library();
  if (!library.ok()) return library.error();
  const Curl& c = library.value();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(c.easy_init(), c.easy_cleanup);
  if (!curl) return kiv_zuverur::Error{"the HTTPS client does not start"};
  Body body;
  body.most = options.most_bytes;
  char detail[CURL_ERROR_SIZE] = {0};
  CURL* handle = curl.get();
  c.easy_setopt(handle, CURLOPT_URL, address.c_str());
  c.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  c.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  c.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  c.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  // A server that stops sending ends the wait instead of holding it forever.
  c.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  c.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
  c.easy_setopt(handle, CURLOPT_USERAGENT, "Velmora-updater");
  c.easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  c.easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_body);
  c.easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  if (!options.test_authority.empty()) c.easy_setopt(handle, CURLOPT_CAINFO, options.test_authority.c_str());
  const CURLcode code = c.easy_perform(handle);
  if (body.too_large) {
    return kiv_zuverur::Error{address + ": the answer is larger than " + std::to_string(options.most_bytes) + " bytes"};
  }
  if (code != CURLE_OK) {
    return kiv_zuverur::Error{address + ": " + (detail[0] != '\0' ? std::string(detail) : c.easy_strerror(code))};
  }
  long status = 0;
  c.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return kiv_zuverur::Error{address + ": the server answered " + std::to_string(status)};
  return std::move(body.bytes);
}

}  // namespace kiv_zuverur_desktop
