/*
 * Records demotions in memory and, when a path is configured, in a JSON file that several
 * processes rewrite in turn. A recording enters the in-memory map, has its links resolved, is
 * written to a side file, and is then merged under a lock into the store file. The merge builds a
 * complete new file and renames it into place before it removes the side files it took in, so a
 * stop at either point leaves the demotion on disk. The first failure is latched in the store
 * object, and later recordings return it without touching the disk. Names of side and temporary
 * files are built and recognised here, so both halves must agree on their shape.
 */
#include "zuverur_landscape/demotions.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "hash.hpp"
#include "text.hpp"
#include "unicode.hpp"
#include "zuverur_landscape/member.hpp"
#include "zuverur_landscape/kernels/siphash.hpp"

namespace kiv_zuverur::zuverur_landscape::member {
namespace {

// Compared before a link is followed, so 40 links pass and the 41st is refused. The refusal
// message spells the number out separately and has to change along with it.
constexpr int kMostLinks = 40;
// The message about a held lock says "5 s" as literal text, so a new value here needs a new
// message too.
constexpr auto kLockPatience = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(10);
// Ten seconds in nanoseconds, compared with "less than": a file aged exactly ten seconds already
// counts as stale.
constexpr std::int64_t kStaleNanoseconds = 10'000'000'000;
constexpr int kMostNameTries = 64;
// Octal 01000 is the sticky bit and 0002 is write permission for others. Callers compare the
// masked mode with the whole constant, so 01777 matches while 0777 and 01755 do not.
constexpr unsigned kStickyAndWorldWritable = 01002;

// The longest prefix of at most `most` bytes that ends on a character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t most) {
  // Returning here also keeps the index in the loop below in range, since text[most] exists only
  // when the text is longer than the limit.
  if (text.size() <= most) return text;
  // The byte at `end` is the first one dropped, so the cut is good once that byte starts a
  // character. With a limit of 1024, a three-byte character at offsets 1021 to 1023 stays whole,
  // because offset 1024 begins the next character.
  std::size_t end = most;
  while (end > 0 && unicode::is_continuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

// One line on standard error, written at once so that lines of several
// processes do not interleave.
void warn_line(const std::string& text) {
  const std::string line = "kiv-quantum landscape: " + text + "\n";
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A failed warning is given up silently, as standard error is itself the place where trouble
    // is reported.
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// `text` is a view into the path that was searched, so that path must outlive the component.
// `begin` is its byte offset, which parent_of uses as the cut point.
struct Component {
  std::size_t begin = 0;
  std::string_view text;
};

// The path's last component, "." components and repeated slashes aside.
std::optional<Component> last_component(std::string_view path) {
  std::optional<Component> last;
  std::size_t at = 0;
  while (at < path.size()) {
    // Without a further slash, find returns npos and the minimum turns it into the end of the
    // path.
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    // A ".." counts as a component here and is left for ordinary_name to refuse. For "a/b/./" the
    // parts are "a" at 0, "b" at 2 and ".", so the result is "b" at 2.
    if (!part.empty() && part != ".") last = Component{at, part};
    at = end + 1;
  }
  return last;
}

// Gives nothing for an empty path, for "/" and ".", and for a path ending in "..", since none of
// these names a file. The result is a view into `path`.
std::optional<std::string_view> ordinary_name(std::string_view path) {
  const auto last = last_component(path);
  if (!last || last->text == "..") return std::nullopt;
  return last->text;
}

// The path without its last component, trailing slashes and "." dropped;
// empty for a bare name.
std::string parent_of(std::string_view path) {
  const auto last = last_component(path);
  if (!last) return "";
  std::string_view parent = path.substr(0, last->begin);
  // Dropping one ending can expose another, hence the loop: for "a/./b" the parent goes from
  // "a/./" to "a/." to "a". The size test in the first branch keeps the root, so "/b" gives "/".
  for (;;) {
    if (parent.size() > 1 && parent.back() == '/') {
      parent.remove_suffix(1);
    } else if (parent.size() >= 2 && parent.ends_with("/.")) {
      parent.remove_suffix(2);
    } else if (parent == ".") {
      parent = "";
    } else {
      break;
    }
  }
  return std::string(parent);
}

// Turns the empty parent of a bare name into ".", because the system calls that take the folder
// cannot open an empty path.
std::string folder_of(std::string_view path) {
  std::string parent = parent_of(path);
  return parent.empty() ? std::string(".") : parent;
}

std::string joined_path(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// Bytes that are not UTF-8 as U+FFFD.
std::string lossy_text(std::string_view bytes) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Decoding restarts one byte after a bad one, so a run of bad bytes gives one replacement
    // character per byte and valid text after it survives.
    if (const auto decoded = unicode::decode(bytes, at)) {
      out.append(bytes.substr(at, decoded->length));
      at += decoded->length;
    } else {
      out += "\xEF\xBF\xBD";
      ++at;
    }
  }
  return out;
}

// True for empty text, so a caller that needs at least one character has to check for that itself,
// as beside does.
bool all_of_chars(std::string_view text, bool (*allowed)(char)) {
  for (const char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

bool is_decimal(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_decimal(c) || (c >= 'a' && c <= 'f'); }

std::uint64_t random_word() {
  std::uint64_t word = 0;
  // A short result counts as a failure as well, and the word is then put together from two draws
  // of random_device.
  if (::getrandom(&word, sizeof word, 0) == static_cast<ssize_t>(sizeof word)) return word;
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

// One of the two values of a side file's name: a keyed hash of its index,
// the process and the time, under keys drawn once a thread (the first one
// stepped for every value), so that no two writers pick the same name.
std::uint64_t side_name_value(std::uint64_t index) {
  // Drawn at a thread's first call. A child forked after that inherits the same keys, and the
  // process number in the message then sets its values apart.
  thread_local std::array<std::uint64_t, 2> keys = {random_word(), random_word()};
  const std::uint64_t k0 = keys[0]++;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Stays zero for a clock set before 1970, where the product would otherwise wrap. The 128-bit
  // type leaves room for multiplying the seconds by a thousand million.
  unsigned __int128 nanos = 0;
  if (now.tv_sec >= 0) {
    nanos = static_cast<unsigned __int128>(now.tv_sec) * 1'000'000'000u + static_cast<unsigned>(now.tv_nsec);
  }
  const auto pid = static_cast<std::uint32_t>(::getpid());
  // Laid out byte by byte, lowest first: the index at 0 to 7, the process number at 8 to 11 and
  // the time at 12 to 27, which makes 28.
  std::array<std::uint8_t, 28> message{};
  for (int k = 0; k < 8; ++k) message[k] = static_cast<std::uint8_t>(index >> (8 * k));
  for (int k = 0; k < 4; ++k) message[8 + k] = static_cast<std::uint8_t>(pid >> (8 * k));
  for (int k = 0; k < 16; ++k) message[12 + k] = static_cast<std::uint8_t>(nanos >> (8 * k));
  return siphash::hash13(k0, keys[1], message);
}

// Keys in ascending byte order, two-space indentation, no final newline.
std::string pretty(const std::map<std::string, json::Json>& entries) {
  // The sorted order comes from walking the map; the JSON object itself keeps keys in the order of
  // insertion.
  json::Json object = json::Json::object();
  for (const auto& [key, entry] : entries) object[key] = entry;
  // The replace handler writes U+FFFD for invalid UTF-8 inside a string. The default handler would
  // throw, and the recording would end in an exception instead of a Status.
  return object.dump(2, ' ', false, json::Json::error_handler_t::replace);
}

// Continues after a short write from the first byte not yet taken, and repeats a call that a
// signal interrupted. On an error the file may hold part of the text, so replace_whole writes to a
// temporary file.
Result<Unit, OsError> write_all(int fd, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    written += static_cast<std::size_t>(n);
  }
  return Unit{};
}

Result<std::string, OsError> read_all(int fd) {
  std::string out;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    if (n == 0) return out;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

Result<json::Json> parse_object(std::string_view text) {
  auto read = json::read(text);
  if (!read.ok()) return read.error();
  // Valid JSON such as an array or a number is refused too, because merge walks the result as keys
  // and values.
  if (!read->is_object()) return Error{"the text is not a JSON object"};
  return std::move(read).value();
}

// The names in a folder, in the order the listing gives them.
Result<std::vector<std::string>, OsError> folder_names(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return os_error(errno);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and it sets errno only for the latter,
    // so errno has to be zero before the call.
    errno = 0;
    const dirent* item = ::readdir(listing);
    if (item == nullptr) {
      // Saved before closedir, which may overwrite errno.
      const int error = errno;
      ::closedir(listing);
      if (error != 0) return os_error(error);
      return names;
    }
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

// Closing the file gives up its lock but does not delete it; whoever holds this must rename or
// unlink `path`.
struct Temporary {
  std::string path;
  File file;
};

// A new file beside the store, named for its kind, this process and a
// process-wide count, open for writing and locked until it is closed: the
// lock tells a file still being written from one left by a writer that
// stopped.
Result<Temporary, OsError> temporary(const std::string& store, std::string_view kind) {
  // Shared by the threads of the process, so two of them get different counts. The process number
  // in the name separates processes.
  static std::atomic<std::uint64_t> MADE{0};
  const Place at = place(store);
  for (int attempt = 1;; ++attempt) {
    const std::uint64_t counter = MADE.fetch_add(1);
    // For a store named demotions.json this gives, say, ".demotions.json.write.12.3.tmp". A new
    // kind must also be added to the list in beside, or sweep_stale will not recognise its
    // leftovers.
    const std::string path = joined_path(at.folder, "." + at.name + "." + std::string(kind) + "." +
                                                        std::to_string(::getpid()) + "." + std::to_string(counter) +
                                                        ".tmp");
    // O_EXCL makes the open fail on an existing name, so a file or link already there is neither
    // truncated nor followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      // A name can be taken by a leftover of an earlier process with the same number. The next
      // round draws a new count, up to 64 tries in total; other errors return at once.
      if (error == EEXIST && attempt < kMostNameTries) continue;
      return os_error(error);
    }
    File file(fd);
    while (::flock(file.fd(), LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      // Built before the file is closed and unlinked, as both calls may change errno.
      const OsError error = os_error(errno);
      file = File();
      ::unlink(path.c_str());
      return error;
    }
    return Temporary{path, std::move(file)};
  }
}

// Writes `text` to a temporary file beside `store`, with `mode` when given,
// flushes it to disk and renames it to `target`; the temporary file is
// removed on any error.
Result<Unit, OsError> replace_whole(const std::string& store, std::string_view kind, const std::string& target,
                                    std::string_view text, std::optional<mode_t> mode) {
  // `made` lives until the function returns, so the lock is held through the rename. The temporary
  // file shares the target's folder, which keeps the rename within one file system.
  auto made = temporary(store, kind);
  if (!made.ok()) return made.error();
  const Temporary& t = *made;
  // The error is passed in ready-made, so errno has been read before unlink runs.
  const auto fail = [&](OsError error) {
    ::unlink(t.path.c_str());
    return error;
  };
  if (auto written = write_all(t.file.fd(), text); !written.ok()) return fail(written.error());
  // The mode given to open is reduced by the umask, so existing permissions have to be set
  // explicitly. Without `mode` the new file keeps 0666 less the umask.
  if (mode && ::fchmod(t.file.fd(), *mode) != 0) return fail(os_error(errno));
  // Must come before the rename: otherwise a crash could leave the target's name on a file whose
  // contents had not reached the disk.
  if (::fsync(t.file.fd()) != 0) return fail(os_error(errno));
  if (::rename(t.path.c_str(), target.c_str()) != 0) return fail(os_error(errno));
  return Unit{};
}

// The demotion alone in a side file of its own, whole once it appears.
Result<std::string> keep_alone(const std::string& store, const std::string& key, const json::Json& entry,
                               std::optional<mode_t> mode) {
  const Place at = place(store);
  // Two hash words give the 32 hexadecimal digits that beside demands of a side file. While being
  // written the file has a name ending in ".tmp", so a half-written one is not merged.
  const std::string side = joined_path(at.folder, "." + at.name + ".demotion." + hash::hex_word(side_name_value(1)) +
                                                      hash::hex_word(side_name_value(2)) + ".json");
  const auto kept = replace_whole(store, "demotion", side, pretty({{key, entry}}), mode);
  if (!kept.ok()) return Error{"a demotion cannot be written beside " + store + ": " + kept.error().text};
  return side;
}

// Follows links from the configured path to the store file itself.
Result<std::string> resolve_links(const std::string& configured) {
  std::string current = configured;
  int followed = 0;
  for (;;) {
    struct stat own {};
    // lstat looks at the link itself rather than at what it points to. Resolving here matters
    // because a rename onto a link would replace the link and leave its target unchanged.
    if (::lstat(current.c_str(), &own) != 0) {
      const int error = errno;
      if (error == ENOENT) {
        // A configured path that does not exist is fine, since the merge creates it; a link whose
        // target is missing is an error.
        if (current == configured) return current;
        return Error{configured + " is a link to nothing that can be read (" + current + " is missing)"};
      }
      return Error{current + " cannot be read: " + os_error(error).text};
    }
    if (!S_ISLNK(own.st_mode)) return current;
    if (followed == kMostLinks) return Error{configured + " is a link through more than 40 links"};
    const std::string folder = folder_of(current);
    struct stat holder {};
    if (::stat(folder.c_str(), &holder) == 0 && (holder.st_mode & kStickyAndWorldWritable) == kStickyAndWorldWritable) {
      return Error{current + " is a link in " + folder +
                   ", a folder anyone may write that has the sticky bit, where the store follows no link"};
    }
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return Error{current + " is a link that cannot be read (" + os_error(errno).text + ")"};
    // readlink cuts a long target without saying so, so a completely filled buffer may be
    // truncated and is refused. The longest target accepted is 4095 bytes.
    if (static_cast<std::size_t>(length) == target.size()) {
      return Error{current + " is a link that cannot be read (" + os_error(ENAMETOOLONG).text + ")"};
    }
    // A relative target is taken from the link's own folder, and an absolute one replaces that
    // folder: from "/a/l", the target "s" gives "/a/s" and "/b/s" gives "/b/s".
    current = (std::filesystem::path(folder) / std::string(target.data(), static_cast<std::size_t>(length))).string();
    ++followed;
  }
}

// Removes the temporary files of this store that a writer left behind: ten
// seconds old or more, and locked by nobody. Every error only skips a file.
void sweep_stale(const std::string& folder, const std::string& name) {
  const auto names = folder_names(folder);
  if (!names.ok()) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t now_ns = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  for (const std::string& entry : *names) {
    if (unicode::first_invalid(entry) || beside(name, entry) != Beside::temporary) continue;
    const std::string path = joined_path(folder, entry);
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0 || !S_ISREG(own.st_mode)) continue;
    const std::int64_t changed_ns = std::int64_t{own.st_mtim.tv_sec} * 1'000'000'000 + own.st_mtim.tv_nsec;
    // A modification time in the future is skipped, since no age can be derived from it.
    if (changed_ns > now_ns || now_ns - changed_ns < kStaleNanoseconds) continue;
    auto opened = open_plain(path, O_WRONLY);
    if (!opened.ok()) continue;
    // The non-blocking try fails at once while a writer still holds its lock. On success the lock
    // is kept until `opened` is destroyed at the end of this round, after the unlink.
    if (::flock(opened->fd(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
}

std::optional<std::string> configured_path() {
  const char* value = std::getenv("KIV_LANDSCAPE_DEMOTIONS");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

OsError os_error(int number) {
  return {number,
          std::error_code(number, std::system_category()).message() + " (os error " + std::to_string(number) + ")"};
}

File& File::operator=(File&& other) noexcept {
  // Moving a file onto itself must not close its descriptor. Assigning an empty File, as temporary
  // does, closes the descriptor early.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// Leaves -1 behind, which the destructor skips, so a descriptor that was handed over is not closed
// twice.
int File::release() { return std::exchange(fd_, -1); }

Result<File, OsError> open_plain(const std::string& path, int flags, unsigned mode) {
  // O_NOFOLLOW turns a final link into ELOOP, and O_NONBLOCK lets the open of a pipe without a
  // writer return so that the type check can refuse it.
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return os_error(errno);
  File file(fd);
  struct stat opened {};
  if (::fstat(file.fd(), &opened) != 0) return os_error(errno);
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return os_error(errno);
  // Device and inode together identify a file, so a difference shows that the name was given to
  // another file between the open and the lstat.
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino || !S_ISREG(named.st_mode)) {
    // Number 0 keeps this refusal apart from ENOENT, which merge takes to mean that there is no
    // store yet.
    return OsError{0, "it is not a plain file, or it changed as it was opened"};
  }
  return file;
}

Place place(std::string_view path) {
  const auto name = ordinary_name(path);
  return {name ? lossy_text(*name) : std::string("demotions"), folder_of(path)};
}

Beside beside(std::string_view name, std::string_view entry) {
  // The closing dot matters: for a store named "s" the prefix is ".s.", which does not match the
  // files of one named "store".
  const std::string own = "." + std::string(name) + ".";
  if (!entry.starts_with(own)) return Beside::other;
  const std::string_view rest = entry.substr(own.size());
  constexpr std::string_view kSide = "demotion.";
  // The length must be exactly 9 + 32 + 5 = 46 bytes, so the substr that follows is in range and
  // the digits fill the whole middle.
  if (rest.starts_with(kSide) && rest.ends_with(".json") && rest.size() == kSide.size() + 32 + 5 &&
      all_of_chars(rest.substr(kSide.size(), 32), is_lower_hex)) {
    return Beside::side;
  }
  for (const std::string_view kind : {"write", "probe", "demotion"}) {
    if (!rest.starts_with(kind) || rest.size() <= kind.size() || rest[kind.size()] != '.') continue;
    // For "write.12.3.tmp" this leaves "12.3.tmp", then "12.3", which splits at its first dot into
    // "12" and "3". A further dot would land in the counter and fail the digit check.
    std::string_view numbers = rest.substr(kind.size() + 1);
    if (!numbers.ends_with(".tmp")) continue;
    numbers.remove_suffix(4);
    const std::size_t dot = numbers.find('.');
    if (dot == std::string_view::npos) continue;
    const std::string_view pid = numbers.substr(0, dot);
    const std::string_view counter = numbers.substr(dot + 1);
    if (!pid.empty() && !counter.empty() && all_of_chars(pid, is_decimal) && all_of_chars(counter, is_decimal)) {
      return Beside::temporary;
    }
  }
  return Beside::other;
}

json::Json entry_of(std::string_view reason, const Certified& member) {
  return json::Json{{"why", std::string(cut_at_character(reason, kMostReasonBytes))},
                    {"capacity", member.capacity().json()}};
}

Demotions::Demotions(std::optional<std::string> path) {
  // Leaves both `path_` and `failure_` unset, the state in which record stops successfully after
  // the in-memory step.
  if (!path || path->empty()) return;
  if (ordinary_name(*path)) {
    // Kept as written; links are resolved anew by each recording that reaches the file.
    path_ = std::move(path);
  } else {
    fail(text::quoted(*path) + " names no file to keep demotions in");
  }
}

Demotions& demotions() {
  // Initialised once even when several threads call first. The environment is read at that moment,
  // so later changes to the variable have no effect.
  static Demotions DEMOTIONS(configured_path());
  return DEMOTIONS;
}

std::string Demotions::fail(const std::string& message) {
  const std::lock_guard<std::mutex> hold(failure_lock_);
  // A later message is returned to its caller but neither stored nor printed. Checking and
  // printing under one lock gives a single warning even when threads fail together.
  if (!failure_) {
    warn_line("the host cannot keep its demotions, and grades no kernel bit-exact: " + message);
    failure_ = message;
  }
  return message;
}

std::map<std::string, json::Json> Demotions::entries() const {
  const std::lock_guard<std::mutex> hold(entries_lock_);
  return entries_;
}

Status Demotions::record(const std::string& key, std::string_view reason, const Certified& member) {
  const json::Json entry = entry_of(reason, member);
  {
    const std::lock_guard<std::mutex> hold(entries_lock_);
    // Done before the failure check, so this process still lists the demotion when the store
    // cannot keep it. try_emplace leaves an existing entry alone.
    entries_.try_emplace(key, entry);
  }
  {
    const std::lock_guard<std::mutex> hold(failure_lock_);
    if (failure_) return Error{*failure_};
  }
  if (!path_) return success();

  auto resolved = resolve_links(*path_);
  if (!resolved.ok()) return Error{fail(resolved.error().message)};
  const std::string& store = *resolved;

  std::optional<mode_t> mode;
  // The side file takes over the permissions of an existing store file. The mask drops the
  // file-type bits, and a missing store leaves `mode` unset.
  if (struct stat existing {}; ::stat(store.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  // Written first, so that the demotion is kept whatever becomes of the merge.
  const Result<std::string> side = keep_alone(store, key, entry, mode);

  // A separate file is needed because the store file is replaced by a rename: a lock on the old
  // file would not hold back a process that opens the new one.
  const std::string lock_path = store + ".lock";
  // Also serves as the marker for a timeout: the code after the lambda recognises that case by
  // comparing the error with this exact text.
  const std::string held_past = "the lock " + lock_path + " of the host's demotions was held past 5 s";
  const auto merged = [&]() -> Result<Unit, std::string> {
    // Empty for a bare file name, where there is no folder to create.
    if (const std::string folder = parent_of(store); !folder.empty()) {
      std::error_code made;
      std::filesystem::create_directories(folder, made);
      if (made) return "its folder " + folder + " cannot be made: " + os_error(made.value()).text;
    }
    auto lock = open_plain(lock_path, O_RDWR | O_CREAT, 0666);
    if (!lock.ok()) return "its lock " + lock_path + " cannot be opened: " + lock.error().text;
    // The steady clock keeps the wait independent of changes to the system time. The limit is
    // checked after a failed try, so the lock is tried at least once and then about every 10 ms.
    const auto first_try = std::chrono::steady_clock::now();
    while (::flock(lock->fd(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK) return "its lock " + lock_path + " cannot be taken: " + os_error(error).text;
      if (std::chrono::steady_clock::now() - first_try >= kLockPatience) return held_past;
      std::this_thread::sleep_for(kLockRetry);
    }
    return merge(store, key, entry);  // the lock goes with the file, closed on return
  }();

  // Succeeds even if the side file could not be written, for instance because the folder did not
  // exist until the lambda created it.
  if (merged.ok()) return success();
  const std::string& main_error = merged.error();
  // A timeout is not latched, so the next recording tries again. Other errors are, and then this
  // call may still succeed through its side file while the following ones report the failure.
  if (main_error != held_past) fail(main_error);
  if (!side.ok()) return Error{fail(side.error().message + "; and " + main_error)};
  if (main_error == held_past) {
    warn_line(main_error + ", so this demotion is kept in " + *side +
              ", which every certification reads, until a later demotion merges it");
  }
  return success();
}

// The caller must hold the store's lock. Entries are added with emplace, which keeps the first
// value of a key, so the store file wins over side files and those over `entry`. Errors return
// before any side file is removed.
Result<Unit, std::string> Demotions::merge(const std::string& path, const std::string& key, const json::Json& entry) {
  std::map<std::string, json::Json> merged;
  std::optional<mode_t> mode;
  if (auto opened = open_plain(path, O_RDONLY); opened.ok()) {
    struct stat status {};
    if (::fstat(opened->fd(), &status) != 0) return path + " cannot be read: " + os_error(errno).text;
    // The rename gives the new contents to one name only, and the other names would go on showing
    // the old file.
    if (status.st_nlink > 1) {
      return path + " has " + std::to_string(status.st_nlink) +
             " names (a hard link): a rewrite would give one of them a file of its own, so the store keeps no "
             "demotions in it; share a store by naming one path, or by a symbolic link";
    }
    auto text = read_all(opened->fd());
    if (!text.ok()) return path + " cannot be read: " + text.error().text;
    auto object = parse_object(*text);
    if (!object.ok()) return path + " does not parse as demotions: " + object.error().message;
    mode = status.st_mode & 07777;
    for (auto& [name, value] : object->items()) merged.emplace(name, value);
  } else if (opened.error().number != ENOENT) {
    return path + " cannot be read: " + opened.error().text;
  }

  const Place at = place(path);
  // Side files are collected apart from the store's entries; where two of them share a key, the
  // one listed first wins.
  std::map<std::string, json::Json> beside_entries;
  std::vector<std::string> side_paths;
  if (auto names = folder_names(at.folder); !names.ok()) {
    if (names.error().number != ENOENT) return "the folder " + at.folder + " cannot be read: " + names.error().text;
  } else {
    for (const std::string& name : *names) {
      if (unicode::first_invalid(name) || beside(at.name, name) != Beside::side) continue;
      const std::string side = joined_path(at.folder, name);
      auto opened = open_plain(side, O_RDONLY);
      if (!opened.ok()) {
        // A side file may vanish between the listing and the open, and there is then nothing left
        // to merge from it.
        if (opened.error().number == ENOENT) continue;
        return side + " cannot be read: " + opened.error().text;
      }
      auto text = read_all(opened->fd());
      if (!text.ok()) return side + " cannot be read: " + text.error().text;
      auto object = parse_object(*text);
      if (!object.ok()) return side + " does not parse as demotions: " + object.error().message;
      for (auto& [name_in_side, value] : object->items()) beside_entries.emplace(name_in_side, value);
      // Noted only once its contents have been taken in, because the files in this list are
      // deleted at the end.
      side_paths.push_back(side);
    }
  }
  for (auto& [name, value] : beside_entries) merged.emplace(name, value);
  // Usually present already through this recording's own side file; needed when that file could
  // not be written.
  merged.emplace(key, entry);

  sweep_stale(at.folder, at.name);

  if (auto written = replace_whole(path, "write", path, pretty(merged), mode); !written.ok()) {
    return path + " cannot be written: " + written.error().text;
  }
  // Must follow the replacement of the store file. If an unlink fails or the process stops here,
  // the next merge meets the same keys again and emplace ignores them.
  for (const std::string& side : side_paths) ::unlink(side.c_str());
  const std::lock_guard<std::mutex> hold(entries_lock_);
  // Brings what other processes stored into this one's memory; keys already known here keep their
  // value.
  for (auto& [name, value] : merged) entries_.emplace(name, value);
  return Unit{};
}

}  // namespace kiv_zuverur::zuverur_landscape::member
