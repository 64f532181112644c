/*
 * Runs the ledger against real files in temporary folders and checks the handle form, the
 * refusals, the listing, locking and the views a `Ticket` gives. Most tests start from
 * `record_of`, which builds a small valid record, and spoil or extend one part of it. Error
 * messages are mostly compared in full, so rewording one in the ledger means changing it here too.
 * Several checks compare dumped text instead of values, because the order of members is part of
 * what is promised. The concurrency tests use both threads and forked processes, as the lock has
 * to hold between either.
 */
#include "ledger.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backends/program_document.hpp"
#include "base/fake_program.test.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::ledger {
namespace {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using testing::ScopedEnv;
using testing::TempFolder;

// Both have the valid form and differ only at the end, so A sorts before B when their times are
// equal.
const std::string kHandleA = "pj-00000000000000aa";
const std::string kHandleB = "pj-00000000000000bb";

// `submitted_ms` is taken as JSON so that a test can pass a value that is no number. There is no
// "error", "finished_ms", "shots" or "program"; tests that need one add it.
Json record_of(const std::string& handle, Json submitted_ms = 1000, std::string state = "submitted") {
  return Json{{"format", "kiv.zuverur.provider-job/1"},
              {"handle", handle},
              {"provider", "lab"},
              {"state", std::move(state)},
              {"submitted_ms", std::move(submitted_ms)},
              {"request", {{"provider", "lab"}, {"shots", 10}}},
              {"polls", 0}};
}

std::vector<std::string> handles_of(const std::vector<Ticket>& tickets) {
  std::vector<std::string> handles;
  for (const Ticket& t : tickets) handles.push_back(t.record.value("handle", ""));
  return handles;
}

TEST(Handle, FormIsPjAndSixteenLowerHexDigits) {
  EXPECT_TRUE(is_handle("pj-0123456789abcdef"));
  // Each text breaks one rule: an upper-case digit, fifteen digits, seventeen, an upper-case
  // prefix, a letter past f, an underscore for the dash, and nothing at all.
  for (const std::string text : {"pj-0123456789abcdeF", "pj-0123456789abcde", "pj-0123456789abcdef0",
                                 "PJ-0123456789abcdef", "pj-0123456789abcdeg", "pj_0123456789abcdef", ""}) {
    EXPECT_FALSE(is_handle(text)) << text;
  }
}

TEST(Handle, FreshHandlesHaveTheFormAndDiffer) {
  std::set<std::string> seen;
  // Calls this close together may read the same clock time; the counter in the seed is what then
  // keeps the handles apart.
  for (int i = 0; i < 1000; ++i) {
    const std::string handle = new_handle();
    EXPECT_TRUE(is_handle(handle)) << handle;
    seen.insert(handle);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Ledger, FolderFromTheVariableOrTheConfigurationDirectory) {
  {
    // The variable wins and its folder is used unchanged, with no "kiv/provider-jobs" below it.
    const ScopedEnv jobs("KIV_ZUVERUR_PROVIDER_JOBS", "/somewhere/jobs");
    EXPECT_EQ(Ledger::load_default()->folder(), "/somewhere/jobs");
  }
  // Stays in force to the end of the test: an empty value counts as not set, so the cases below
  // fall through to the configuration directory.
  const ScopedEnv jobs("KIV_ZUVERUR_PROVIDER_JOBS", "");
  {
    const ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(Ledger::load_default()->folder(), "/cfg/kiv/provider-jobs");
  }
  // With none of these to build a path from, loading must fail with advice on what to set, not
  // fall back to some folder.
  const ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  const ScopedEnv home("HOME", nullptr);
  const ScopedEnv appdata("APPDATA", nullptr);
  auto none = Ledger::load_default();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message,
            "no configuration directory: set XDG_CONFIG_HOME or HOME, or KIV_ZUVERUR_PROVIDER_JOBS");
}

TEST(Ledger, AHandleOfTheWrongFormTouchesNoFile) {
  TempFolder temp;
  // A record that a path through the parent folder would reach.
  temp.write("x.json", record_of("../x").dump());
  // The folder is never created, so the last check can show that a refused handle leaves nothing
  // on the disk.
  const Ledger ledger(temp / "jobs");
  for (const std::string handle : {"../x", "pj-../../x.json", "/etc/passwd", "PJ-0123456789ABCDEF"}) {
    auto got = ledger.get(handle);
    ASSERT_FALSE(got.ok()) << handle;
    EXPECT_EQ(got.error().message,
              kiv_zuverur::text::quoted(handle) +
                  " is not a job's handle: they read pj- and sixteen hexadecimal digits (the `provider_jobs` "
                  "command lists them)");
  }
  // Spelled out in full, so that the quoting is pinned here without the help of `text::quoted`.
  EXPECT_EQ(ledger.get("../x").error().message,
            "\"../x\" is not a job's handle: they read pj- and sixteen hexadecimal digits (the `provider_jobs` "
            "command lists them)");
  EXPECT_FALSE(std::filesystem::exists(temp / "jobs"));
}

TEST(Ledger, AMissingFolderHoldsNoJobs) {
  TempFolder temp;
  const Ledger ledger(temp / "none");
  // The same missing folder is an empty list for `list` but an error for `get`, which was asked
  // for one particular job.
  const Ledger::Listing listing = ledger.list();
  EXPECT_TRUE(listing.records.empty());
  EXPECT_TRUE(listing.problems.empty());
  EXPECT_EQ(ledger.get(kHandleA).error().message,
            "no job " + kHandleA + " is recorded here (" + (temp / "none").string() + ")");
}

TEST(Ledger, WritesAndReadsBackTheSameRecord) {
  TempFolder temp;
  // Neither level of this folder exists, so `put` has to make both.
  const Ledger ledger(temp / "a" / "jobs");
  Ticket ticket{record_of(kHandleA)};
  // "z" stands before "a" on purpose: an object type that sorts its members would swap them. The
  // null seed must come back as null, not vanish.
  ticket.record["program"] = Json{{"z", 1}, {"a", Json::array({1, 2})}};
  ticket.record["seed"] = nullptr;
  ASSERT_TRUE(ledger.put(ticket).ok());

  const std::filesystem::path path = temp / "a" / "jobs" / (kHandleA + ".json");
  const std::string bytes = temp.read("a/jobs/" + kHandleA + ".json");
  // Pins the file's layout: two-space indentation and a single newline at the end.
  EXPECT_EQ(bytes, ticket.record.dump(2) + "\n");
  EXPECT_FALSE(bytes.ends_with("\n\n"));
  EXPECT_NE(bytes.find("\n  \"handle\": "), std::string::npos);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask keeps the permission bits alone; 0600 means that only the owner may read or write.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  auto read = ledger.get(kHandleA);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->record.dump(), ticket.record.dump());  // members in the same order
}

