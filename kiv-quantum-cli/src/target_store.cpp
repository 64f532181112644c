#include "target_store.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/targets/importer.hpp"
#include "engine/targets/library.hpp"
#include "json.hpp"
#include "os.hpp"
#include "text.hpp"

namespace kiv_zuverur_cli::target_store {

namespace {

namespace fs = std::filesystem;
namespace library = kiv_zuverur::engine::targets::library;
using kiv_zuverur::Error;
using kiv_zuverur::Result;
using Json = nlohmann::ordered_json;

constexpr std::string_view kEnding = ".json";

// What reading a target file came to.
struct NotAFile {};
struct TooLarge {};
using FileRead = std::variant<NotAFile, TooLarge, os::Error, std::string>;

// The whole of a regular file (following a symbolic link) as UTF-8 text,
// when it holds at most kMostFileBytes.
FileRead read_target_file(const fs::path& path) {
  auto read = os::read_regular(path, os::BoundedRead{kMostFileBytes});
  if (!read.ok()) {
    switch (read.error().kind) {
      case os::FileRefusal::Kind::Unreachable:
      case os::FileRefusal::Kind::Link:
      case os::FileRefusal::Kind::NotRegular:
        return NotAFile{};
      case os::FileRefusal::Kind::TooLarge:
        return TooLarge{};
      case os::FileRefusal::Kind::Failed:
        return std::move(read).error().error;
    }
  }
  std::string text = std::move(read).value().bytes;
  if (!os::valid_utf8(text)) return os::Error{0, "stream did not contain valid UTF-8"};
  return text;
}

// The JSON reader's description of a fault without the text it last read,
// so that a message about a file never shows what the file holds.
std::string without_content(std::string description) {
  static constexpr std::string_view kLastRead = "; last read: '";
  static constexpr std::string_view kExpected = "'; expected ";
  // What the reader may add after the echoed text: the kind of token it
  // wanted, from its own fixed list.
  static constexpr std::array<std::string_view, 16> kTokenNames = {
      "<uninitialized>", "true literal", "false literal", "null literal", "string literal", "number literal",
      "'['", "'{'", "']'", "'}'", "':'", "','", "<parse error>", "end of input", "'[', '{', or a literal",
      "unknown token"};
  const auto start = description.find(kLastRead);
  if (start == std::string::npos) return description;
  std::string kept = description.substr(0, start);
  const auto tail = description.rfind(kExpected);
  if (tail != std::string::npos && tail > start) {
    const std::string_view wanted = std::string_view(description).substr(tail + kExpected.size());
    if (std::find(kTokenNames.begin(), kTokenNames.end(), wanted) != kTokenNames.end()) {
      kept += "; expected " + std::string(wanted);
    }
  }
  return kept;
}

std::string too_large(std::string_view shown) {
  return std::string(shown) + ": a target file holds at most " + std::to_string(kMostFileBytes) + " bytes (16 MiB)";
}

// Text that has been read, as JSON, with failures introduced by `shown`.
Result<Json> json_of(std::string_view shown, std::string_view text) {
  auto value = kiv_zuverur::json::read(text);
  if (!value.ok()) return Error{std::string(shown) + ": not JSON: " + without_content(value.error().message)};
  if (auto once = kiv_zuverur::engine::targets::members_once(text); !once.ok()) {
    return Error::wrapped(std::string(shown) + ": ", once.error());
  }
  return value;
}

// The target in the file at `text`, imported in whatever format it holds;
// nothing when no regular file is there.
std::optional<Result<Target>> read_path(const std::string& text) {
  const FileRead read = read_target_file(fs::path(text));
  if (std::holds_alternative<NotAFile>(read)) return std::nullopt;
  if (std::holds_alternative<TooLarge>(read)) return Error{too_large(text)};
  if (const auto* failure = std::get_if<os::Error>(&read)) return Error{text + ": " + failure->text};
  const std::string& content = std::get<std::string>(read);
  const auto within = kiv_zuverur::engine::targets::importer::description_within_limits(content);
  if (!within.ok()) return Error::wrapped(text + ": ", within.error());
  auto value = json_of(text, content);
  if (!value.ok()) return std::move(value).error();
  auto imported = kiv_zuverur::engine::targets::importer::import(std::move(value).value());
  if (!imported.ok()) return Error::wrapped(text + ": ", imported.error());
  return imported;
}

// A path given as text is read only when it is absolute (a relative one would
// be found from wherever the application happens to run) and no longer than
// a path may be.
bool names_a_file(std::string_view text) {
  if (text.empty() || text.size() >= PATH_MAX || text.find('\0') != std::string_view::npos) return false;
  return fs::path(text).is_absolute();
}

std::string no_target(std::string_view text) {
  return "no target " + kiv_zuverur::text::quoted(kiv_zuverur::text::excerpt(text)) +
         ": not one you keep, not a built-in (" + library::names_text() + "), and not a file";
}

}  // namespace

std::optional<fs::path> store_dir() {
  static constexpr std::string_view kFolder = "quantum-targets";
  if (const char* chosen = std::getenv("KIV_ZUVERUR_TARGETS"); chosen && *chosen) return fs::path(chosen);
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "kiv" / kFolder;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "kiv" / kFolder;
  if (const char* appdata = std::getenv("APPDATA")) return fs::path(appdata) / "kiv" / kFolder;
  return std::nullopt;
}

bool safe_name(std::string_view name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Kept kept(std::string_view name) {
  const auto folder = store_dir();
  // A name longer than a file's name may be is no file kept.
  if (!folder || !safe_name(name) || name.size() + kEnding.size() > NAME_MAX) return NotKept{};
  const fs::path path = *folder / (std::string(name) + std::string(kEnding));
  const std::string shown = os::path_text(path);
  FileRead read = read_target_file(path);
  if (std::holds_alternative<NotAFile>(read)) return NotKept{};
  if (std::holds_alternative<TooLarge>(read)) return Error{too_large(shown)};
  if (const auto* failure = std::get_if<os::Error>(&read)) return Error{shown + ": " + failure->text};
  auto value = json_of(shown, std::get<std::string>(read));
  if (!value.ok()) return std::move(value).error();
  auto target = Target::from_json(*value);
  if (!target.ok()) return Error::wrapped(shown + ": ", target.error());
  return std::move(target).value();
}

std::vector<std::string> all_kept() {
  std::vector<std::string> names;
  const auto folder = store_dir();
  if (!folder) return names;
  std::error_code failed;
  fs::directory_iterator entries(*folder, failed);
  for (; !failed && entries != fs::directory_iterator(); entries.increment(failed)) {
    const std::string file = entries->path().filename().native();
    if (file.size() < kEnding.size() || !file.ends_with(kEnding) || !os::valid_utf8(file)) continue;
    names.push_back(file.substr(0, file.size() - kEnding.size()));
  }
  // Bytes of UTF-8 in order are code points in order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<Entry> listing() {
  std::vector<Entry> entries;
  for (std::string& name : all_kept()) {
    Kept found = kept(name);
    Result<Target> target = Error{"gone"};
    if (auto* t = std::get_if<Target>(&found)) target = std::move(*t);
    if (auto* e = std::get_if<Error>(&found)) target = std::move(*e);
    entries.push_back({std::move(name), std::move(target)});
  }
  return entries;
}

Result<Target> target(std::string_view text) {
  Kept found = kept(text);
  if (auto* t = std::get_if<Target>(&found)) return std::move(*t);
  if (auto* e = std::get_if<Error>(&found)) return std::move(*e);
  if (auto builtin = library::get(text)) return std::move(*builtin);
  if (names_a_file(text)) {
    if (auto from_file = read_path(std::string(text))) return std::move(*from_file);
  }
  return Error{no_target(text)};
}

kiv_zuverur::Status resolve_in(Json& request) {
  if (!request.is_object()) return kiv_zuverur::success();
  const auto member = request.find("target");
  if (member == request.end() || !member->is_string()) return kiv_zuverur::success();
  const std::string name = member->get<std::string>();
  Kept found = kept(name);
  if (auto* e = std::get_if<Error>(&found)) return std::move(*e);
  if (auto* t = std::get_if<Target>(&found)) {
    *member = t->to_json();
    return kiv_zuverur::success();
  }
  // The engine resolves a built-in name itself when it runs the job.
  if (library::is_builtin(name)) return kiv_zuverur::success();
  KIV_TRY(const Target resolved, target(name));
  *member = resolved.to_json();
  return kiv_zuverur::success();
}

}  // namespace kiv_zuverur_cli::target_store
