// The provider job ledger: one private file per job sent to a provider, kept
// in a folder of the person's configuration directory so that the job
// outlives the application. A job's record is its whole state between the
// desktop's calls; `Ticket` reads it and makes the changes that end a job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/qpu.hpp"
#include "result.hpp"

namespace kiv_zuverur_qpu::ledger {

inline constexpr std::string_view kRecordFormat = "kiv.zuverur.provider-job/1";

// The most bytes a record file may hold: a job's program, its sealed result
// and their copies stay far below it. A larger file is refused by its size,
// before it is read, and no larger record is written.
inline constexpr std::size_t kMostRecordBytes = std::size_t{64} << 20;

// "pj-" and sixteen lower-case hexadecimal digits, nothing else.
bool is_handle(std::string_view text);

// A fresh handle: BLAKE3 of the time in nanoseconds, the process id and a
// process-wide counter, so two handles of one nanosecond still differ.
std::string new_handle();

// Milliseconds since the UNIX epoch; 0 when the clock reads earlier.
std::uint64_t now_ms();

// One job's record, held as its JSON object with members in insertion order.
// A member that is changed keeps its place; one that is added goes last.
struct Ticket {
  Json record = Json::object();

  // The job as the interface shows it: the sealed job once done, else a
  // short object saying whether it runs, failed or was cancelled; "id",
  // "submitted_ms" and (when recorded) "finished_ms" set on every one.
  Json job() const;
  // The compiled program read back from the record with every check,
  // ending with the check that it writes the OpenQASM text that was sent.
  kiv_zuverur::Result<NativeProgram> program() const;
  // The device's names of the physical qubits, when the record keeps them.
  kiv_zuverur::Result<std::optional<QubitNames>> qubit_names() const;
  std::uint64_t shots() const;
  std::uint32_t polls() const;
  // From "submitted_ms" to now; 0 when that lies ahead. A record without a
  // whole "submitted_ms" counts from the epoch.
  std::uint64_t elapsed_ms() const;
  // The same at `now`, in milliseconds since the UNIX epoch.
  std::uint64_t elapsed_ms(std::uint64_t now) const;

  // Ends the job in `state` with `error` as its sentence, finished now.
  void ended(std::string_view state, std::string_view error);
  // Finishes the job with its sealed result.
  void done(Json sealed);
};

// The ledger folder. Nothing is cached: every operation goes to the disk.
class Ledger {
 public:
  // `most_record_bytes` bounds each record file, read or written.
  explicit Ledger(std::filesystem::path folder, std::size_t most_record_bytes = kMostRecordBytes)
      : folder_(std::move(folder)), most_record_bytes_(most_record_bytes) {}

  // KIV_ZUVERUR_PROVIDER_JOBS when set and not empty, else kiv/provider-jobs
  // in the configuration directory. The folder is made by the first write.
  static kiv_zuverur::Result<Ledger> load_default();

  const std::filesystem::path& folder() const { return folder_; }

  // The record of `handle`, checked: its handle form before any file is
  // touched, then its format, its "handle", "provider" and "state" strings,
  // and its "handle" being its file's name.
  kiv_zuverur::Result<Ticket> get(std::string_view handle) const;

  // Writes the record whole, owner-only, named by its "handle", which must
  // have the handle form so that nothing lands outside the folder; a record
  // above the bound is refused.
  kiv_zuverur::Status put(const Ticket& ticket) const;

  struct Listing {
    std::vector<Ticket> records;        // oldest first, then by handle
    std::vector<std::string> problems;  // one message per record that does not read
  };
  // Every record file of the folder; other files are passed over.
  Listing list() const;

  // What `list` would go over, found from the folder's entries alone,
  // nothing opened: the entries it looks at, and the bytes of the record
  // files it would read (a link or a file refused by its size is not read).
  // The count ends once more than `most_entries` entries were seen.
  struct Extent {
    std::size_t entries = 0;
    std::uintmax_t bytes = 0;
  };
  Extent extent(std::size_t most_entries) const;

  // Reads the record, applies `change` and writes it back, all under an
  // advisory lock on a sibling lock file, so that concurrent changes of one
  // record are never lost. A change that would take the record out of a
  // final state, or back from "submitted" to "submitting", is not written:
  // the answer is then the record as it stands; so is a change that leaves
  // the record as it was, and nothing is written. Otherwise the answer is the
  // record as written.
  kiv_zuverur::Result<Ticket> update(std::string_view handle, const std::function<void(Ticket&)>& change) const;

 private:
  std::filesystem::path record_path(std::string_view handle) const;

  // "larger than N bytes, the most a job's record holds"
  std::string too_large() const;

  std::filesystem::path folder_;
  std::size_t most_record_bytes_;
};

}  // namespace kiv_zuverur_qpu::ledger
