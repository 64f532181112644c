/*
 * Reads, writes and deletes provider credentials, either as files in one folder through system
 * calls or by running an external program with the words lookup, store or clear. FileStore judges
 * a file by its opened descriptor before reading it; SecretService goes through run() and then
 * weighs the exit status, error text and output of the ended child. Neither keeps a credential in
 * memory between calls. Absence is an empty optional from get and success from remove.
 */
#include "stores.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/child.hpp"
#include "os.hpp"
#include "registry.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::registry {

namespace os = kiv_zuverur_cli::os;
using kiv_zuverur::Error;
using kiv_zuverur::Result;
using kiv_zuverur::Status;

namespace {

// Part of the key of stored items: with another value, lookups would no longer match credentials
// stored under this one.
constexpr std::string_view kService = "kiv-quantum-provider";

Error path_error(const std::filesystem::path& path, const std::string& text) {
  return Error{os::path_text(path) + ": " + text};
}

Error service_error(const std::string& text) { return Error{"the secret service: " + text}; }

// Callers rely on an empty result to mean the program said nothing: " locked\n" becomes "locked",
// and "\n" becomes "".
std::string trimmed_error(const std::string& err) { return std::string(os::trim_white(os::lossy(err))); }

// Runs the secret service's program to its end, `input` on its standard
// input.
Result<child::Running::Finished> run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                     std::string_view input, bool feed) {
  auto started = child::start(program, arguments);
  if (!started.ok()) return service_error(started.error().text);
  child::Running& running = started.value();
  if (running.input() < 0) return Error{"the secret service has no input"};
  // A failed write is held back until finish() has run, so that the child is still seen to its end
  // before the error is returned.
  std::optional<os::Error> write_failure;
  if (feed) {
    auto wrote = os::write_all(running.input(), input);
    if (!wrote.ok()) write_failure = wrote.error();
  }
  auto finished = running.finish();
  if (!finished.ok()) return service_error(finished.error().text);
  if (write_failure) return service_error(write_failure->text);
  return std::move(finished).value();
}

// Lookup, store and clear share these four words, so that they address the same item.
std::vector<std::string> item(std::string_view name) {
  return {"service", std::string(kService), "account", std::string(name)};
}

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

Result<std::optional<std::string>> FileStore::get(std::string_view name) const {
  if (auto refused = check_provider_name(name)) return Error{*refused};
  const std::filesystem::path path = dir_ / std::string(name);
  // O_NOFOLLOW makes a link fail with ELOOP, O_NONBLOCK keeps a FIFO from stalling the open, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    if (errno == ELOOP) return path_error(path, "a symbolic link; a credential file is a plain file");
    return path_error(path, os::Error::from_errno(errno).text);
  }
  os::Descriptor file(fd);
  struct stat info {};
  // Asking the descriptor and not the path ties the checks to the very file read below, even if
  // the name is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0) return path_error(path, os::Error::from_errno(errno).text);
  if (!S_ISREG(info.st_mode)) return path_error(path, "not a regular file");
  // The mask covers all group and other bits: 0640 & 0077 is 0040 and is refused, 0600 & 0077 is 0
  // and passes.
  if ((info.st_mode & 0077) != 0 || info.st_uid != ::geteuid()) {
    return path_error(path, "others can read it; `chmod 600` it, or add the provider again");
  }
  auto text = os::read_to_end(file.get());
  if (!text.ok()) return path_error(path, text.error().text);
  return std::optional<std::string>(std::move(text).value());
}

Status FileStore::set(std::string_view name, std::string_view credential) const {
  if (auto refused = check_provider_name(name)) return Error{*refused};
  std::error_code failed;
  std::filesystem::create_directories(dir_, failed);
  if (failed) return path_error(dir_, os::Error::from_code(failed).text);
  // Sets the mode whatever the umask gave, and tightens a folder that already existed; parents
  // created above keep their own modes.
  if (::chmod(dir_.c_str(), 0700) != 0) return path_error(dir_, os::Error::from_errno(errno).text);
  const std::filesystem::path path = dir_ / std::string(name);
  auto wrote = write_private(path, credential);
  if (!wrote.ok()) return path_error(path, wrote.error().message);
  return kiv_zuverur::success();
}

Status FileStore::remove(std::string_view name) const {
  if (auto refused = check_provider_name(name)) return Error{*refused};
  const std::filesystem::path path = dir_ / std::string(name);
  // unlink takes away a link itself and not its target, so a link that get refuses can still be
  // removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return path_error(path, os::Error::from_errno(errno).text);
  return kiv_zuverur::success();
}

Result<std::optional<std::string>> SecretService::get(std::string_view name) const {
  if (auto refused = check_provider_name(name)) return Error{*refused};
  KIV_TRY(const child::Running::Finished finished, run(program_, with({"lookup"}, item(name)), "", false));
  if (!finished.succeeded()) {
    const std::string why = trimmed_error(finished.err);
    // A failing exit with no error text is read as "no such item"; any text makes it an error.
    if (why.empty()) return std::optional<std::string>{};
    return Error{"the secret service did not answer: " + why};
  }
  if (!os::valid_utf8(finished.out)) return Error{"the secret service gave a credential that is not text"};
  std::string credential = finished.out;
  // Drops one line ending at most, so "abc\n\n" yields "abc\n"; a credential that itself ends in a
  // newline loses it here when the program adds none.
  if (credential.ends_with("\r\n")) {
    credential.resize(credential.size() - 2);
  } else if (credential.ends_with('\n')) {
    credential.pop_back();
  }
  return std::optional<std::string>(std::move(credential));
}

Status SecretService::set(std::string_view name, std::string_view credential) const {
  if (auto refused = check_provider_name(name)) return Error{*refused};
  const std::string label = "kiv-quantum provider " + std::string(name);
  // The credential travels on standard input because a program's arguments can show up in process
  // listings.
  KIV_TRY(const child::Running::Finished finished, run(program_, with({"store", "--label", label}, item(name)), credential, true));
  if (!finished.succeeded()) return Error{"the secret service did not keep the credential: " + trimmed_error(finished.err)};
  return kiv_zuverur::success();
}

Status SecretService::remove(std::string_view name) const {
  if (auto refused = check_provider_name(name)) return Error{*refused};
  KIV_TRY(const child::Running::Finished finished, run(program_, with({"clear"}, item(name)), "", false));
  const std::string why = trimmed_error(finished.err);
  // A silent failure counts as nothing to remove, matching get; error text beside a successful
  // exit is ignored.
  if (!finished.succeeded() && !why.empty()) return Error{"the secret service did not remove the credential: " + why};
  return kiv_zuverur::success();
}

}  // namespace kiv_zuverur_qpu::registry