TEST(Ledger, RefusesToWriteARecordWhoseHandleLeavesTheFolder) {
  TempFolder temp;
  // Two levels deep, so that "../../x" from the folder would land at a/x.json, inside the
  // temporary folder where the test can look for it.
  std::filesystem::create_directories(temp / "a" / "b" / "jobs");
  const Ledger ledger(temp / "a" / "b" / "jobs");
  // A path that climbs out, a handle too short, and a number, which `put` turns into the text 7
  // before refusing it.
  for (const Json& handle : {Json("../../x"), Json("pj-0123"), Json(7)}) {
    Ticket ticket{record_of("pj-0000000000000000")};
    ticket.record["handle"] = handle;
    auto put = ledger.put(ticket);
    ASSERT_FALSE(put.ok()) << handle;
    EXPECT_NE(put.error().message.find(" is not a job's handle"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "a" / "x.json"));
  // Empty means that no partly written file was left behind either.
  EXPECT_TRUE(std::filesystem::is_empty(temp / "a" / "b" / "jobs"));
}

TEST(Ledger, RefusesRecordsThatAreNotAJobs) {
  TempFolder temp;
  const Ledger ledger(temp.path());
  const std::string path = (temp / (kHandleA + ".json")).string();
  Json other_version = record_of(kHandleA);
  other_version["format"] = "kiv.zuverur.provider-job/2";
  Json no_provider = record_of(kHandleA);
  no_provider.erase("provider");
  Json numeric_state = record_of(kHandleA);
  numeric_state["state"] = 3;
  // The first five cases fail at successive checks of `get`: format, provider, state, then the
  // file's name. The record for B is valid in itself and wrong only under A's name. The byte 0xFF
  // never occurs in UTF-8, so the last one is refused before any JSON is parsed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "not a job's record: its format is not kiv.zuverur.provider-job/1"},
      {other_version.dump(), "not a job's record: its format is not kiv.zuverur.provider-job/1"},
      {no_provider.dump(), "not a job's record: it has no provider"},
      {numeric_state.dump(), "not a job's record: it has no state"},
      {record_of(kHandleB).dump(), "not a job's record: its handle is not its file's name"},
      {"\xff", "stream did not contain valid UTF-8"},
  };
  for (const auto& [text, refusal] : cases) {
    temp.write(kHandleA + ".json", text);
    auto got = ledger.get(kHandleA);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error().message, path + ": " + refusal);
  }
  // The rest of this message comes from the JSON reader, so only the start and the position in the
  // text are checked.
  temp.write(kHandleA + ".json", "{\"format\": ");
  const std::string broken = ledger.get(kHandleA).error().message;
  EXPECT_TRUE(broken.starts_with(path + ": not a job's record: ")) << broken;
  EXPECT_NE(broken.find("line 1"), std::string::npos) << broken;
}

