/*
 * Keeps one JSON record per job in a folder and lets several threads and processes change it. A
 * handle names the record's file, so its form is checked before a path is built from it. `get`
 * reads and checks a record, `put` writes one whole, and `update` joins the two around a caller's
 * change while it holds a lock file. The `Ticket` methods work on the record in memory alone; what
 * they set reaches the disk through `put` or `update`. States move forward only within `update`,
 * since neither `put` nor `Ticket` compares the old state with the new.
 */
#include "ledger.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <set>

#include "backends/program_document.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "os.hpp"
#include "registry/registry.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::ledger {

namespace os = kiv_zuverur_cli::os;
using kiv_zuverur::Error;
using kiv_zuverur::Result;
using kiv_zuverur::json::member_or_null;

namespace {

// Counts hexadecimal digits, not bytes: `new_handle` takes half as many bytes from its digest.
constexpr std::size_t kHandleDigits = 16;
constexpr std::string_view kHandlePrefix = "pj-";

// A JSON whole number that is not negative (3.0 is not one), as unsigned.
std::optional<std::uint64_t> unsigned_whole(const Json& value) {
  // Both kinds of integer occur: a number parsed from a file is stored unsigned when it has no
  // minus sign, while one assigned from a C++ `int` is stored signed.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

// The clock's count of nanoseconds is a signed 64-bit number, so the time
// as an unsigned 128-bit number always fits 64 bits and has the same digits.
std::uint64_t now_ns() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

// Shared by all threads; `fetch_add` gives each call its own number even when two calls read the
// same clock time.
std::atomic<std::uint64_t> handles_made{0};

Error handle_refusal(std::string_view handle) {
  return Error{kiv_zuverur::text::quoted(kiv_zuverur::text::excerpt(handle)) +
               " is not a job's handle: they read pj- and sixteen hexadecimal digits (the `provider_jobs` "
               "command lists them)"};
}

// The handle a folder entry is the record of: "{handle}.json", nothing else.
std::optional<std::string> record_handle(const std::filesystem::path& entry) {
  // The extension must match exactly, so "pj-00000000000000aa.lock", a name ending in
  // ".json.tmp-123" and one ending in ".JSON" are all passed over.
  const std::filesystem::path name = entry.filename();
  if (name.extension() != ".json") return std::nullopt;
  std::string stem = name.stem().string();
  if (!os::valid_utf8(stem) || !is_handle(stem)) return std::nullopt;
  return stem;
}

Error at(const std::filesystem::path& path, std::string_view cause) {
  return Error{os::path_text(path) + ": " + std::string(cause)};
}

// The text of a string member; empty when missing or not a string.
std::string text_or_empty(const Json& record, std::string_view name) {
  return std::string(kiv_zuverur::json::string_member(record, name).value_or(""));
}

// "submitting" is not final, nor is a state unknown to this code, such as "paused".
bool is_final(std::string_view state) {
  return state == "done" || state == "failed" || state == "cancelled" || state == "unknown";
}

// Whether a record in `before` may be rewritten in `after`: a job only moves
// forward, from "submitting" to "submitted" to one of the final states.
bool moves_forward(std::string_view before, std::string_view after) {
  // An equal state passes, so other members of a finished record can still be changed. "done" to
  // "failed" is refused although both are final; "submitting" straight to "done" is allowed.
  if (before == after) return true;
  if (is_final(before)) return false;
  if (before == "submitted") return after != "submitting";
  return true;
}

// Sets `name` in place when the object has it, else adds it at the end.
void set_member(Json& object, std::string_view name, Json value) { object[std::string(name)] = std::move(value); }

// Holds an exclusive advisory lock on a file for its lifetime. Each holder
// opens the file anew, so the lock also keeps threads of this process apart.
class FileLock {
 public:
  static Result<FileLock> take(const std::filesystem::path& path) {
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and with it the
    // lock. O_NOFOLLOW makes the open fail when the lock's name is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Error{os::Error::from_errno(errno).text};
    // Wrapped before the wait, so the error return in the loop closes the descriptor too.
    FileLock lock(fd);
    // Waits without a time limit; a signal that interrupts the wait only starts it again.
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) return Error{os::Error::from_errno(errno).text};
    }
    return lock;
  }
  // The source is left with -1, so its destructor closes nothing and the lock passes to the new
  // object.
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor lets the lock go
  }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace

