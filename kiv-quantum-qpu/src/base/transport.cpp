#include "transport.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "child.hpp"
#include "credential_endpoint.hpp"
#include "os.hpp"

namespace kiv_zuverur_qpu::transport {

namespace os = kiv_zuverur_cli::os;

namespace {

QpuError transport_error(std::string text) { return QpuError{QpuError::Transport{std::move(text)}}; }

std::atomic<std::uint64_t> next_file_number{0};

std::filesystem::path temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder != nullptr && *folder != '\0') return folder;
  return "/tmp";
}

// The process id in a name "kiv-qpu-{pid}-{n}.cfg", when it is one.
std::optional<pid_t> pid_of_file_name(std::string_view name) {
  constexpr std::string_view kHead = "kiv-qpu-";
  constexpr std::string_view kTail = ".cfg";
  if (!name.starts_with(kHead) || !name.ends_with(kTail)) return std::nullopt;
  name = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto all_digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const std::string_view pid_text = name.substr(0, dash);
  if (!all_digits(pid_text) || !all_digits(name.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, failed] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (failed != std::errc{} || end != pid_text.data() + pid_text.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Removes this user's configuration files left by processes that no longer
// run: they may hold credentials.
void remove_orphaned_files(const std::filesystem::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const auto pid = pid_of_file_name(entry->d_name);
    if (!pid || *pid == ::getpid()) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid()) continue;
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

bool is_loopback_host(std::string_view host) {
  std::string lower(host);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "127.0.0.1" || lower == "[::1]" || lower == "localhost";
}

bool starts_with_ignoring_case(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != head[i]) return false;
  }
  return true;
}

// The host of an http URL: the authority up to its port, after any user
// part.
std::string_view http_host(std::string_view url) {
  std::string_view authority = url.substr(std::string_view("http://").size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

std::string larger_than_most(std::size_t most) {
  return "larger than " + std::to_string(most) + " bytes, the most one answer may hold";
}

std::string_view method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
  }
  return "GET";
}

Request Request::header(std::string_view name, std::string value) && {
  headers.emplace_back(std::string(name), std::move(value));
  return std::move(*this);
}

Request Request::header(std::string_view name, std::string value) const& {
  Request copy = *this;
  return std::move(copy).header(name, std::move(value));
}

QpuResult<std::string> quoted(std::string_view text) {
  if (text.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return transport_error("a request header holds a line break");
  }
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

QpuResult<std::string> configuration(const Request& request, std::uint32_t max_time) {
  std::string text;
  const auto line = [&](std::string_view key, std::string_view value) -> std::optional<QpuError> {
    auto value_text = quoted(value);
    if (!value_text.ok()) return std::move(value_text).error();
    text += std::string(key) + " = " + value_text.value() + "\n";
    return std::nullopt;
  };
  if (auto refused = line("url", request.url)) return *refused;
  if (auto refused = line("request", method_name(request.method))) return *refused;
  for (const auto& [name, value] : request.headers) {
    if (auto refused = line("header", name + ": " + value)) return *refused;
  }
  text += "max-time = " + std::to_string(max_time) + "\n";
  text += "silent\n";
  text += "show-error\n";
  text += "write-out = \"\\n%{http_code}\"\n";
  if (request.body) text += "data-binary = \"@-\"\n";
  return text;
}

QpuResult<Response> split_status(std::string_view output) {
  const std::size_t last = output.rfind('\n');
  if (last == std::string_view::npos) return transport_error("curl wrote no status");
  const std::string_view tail = output.substr(last + 1);
  if (!os::valid_utf8(tail)) return transport_error("curl wrote no status");
  std::string_view number = os::trim_white(tail);
  if (number.starts_with('+')) number.remove_prefix(1);
  std::uint16_t status = 0;
  const auto [end, failed] = std::from_chars(number.data(), number.data() + number.size(), status);
  if (number.empty() || failed != std::errc{} || end != number.data() + number.size()) {
    return transport_error("curl wrote no status");
  }
  if (status == 0) return transport_error("no response");
  return Response{status, std::string(output.substr(0, last))};
}

std::optional<QpuError> refuse_exposed_credential(const Request& request) {
  if (!request.carries_credential) return std::nullopt;
  const std::string_view url = request.url;
  if (starts_with_ignoring_case(url, "https://")) return std::nullopt;
  if (starts_with_ignoring_case(url, "http://") && is_loopback_host(http_host(url))) return std::nullopt;
  return transport_error(registry::shown_endpoint(request.url) +
                         " is not https: a credential goes only over https, or plain http to this computer");
}

QpuResult<Private> Private::create(std::string_view text) {
  const std::filesystem::path folder = temporary_folder();
  static std::once_flag swept;
  std::call_once(swept, [&] { remove_orphaned_files(folder); });

  const std::uint64_t n = next_file_number.fetch_add(1);
  const std::filesystem::path path =
      folder / ("kiv-qpu-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".cfg");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return transport_error(os::path_text(path) + ": " + os::Error::from_errno(errno).text);
  os::Descriptor file(fd);
  Private kept(path);
  auto wrote = os::write_all(file.get(), text);
  if (!wrote.ok()) return transport_error(wrote.error().text);
  if (file.close() != 0) return transport_error(os::Error::from_errno(errno).text);
  return kept;
}

Private::~Private() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

QpuResult<Response> Curl::send(const Request& request) const {
  if (auto refused = refuse_exposed_credential(request)) return *refused;
  auto text = configuration(request, max_time);
  if (!text.ok()) return std::move(text).error();
  auto config = Private::create(text.value());
  if (!config.ok()) return std::move(config).error();

  const auto not_started = [&](const os::Error& error) {
    return transport_error(os::path_text(program) + ": " + error.text);
  };
  auto found = child::find_program(program);
  if (!found.ok()) return not_started(found.error());
  auto started = child::start(found.value(), {"--config", config.value().path().string()});
  if (!started.ok()) return not_started(started.error());
  child::Running& curl = started.value();
  if (curl.input() < 0) return transport_error("curl has no stdin");
  if (request.body) {
    auto wrote = os::write_all(curl.input(), *request.body);
    if (!wrote.ok()) return transport_error(wrote.error().text);
  }
  // Curl writes the body, a line feed and three digits of status.
  constexpr std::size_t kStatusTail = 4;
  const std::size_t most_out =
      most_body > std::numeric_limits<std::size_t>::max() - kStatusTail ? most_body : most_body + kStatusTail;
  auto finished = curl.finish(most_out);
  { Private removed = std::move(config).value(); }
  if (!finished.ok()) return transport_error(finished.error().text);
  const auto too_large = [&] { return transport_error("the provider's answer is " + larger_than_most(most_body)); };
  if (finished.value().out_over) return too_large();
  if (!finished.value().succeeded()) {
    // curl names itself already: "curl: (28) Operation timed out ...".
    std::string said(os::trim_white(os::lossy(finished.value().err)));
    if (!said.starts_with("curl: ")) said.insert(0, "curl: ");
    return transport_error(std::move(said));
  }
  auto response = split_status(finished.value().out);
  if (response.ok() && response.value().body.size() > most_body) return too_large();
  return response;
}

}  // namespace kiv_zuverur_qpu::transport