TEST(Ledger, ARecordIsBoundedBeforeItIsRead) {
  TempFolder temp;
  // A small bound lets the test reach the limit exactly without large files.
  const std::size_t bound = 4096;
  const Ledger ledger(temp.path(), bound);
  const auto refusal = [&](const std::string& handle, std::size_t most) {
    return (temp / (handle + ".json")).string() + ": larger than " + std::to_string(most) +
           " bytes, the most a job's record holds";
  };
  // Growing an empty file fills it with zero bytes, which gives any size without a valid record
  // inside.
  const auto sized = [&](const std::string& handle, std::uintmax_t bytes) {
    temp.write(handle + ".json", "");
    std::filesystem::resize_file(temp / (handle + ".json"), bytes);
  };
  // Padded with blanks to the bound, a record still reads; a byte more is
  // refused by its size: none of it is read, for a file of zeros would be
  // refused as no JSON if it were.
  std::string at_bound = record_of(kHandleA).dump();
  // JSON allows blanks after the document, so the padding changes the size to exactly 4096 bytes
  // and leaves the record valid.
  at_bound.resize(bound, ' ');
  temp.write(kHandleA + ".json", at_bound);
  const std::string over = "pj-1000000000000000";
  sized(over, bound + 1);
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleB)}).ok());

  EXPECT_TRUE(ledger.get(kHandleA).ok());
  EXPECT_EQ(ledger.get(over).error().message, refusal(over, bound));
  // A record over the bound becomes one problem and does not stop the others from being listed.
  const Ledger::Listing listing = ledger.list();
  EXPECT_EQ(handles_of(listing.records), (std::vector<std::string>{kHandleA, kHandleB}));
  EXPECT_EQ(listing.problems, std::vector<std::string>{refusal(over, bound)});

  // Nothing is written that could not be read back; the record stays as it was.
  Ticket grown{record_of(kHandleB)};
  // The note alone takes up the whole bound, so the record around it is certain to exceed it.
  grown.record["note"] = std::string(bound, 'x');
  EXPECT_EQ(ledger.put(grown).error().message, refusal(kHandleB, bound));
  // The size is checked before the write, so the earlier record is still whole.
  EXPECT_EQ(ledger.get(kHandleB)->record, record_of(kHandleB));

  // The ledger's own bound: a planted file of 200 MB is refused by its size alone.
  EXPECT_EQ(kMostRecordBytes, 67108864u);
  const std::string planted = "pj-2000000000000000";
  sized(planted, 200'000'000);
  // Built without a bound of its own, so the default applies: 200,000,000 is well above it.
  EXPECT_EQ(Ledger(temp.path()).get(planted).error().message, refusal(planted, kMostRecordBytes));
}

