#include "credential_endpoint.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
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

bool is_quote(char c) { return c == '"' || c == '\''; }

// The value that begins at `start`: a quoted one up to its closing quote
// (the quotes left out), any other to `value_end`.
Span value_at(std::string_view text, std::size_t start) {
  if (start < text.size() && is_quote(text[start])) {
    const std::size_t close = text.find(text[start], start + 1);
    return Span{start + 1, close == std::string_view::npos ? text.size() : close};
  }
  return Span{start, value_end(text, start)};
}

// A short flag whose value is a credential: a password's ("-p", as mysql and
// many others take it) and an access token's ("-t", as doctl, vercel and
// influx take theirs).
bool is_short_credential_flag(char letter) { return letter == 'p' || letter == 't'; }

// A name after which a value is a credential's: one that reads as holding a
// secret, or a short credential flag.
bool names_a_value(std::string_view name) {
  return reads_as_a_secret(name) || (name.size() == 2 && name[0] == '-' && is_short_credential_flag(name[1]));
}

// A word of a command that names a credential and leaves its value to the
// next word: "--token", "-api-key", "--password", "--pw", "-p".
bool is_credential_flag(std::string_view word) {
  return word.starts_with('-') && word.find('=') == std::string_view::npos && names_a_value(word);
}

// A flag whose value is a user name and, after a colon, its password, as
// curl's -u and --user take them.
bool is_user_flag(std::string_view word) {
  return word == "-u" || word == "-U" || word == "--user" || word == "--proxy-user";
}

// The password of a "user:password" value [start, end), when it has one.
std::optional<Span> password_of(std::string_view text, Span value) {
  const std::size_t colon = text.substr(value.start, value.end - value.start).find(':');
  if (colon == std::string_view::npos || value.start + colon + 1 >= value.end) return std::nullopt;
  return Span{value.start + colon + 1, value.end};
}

std::size_t word_end_at(std::string_view text, std::size_t at) {
  while (at < text.size() && !is_blank(text[at])) ++at;
  return at;
}

// The name written before a "=" or ":" at `at`, between quotes or not
// ("--token=", "'token':", "\"api_key\": "), and where it starts.
std::pair<std::size_t, std::string_view> name_before(std::string_view text, std::size_t at) {
  if (at >= 2 && is_quote(text[at - 1])) {
    const std::size_t open = text.rfind(text[at - 1], at - 2);
    if (open != std::string_view::npos) return {open, text.substr(open + 1, at - 2 - open)};
  }
  std::size_t start = at;
  while (start > 0 && is_name_byte(text[start - 1])) --start;
  return {start, text.substr(start, at - start)};
}

// Where an address ends in a text: at a blank, a quote or a bracket that
// no address holds.
bool ends_address(char c) {
  return is_blank(c) || c == '\r' || c == '\n' || is_quote(c) || c == '<' || c == '>' || c == '`' || c == '{' ||
         c == '}' || c == '|' || c == '\\' || c == '^';
}

// A character a user part may hold, written without a scheme before it.
bool is_userinfo_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '%' || c == '!' || c == '$' || c == '+' || c == ':' || c == '*';
}

// One address of a text: its user part with the "@" after it, its query's
// values with their names, and the segments of its path that read as a
// token.
struct Address {
  std::optional<Span> user_part;
  std::vector<Span> names;
  std::vector<Span> values;
  std::vector<Span> tokens;
};

bool is_token_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '~' ||
         c == '+' || c == '=';
}

// A token written in a path has this many letters and digits in a row at
// least, both among them; words and numbers of a path ("quantum-task",
// "v1", "us-east-1", an account's number) have fewer or one kind only.
constexpr std::size_t kLeastTokenRun = 16;

bool holds_uuid_at(std::string_view text, std::size_t at) {
  constexpr std::string_view kForm = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  if (at + kForm.size() > text.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = text[at + i];
    if (kForm[i] == '-' ? c != '-' : hex_digit(c) < 0) return false;
  }
  return true;
}

// Whether a segment of a path reads as a token: a run of letters and digits
// as a token has them ("bot123:AAHdq…", "v1/9f8e…/jobs"), or a UUID, as
// many services' keys are.
bool reads_as_token(std::string_view segment) {
  std::size_t run = 0;
  bool letter = false;
  bool digit = false;
  for (std::size_t i = 0; i <= segment.size(); ++i) {
    const char c = i < segment.size() ? segment[i] : '/';
    if (is_token_byte(c)) {
      ++run;
      letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      digit = digit || (c >= '0' && c <= '9');
      continue;
    }
    if (run >= kLeastTokenRun && letter && digit) return true;
    run = 0;
    letter = false;
    digit = false;
  }
  for (std::size_t at = 0; at < segment.size(); ++at) {
    if (holds_uuid_at(segment, at)) return true;
  }
  return false;
}

