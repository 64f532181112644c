#include "main/commands/save.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "json.hpp"
#include "main/frame/dispatch.hpp"
#include "os.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace os = kiv_zuverur_cli::os;
namespace fs = std::filesystem;

constexpr std::string_view kUntitled = "untitled";

std::string failure(const fs::path& path, const os::Error& error) { return os::path_text(path) + ": " + error.text; }

// A name the page asked for, as a message shows it: a name too long to be a
// file's is quoted as an excerpt, and a character that would reorder or hide
// the text around it ("rtl\u{202e}gnp.exe") is written as its escape.
using kiv_zuverur::text::shown_name;

// The name the n-th try writes: the leaf itself first, then the stem with a
// hyphen and the number before the extension (split at the last dot).
std::string candidate(const std::string& leaf, std::uint64_t n) {
  if (n == 1) return leaf;
  const std::size_t dot = leaf.rfind('.');
  const std::string stem = dot == std::string::npos ? leaf : leaf.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : leaf.substr(dot);
  return stem + "-" + std::to_string(n) + extension;
}

}  // namespace

std::string leaf_of(std::string_view requested) {
  std::string_view last;
  while (!requested.empty()) {
    const std::size_t slash = requested.find('/');
    const std::string_view part = requested.substr(0, slash);
    if (!part.empty() && part != ".") last = part;
    if (slash == std::string_view::npos) break;
    requested.remove_prefix(slash + 1);
  }
  if (last.empty() || last == "..") return std::string(kUntitled);
  return std::string(last);
}

kiv_zuverur::Result<fs::path> save_dir_under(const user_dirs::Environment& environment) {
  KIV_TRY(const fs::path documents, user_dirs::documents_folder(environment));
  const fs::path folder = documents / "Velmora";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return kiv_zuverur::Error{failure(folder, os::Error::from_code(ec))};
  return folder;
}

kiv_zuverur::Result<fs::path> save_dir() { return save_dir_under(user_dirs::environment()); }

kiv_zuverur::Result<fs::path> save_as(const fs::path& folder, std::string_view requested, std::string_view bytes) {
  const std::string leaf = leaf_of(requested);
  if (leaf.find('\0') != std::string::npos) {
    return kiv_zuverur::Error{os::path_text(folder / shown_name(leaf)) +
                              ": file name contained an unexpected NUL byte"};
  }
  // A name that shows as nothing, or that breaks a listing's line, is a file
  // the person cannot find or name again.
  if (leaf.find_first_of("\n\r") != std::string::npos) {
    return kiv_zuverur::Error{os::path_text(folder / shown_name(leaf)) +
                              ": file name contained a line break; a file name stays on one line"};
  }
  if (leaf.find_first_not_of(" \t\f\v") == std::string::npos) {
    return kiv_zuverur::Error{os::path_text(folder / shown_name(leaf)) +
                              ": file name is only white space; a file name needs a visible character"};
  }
  os::Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return kiv_zuverur::Error{failure(folder, os::Error::from_errno(errno))};

  // Creating exclusively is the existence test and the write in one step: a
  // name taken by any entry, even a link to nowhere, fails with EEXIST and the
  // next number is tried, so nothing is ever replaced and no link is followed.
  for (std::uint64_t n = 1;; ++n) {
    const std::string name = candidate(leaf, n);
    const fs::path path = folder / name;
    os::Descriptor file(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      if (errno == EEXIST) continue;
      return kiv_zuverur::Error{failure(folder / shown_name(name), os::Error::from_errno(errno))};
    }
    if (auto wrote = os::write_all(file.get(), bytes); !wrote.ok()) {
      return kiv_zuverur::Error{failure(path, wrote.error())};
    }
    if (file.close() != 0 && errno != EINTR) return kiv_zuverur::Error{failure(path, os::Error::from_errno(errno))};
    return path;
  }
}

std::string save_command(std::string_view requested, std::string_view bytes) {
  auto folder = save_dir();
  if (!folder.ok()) return error_json(folder.error().message);
  auto written = save_as(folder.value(), requested, bytes);
  if (!written.ok()) return error_json(written.error().message);
  kiv_zuverur::json::Json answer = kiv_zuverur::json::Json::object();
  // The path is shown to the person: whole, but never reordered by its name.
  answer["path"] = shown_name(os::path_text(written.value()), std::numeric_limits<std::size_t>::max());
  return kiv_zuverur::json::dump(answer);
}

}  // namespace kiv_zuverur_desktop
