#include "main/commands/user_dirs.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace kiv_zuverur_desktop::user_dirs {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDocuments = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHome = "$HOME";
// A user-dirs file is a few lines; a larger one is no such file.
constexpr std::streamsize kMostFileBytes = 65'536;

const char* set_value(const char* value) { return value && *value ? value : nullptr; }

std::string_view without_blanks_before(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The text between the quotes that open `quoted`, a backslash keeping the
// character after it; none when the quote is not closed.
std::optional<std::string> unquoted(std::string_view quoted) {
  if (quoted.empty() || quoted.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') return out;
    if (c == '\\' && i + 1 < quoted.size()) {
      out += quoted[++i];
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

// The documents folder a line names, if it is the documents line.
std::optional<fs::path> documents_of_line(std::string_view line, const fs::path& home) {
  line = without_blanks_before(line);
  if (!line.starts_with(kDocuments)) return std::nullopt;
  line = without_blanks_before(line.substr(kDocuments.size()));
  if (!line.starts_with('=')) return std::nullopt;
  const std::optional<std::string> value = unquoted(without_blanks_before(line.substr(1)));
  if (!value) return std::nullopt;
  std::string_view path(*value);
  if (path.starts_with(kHome)) {
    path.remove_prefix(kHome.size());
    // "$HOMEWORK" is no folder under the home folder.
    if (!path.empty() && path.front() != '/') return std::nullopt;
    while (path.starts_with('/')) path.remove_prefix(1);
    return path.empty() ? home : home / fs::path(path);
  }
  if (!path.starts_with('/')) return std::nullopt;
  return fs::path(path);
}

std::optional<std::string> small_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(kMostFileBytes) + 1, '\0');
  in.read(text.data(), kMostFileBytes + 1);
  if (in.bad() || in.gcount() > kMostFileBytes) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

Environment environment() {
  return Environment{std::getenv("HOME"), std::getenv("USERPROFILE"), std::getenv("XDG_CONFIG_HOME"),
                     std::getenv("XDG_DOCUMENTS_DIR")};
}

std::optional<fs::path> documents_named_in(std::string_view user_dirs_text, const fs::path& home) {
  std::optional<fs::path> named;
  while (!user_dirs_text.empty()) {
    const std::size_t end = user_dirs_text.find('\n');
    if (auto folder = documents_of_line(user_dirs_text.substr(0, end), home)) named = std::move(folder);
    if (end == std::string_view::npos) break;
    user_dirs_text.remove_prefix(end + 1);
  }
  return named;
}

kiv_zuverur::Result<fs::path> documents_folder(const Environment& environment) {
  // An empty HOME would put the folder under whatever the working directory
  // happens to be; it counts as unset.
  const char* base = set_value(environment.home) ? environment.home : set_value(environment.userprofile);
  if (!base) return kiv_zuverur::Error{"no home folder to save in"};
  const fs::path home(base);
  const fs::path config = set_value(environment.config_home) ? fs::path(environment.config_home) : home / ".config";
  if (const auto text = small_file(config / "user-dirs.dirs")) {
    if (auto named = documents_named_in(*text, home)) return *named;
  }
  if (const char* named = set_value(environment.documents_dir); named && named[0] == '/') return fs::path(named);
  return home / "Documents";
}

}  // namespace kiv_zuverur_desktop::user_dirs
