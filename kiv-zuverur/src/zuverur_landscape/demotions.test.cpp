/*
 * Checks the demotion store through real files, locks and processes in temporary folders. Cases
 * that depend on process state or on standard error run in a forked child whose output is caught
 * in files, and the parent then compares that text and the contents of the folder. The fixture
 * gives each case a fresh folder and a store path that does not exist yet, and the cases plant
 * store, side, lock and temporary files there beforehand. Side and temporary files are found with
 * the store's own beside function, which the last part tests by itself against literal names.
 */
#include "zuverur_landscape/demotions.hpp"

#include <gtest/gtest.h>

// The cases name only the limits they declare; the rest stay absent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "zuverur_landscape/fake_member.test.hpp"

namespace kiv_zuverur::zuverur_landscape::member {
namespace {

using testing::certified_fake;
using testing::FakeMember;

TEST(LandscapeDemotions, ALongReasonIsCutOnACharacterBoundary) {
  Demotions store;
  FakeMember fake;
  fake.declared = {.sweeps = 40};
  const Certified member = certified_fake(store, fake);
  // 1022 bytes, then a three-byte character across the limit: it goes whole.
  const std::string straddling = std::string(1022, 'a') + "\u2212";
  // 1021 + 3 + 2 = 1026 bytes. The byte at offset 1024 is "b", so the cut falls right behind the
  // three-byte character and keeps it.
  const std::string fitting = std::string(1021, 'a') + "\u2212" + "bc";
  ASSERT_EQ(straddling.size(), 1025u);
  EXPECT_EQ(entry_of(straddling, member)["why"], std::string(1022, 'a'));
  EXPECT_EQ(entry_of(fitting, member)["why"], std::string(1021, 'a') + "\u2212");
  // With one-byte characters the cut falls exactly at the limit: 1025 bytes become 1024.
  EXPECT_EQ(entry_of(std::string(1025, 'z'), member)["why"], std::string(1024, 'z'));
  // The exact text also fixes the order of the keys, "why" before "capacity".
  EXPECT_EQ(entry_of("short", member).dump(), R"({"why":"short","capacity":{"sweeps":40}})");
  EXPECT_EQ(entry_of("short", Certified::reference(store)).dump(), R"({"why":"short","capacity":null})");
}

TEST(LandscapeDemotions, DemotingTwiceKeepsTheFirstReason) {
  Demotions store;
  const Certified member = certified_fake(store);
  ASSERT_TRUE(store.record("fake:member fp", "first", member).ok());
  // A repeated key is no error: the call succeeds and leaves the stored entry as it was.
  ASSERT_TRUE(store.record("fake:member fp", "second", member).ok());
  const auto entries = store.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.at("fake:member fp")["why"], "first");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::member

namespace kiv_zuverur::zuverur_landscape::member {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  // A missing file reads as empty text, so a comparison with expected contents fails instead of
  // throwing.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next step looks at it.
void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// The names in a folder, sorted.
std::vector<std::string> listed(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  // Directory iteration has no fixed order, and the cases compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

struct ChildRun {
  // Stays at -1 when the child was ended by a signal rather than by an exit.
  int exit_code = -1;
  std::string out;  // what the child wrote on standard output
  std::string err;  // and on standard error
};

// Runs `body` in a child process of its own, its standard output and error
// caught in files; `body` returns the exit code.
template <class Body>
ChildRun in_child(const fs::path& scratch, Body body) {
  // Kept in the scratch folder and not in the store's, where they would show up in the listings
  // that the cases check.
  const fs::path out = scratch / "child.out", err = scratch / "child.err";
  // Text still buffered at the fork would be copied into the child and written a second time.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    const int code = body();
    // _exit does not flush the C streams, so what `body` printed has to be flushed first. Leaving
    // that way also skips the exit handlers inherited from the test process.
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
}

// What a record gives, as the child writes it: "ok" or the error.
std::string outcome(const Status& recorded) { return recorded.ok() ? "ok" : recorded.error().message; }

// Repeats the complete line that fail and warn_line produce, newline included. Comparing a child's
// whole standard error with it also shows that the warning came once.
std::string warning(const std::string& message) {
  return "kiv-quantum landscape: the host cannot keep its demotions, and grades no kernel bit-exact: " + message + "\n";
}

class LandscapeDemotionsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a modifiable string, which
    // afterwards holds the name of the folder.
    std::string pattern = (fs::path(::testing::TempDir()) / "demotions-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    folder = scratch / "kept";
    fs::create_directories(folder);
    store = folder / "demotions.json";
  }
  void TearDown() override {
    std::error_code ignored;
    // Gives the owner access again so that the removal can proceed. The error_code overloads keep
    // a failure in the teardown from throwing.
    fs::permissions(scratch, fs::perms::all, ignored);
    fs::remove_all(scratch, ignored);
  }

  // Records `reason` under `key` in a store of its own on `path`, in a child.
  ChildRun record_in_child(const std::string& path, const std::string& key, const std::string& reason, int times = 1) {
    // Each child starts with an empty in-memory map, so an entry that survives from one call to
    // the next must have come through the file.
    return in_child(scratch, [&] {
      Demotions own(path);
      FakeMember fake;
      fake.declared = {.sweeps = 40};
      const Certified member = certified_fake(own, fake);
      // Prints one line per recording; with `times` at 2 the second line shows what the store
      // answers after the first outcome.
      for (int k = 0; k < times; ++k) std::printf("%s\n", outcome(own.record(key, reason, member)).c_str());
      return 0;
    });
  }

  std::vector<std::string> side_and_temporary_files() const {
    std::vector<std::string> found;
    for (const std::string& name : listed(folder)) {
      // The store file and its ".lock" file count as `other`, so an empty result still allows both
      // to exist.
      if (beside("demotions.json", name) != Beside::other) found.push_back(name);
    }
    return found;
  }

  fs::path scratch, folder, store;
};

TEST_F(LandscapeDemotionsFile, WithoutAPathTheProcessStoreKeepsDemotionsInMemoryOnly) {
  // An unset variable and an empty one have to behave alike. The cast gives both list elements the
  // same type, which the loop's initializer list needs.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    // The process-wide store is built once per process, so each value needs a process of its own.
    const ChildRun run = in_child(scratch, [&] {
      if (value == nullptr) ::unsetenv("KIV_LANDSCAPE_DEMOTIONS");
      else ::setenv("KIV_LANDSCAPE_DEMOTIONS", value, 1);
      const fs::path before = fs::current_path();
      // Working inside the watched folder makes a file written under a relative path show up in
      // the listing below.
      fs::current_path(folder);
      Demotions& store = demotions();
      const Certified member = certified_fake(store);
      const std::string recorded = outcome(store.record("k ", "why", member));
      std::printf("%s %d %zu\n", recorded.c_str(), &store == &demotions(), store.entries().size());
      fs::current_path(before);
      return 0;
    });
    // The recording succeeded, both calls returned the same object, and one entry is in memory.
    EXPECT_EQ(run.out, "ok 1 1\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(listed(folder).empty());
  }
}

TEST_F(LandscapeDemotionsFile, APathNamingNoFileFailsTheStoreWithOneWarning) {
  const ChildRun run = in_child(scratch, [] {
    ::setenv("KIV_LANDSCAPE_DEMOTIONS", "/", 1);
    const Certified member = certified_fake(demotions());
    // The constructor has already failed the store, so both recordings return the stored message
    // and the warning appears once.
    for (int k = 0; k < 2; ++k) std::printf("%s\n", outcome(demotions().record("k ", "why", member)).c_str());
    return 0;
  });
  const std::string message = "\"/\" names no file to keep demotions in";
  EXPECT_EQ(run.out, message + "\n" + message + "\n");
  EXPECT_EQ(run.err, warning(message));
  // The path is kept as it was given, trailing "." and slash included.
  EXPECT_EQ(Demotions("a/b/./").path(), "a/b/./");
}

TEST_F(LandscapeDemotionsFile, TheFileIsMadeWithItsFolderAndKeepsTheFirstOfEachKey) {
  // Two folder levels are missing. The side file of the first recording therefore has nowhere to
  // go, and its success depends on the merge creating the folders.
  const fs::path deep = scratch / "new" / "deeper" / "demotions.json";
  EXPECT_EQ(record_in_child(deep.string(), "fake:member fp", "first").out, "ok\n");
  // Reports success although the first reason stays, since the key is already kept in the file.
  EXPECT_EQ(record_in_child(deep.string(), "fake:member fp", "second").out, "ok\n");
  EXPECT_EQ(record_in_child(deep.string(), "another ", "third").out, "ok\n");
  // "another " was recorded last but stands first, because keys are written in byte order; the
  // text ends without a newline.
  EXPECT_EQ(read_text(deep),
            "{\n"
            "  \"another \": {\n"
            "    \"why\": \"third\",\n"
            "    \"capacity\": {\n"
            "      \"sweeps\": 40\n"
            "    }\n"
            "  },\n"
            "  \"fake:member fp\": {\n"
            "    \"why\": \"first\",\n"
            "    \"capacity\": {\n"
            "      \"sweeps\": 40\n"
            "    }\n"
            "  }\n"
            "}");
  // The lock file stays after a merge, whereas side and temporary files are gone.
  EXPECT_EQ(listed(deep.parent_path()), (std::vector<std::string>{"demotions.json", "demotions.json.lock"}));
}

TEST_F(LandscapeDemotionsFile, AMergeTakesInSideFilesButTheStoreFileWins) {
  // Key "a" is also in the side file with another reason, and "z" holds an array, which shows that
  // a merge carries values over without checking their shape.
  write_text(store, R"({"a": {"why": "stored"}, "z": [1, 2]})");
  fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // 32 lower-case hexadecimal digits, the form a name needs to be taken for a side file.
  const std::string side = ".demotions.json.demotion." + std::string(32, 'c') + ".json";
  write_text(folder / side, R"({"a": {"why": "beside"}, "c": {"why": "beside"}})");
  EXPECT_EQ(record_in_child(store.string(), "b", "own").out, "ok\n");
  const json::Json kept = json::Json::parse(read_text(store));
  EXPECT_EQ(kept.dump(), R"({"a":{"why":"stored"},"b":{"why":"own","capacity":{"sweeps":40}},"c":{"why":"beside"},"z":[1,2]})");
  // The file was replaced by a new one, so its 0640 mode has to be carried over explicitly.
  EXPECT_EQ(fs::status(store).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(side_and_temporary_files().empty());
}

TEST_F(LandscapeDemotionsFile, AStoreFileThatCannotBeRewrittenKeepsTheDemotionBeside) {
  // `plant` puts the store file into a state that a merge refuses, and `failure` gives the text
  // with which the resulting error begins.
  struct Case {
    std::function<void(const fs::path&)> plant;
    std::function<std::string(const fs::path&)> failure;
  };
  const std::vector<Case> cases = {
      {[](const fs::path& store) {
         write_text(store, "{}");
         fs::create_hard_link(store, store.parent_path() / "other-name");
       },
       [](const fs::path& store) {
         return store.string() +
                " has 2 names (a hard link): a rewrite would give one of them a file of its own, so the store keeps "
                "no demotions in it; share a store by naming one path, or by a symbolic link";
       }},
      {[](const fs::path& store) { write_text(store, ""); },
       [](const fs::path& store) { return store.string() + " does not parse as demotions: "; }},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.plant(store);
    const std::string failure = c.failure(store);
    // The first recording succeeds through its side file even though the merge failed and latched
    // the failure; the second one returns that failure.
    const ChildRun run = record_in_child(store.string(), "k", "why", 2);
    ASSERT_EQ(run.out.substr(0, 3), "ok\n");
    EXPECT_EQ(run.out.substr(3, failure.size()), failure);
    // The last character of the expected warning is its newline, which is left out because the
    // parser's text may follow at that point.
    EXPECT_EQ(run.err.substr(0, warning(failure).size() - 1), warning(failure).substr(0, warning(failure).size() - 1));
    // A single newline shows that the second recording printed no further warning.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    const auto kept = side_and_temporary_files();
    // One file and not two: the second recording returned before it wrote anything.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(beside("demotions.json", kept[0]), Beside::side);
    EXPECT_EQ(json::Json::parse(read_text(folder / kept[0]))["k"]["why"], "why");
  }
}

TEST_F(LandscapeDemotionsFile, LinksAreFollowedFortyDeepAndNoFurther) {
  write_text(store, "{}");
  // Each link points to the one before it, so "link1" is one step from the store and "link40" is
  // forty. They sit in a folder that mkdtemp makes private, so the rule about shared folders does
  // not apply.
  fs::path next = store;
  for (int k = 1; k <= 41; ++k) {
    const fs::path link = scratch / ("link" + std::to_string(k));
    fs::create_symlink(next, link);
    next = link;
  }
  EXPECT_EQ(record_in_child((scratch / "link40").string(), "k", "through forty").out, "ok\n");
  // The entry is in the file at the end of the chain, so the links were followed and not replaced.
  EXPECT_EQ(json::Json::parse(read_text(store))["k"]["why"], "through forty");
  const std::string refusal = (scratch / "link41").string() + " is a link through more than 40 links";
  const ChildRun refused = record_in_child((scratch / "link41").string(), "k", "why");
  EXPECT_EQ(refused.out, refusal + "\n");
  EXPECT_EQ(refused.err, warning(refusal));

  const fs::path shared = scratch / "shared";
  fs::create_directories(shared);
  // Mode 01777, like a shared temporary folder. The link in it leads to a readable store, so the
  // folder alone causes the refusal.
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(store, shared / "link");
  EXPECT_EQ(record_in_child((shared / "link").string(), "k", "why").out,
            (shared / "link").string() + " is a link in " + shared.string() +
                ", a folder anyone may write that has the sticky bit, where the store follows no link\n");
  // A link to a missing file is refused, unlike a plain path that does not exist yet.
  fs::create_symlink(scratch / "nothing", scratch / "dangling");
  EXPECT_EQ(record_in_child((scratch / "dangling").string(), "k", "why").out,
            (scratch / "dangling").string() + " is a link to nothing that can be read (" + (scratch / "nothing").string() +
                " is missing)\n");
}

TEST_F(LandscapeDemotionsFile, TwoProcessesRecordingAtOnceLeaveOneMergedFile) {
  // Used as a starting signal: a read on an empty pipe blocks until the last write end is closed,
  // so each child closes its own copy first and the parent closes the last one after both forks.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (const char* reason : {"from the first", "from the second"}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char go = 0;
      // End of file gives 0, the expected result; a byte or an error ends the child with 3, which
      // the parent reports as a failure.
      if (::read(gate[0], &go, 1) != 0) ::_exit(3);  // both start when the gate closes
      Demotions own(store.string());
      const Certified member = certified_fake(own);
      ::_exit(own.record("same key", reason, member).ok() ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const json::Json kept = json::Json::parse(read_text(store));
  ASSERT_EQ(kept.size(), 1u);
  // Which process gets the lock first is open, so either reason is right, but just one of them may
  // remain.
  EXPECT_TRUE(kept["same key"]["why"] == "from the first" || kept["same key"]["why"] == "from the second");
  EXPECT_TRUE(side_and_temporary_files().empty());
}

TEST_F(LandscapeDemotionsFile, ALockHeldPastFiveSecondsLeavesTheDemotionBesideUntilTheNextMerge) {
  const std::string lock_path = store.string() + ".lock";
  // The same name that record derives from the store path, so the child competes for this very
  // file.
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
  // flock belongs to the open file, and the child opens the lock file anew, so its tries conflict
  // with this lock although it was forked from the holder.
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // Waits out the full patience of the store, so this case takes at least five seconds.
  const ChildRun waited = record_in_child(store.string(), "held", "why");
  ::close(lock);
  EXPECT_EQ(waited.out, "ok\n");
  const auto sides = side_and_temporary_files();
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_EQ(waited.err, "kiv-quantum landscape: the lock " + lock_path +
                            " of the host's demotions was held past 5 s, so this demotion is kept in " +
                            (folder / sides[0]).string() +
                            ", which every certification reads, until a later demotion merges it\n");
  // Without the lock the store file is not even created; the demotion exists in the side file
  // alone.
  EXPECT_FALSE(fs::exists(store));

  // The lock is free again, so this merge takes in the side file of "held" along with its own
  // entry.
  EXPECT_EQ(record_in_child(store.string(), "later", "why").out, "ok\n");
  const json::Json kept = json::Json::parse(read_text(store));
  EXPECT_TRUE(kept.contains("held") && kept.contains("later"));
  EXPECT_TRUE(side_and_temporary_files().empty());
}

TEST_F(LandscapeDemotionsFile, OnlyStaleUnlockedTemporaryFilesAreSwept) {
  // Aged alike below, these differ in name and lock: the write file 12.3, the probe file and 7.8
  // are to go, while "12a" is no decimal number and ".other.json" belongs to another store.
  const std::vector<std::string> names = {".demotions.json.write.12.3.tmp", ".demotions.json.probe.1.2.tmp",
                                          ".demotions.json.demotion.5.6.tmp", ".demotions.json.write.12a.3.tmp",
                                          ".demotions.json.write.7.8.tmp", ".other.json.write.1.2.tmp"};
  const timespec twenty_seconds_ago[2] = {{::time(nullptr) - 20, 0}, {::time(nullptr) - 20, 0}};
  for (const std::string& name : names) {
    write_text(folder / name, "partial");
    // Set after writing, because the write itself would renew the modification time. Twenty
    // seconds is well past the limit of ten.
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), twenty_seconds_ago, 0), 0);
  }
  // Opened without truncation, which leaves the old time in place, so the lock is what protects
  // this file.
  const int still_written = ::open((folder / ".demotions.json.demotion.5.6.tmp").c_str(), O_WRONLY);
  ASSERT_EQ(::flock(still_written, LOCK_EX), 0);
  // Its name fits and nobody has locked it; its age, far below ten seconds, is what keeps it.
  write_text(folder / ".demotions.json.write.9.9.tmp", "fresh");
  EXPECT_EQ(record_in_child(store.string(), "k", "why").out, "ok\n");
  ::close(still_written);
  EXPECT_EQ(listed(folder), (std::vector<std::string>{".demotions.json.demotion.5.6.tmp", ".demotions.json.write.12a.3.tmp",
                                                      ".demotions.json.write.9.9.tmp", ".other.json.write.1.2.tmp",
                                                      "demotions.json", "demotions.json.lock"}));
}

TEST(LandscapeDemotionsNames, PlaceAndBesideReadNamesWhole) {
  EXPECT_EQ(place("/var/kept/demotions.json"), (Place{"demotions.json", "/var/kept"}));
  EXPECT_EQ(place("store"), (Place{"store", "."}));
  EXPECT_EQ(place("a/b/./"), (Place{"b", "a"}));
  // Without a component both parts fall back, the name to "demotions" and the folder to ".".
  EXPECT_EQ(place("/"), (Place{"demotions", "."}));
  // Only the name falls back here; the folder is still what precedes the "..".
  EXPECT_EQ(place("a/.."), (Place{"demotions", "a"}));
  EXPECT_EQ(place("a/\xff"), (Place{"\xEF\xBF\xBD", "a"}));
  // The refused names each break one rule: a digit too few, an upper-case digit, an unknown kind,
  // an empty process number, text after ".tmp", another store's prefix, or no prefix.
  const std::vector<std::pair<std::string, Beside>> entries = {
      {".s.demotion." + std::string(32, 'a') + ".json", Beside::side},
      {".s.demotion." + std::string(31, 'a') + ".json", Beside::other},
      {".s.demotion." + std::string(31, 'a') + "A.json", Beside::other},
      {".s.write.1.2.tmp", Beside::temporary},
      {".s.probe.10.0.tmp", Beside::temporary},
      {".s.demotion.1.2.tmp", Beside::temporary},
      {".s.other.1.2.tmp", Beside::other},
      {".s.write..2.tmp", Beside::other},
      {".s.write.1.2.tmpx", Beside::other},
      {".t.write.1.2.tmp", Beside::other},
      {"s", Beside::other},
  };
  for (const auto& [entry, kind] : entries) EXPECT_EQ(beside("s", entry), kind) << entry;
}

TEST(LandscapeDemotionsNames, OpenPlainOpensOnlyTheRegularFileNamed) {
  std::string pattern = (fs::path(::testing::TempDir()) / "plain-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  write_text(dir / "file", "x");
  fs::create_symlink(dir / "file", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(open_plain((dir / "file").string(), O_RDONLY).ok());
  EXPECT_EQ(open_plain((dir / "link").string(), O_RDONLY).error().number, ELOOP);
  // No process has this pipe open for writing, so an ordinary read-only open would block here; the
  // call has to return and refuse it by its type.
  EXPECT_EQ(open_plain((dir / "pipe").string(), O_RDONLY).error().text,
            "it is not a plain file, or it changed as it was opened");
  EXPECT_EQ(open_plain((dir / "missing").string(), O_RDONLY).error().text,
            "No such file or directory (os error 2)");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::member