TEST(Ledger, ListsOnlyRecordFilesOldestFirstThenByHandle) {
  TempFolder temp;
  const Ledger ledger(temp.path());
  const std::string later = "pj-1000000000000000";
  const std::string unset = "pj-2000000000000000";
  const std::string broken = "pj-3000000000000000";
  ASSERT_TRUE(ledger.put(Ticket{record_of(later, 2000)}).ok());
  // B is written before A at the same time of 1000, so neither the order of writing nor chance can
  // pass for the order by handle.
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleB, 1000)}).ok());
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleA, 1000)}).ok());
  // "soon" is no whole number and sorts as 0, ahead of the two at 1000.
  ASSERT_TRUE(ledger.put(Ticket{record_of(unset, "soon")}).ok());
  // These four names are not record names: a temporary suffix, no handle form, upper-case letters
  // in the handle, and an upper-case extension. They must appear neither as records nor as
  // problems.
  temp.write(kHandleA + ".json.tmp-123", record_of(kHandleA).dump());
  temp.write("other.json", record_of("other").dump());
  temp.write("PJ-00000000000000CC.json", record_of("PJ-00000000000000CC").dump());
  temp.write("pj-00000000000000cc.JSON", record_of("pj-00000000000000cc").dump());
  // A proper record name with the wrong content, so this one is reported as a problem instead of
  // being passed over.
  temp.write(broken + ".json", "[]");

  const Ledger::Listing listing = ledger.list();
  EXPECT_EQ(handles_of(listing.records), (std::vector<std::string>{unset, kHandleA, kHandleB, later}));
  EXPECT_EQ(listing.problems,
            (std::vector<std::string>{(temp / (broken + ".json")).string() +
                                      ": not a job's record: its format is not kiv.zuverur.provider-job/1"}));
}

// The extent of a listing is told from the folder's entries alone: the
// record files a listing would read and their bytes, not a file it passes
// over, a link, or a record refused by its size; the entries are counted
// no further than asked.
TEST(Ledger, TheExtentOfAListingIsToldWithoutOpeningAFile) {
  TempFolder temp;
  const std::size_t bound = 4096;
  const Ledger ledger(temp.path(), bound);
  EXPECT_EQ(Ledger(temp / "none").extent(10).entries, 0u);
  const auto sized = [&](const std::string& name, std::uintmax_t bytes) {
    temp.write(name, "");
    std::filesystem::resize_file(temp / name, bytes);
  };
  // Filled with zeros, so these would fail to read as records; their sizes count all the same,
  // since `extent` opens nothing.
  sized(kHandleA + ".json", 1000);
  sized(kHandleB + ".json", bound);
  // One byte over the bound: counted as an entry, but its bytes are left out.
  sized("pj-1000000000000000.json", bound + 1);
  sized("other.json", 3000);
  sized(kHandleA + ".json.tmp-1", 3000);
  // Following this link would add A's 1000 bytes a second time.
  std::filesystem::create_symlink(temp / (kHandleA + ".json"), temp / "pj-2000000000000000.json");

  const Ledger::Extent whole = ledger.extent(100);
  // All six entries count, the passed-over ones too. The bytes are A's 1000 and B's 4096, 5096
  // together.
  EXPECT_EQ(whole.entries, 6u);
  EXPECT_EQ(whole.bytes, 1000u + bound);
  // Three is the first count above the limit of two, and the walk ends there.
  EXPECT_EQ(ledger.extent(2).entries, 3u);
  // Which entries come first depends on the directory, so only an upper limit can be stated.
  EXPECT_LE(ledger.extent(2).bytes, 1000u + bound);
}

