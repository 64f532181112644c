#include "credential_endpoint.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "json.hpp"
#include "redaction/redaction.hpp"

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

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Where a value written after a name ends: at a blank, a separator of
// parameters or the text's end.
std::size_t value_end(std::string_view text, std::size_t from) {
  const std::size_t end = text.find_first_of(" \t\r\n&;,\"'", from);
  return end == std::string_view::npos ? text.size() : end;
}

bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size() || (at > 0 && is_name_byte(text[at - 1]))) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

struct Span {
  std::size_t start;
  std::size_t end;
};

// A name after which a value is a credential's: one that reads as holding a
// secret, or the short flag of a password ("-p").
bool names_a_value(std::string_view name) { return reads_as_a_secret(name) || name == "-p"; }

// A word of a command that names a credential and leaves its value to the
// next word: "--token", "-api-key", "--password", "--pw", "-p".
bool is_credential_flag(std::string_view word) {
  return word.starts_with('-') && word.find('=') == std::string_view::npos && names_a_value(word);
}

// The credential-like values of one text, in order of their starts; one
// may hold another ("Authorization: Bearer …" and the token in it).
std::vector<Span> credential_spans(std::string_view text) {
  std::vector<Span> spans;
  const auto add = [&](std::size_t start, std::size_t end) {
    if (end > start) spans.push_back(Span{start, end});
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    // "Bearer VALUE", "Basic VALUE": an authorisation as a header writes it.
    for (const std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
      if (!word_at(text, at, scheme) || at + scheme.size() >= text.size() || !is_blank(text[at + scheme.size()])) {
        continue;
      }
      std::size_t start = at + scheme.size();
      while (start < text.size() && is_blank(text[start])) ++start;
      add(start, value_end(text, start));
    }
    // "--password VALUE", "-p VALUE": a flag and its value in one text (not
    // the next flag, "--no-auth --queue a").
    if (text[at] == '-' && (at == 0 || is_blank(text[at - 1]))) {
      std::size_t word_end = at;
      while (word_end < text.size() && !is_blank(text[word_end])) ++word_end;
      std::size_t start = word_end;
      while (start < text.size() && is_blank(text[start])) ++start;
      if (start > word_end && start < text.size() && text[start] != '-' &&
          is_credential_flag(text.substr(at, word_end - at))) {
        add(start, value_end(text, start));
      }
    }
    // NAME=VALUE, "NAME: VALUE" and NAME:VALUE where the name reads as a
    // credential's.
    const char c = text[at];
    const bool header = c == ':' && at + 1 < text.size() && is_blank(text[at + 1]);
    if (c != '=' && c != ':') continue;
    std::size_t name_start = at;
    while (name_start > 0 && is_name_byte(text[name_start - 1])) --name_start;
    const std::string_view name = text.substr(name_start, at - name_start);
    if (!names_a_value(name)) continue;
    if (c == ':' && !header) {
      // Not a host and its port ("auth.example.org:443"), an address's user
      // part ("//token:…@", shown without it) or a scheme ("auth://").
      const bool host = name.find('.') != std::string_view::npos;
      const bool user_part = name_start >= 2 && text.substr(name_start - 2, 2) == "//";
      if (host || user_part || text.substr(at + 1).starts_with("//")) continue;
    }
    std::size_t start = at + 1;
    while (start < text.size() && is_blank(text[start])) ++start;
    add(start, header ? text.size() : value_end(text, start));
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  return spans;
}

// The text as shown, its credential-like values as "…" (one for values that
// overlap).
std::string masked(std::string_view text) {
  std::vector<redaction::Span> spans;
  for (const Span& span : credential_spans(text)) {
    spans.push_back(redaction::Span{static_cast<std::uint32_t>(span.start), static_cast<std::uint32_t>(span.end)});
  }
  return redaction::replaced_plainly(text, spans);
}

// Every text of a value that is a credential whole.
void whole_texts(const Json& value, std::vector<std::string>& found) {
  if (value.is_string()) {
    found.push_back(value.get<std::string>());
  } else if (value.is_number() || value.is_boolean()) {
    found.push_back(value.dump());
  } else if (value.is_structured()) {
    for (const Json& member : value) whole_texts(member, found);
  }
}

Json shown_finding(const Json& value, std::vector<std::string>& found);

// A piece of text with no JSON text in it, as shown.
std::string shown_plain(std::string_view text, std::vector<std::string>& found) {
  for (const Span& span : credential_spans(text)) found.emplace_back(text.substr(span.start, span.end - span.start));
  return masked(shown_endpoint(text));
}

// JSON text written inside a text ("--config={\"token\":\"…\"}"): where it
// stands and the value it reads as.
struct Fragment {
  std::size_t start;
  std::size_t end;
  Json value;
};

// Each object or array written whole inside a text, outermost only, found in
// one pass: brackets are matched as JSON nests them (inside a string they do
// not count), and a matched stretch that does not read is passed over.
std::vector<Fragment> json_fragments(std::string_view text) {
  std::vector<Fragment> fragments;
  std::string closers;
  std::size_t start = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (closers.empty()) {
      if (c == '{' || c == '[') {
        closers.push_back(c == '{' ? '}' : ']');
        start = i;
      }
      continue;
    }
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      closers.push_back(c == '{' ? '}' : ']');
    } else if (c == '}' || c == ']') {
      if (c != closers.back()) {
        closers.clear();
        continue;
      }
      closers.pop_back();
      if (!closers.empty()) continue;
      auto read = kiv_zuverur::json::read(text.substr(start, i + 1 - start));
      if (read.ok()) fragments.push_back(Fragment{start, i + 1, std::move(read).value()});
    }
  }
  return fragments;
}

