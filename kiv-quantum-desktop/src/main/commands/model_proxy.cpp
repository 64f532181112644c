#include "main/commands/model_proxy.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/credential_endpoint.hpp"
#include "base/qpu.hpp"
#include "ijson.hpp"
#include "main/commands/provider_target.hpp"
#include "main/frame/dispatch.hpp"
#include "main/updater/curl_library.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace registry = kiv_zuverur_qpu::registry;
using kiv_zuverur_qpu::Secret;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A message about `address` with `cause`: the address as it is shown, never
// with the user name or password it may carry, and bounded like any text
// from outside.
std::string address_failure(std::string_view address, std::string_view cause) {
  const auto [start, length] = user_part_of(address);
  std::string shown(address);
  shown.erase(start, length);
  return kiv_zuverur::text::excerpt(shown) + ": " + std::string(cause);
}

// Why a status outside 200..299 is no answer. The body of such a response is
// never passed on: it is not what was asked for, and a server refusing a key
// may quote it.
std::string status_failure(long status) {
  const std::string named = "HTTP status " + std::to_string(status);
  if (status == 401 || status == 403) return "the server refused the key (" + named + ")";
  if (status >= 300 && status < 400) return "the server answered " + named + ", a redirect, which is not followed";
  return "the server answered " + named;
}

// chat's JSON body; models sends none and so asks with GET.
using JsonBody = std::optional<std::string_view>;

// One exchange with a client of its own, so that nothing (connection,
// cookie, setting) outlives the call.
kiv_zuverur::Result<std::string> exchange(const std::string& url, const JsonBody& json_body,
                                          const ModelProxyOptions& options) {
  const auto& library = curl_library();
  if (!library.ok()) return kiv_zuverur::Error{address_failure(url, library.error().message)};
  // The client takes the address up to its first NUL byte, which would fetch
  // some other address than the one given.
  if (url.find('\0') != std::string::npos) return kiv_zuverur::Error{address_failure(url, "the address is not a URL")};
  const Curl& c = library.value();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(c.easy_init(), c.easy_cleanup);
  if (!curl) return kiv_zuverur::Error{address_failure(url, "the HTTP client does not start")};
  CURL* handle = curl.get();
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, c.slist_free_all);
  CappedBody body;
  body.most = options.most_bytes;
  char detail[CURL_ERROR_SIZE] = {0};
  if (c.easy_setopt(handle, CURLOPT_URL, url.c_str()) != CURLE_OK) {
    return kiv_zuverur::Error{address_failure(url, "the address is not a URL")};
  }
  c.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect would carry the request, and any key in the address, to a
  // server the person did not name.
  c.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  c.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.whole_call.count()));
  c.easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  c.easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_capped_body);
  c.easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  if (json_body) {
    headers.reset(c.slist_append(nullptr, "content-type: application/json"));
    if (!headers) return kiv_zuverur::Error{address_failure(url, "the request cannot be built")};
    c.easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    c.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body->size()));
    // An empty body is still a POST with zero bytes, never a null pointer.
    c.easy_setopt(handle, CURLOPT_POSTFIELDS, json_body->empty() ? "" : json_body->data());
  } else {
    c.easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  const CURLcode code = c.easy_perform(handle);
  // A status outside 200..299 decides the answer as soon as it has come,
  // whatever became of its body.
  long status = 0;
  c.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 0 && (status < 200 || status > 299)) {
    return kiv_zuverur::Error{address_failure(url, status_failure(status))};
  }
  if (body.too_large) {
    return kiv_zuverur::Error{
        address_failure(url, "the response body is larger than request limit: " + std::to_string(options.most_bytes))};
  }
  if (code == CURLE_OPERATION_TIMEDOUT) return kiv_zuverur::Error{address_failure(url, "timeout: global")};
  if (code != CURLE_OK) {
    return kiv_zuverur::Error{address_failure(url, detail[0] != '\0' ? std::string(detail) : c.easy_strerror(code))};
  }
  if (!kiv_zuverur::ijson::valid_utf8(body.bytes)) {
    return kiv_zuverur::Error{address_failure(url, "the response body is not UTF-8 text")};
  }
  // An empty answer (a 204, an empty 200) is nothing the page can read.
  if (body.bytes.empty()) {
    return kiv_zuverur::Error{address_failure(url, "the server answered HTTP status " + std::to_string(status) +
                                                       " with an empty body")};
  }
  return std::move(body.bytes);
}

// The credential the address carries, in every form the server may repeat
// it in: none without a user part.
std::vector<Secret> secrets_of(std::string_view url) {
  const auto [start, length] = user_part_of(url);
  if (length == 0) return {};
  return registry::userinfo_secrets(url.substr(start, length - 1));
}

// The answer without a trace of any credential: the server's text as it
// came, but for each trace, in any layer, even cut over two strings or two
// events of a stream (`kiv_zuverur_qpu::redact_all`); a JSON answer stays
// JSON.
std::string redacted_answer(std::string answer, const std::vector<Secret>& secrets) {
  if (secrets.empty()) return answer;
  return kiv_zuverur_qpu::redact_all(answer, secrets);
}

std::string proxy(std::string_view endpoint, std::string_view suffix, const JsonBody& json_body,
                  const ModelProxyOptions& options) {
  auto url = model_url(endpoint, suffix);
  if (!url.ok()) return error_json(url.error().message);
  const std::vector<Secret> secrets = secrets_of(url.value());
  // The user part travels as a Basic header, readable by anyone on the way
  // over plain http: only to this machine, as a provider's credential.
  if (!secrets.empty() && !url.value().starts_with("https://") &&
      !registry::http_leads_here(registry::shown_endpoint(url.value()))) {
    return error_json(address_failure(url.value(), kCredentialOverHttp));
  }
  auto answer = exchange(url.value(), json_body, options);
  // Nor does any text of the server show a provider's credential, one it
  // may have been told.
  std::vector<Secret> shown_without = held_provider_secrets();
  shown_without.insert(shown_without.begin(), secrets.begin(), secrets.end());
  if (!answer.ok()) return error_json(kiv_zuverur_qpu::redact_all(answer.error().message, shown_without));
  return redacted_answer(std::move(answer).value(), shown_without);
}

}  // namespace

std::pair<std::size_t, std::size_t> user_part_of(std::string_view address) {
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return {0, 0};
  const std::size_t start = scheme_end + 3;
  const std::size_t authority_end = std::min(address.find_first_of("/?#", start), address.size());
  const std::size_t at = address.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < start) return {0, 0};
  return {start, at + 1 - start};
}

kiv_zuverur::Result<std::string> model_url(std::string_view endpoint, std::string_view suffix) {
  while (!endpoint.empty() && is_white(endpoint.front())) endpoint.remove_prefix(1);
  while (!endpoint.empty() && is_white(endpoint.back())) endpoint.remove_suffix(1);
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.remove_suffix(1);
  if (!endpoint.starts_with("http://") && !endpoint.starts_with("https://")) {
    return kiv_zuverur::Error{address_failure(endpoint, "a model server's address starts with http:// or https://")};
  }
  return std::string(endpoint) + std::string(suffix);
}

std::string chat(std::string_view endpoint, std::string_view body, const ModelProxyOptions& options) {
  return proxy(endpoint, "/chat/completions", JsonBody(body), options);
}

std::string models(std::string_view endpoint, const ModelProxyOptions& options) {
  return proxy(endpoint, "/models", std::nullopt, options);
}

}  // namespace kiv_zuverur_desktop