TEST(Ledger, ConcurrentUpdatesLoseNoChange) {
  // A thousand synced writes: in memory when the system has a memory folder,
  // so that the test waits on the lock and not on the disk.
  const bool in_memory = ::access("/dev/shm", W_OK) == 0;
  const ScopedEnv tmpdir("TMPDIR", in_memory ? "/dev/shm" : std::getenv("TMPDIR"));
  TempFolder temp;
  const Ledger ledger(temp.path());
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleA)}).ok());
  const auto poll = [&] {
    for (int i = 0; i < 500; ++i) {
      // The new count is worked out from the ticket handed in, which was read under the lock.
      // Using a count read before the call would lose changes even with the lock.
      auto updated = ledger.update(kHandleA, [](Ticket& t) { t.record["polls"] = t.polls() + 1; });
      // A failed assertion in a lambda leaves only that lambda, so the other thread goes on and
      // both can still be joined.
      ASSERT_TRUE(updated.ok()) << updated.error().message;
    }
  };
  std::thread first(poll);
  std::thread second(poll);
  first.join();
  second.join();
  // Two threads of 500 updates each. One pair that read the same count would leave the total at
  // 999 or less.
  EXPECT_EQ(ledger.get(kHandleA)->polls(), 1000u);
}

// Two processes (the window and a second window, say) writing one record:
// every change of each is kept, and the one that finishes the job is never
// undone by the other's later change of an older state.
TEST(Ledger, TwoProcessesWritingOneRecordKeepEveryChangeAndNeverGoBack) {
  TempFolder temp;
  const Ledger ledger(temp.path());
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleA)}).ok());
  // Reports by its return value, because the child process can pass its outcome back only through
  // its exit status.
  const auto poll = [&](int times) {
    for (int i = 0; i < times; ++i) {
      if (!ledger.update(kHandleA, [](Ticket& t) { t.record["polls"] = t.polls() + 1; }).ok()) return false;
    }
    return true;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // `_exit` ends the child at once: no destructors or exit handlers copied from the parent run, so
  // the temporary folder is left to the parent.
  if (child == 0) _exit(poll(200) ? 0 : 1);
  // Runs in the parent while the child is still polling, so the two compete for the same lock.
  EXPECT_TRUE(poll(200));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have exited by itself with 0; one ended by a signal fails the first half of the
  // check.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ledger.get(kHandleA)->polls(), 400u);

  // One process finishes the job; the other, still holding the state it
  // read before, writes "submitted" with a poll count: the record stays done.
  const Ticket before = *ledger.get(kHandleA);
  const pid_t finisher = ::fork();
  ASSERT_GE(finisher, 0);
  if (finisher == 0) {
    _exit(ledger.update(kHandleA, [](Ticket& t) { t.done(Json{{"status", "done"}}); }).ok() ? 0 : 1);
  }
  ASSERT_EQ(::waitpid(finisher, &status, 0), finisher);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The change would write "submitted" and 401 polls over the finished record. `update` refuses it
  // and still answers ok, so the file itself is read to see the outcome.
  auto stale = ledger.update(kHandleA, [&](Ticket& t) {
    t.record["state"] = before.record["state"];
    t.record["polls"] = before.polls() + 1;
  });
  ASSERT_TRUE(stale.ok());
  EXPECT_EQ(ledger.get(kHandleA)->record["state"], "done");
}

TEST(Ledger, AFinishedJobIsNeverTakenBackByAStaleChange) {
  TempFolder temp;
  const Ledger ledger(temp.path());
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleA)}).ok());
  auto finished = ledger.update(kHandleA, [](Ticket& t) { t.done(Json{{"status", "done"}}); });
  ASSERT_TRUE(finished.ok());

  // "failed" is included because one final state may not replace another either.
  const std::vector<std::string> stale = {"submitted", "submitting", "failed"};
  for (const std::string& state : stale) {
    auto answer = ledger.update(kHandleA, [&](Ticket& t) {
      t.record["state"] = state;
      t.record["polls"] = 9;
    });
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->record["state"], "done") << state;
  }
  const Ticket kept = *ledger.get(kHandleA);
  EXPECT_EQ(kept.record["state"], "done");
  // The refused changes also set 9 polls; the 0 shows that nothing of them was kept, not just that
  // the state was held.
  EXPECT_EQ(kept.polls(), 0u);

  // Forward moves are written.
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleB, 1000, "submitting")}).ok());
  EXPECT_EQ(ledger.update(kHandleB, [](Ticket& t) { t.record["state"] = "submitted"; })->record["state"], "submitted");
  EXPECT_EQ(ledger.update(kHandleB, [](Ticket& t) { t.record["state"] = "submitting"; })->record["state"],
            "submitted");
  EXPECT_EQ(ledger.update(kHandleB, [](Ticket& t) { t.ended("cancelled", "stopped"); })->record["state"], "cancelled");
  EXPECT_EQ(ledger.get(kHandleB)->record["error"], "stopped");

  EXPECT_FALSE(ledger.update("../x", [](Ticket&) {}).ok());
  // The lock file cannot be made without its folder, so the answer is the one `get` gives for an
  // unknown job.
  EXPECT_EQ(Ledger(temp / "none").update(kHandleA, [](Ticket&) {}).error().message,
            "no job " + kHandleA + " is recorded here (" + (temp / "none").string() + ")");
}