bool is_handle(std::string_view text) {
  // The length is 3 + 16 = 19 characters. Testing it first also keeps the iterator step past the
  // prefix within the text.
  if (text.size() != kHandlePrefix.size() + kHandleDigits || !text.starts_with(kHandlePrefix)) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(kHandlePrefix.size()), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string new_handle() {
  const std::string seed = std::to_string(now_ns()) + ":" + std::to_string(::getpid()) + ":" +
                           std::to_string(handles_made.fetch_add(1));
  const kiv_zuverur::hash::Digest digest = kiv_zuverur::hash::blake3(seed);
  // Eight bytes of the digest, two digits each, give the sixteen digits `is_handle` asks for.
  return std::string(kHandlePrefix) +
         kiv_zuverur::hash::hex(std::span<const std::uint8_t>(digest.data(), kHandleDigits / 2));
}

// Rounds down: 1,999,999 ns is 1 ms.
std::uint64_t now_ms() { return now_ns() / 1'000'000; }

// ---- Ticket ----

Json Ticket::job() const {
  const std::string state = text_or_empty(record, "state");
  const std::string provider = text_or_empty(record, "provider");
  const Json& error = member_or_null(record, "error");
  // Members are added in the order they are shown, and an absent `why` or `error` is left out
  // rather than set to null. A missing request does appear, as null.
  const auto short_job = [&](std::string_view status, std::optional<std::string> why, std::optional<std::string> error) {
    Json job = Json::object();
    job["status"] = status;
    job["method"] = "provider";
    if (why) job["why"] = *why;
    job["request"] = member_or_null(record, "request");
    if (error) job["error"] = *error;
    return job;
  };
  // The fallback stands in for a missing or non-string error only; an empty string is kept as the
  // message.
  const auto error_or = [&](std::string_view fallback) {
    return error.is_string() ? error.get<std::string>() : std::string(fallback);
  };

  Json job;
  if (state == "done") {
    const Json& sealed = member_or_null(record, "sealed");
    if (sealed.is_object()) {
      job = sealed;
    } else if (sealed.is_null()) {
      // A job recorded as done without a result still answers, with just its id and times.
      job = Json::object();
    } else {
      // Only a hand-edited record holds a sealed result that is not an object.
      job = short_job("failed", std::nullopt, "its sealed result in the ledger does not read: it is not an object");
    }
  } else if (state == "submitted") {
    job = short_job("running",
                    "at " + provider +
                        ", queued or running: nothing is held here while it waits. Ask again later with this id, for "
                        "as long as the provider keeps it",
                    std::nullopt);
  } else if (state == "failed") {
    job = short_job("failed", std::nullopt, error_or("it failed"));
  } else if (state == "unknown") {
    job = short_job("failed", std::nullopt,
                    error_or("the request did not complete") + ". It may have reached " + provider +
                        ", and it was not sent again: look in the provider's own list");
  } else if (state == "cancelled") {
    job = short_job("cancelled", std::nullopt, error_or("cancelled"));
  } else {
    // Takes "submitting" and every state not named above. The record alone cannot tell a sender
    // that stopped from one still at work, so the text allows for both.
    job = short_job("failed", std::nullopt,
                    "it was recorded and not known to have been sent: whatever was sending it stopped, unless that is "
                    "happening now. It may have reached " +
                        provider + ", and it was not sent again: look in the provider's own list");
  }
  // Set after the branches so that the record's handle replaces an "id" the sealed result may
  // carry, at the place it had there. A missing "submitted_ms" becomes null.
  set_member(job, "id", text_or_empty(record, "handle"));
  set_member(job, "submitted_ms", member_or_null(record, "submitted_ms"));
  // Without a finish time in the record, a "finished_ms" inside the sealed result is left as it
  // is.
  if (const Json& finished = member_or_null(record, "finished_ms"); !finished.is_null()) {
    set_member(job, "finished_ms", finished);
  }
  return job;
}

Result<NativeProgram> Ticket::program() const {
  return open_provider::recorded_program_from_json(member_or_null(record, "program"));
}

Result<std::optional<QubitNames>> Ticket::qubit_names() const {
  const Json* names = kiv_zuverur::json::member(record, "qubit_names");
  // No names recorded is not an error: the empty optional differs from the empty map that `{}`
  // gives.
  if (names == nullptr) return std::optional<QubitNames>{};
  const auto fault = [](std::string_view description) {
    return Error{"the record's qubit names: " + std::string(description)};
  };
  if (!names->is_object()) {
    return fault("expected an object, found " + std::string(kiv_zuverur::json::type_name(*names)));
  }
  QubitNames map;
  for (const auto& [name, value] : names->items()) {
    // JSON keys are strings, so the key is itself read as a JSON number: "3" gives 3, "3a" does
    // not parse, and "-1" or "1.5" parse but are then refused by `unsigned_whole`.
    auto number = kiv_zuverur::json::read(name);
    if (!number.ok()) return fault(number.error().message);
    const auto qubit = unsigned_whole(number.value());
    if (!qubit || *qubit > std::numeric_limits<std::uint16_t>::max()) {
      return fault(kiv_zuverur::text::quoted(name) + " is not a qubit number from 0 to 65535");
    }
    if (!value.is_string()) {
      return fault("the name of qubit " + name + " is " + std::string(kiv_zuverur::json::type_name(value)) +
                   ", not a string");
    }
    map[static_cast<std::uint16_t>(*qubit)] = value.get<std::string>();
  }
  return std::optional<QubitNames>(std::move(map));
}

std::uint64_t Ticket::shots() const { return unsigned_whole(member_or_null(record, "shots")).value_or(0); }

std::uint32_t Ticket::polls() const {
  // Only the low 32 bits are kept: 2^32 + 7 reads as 7.
  return static_cast<std::uint32_t>(unsigned_whole(member_or_null(record, "polls")).value_or(0));
}

std::uint64_t Ticket::elapsed_ms() const { return elapsed_ms(now_ms()); }

std::uint64_t Ticket::elapsed_ms(std::uint64_t now) const {
  const std::uint64_t submitted = unsigned_whole(member_or_null(record, "submitted_ms")).value_or(0);
  // The comparison comes first because the subtraction is unsigned: 1000 - 4000 would wrap to a
  // number near 2^64.
  return submitted > now ? 0 : now - submitted;
}

// Changes the record in memory only and takes any state as given; run inside `update`, it is held
// to the forward rule.
void Ticket::ended(std::string_view state, std::string_view error) {
  set_member(record, "state", state);
  set_member(record, "error", error);
  set_member(record, "finished_ms", now_ms());
}

// An "error" set earlier stays in the record; `job` does not show it for a done job.
void Ticket::done(Json sealed) {
  set_member(record, "state", "done");
  set_member(record, "sealed", std::move(sealed));
  set_member(record, "finished_ms", now_ms());
}

// ---- Ledger ----

Result<Ledger> Ledger::load_default() {
  if (const char* named = std::getenv("KIV_ZUVERUR_PROVIDER_JOBS"); named != nullptr && *named != '\0') {
    // The named folder is used as it stands, with no "kiv/provider-jobs" added.
    return Ledger(std::filesystem::path(named));
  }
  if (const auto config = registry::config_dir()) return Ledger(*config / "kiv" / "provider-jobs");
  return Error{"no configuration directory: set XDG_CONFIG_HOME or HOME, or KIV_ZUVERUR_PROVIDER_JOBS"};
}

std::string Ledger::too_large() const {
  return "larger than " + std::to_string(most_record_bytes_) + " bytes, the most a job's record holds";
}

// Joins text without checking it, so a handle must have passed `is_handle` first, as it has in
// `get`, `put` and `update`.
std::filesystem::path Ledger::record_path(std::string_view handle) const {
  return folder_ / (std::string(handle) + ".json");
}

Result<Ticket> Ledger::get(std::string_view handle) const {
  if (!is_handle(handle)) return handle_refusal(handle);
  const std::filesystem::path path = record_path(handle);
  auto read = os::read_regular(path, os::BoundedRead{most_record_bytes_, false});
  if (!read.ok()) {
    // Each kind of refusal gets its own sentence. A missing file is the ordinary case of an
    // unknown job, so that message names the folder and not a file.
    const os::FileRefusal& refusal = read.error();
    if (refusal.kind == os::FileRefusal::Kind::Unreachable && refusal.error.not_found()) {
      return Error{"no job " + std::string(handle) + " is recorded here (" + os::path_text(folder_) + ")"};
    }
    if (refusal.kind == os::FileRefusal::Kind::Link) return at(path, "a symbolic link, not a job's record");
    // Refused by its size before any of it is read.
    if (refusal.kind == os::FileRefusal::Kind::TooLarge) return at(path, too_large());
    // An empty system text means that no call failed and the path is something other than a
    // regular file.
    return at(path, refusal.error.text.empty() ? std::string("not a regular file") : refusal.error.text);
  }
  const std::string& bytes = read.value().bytes;
  if (!os::valid_utf8(bytes)) return at(path, "stream did not contain valid UTF-8");
  auto document = kiv_zuverur::json::read(bytes);
  if (!document.ok()) return at(path, "not a job's record: " + document.error().message);
  Ticket ticket{std::move(document).value()};
  // JSON that is not an object, such as `[]`, is also refused here, as it has no format.
  const Json& format = member_or_null(ticket.record, "format");
  if (!format.is_string() || format.get_ref<const std::string&>() != kRecordFormat) {
    return at(path, "not a job's record: its format is not " + std::string(kRecordFormat));
  }
  // With these three known to be strings, the `get_ref` below cannot throw for a wrong type.
  for (const std::string_view name : {"handle", "provider", "state"}) {
    if (!member_or_null(ticket.record, name).is_string()) {
      return at(path, "not a job's record: it has no " + std::string(name));
    }
  }
  // Only a hand-edited file can disagree with its name; a record that did
  // would be answered, and rewritten, as another job.
  if (ticket.record["handle"].get_ref<const std::string&>() != handle) {
    return at(path, "not a job's record: its handle is not its file's name");
  }
  return ticket;
}

kiv_zuverur::Status Ledger::put(const Ticket& ticket) const {
  const Json& handle = member_or_null(ticket.record, "handle");
  // A handle that is not a string is written out as JSON so that the refusal can show it: 7 gives
  // "7" and a missing one "null", neither of which has the handle form.
  const std::string name = handle.is_string() ? handle.get<std::string>() : kiv_zuverur::json::dump(handle);
  if (!is_handle(name)) return handle_refusal(name);
  const std::filesystem::path path = record_path(name);
  // Bytes that are not UTF-8 are replaced instead of making `dump` throw. The final newline counts
  // towards the size bound.
  const std::string bytes = ticket.record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  // What is written here must read back.
  if (bytes.size() > most_record_bytes_) return at(path, too_large());
  auto wrote = registry::write_private(path, bytes);
  if (!wrote.ok()) return at(path, wrote.error().message);
  return kiv_zuverur::success();
}

Ledger::Listing Ledger::list() const {
  Listing listing;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder_, error);
  // A folder that does not exist yet lists as empty, not as a problem.
  if (error) return listing;
  // The walk ends before the first record is opened; an error midway keeps the handles found so
  // far.
  std::vector<std::string> handles;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (auto handle = record_handle(it->path())) handles.push_back(*std::move(handle));
  }
  for (const std::string& handle : handles) {
    auto ticket = get(handle);
    if (ticket.ok()) {
      listing.records.push_back(std::move(ticket).value());
    } else {
      listing.problems.push_back(ticket.error().message);
    }
  }
  // A "submitted_ms" that is missing or not a whole number counts as 0, which puts the record
  // first. The handle settles equal times, since directory order is unspecified.
  const auto key = [](const Ticket& t) {
    return std::pair(unsigned_whole(member_or_null(t.record, "submitted_ms")).value_or(0),
                     text_or_empty(t.record, "handle"));
  };
  std::stable_sort(listing.records.begin(), listing.records.end(),
                   [&](const Ticket& a, const Ticket& b) { return key(a) < key(b); });
  return listing;
}

