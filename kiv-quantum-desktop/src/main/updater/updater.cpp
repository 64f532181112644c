/*
 * Takes an update from the configured endpoint to the installed executable. Control runs from the
 * settings to check_for_release, whose Update is passed to download and, with the bytes that
 * returns, to install; restart_application then runs the new file. Each Update carries its own
 * copy of the settings, so no state is shared between the steps. Versions are compared before the
 * release's platform entries are looked at, and the signature is checked in memory before any byte
 * reaches the disk.
 */
#include "main/updater/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "json.hpp"
#include "main/updater/https_get.hpp"
#include "main/updater/update_signature.hpp"

namespace kiv_zuverur_desktop {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMostDescriptionBytes = 1u << 20;

#if defined(__linux__)
constexpr std::string_view kOs = "linux";
#elif defined(__APPLE__)
constexpr std::string_view kOs = "darwin";
#else
constexpr std::string_view kOs = "windows";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#elif defined(__i386__)
constexpr std::string_view kArch = "i686";
#else
constexpr std::string_view kArch = "armv7";
#endif

// The identifiers in `pre` are views into the text given to read_version, so that text must
// outlive the Version. An empty `pre` marks a full release.
struct Version {
  std::vector<std::uint64_t> core;
  std::vector<std::string_view> pre;
};

// At most 18 digits are taken, so the value cannot overflow 64 bits. Leading zeros are refused:
// "0" reads, "01" does not. A refusal makes a core part unreadable, but makes a pre-release
// identifier count as a word.
std::optional<std::uint64_t> number(std::string_view digits) {
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// Gives at least one piece and keeps empty ones, so "1..2" becomes "1", "", "2" and the caller can
// refuse it.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t end = text.find(at);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

std::optional<Version> read_version(std::string_view text) {
  text = without_v(text);
  // Cut before the dash is looked for; otherwise the dash in "1.2.0+a-b" would start a
  // pre-release.
  text = text.substr(0, text.find('+'));  // the build part never orders
  const std::size_t dash = text.find('-');
  Version version;
  for (std::string_view piece : split(text.substr(0, dash), '.')) {
    auto n = number(piece);
    if (!n) return std::nullopt;
    version.core.push_back(*n);
  }
  if (version.core.size() != 3) return std::nullopt;
  if (dash != std::string_view::npos) {
    version.pre = split(text.substr(dash + 1), '.');
    for (std::string_view piece : version.pre) {
      // "1.2.0-" splits into one empty piece and is refused here, so it cannot pass for a release.
      if (piece.empty()) return std::nullopt;
    }
  }
  return version;
}

// Orders two pre-release identifiers: numbers below words, numbers by value,
// words by their bytes.
int order_identifier(std::string_view a, std::string_view b) {
  const auto na = number(a), nb = number(b);
  if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
  if (na) return -1;
  if (nb) return 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int order(const Version& a, const Version& b) {
  // Vectors compare element by element as numbers, so 1.10.0 stands above 1.9.3.
  if (a.core != b.core) return a.core < b.core ? -1 : 1;
  // A release stands above its pre-releases.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    if (int o = order_identifier(a.pre[i], b.pre[i]); o != 0) return o;
  }
  // All shared identifiers are equal here, so the longer list wins: "1.0.0-rc" is below
  // "1.0.0-rc.1".
  return a.pre.size() == b.pre.size() ? 0 : (a.pre.size() < b.pre.size() ? -1 : 1);
}

CheckFailure failure(std::string description) { return CheckFailure{std::move(description), false}; }

std::string os_error(int code) { return std::strerror(code); }

// The file an AppImage update replaces: the image the person started, which
// its runtime names in APPIMAGE; otherwise the running executable.
kiv_zuverur::Result<std::filesystem::path> installed_file() {
  // Only an absolute path is accepted; an unset, empty or relative value falls through to the
  // executable's link.
  if (const char* image = std::getenv("APPIMAGE"); image && image[0] == '/') return std::filesystem::path(image);
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return kiv_zuverur::Error{"the running executable cannot be found: " + ec.message()};
  // Once an install has renamed a new file over it, the link names the old
  // one as deleted; the path is the new file's.
  constexpr std::string_view kDeleted = " (deleted)";
  std::string text = path.string();
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return std::filesystem::path(text);
}

kiv_zuverur::Status replace_file(const std::filesystem::path& target, std::string_view bytes) {
  // Written beside the target and renamed over it, so that a failure half way
  // leaves the installed copy whole.
  std::string temporary = target.string() + ".update-XXXXXX";
  // Replaces the X's in `temporary` with the name it created. Being in the target's folder keeps
  // the later rename within one file system.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return kiv_zuverur::Error{target.parent_path().string() + ": " + os_error(errno)};
  std::size_t written = 0;
  int fault = 0;
  while (written < bytes.size()) {
    // A write may take fewer bytes than offered, so the loop continues from what was written; an
    // interrupted call is repeated.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fault = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file readable and writable by its owner only; without this the new
  // executable could not be started.
  if (fault == 0 && ::fchmod(fd, 0755) != 0) fault = errno;
  // Flushed before the rename, so that after a crash the target's name does not stand for contents
  // that never reached the disk.
  if (fault == 0 && ::fsync(fd) != 0) fault = errno;
  // Closed even after a fault, while `fault` keeps the first error. The rename runs only if every
  // earlier step succeeded.
  if (::close(fd) != 0 && fault == 0) fault = errno;
  if (fault == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) fault = errno;
  if (fault != 0) {
    ::unlink(temporary.c_str());
    return kiv_zuverur::Error{target.string() + ": " + os_error(fault)};
  }
  return kiv_zuverur::success();
}

}  // namespace

kiv_zuverur::Result<UpdaterSettings> updater_settings(std::string_view configuration) {
  auto document = kiv_zuverur::json::parse(configuration);
  if (!document.ok()) return kiv_zuverur::Error::wrapped("the configuration does not read: ", document.error());
  const Json& plugins = kiv_zuverur::json::member_or_null(document.value(), "plugins");
  const Json& section = kiv_zuverur::json::member_or_null(plugins, "updater");
  if (!section.is_object()) return kiv_zuverur::Error{"the configuration has no updater settings"};
  const Json& endpoints = kiv_zuverur::json::member_or_null(section, "endpoints");
  // The size is tested before front(), which must not be called on an empty array.
  if (!endpoints.is_array() || endpoints.size() != 1 || !endpoints.front().is_string() ||
      !endpoints.front().get_ref<const std::string&>().starts_with("https://")) {
    return kiv_zuverur::Error{"the updater's settings need one https endpoint"};
  }
  UpdaterSettings settings;
  settings.endpoint = endpoints.front().get<std::string>();
  // A missing key is not refused here; it stays empty, and check_signed_file turns it down at
  // download.
  settings.pubkey = std::string(kiv_zuverur::json::string_member(section, "pubkey").value_or(""));
  settings.require_signed_version = kiv_zuverur::json::bool_member(section, "requireSignedVersion").value_or(false);
  return settings;
}

// The order matters, as read_release takes the first name it finds: "linux-x86_64-appimage" before
// "linux-x86_64".
std::vector<std::string> platform_entries(std::string_view installer) {
  const std::string platform = std::string(kOs) + "-" + std::string(kArch);
  return {platform + "-" + std::string(installer), platform};
}

std::optional<bool> is_newer(std::string_view candidate, std::string_view current) {
  const auto a = read_version(candidate), b = read_version(current);
  if (!a || !b) return std::nullopt;
  // Equal versions are not newer, and build parts are ignored: "v1.2.0+5" against "1.2.0" gives
  // false.
  return order(*a, *b) > 0;
}

CheckOutcome read_release(std::string_view description, std::string_view current, std::string_view installer,
                          const UpdaterSettings& settings) {
  auto document = kiv_zuverur::json::parse(description);
  if (!document.ok()) return failure("the release description does not read: " + document.error().message);
  const Json& release = document.value();
  const auto version = kiv_zuverur::json::string_member(release, "version");
  if (!version) return failure("the release description names no version");
  const auto newer = is_newer(*version, current);
  if (!newer) return failure("the release version \"" + std::string(*version) + "\" cannot be compared with \"" +
                             std::string(current) + "\"");
  // Decided before the platforms are read, so a release that is not newer is no failure even if it
  // lacks this platform.
  if (!*newer) return NothingNewer{};

  const Json& platforms = kiv_zuverur::json::member_or_null(release, "platforms");
  const std::vector<std::string> names = platform_entries(installer);
  const Json* entry = nullptr;
  for (const std::string& name : names) {
    // Stops at the first entry found; a null `entry` after the loop means neither name exists. An
    // own entry lacking its url or signature fails below without trying the fallback.
    if ((entry = kiv_zuverur::json::member(platforms, name))) break;
  }
  if (!entry) {
    return CheckFailure{"the release has no entry for " + names.front() + " nor for " + names.back(), true};
  }
  const auto url = kiv_zuverur::json::string_member(*entry, "url");
  const auto signature = kiv_zuverur::json::string_member(*entry, "signature");
  if (!url || !signature) return failure("the release's platform entry lacks its url or signature");
  Update update;
  update.version = std::string(*version);
  if (auto notes = kiv_zuverur::json::string_member(release, "notes")) update.notes = std::string(*notes);
  update.url = std::string(*url);
  update.signature = std::string(*signature);
  update.installer = std::string(installer);
  update.settings = settings;
  return update;
}

CheckOutcome check_for_release(const UpdaterSettings& settings, std::string_view current, std::string_view installer) {
  auto description = https_get(settings.endpoint, HttpsOptions{kMostDescriptionBytes, settings.test_authority});
  if (!description.ok()) return failure(description.error().message);
  return read_release(description.value(), current, installer, settings);
}

kiv_zuverur::Result<std::string> download(const Update& update) {
  auto bytes = https_get(update.url, HttpsOptions{kMostUpdateBytes, update.settings.test_authority});
  if (!bytes.ok()) return bytes.error();
  // The view points into `update.version`, which outlives the check below.
  const std::optional<std::string_view> version =
      update.settings.require_signed_version ? std::optional<std::string_view>(update.version) : std::nullopt;
  if (auto checked = check_signed_file(update.settings.pubkey, update.signature, bytes.value(), version);
      !checked.ok()) {
    return checked.error();
  }
  return std::move(bytes).value();
}

// No signature is checked here, so `bytes` must be what download returned for this same update.
kiv_zuverur::Status install(const Update& update, std::string_view bytes) {
  if (update.installer != "appimage") {
    return kiv_zuverur::Error{"installing a " + update.installer + " package is not built into this version of Velmora"};
  }
  auto target = installed_file();
  if (!target.ok()) return target.error();
  return replace_file(target.value(), bytes);
}

std::string restart_application() {
  // Looked up afresh, so after an install this is the path of the new file.
  auto target = installed_file();
  if (!target.ok()) return target.error().message;
  std::string path = target->string();
  // Only the path is passed on, so the arguments this process was started with are dropped; execv
  // keeps the environment, APPIMAGE included.
  char* arguments[] = {path.data(), nullptr};
  ::execv(path.c_str(), arguments);
  return path + ": " + os_error(errno);
}

}  // namespace kiv_zuverur_desktop