TEST(Ledger, AChangeThatChangesNothingWritesNothing) {
  TempFolder temp;
  const Ledger ledger(temp.path());
  ASSERT_TRUE(ledger.put(Ticket{record_of(kHandleA)}).ok());
  // A write puts a new file in place of the old one, so the inode number tells whether one took
  // place, even when the content would be the same.
  const auto inode = [&] {
    struct stat status {};
    ::stat((temp / (kHandleA + ".json")).c_str(), &status);
    return status.st_ino;
  };
  const auto before = inode();
  // The count is 0 already. It was parsed as an unsigned number and is set here as a signed one,
  // but JSON numbers compare by value, so the records are equal and nothing is written.
  ASSERT_TRUE(ledger.update(kHandleA, [](Ticket& t) { t.record["polls"] = 0; }).ok());
  EXPECT_EQ(inode(), before);
  ASSERT_TRUE(ledger.update(kHandleA, [](Ticket& t) { t.record["polls"] = 1; }).ok());
  EXPECT_NE(inode(), before);
}

// ---- the record's accessors ----

TEST(Ticket, TheJobByState) {
  const std::string unsent =
      "it was recorded and not known to have been sent: whatever was sending it stopped, unless that is happening "
      "now. It may have reached lab, and it was not sent again: look in the provider's own list";
  // An `error` of nullopt leaves the member out of the record, which is not the same as an empty
  // string.
  struct Case {
    std::string state;
    std::optional<Json> error;
    std::string status;
    std::optional<std::string> message;
  };
  // An empty error is shown as it is, while a missing one or the number 4 gives way to the default
  // sentence. "paused" stands for any state the ledger does not know and is answered like
  // "submitting".
  const std::vector<Case> cases = {
      {"failed", Json(""), "failed", ""},
      {"failed", std::nullopt, "failed", "it failed"},
      {"failed", Json(4), "failed", "it failed"},
      {"cancelled", std::nullopt, "cancelled", "cancelled"},
      {"cancelled", Json("by you"), "cancelled", "by you"},
      {"unknown", Json("curl stopped"), "failed",
       "curl stopped. It may have reached lab, and it was not sent again: look in the provider's own list"},
      {"unknown", std::nullopt, "failed",
       "the request did not complete. It may have reached lab, and it was not sent again: look in the provider's own "
       "list"},
      {"submitting", std::nullopt, "failed", unsent},
      {"paused", std::nullopt, "failed", unsent},
  };
  for (const Case& c : cases) {
    Ticket ticket{record_of(kHandleA, 1000, c.state)};
    if (c.error) ticket.record["error"] = *c.error;
    const Json job = ticket.job();
    // Comparing the dumped text checks the order of the members as well as their values.
    EXPECT_EQ(job.dump(), Json({{"status", c.status},
                                {"method", "provider"},
                                {"request", ticket.record["request"]},
                                {"error", *c.message},
                                {"id", kHandleA},
                                {"submitted_ms", 1000}})
                              .dump())
        << c.state;
  }

  // A running job carries a "why" and no "error". The missing request shows as null, while the
  // null finish time is left out altogether.
  Ticket running{record_of(kHandleA)};
  running.record.erase("request");
  running.record["finished_ms"] = nullptr;
  EXPECT_EQ(running.job().dump(),
            Json({{"status", "running"},
                  {"method", "provider"},
                  {"why",
                   "at lab, queued or running: nothing is held here while it waits. Ask again later with this id, for "
                   "as long as the provider keeps it"},
                  {"request", nullptr},
                  {"id", kHandleA},
                  {"submitted_ms", 1000}})
                .dump());
}

