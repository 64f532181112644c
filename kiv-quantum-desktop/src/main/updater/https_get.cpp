#include "main/updater/https_get.hpp"

#include "main/updater/curl_library.hpp"

#include <memory>
#include <optional>

namespace kiv_zuverur_desktop {


kiv_zuverur::Result<std::string> https_get(std::string_view url, const HttpsOptions& options) {
  const std::string address(url);
  if (!address.starts_with("https://")) return kiv_zuverur::Error{address + ": only https addresses are fetched"};
  const auto& library = curl_library();
  if (!library.ok()) return library.error();
  const Curl& c = library.value();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(c.easy_init(), c.easy_cleanup);
  if (!curl) return kiv_zuverur::Error{"the HTTPS client does not start"};
  CappedBody body;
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
  c.easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_capped_body);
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