// Every address of a text: each "scheme://" with what follows it, and each
// "user:password@host" written without a scheme ("//" or nothing before it).
std::vector<Address> addresses_in(std::string_view text) {
  std::vector<Address> found;
  for (std::size_t mark = text.find("://"); mark != std::string_view::npos; mark = text.find("://", mark + 3)) {
    Address address;
    const std::size_t start = mark + 3;
    std::size_t end = start;
    while (end < text.size() && !ends_address(text[end])) ++end;
    const std::size_t authority_end = std::min(text.find_first_of("/?#", start), end);
    const std::size_t at = text.substr(start, authority_end - start).rfind('@');
    if (at != std::string_view::npos) address.user_part = Span{start, start + at + 1};
    // The named values of the query; and those of a fragment written as
    // one whose names read as a credential's ("#access_token=…", as a
    // sign-in answers), for the rest of a fragment is no query.
    const auto parameters = [&](std::size_t first, std::size_t last, bool fragment) {
      for (std::size_t from = first; from <= last && last > first;) {
        const std::size_t to = std::min(text.find('&', from), last);
        const std::size_t equals = text.substr(from, to - from).find('=');
        if (equals != std::string_view::npos && (!fragment || reads_as_a_secret(text.substr(from, equals)))) {
          address.names.push_back(Span{from, from + equals});
          address.values.push_back(Span{from + equals + 1, to});
        }
        from = to + 1;
      }
    };
    const std::size_t hash = std::min(text.find('#', authority_end), end);
    const std::size_t question = text.substr(authority_end, hash - authority_end).find('?');
    if (question != std::string_view::npos) parameters(authority_end + question + 1, hash, false);
    // The path's segments: one that reads as a token goes whole (a
    // parameter written in one, ";key=…", goes as any "name=value" does).
    const std::size_t path_end = question != std::string_view::npos ? authority_end + question : hash;
    for (std::size_t from = authority_end; from < path_end;) {
      if (text[from] == '/') {
        ++from;
        continue;
      }
      const std::size_t to = std::min(text.find('/', from), path_end);
      const std::string_view segment = text.substr(from, to - from);
      if (reads_as_token(segment)) address.tokens.push_back(Span{from, to});
      from = to;
    }
    if (hash < end) parameters(hash + 1, end, true);
    found.push_back(std::move(address));
  }
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    const bool taken = std::any_of(found.begin(), found.end(), [&](const Address& a) {
      return a.user_part && a.user_part->start <= at && at < a.user_part->end;
    });
    if (taken || at + 1 >= text.size() || !(is_name_byte(text[at + 1]) || text[at + 1] == '[')) continue;
    std::size_t start = at;
    while (start > 0 && is_userinfo_byte(text[start - 1])) --start;
    const std::string_view part = text.substr(start, at - start);
    // A scheme's own colon ("mailto:") is no password's.
    if (part.find(':') == std::string_view::npos || (start >= 3 && text.substr(start - 3, 3) == "://")) continue;
    Address address;
    address.user_part = Span{start, at + 1};
    found.push_back(std::move(address));
  }
  return found;
}