// A text as shown: the JSON text written inside it shown as any value of the
// list is (its credential-like members as "…", and written anew only then),
// the rest by its addresses and credential-like values.
std::string shown_text(std::string_view text, std::vector<std::string>& found) {
  const std::vector<Fragment> fragments = json_fragments(text);
  if (fragments.empty()) return shown_plain(text, found);
  std::string out;
  std::size_t kept = 0;
  for (const Fragment& fragment : fragments) {
    out += shown_plain(text.substr(kept, fragment.start - kept), found);
    const Json shown = shown_finding(fragment.value, found);
    out += shown == fragment.value ? std::string(text.substr(fragment.start, fragment.end - fragment.start))
                                   : kiv_zuverur::json::dump(shown);
    kept = fragment.end;
  }
  return out + shown_plain(text.substr(kept), found);
}

// The value as shown; the credential-like values it holds are added to
// `found`.
Json shown_finding(const Json& value, std::vector<std::string>& found) {
  if (value.is_string()) return shown_text(value.get_ref<const std::string&>(), found);
  if (value.is_object()) {
    Json shown = Json::object();
    for (const auto& [name, member] : value.items()) {
      if (reads_as_a_secret(name)) {
        whole_texts(member, found);
        shown[name] = std::string(kRedacted);
      } else {
        shown[name] = shown_finding(member, found);
      }
    }
    return shown;
  }
  if (value.is_array()) {
    Json shown = Json::array();
    bool after_flag = false;
    for (const Json& element : value) {
      if (after_flag) {
        whole_texts(element, found);
        shown.push_back(std::string(kRedacted));
      } else {
        shown.push_back(shown_finding(element, found));
      }
      after_flag = element.is_string() && is_credential_flag(element.get_ref<const std::string&>());
    }
    return shown;
  }
  return value;
}

}  // namespace

bool names_a_credential(std::string_view name) {
  const std::string lower = lowered(name);
  for (const std::string_view word : {"key", "token", "secret", "password", "credential", "auth"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

bool reads_as_a_secret(std::string_view name) {
  if (names_a_credential(name)) return true;
  const std::string lower = lowered(name);
  for (const std::string_view word : {"cookie", "passwd", "passphrase", "sessid"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  // Short words count only whole: "--pw", "x-session-id", but not "--passes"
  // or "--bypass".
  for (std::size_t start = 0; start < lower.size();) {
    std::size_t end = start;
    while (end < lower.size() && std::isalnum(static_cast<unsigned char>(lower[end])) != 0) ++end;
    const std::string_view part = std::string_view(lower).substr(start, end - start);
    for (const std::string_view word : {"pass", "pw", "pwd", "session", "sessionid", "sid"}) {
      if (part == word) return true;
    }
    start = end + 1;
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

std::vector<Secret> userinfo_secrets(std::string_view userinfo) {
  const auto decoded = [](std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int high = text[i] == '%' && i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
      const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
      if (low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  std::vector<Secret> secrets;
  const auto add = [&](std::string text) {
    if (text.empty()) return;
    if (std::none_of(secrets.begin(), secrets.end(), [&](const Secret& s) { return s.text == text; })) {
      secrets.push_back(Secret{std::move(text)});
    }
  };
  add(std::string(userinfo));
  add(decoded(userinfo));
  if (const std::size_t colon = userinfo.find(':'); colon != std::string_view::npos) {
    add(std::string(userinfo.substr(colon + 1)));
    add(decoded(userinfo.substr(colon + 1)));
  }
  return secrets;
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
  std::vector<std::string> found;
  return shown_finding(value, found);
}

std::vector<std::string> credential_values(const Json& value) {
  std::vector<std::string> found;
  shown_finding(value, found);
  std::vector<std::string> once;
  for (std::string& text : found) {
    if (std::find(once.begin(), once.end(), text) == once.end()) once.push_back(std::move(text));
  }
  return once;
}

}  // namespace kiv_zuverur_qpu::registry