TEST(Ticket, ADoneJobIsItsSealedJob) {
  Ticket ticket{record_of(kHandleA, 1000, "done")};
  ticket.record["finished_ms"] = 5000;
  // Without a sealed result the answer is just what `job` adds itself.
  EXPECT_EQ(ticket.job().dump(), R"({"id":"pj-00000000000000aa","submitted_ms":1000,"finished_ms":5000})");
  // "id" sits in the middle with an old value: it must be replaced right there, while the two
  // times, which are new, go to the end.
  ticket.record["sealed"] = Json{{"status", "done"}, {"id", "old"}, {"method", "provider"}};
  EXPECT_EQ(ticket.job().dump(),
            R"({"status":"done","id":"pj-00000000000000aa","method":"provider","submitted_ms":1000,"finished_ms":5000})");
  // A sealed result that is not an object makes the answer "failed", though the record's own state
  // is still "done".
  ticket.record["sealed"] = "garbled";
  EXPECT_EQ(ticket.job()["status"], "failed");
  ticket.record.erase("submitted_ms");
  EXPECT_EQ(ticket.job()["submitted_ms"], nullptr);
}

NativeProgram three_quarter_turn() {
  NativeProgram program;
  program.basis = native::kRzSxXCz;
  program.qubits = 2;
  program.layout = {0, 1};
  program.final_layout = {1, 0};
  // Angles are pairs m, k for m/2^k of a turn: {3, 2} is 3/4, and the {1, 3} in `owed` is 1/8.
  program.gates = {native::Rz{0, {3, 2}}, native::Sx{1}, native::Cz{0, 1}};
  program.owed = {native::Owed{1, {1, 3}}};
  program.swaps = 2;
  return program;
}

TEST(Ticket, ProgramReadsBackOnlyAsSent) {
  const NativeProgram sent = three_quarter_turn();
  Ticket ticket{record_of(kHandleA)};
  ticket.record["program"] = open_provider::recorded_program_json(sent);
  // 9/2^3 is a whole turn and an eighth, which must read back as the eighth alone.
  ticket.record["program"]["residual"][0]["turns"] = Json::array({9, 3});
  // 6/2^3 is 3/4 not in lowest terms, so reading has to reduce it to 3 and 2 before the program
  // can write the same text as was sent.
  ticket.record["program"]["gates"][0]["turns"] = Json::array({Json::array({6, 3})});
  auto read = ticket.program();
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->qasm3(), sent.qasm3());
  EXPECT_EQ(std::get<native::Rz>(read->gates[0]).theta.m, 3u);
  EXPECT_EQ(std::get<native::Rz>(read->gates[0]).theta.k, 2u);
  EXPECT_EQ(read->owed.at(0).theta.m, 1u);  // 9/8 of a turn is one eighth
  EXPECT_EQ(read->swaps, 2u);

  Ticket too_big = ticket;
  // 8/2^3 is a full turn. In a gate m must be below 2^k, so this is refused and not reduced,
  // unlike the residual angle above.
  too_big.record["program"]["gates"][0]["turns"] = Json::array({Json::array({8, 3})});
  EXPECT_EQ(too_big.program().error().message, "[8, 3] is not m/2^k of a turn with m < 2^k, k ≤ 32");

  Ticket altered = ticket;
  std::string text = altered.record["program"]["qasm3"];
  // Swaps the last character for a different blank, so the length stays the same and one byte
  // differs. Even that must be refused.
  text.back() = text.back() == ' ' ? '\t' : ' ';
  altered.record["program"]["qasm3"] = text;
  EXPECT_EQ(altered.program().error().message, "the recorded program does not read back as the program that was sent");

  // A record without a program fails at the format check.
  Ticket none{record_of(kHandleA)};
  EXPECT_EQ(none.program().error().message, "a program's format is kiv.native/1");
}

