#include "credential_endpoint.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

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

}  // namespace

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
  // The user part is not shown, and yet it is why a local address is refused.
  const std::string unshown = userinfo_of(endpoint) ? " (with a user part, not shown)" : "";
  return QpuError{QpuError::Configuration{
      shown_endpoint(endpoint) + unshown +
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

std::string shown_endpoint(std::string_view address) {
  const auto userinfo = userinfo_of(address);
  if (!userinfo) return std::string(address);
  const auto start = static_cast<std::size_t>(userinfo->data() - address.data());
  std::string shown(address);
  shown.erase(start, userinfo->size() + 1);
  return shown;
}

Json shown_value(const Json& value) {
  if (value.is_string()) return shown_endpoint(value.get_ref<const std::string&>());
  if (!value.is_structured()) return value;
  Json shown = value;
  for (auto& member : shown) member = shown_value(member);
  return shown;
}

}  // namespace kiv_zuverur_qpu::registry