Ledger::Extent Ledger::extent(std::size_t most_entries) const {
  Extent extent;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder_, error);
  if (error) return extent;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    // Counts before comparing, so a result of `most_entries` + 1 tells the caller that there are
    // more: a limit of 2 stops at 3. The bytes then cover only the entries seen before the stop.
    if (error || ++extent.entries > most_entries) break;
    if (!record_handle(it->path())) continue;
    // Looks at the entry itself, so a link is not counted with the size of its target.
    const std::filesystem::file_status status = it->symlink_status(error);
    if (error || !std::filesystem::is_regular_file(status)) continue;
    const std::uintmax_t size = it->file_size(error);
    if (!error && size <= most_record_bytes_) extent.bytes += size;
  }
  return extent;
}

Result<Ticket> Ledger::update(std::string_view handle, const std::function<void(Ticket&)>& change) const {
  if (!is_handle(handle)) return handle_refusal(handle);
  // The lock has a file of its own because a write puts a new file at the record's path, and a
  // lock on the old one would hold nobody back.
  const std::filesystem::path lock_path = folder_ / (std::string(handle) + ".lock");
  // Taken before the read: otherwise two callers could both read 4 polls and both write 5.
  auto lock = FileLock::take(lock_path);
  if (!lock.ok()) {
    // Without a folder there is no record either, and get says so.
    if (!std::filesystem::is_directory(folder_)) return get(handle);
    return at(lock_path, lock.error().message);
  }
  KIV_TRY(Ticket current, get(handle));
  Ticket changed = current;
  // Runs with the lock held. A nested `update` of the same handle from inside `change` would wait
  // for ever, since it opens the lock file anew.
  change(changed);
  // Another handle would send `put` to a different record's file, whose lock is not held.
  if (text_or_empty(changed.record, "handle") != handle) {
    return at(record_path(handle), "a change may not give a job's record another handle");
  }
  const std::string before = text_or_empty(current.record, "state");
  const std::string after = text_or_empty(changed.record, "state");
  // A refused change is dropped whole, its other members included, and the caller gets the stored
  // record as a success. Compare the state in the answer to learn whether the change was kept.
  if (!moves_forward(before, after) || changed.record == current.record) return current;
  KIV_CHECK(put(changed));
  return changed;
}

}  // namespace kiv_zuverur_qpu::ledger
