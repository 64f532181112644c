#include "credential_endpoint.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kiv_zuverur_qpu::registry {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

bool is_localhost(std::string_view host) {
  constexpr std::string_view kLocalhost = "localhost";
  return std::equal(host.begin(), host.end(), kLocalhost.begin(), kLocalhost.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// One decimal number from 0 to 255 without a leading zero.
std::optional<unsigned> octet(std::string_view text) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 255 ? std::optional<unsigned>(value) : std::nullopt;
}

bool is_loopback_v4(std::string_view host) {
  std::array<unsigned, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    const auto number = octet(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!number || count == numbers.size()) return false;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return count == numbers.size() && numbers[0] == 127;
}

bool is_loopback_v6(std::string_view host) {
  if (host.find('%') != std::string_view::npos) return false;
  in6_addr address{};
  if (::inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) return false;
  return std::memcmp(&address, &in6addr_loopback, sizeof address) == 0;
}

// Where the query of an address lies: from after its "?" to its "#" or
// its end.
std::optional<std::pair<std::size_t, std::size_t>> query_range(std::string_view address) {
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::size_t mark = address.find_first_of("?#", scheme_end + 3);
  if (mark == std::string_view::npos || address[mark] != '?') return std::nullopt;
  const std::size_t end = std::min(address.find('#', mark), address.size());
  return std::pair{mark + 1, end};
}

}  // namespace

bool names_a_credential(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string_view word : {"key", "token", "secret", "password", "credential", "auth"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

bool http_leads_here(std::string_view url) {
  if (!url.starts_with(kHttp)) return false;
  std::string_view authority = url.substr(kHttp.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  if (authority.starts_with('[')) {
    authority.remove_prefix(1);
    return is_loopback_v6(authority.substr(0, authority.find(']')));
  }
  const std::string_view host = authority.substr(0, authority.find(':'));
  return is_localhost(host) || is_loopback_v4(host);
}

std::optional<QpuError> refuse_credential_endpoint(std::string_view endpoint) {
  if (endpoint.starts_with(kHttps) || http_leads_here(endpoint)) return std::nullopt;
  // A user part is refused over http wherever the address leads, so the
  // message says so rather than naming a host that may well be this machine.
  if (endpoint.starts_with(kHttp) && userinfo_of(endpoint)) {
    return QpuError{QpuError::Configuration{
        shown_endpoint(endpoint) +
        ": an http address holds no user part (user:password@, not shown); keep the credential in the keychain "
        "(--credential-stdin) or an environment variable (--credential-env)"}};
  }
  return QpuError{QpuError::Configuration{
      shown_endpoint(endpoint) +
      ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)"}};
}

std::optional<std::string_view> userinfo_of(std::string_view address) {
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::size_t start = scheme_end + 3;
  const std::string_view authority = address.substr(start, address.find_first_of("/?#", start) - start);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  return authority.substr(0, at);
}

std::vector<QueryParameter> query_of(std::string_view address) {
  std::vector<QueryParameter> parameters;
  const auto range = query_range(address);
  if (!range) return parameters;
  const std::string_view query = address.substr(range->first, range->second - range->first);
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view part = query.substr(start, end - start);
    const std::size_t equals = part.find('=');
    parameters.push_back(QueryParameter{part.substr(0, equals), equals == std::string_view::npos
                                                                    ? std::nullopt
                                                                    : std::optional(part.substr(equals + 1))});
    if (end == query.size()) break;
    start = end + 1;
  }
  return parameters;
}

std::string shown_endpoint(std::string_view address) {
  std::string shown(address);
  if (const auto userinfo = userinfo_of(address)) {
    const auto start = static_cast<std::size_t>(userinfo->data() - address.data());
    shown.erase(start, userinfo->size() + 1);
  }
  // A query may carry a token: its parameters are shown by name, a value
  // that is there as "…".
  const auto range = query_range(shown);
  if (!range) return shown;
  std::string query;
  bool first = true;
  for (const QueryParameter& parameter : query_of(shown)) {
    if (!first) query += '&';
    first = false;
    query += parameter.name;
    if (parameter.value) query += "=" + std::string(kRedacted);
  }
  return shown.substr(0, range->first) + query + shown.substr(range->second);
}

Json shown_value(const Json& value) {
  if (value.is_string()) return shown_endpoint(value.get_ref<const std::string&>());
  if (!value.is_structured()) return value;
  Json shown = value;
  for (auto& member : shown) member = shown_value(member);
  return shown;
}

}  // namespace kiv_zuverur_qpu::registry