TEST(Ticket, QubitNamesByNumber) {
  Ticket ticket{record_of(kHandleA)};
  EXPECT_EQ(ticket.qubit_names().value(), std::nullopt);
  // The keys are out of numeric order; the map is keyed by number, so 3 and 0 must each find their
  // own name.
  ticket.record["qubit_names"] = Json{{"3", "QB4"}, {"0", "QB1"}};
  EXPECT_EQ(ticket.qubit_names().value(), (QubitNames{{0, "QB1"}, {3, "QB4"}}));
  // In turn: a key that is no number, a name that is no string, a number one above the largest
  // 16-bit value, a negative one, a fraction, and an array where an object belongs.
  for (const Json& names : {Json{{"3a", "QB4"}}, Json{{"3", 4}}, Json{{"65536", "x"}}, Json{{"-1", "x"}},
                            Json{{"1.5", "x"}}, Json::array()}) {
    Ticket bad = ticket;
    bad.record["qubit_names"] = names;
    auto read = bad.qubit_names();
    ASSERT_FALSE(read.ok()) << names;
    EXPECT_TRUE(read.error().message.starts_with("the record's qubit names: ")) << read.error().message;
  }
}

TEST(Ticket, NumbersAndTheChangesThatEndAJob) {
  Ticket ticket{record_of(kHandleA)};
  ticket.record["shots"] = 1024;
  // Just past 32 bits, so the count read back is the low part, 7, while the record keeps the full
  // number.
  ticket.record["polls"] = (std::uint64_t{1} << 32) + 7;
  EXPECT_EQ(ticket.shots(), 1024u);
  EXPECT_EQ(ticket.polls(), 7u);
  // Neither a fraction nor a negative number is a whole count, so both accessors fall back to 0.
  ticket.record["shots"] = 10.5;
  ticket.record["polls"] = -1;
  EXPECT_EQ(ticket.shots(), 0u);
  EXPECT_EQ(ticket.polls(), 0u);

  const std::uint64_t before = now_ms();
  // An hour ahead, as after the clock was set back: the elapsed time stops at 0 instead of
  // wrapping round.
  ticket.record["submitted_ms"] = before + 3'600'000;
  EXPECT_EQ(ticket.elapsed_ms(), 0u);
  ticket.record.erase("submitted_ms");
  // Without a submission time the count starts at the epoch, so it is at least the time taken
  // above.
  EXPECT_GE(ticket.elapsed_ms(), before);
  ticket.record["submitted_ms"] = before - 5000;
  EXPECT_GE(ticket.elapsed_ms(), 5000u);
  // The ten-minute limit is loose so that a slow machine does not fail the test, yet it would
  // catch a count from the epoch.
  EXPECT_LT(ticket.elapsed_ms(), 600'000u);

  // Put there beforehand so that `ended` has to overwrite an error at its place and not just add
  // one.
  ticket.record["error"] = "old";
  ticket.ended("failed", "the provider refused it");
  EXPECT_EQ(ticket.record["state"], "failed");
  EXPECT_EQ(ticket.record["error"], "the provider refused it");
  EXPECT_GE(ticket.record["finished_ms"].get<std::uint64_t>(), before);
  // Changed members keep their places; new ones go last.
  std::vector<std::string> names;
  for (const auto& [name, value] : ticket.record.items()) names.push_back(name);
  // "submitted_ms" comes after "shots" here because it was erased and added again, which gave it a
  // new place.
  EXPECT_EQ(names, (std::vector<std::string>{"format", "handle", "provider", "state", "request", "polls", "shots",
                                             "submitted_ms", "error", "finished_ms"}));

  // Goes from "failed" to "done" unhindered: a ticket in memory follows no forward rule, only
  // `update` does.
  ticket.done(Json{{"status", "done"}});
  EXPECT_EQ(ticket.record["state"], "done");
  EXPECT_EQ(ticket.record["sealed"], Json({{"status", "done"}}));
  // "finished_ms" was there already and kept its place, so the new "sealed" is the last member.
  EXPECT_EQ(ticket.record.back(), ticket.record["sealed"]);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::ledger