// The credential-like values of one text, in order of their starts; one
// may hold another ("Authorization: Bearer …" and the token in it).
std::vector<Span> credential_spans(std::string_view text) {
  std::vector<Span> spans;
  const auto add = [&](Span span) {
    if (span.end > span.start) spans.push_back(span);
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    // "Bearer VALUE", "Basic VALUE": an authorisation as a header writes it.
    for (const std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
      if (!word_at(text, at, scheme) || at + scheme.size() >= text.size() || !is_blank(text[at + scheme.size()])) {
        continue;
      }
      std::size_t start = at + scheme.size();
      while (start < text.size() && is_blank(text[start])) ++start;
      add(value_at(text, start));
    }
    // A flag at the start of a word: "--password VALUE" or "-p VALUE" with
    // its value in the next word (not the next flag, "--no-auth --queue
    // a"); "-pVALUE" or "-tVALUE" joined to it; "-u user:VALUE",
    // "-uuser:VALUE".
    if (text[at] == '-' && (at == 0 || is_blank(text[at - 1]))) {
      const std::size_t word_end = word_end_at(text, at);
      const std::string_view word = text.substr(at, word_end - at);
      std::size_t start = word_end;
      while (start < text.size() && is_blank(text[start])) ++start;
      const bool next_value = start > word_end && start < text.size() && text[start] != '-';
      if (next_value && is_credential_flag(word)) add(value_at(text, start));
      if (next_value && is_user_flag(word)) {
        if (const auto password = password_of(text, value_at(text, start))) add(*password);
      }
      if (word.size() > 2 && is_short_credential_flag(word[1]) && word[2] != '=') add(value_at(text, at + 2));
      if (word.size() > 2 && (word[1] == 'u' || word[1] == 'U') && word[2] != '=') {
        if (const auto password = password_of(text, value_at(text, at + 2))) add(*password);
      }
    }
    // NAME=VALUE, "NAME: VALUE" and NAME:VALUE where the name reads as a
    // credential's, the name and the value also in quotes; --user=u:VALUE.
    const char c = text[at];
    if (c != '=' && c != ':') continue;
    const bool header = c == ':' && at + 1 < text.size() && is_blank(text[at + 1]);
    const auto [name_start, name] = name_before(text, at);
    std::size_t start = at + 1;
    while (start < text.size() && is_blank(text[start])) ++start;
    if (c == '=' && is_user_flag(name)) {
      if (const auto password = password_of(text, value_at(text, start))) add(*password);
      continue;
    }
    if (!names_a_value(name)) continue;
    if (c == ':' && !header) {
      // Not a host and its port ("auth.example.org:443"), an address's user
      // part ("//token:…@", shown without it) or a scheme ("auth://").
      const bool host = name.find('.') != std::string_view::npos;
      const bool user_part = name_start >= 2 && text.substr(name_start - 2, 2) == "//";
      if (host || user_part || text.substr(at + 1).starts_with("//")) continue;
    }
    // A header's value goes to the text's end, unless it is quoted.
    add(header && !(start < text.size() && is_quote(text[start])) ? Span{start, text.size()} : value_at(text, start));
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

// Every text of a value that is a credential whole, and the credentials
// written inside each ("Basic …", "sid=…"): a server may repeat those alone.
void whole_texts(const Json& value, std::vector<std::string>& found) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    found.push_back(text);
    for (const Span& span : credential_spans(text)) found.emplace_back(text.substr(span.start, span.end - span.start));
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
  for (Secret& secret : address_secrets(text)) found.push_back(std::move(secret.text));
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
    bool after_user_flag = false;
    for (const Json& element : value) {
      const std::string* text = element.is_string() ? &element.get_ref<const std::string&>() : nullptr;
      const auto password =
          after_user_flag && text != nullptr ? password_of(*text, Span{0, text->size()}) : std::nullopt;
      if (after_flag) {
        whole_texts(element, found);
        shown.push_back(std::string(kRedacted));
      } else if (password) {
        // "-u", "user:VALUE": the user name shows, the password does not.
        found.push_back(text->substr(password->start));
        shown.push_back(text->substr(0, password->start) + std::string(kRedacted));
      } else {
        shown.push_back(shown_finding(element, found));
      }
      after_flag = text != nullptr && is_credential_flag(*text);
      after_user_flag = text != nullptr && is_user_flag(*text);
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
  // Each user part goes with its "@"; each query value shows as "…".
  std::vector<std::pair<Span, bool>> edits;  // (where, whether it is a value shown as "…")
  for (const Address& found : addresses_in(address)) {
    if (found.user_part) edits.emplace_back(*found.user_part, false);
    for (const Span& value : found.values) edits.emplace_back(value, true);
    for (const Span& token : found.tokens) edits.emplace_back(token, true);
  }
  std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
  std::string shown;
  std::size_t kept = 0;
  for (const auto& [span, value] : edits) {
    if (span.start < kept) continue;
    shown.append(address.substr(kept, span.start - kept));
    if (value) shown.append(kRedacted);
    kept = span.end;
  }
  shown.append(address.substr(kept));
  return shown;
}

std::vector<Secret> address_secrets(std::string_view text) {
  std::vector<Secret> secrets;
  for (const Address& found : addresses_in(text)) {
    if (found.user_part) {
      const Span part = *found.user_part;
      for (Secret& secret : userinfo_secrets(text.substr(part.start, part.end - 1 - part.start))) {
        secrets.push_back(std::move(secret));
      }
    }
    for (const Span& token : found.tokens) {
      secrets.push_back(Secret{std::string(text.substr(token.start, token.end - token.start))});
    }
    for (std::size_t i = 0; i < found.values.size(); ++i) {
      const Span name = found.names[i];
      const Span value = found.values[i];
      if (reads_as_a_secret(text.substr(name.start, name.end - name.start))) {
        secrets.push_back(Secret{std::string(text.substr(value.start, value.end - value.start))});
      }
    }
  }
  return secrets;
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
