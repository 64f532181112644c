/*
 * Tests the update commands at three depths: pure decisions on strings, signed files on disk, and
 * whole checks and installs against a loopback HTTPS server. Keys, signatures, folders and the
 * server come from the shared fixture, so no release key or outside network is needed. The command
 * tests follow the real order: publish a release description, call update_check, then
 * update_install on the same pending update. Expected answers are mostly compared as full text, so
 * the wording and the order of JSON fields are part of what is fixed here.
 */
#include "main/updater/update.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "json.hpp"
#include "main/updater/update_fixture.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using namespace update_fixture;
using Json = nlohmann::ordered_json;

// The exact line for a build with neither key nor installer; field order matters because the
// comparison is on text.
constexpr const char* kNoKeyLine =
    R"({"installed_by":null,"updates_itself":false,"why_not":"this build carries no update key, so it does not update itself; newer versions are on the release page"})";

TEST(UpdateStatusLine, GivesTheFirstReasonThatHolds) {
  struct Case {
    std::string key;
    std::optional<std::string_view> installer;
    std::string line;
  };
  // In the first case both reasons hold and the key's is given. The status only asks whether the
  // key is blank, so any other text serves as a key here.
  for (const Case& c : std::vector<Case>{
           {" \t\n", std::nullopt, kNoKeyLine},
           {"", "appimage",
            R"({"installed_by":"appimage","updates_itself":false,"why_not":"this build carries no update key, so it does not update itself; newer versions are on the release page"})"},
           {"a2V5", std::nullopt,
            R"({"installed_by":null,"updates_itself":false,"why_not":"this copy was not installed by its own installer (it was built from source, or unpacked by a package manager), so it is updated the way it came"})"},
           {"a2V5", "appimage", R"({"installed_by":"appimage","updates_itself":true,"why_not":null})"},
       }) {
    EXPECT_EQ(update_status_line(c.key, c.installer), c.line) << c.key;
  }
}

TEST(IsNewer, OrdersReleasesAndPreReleases) {
  struct Case {
    std::string candidate, current;
    std::optional<bool> newer;
  };
  // Parts compare as numbers, so 0.1.10 is above 0.1.9 and rc.10 above rc.9. A pre-release ranks
  // below its release, a word such as "a" ranks above a number, and build data after "+" does not
  // count. No value means the candidate is not a full version: "0.1" lacks a part and "0.01.4" has
  // a leading zero.
  for (const Case& c : std::vector<Case>{
           {"0.1.4", "0.1.3", true},
           {"v0.1.4", "0.1.3", true},
           {"0.1.3", "0.1.3", false},
           {"0.1.10", "0.1.9", true},
           {"0.1.2", "0.1.3", false},
           {"0.2.0-beta.1", "0.1.3", true},
           {"0.1.3-rc.1", "0.1.3", false},
           {"0.1.3", "0.1.3-rc.1", true},
           {"0.1.3-rc.10", "0.1.3-rc.9", true},
           {"0.1.3-rc.a", "0.1.3-rc.9", true},
           {"0.1.3+build.5", "0.1.3", false},
           {"0.1", "0.1.3", std::nullopt},
           {"0.01.4", "0.1.3", std::nullopt},
       }) {
    EXPECT_EQ(is_newer(c.candidate, c.current), c.newer) << c.candidate << " against " << c.current;
  }
}

// Signed files and their checks, without the network.
class VerifyUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.path / "velmora-0.1.3.AppImage";
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
    // of "ELF" would become part of the escape.
    write(file_, "\x7F" "ELF the new executable");
    sign("timestamp:1700000000\tfile:velmora-0.1.3.AppImage\tversion:0.1.3");
  }
  // Signs the file with `trusted_comment`; the signature file is SIG in base64.
  void sign(const std::string& trusted_comment) { write(sig_, base64(signer_.sign(file_, trusted_comment))); }
  kiv_zuverur::Status check(const std::string& version) {
    const std::vector<std::string> arguments{file_.string(), sig_.string(), version};
    return verify_update_with(arguments, signer_.pubkey());
  }
  // Gives "passed" for success, so one text comparison covers both outcomes and shows the message
  // when a test fails.
  std::string failure(const std::string& version) {
    auto checked = check(version);
    return checked.ok() ? "passed" : checked.error().message;
  }

  Folder folder_;
  Signer signer_{folder_.path, "release"};
  // sig_ is set from folder_, which must therefore stay declared above it; file_ is filled in by
  // SetUp.
  fs::path file_, sig_ = folder_.path / "velmora-0.1.3.AppImage.sig";
};

TEST_F(VerifyUpdate, AGoodFilePassesWithTheSuccessLine) {
  ::testing::internal::CaptureStdout();
  // Kept in a variable so that the capture is ended before any expectation can print a failure.
  const bool passed = check("0.1.3").ok();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(passed);
  EXPECT_EQ(out, "verify-update: " + file_.string() + " is signed with this build's update key, for version 0.1.3\n");
}

TEST_F(VerifyUpdate, OneFlippedByteDoesNotVerify) {
  std::string bytes = slurp(file_);
  // Index 5 is the "t" of "the", which becomes "u". The length is unchanged, so only the signature
  // can notice.
  bytes[5] ^= 0x01;
  write(file_, bytes);
  EXPECT_EQ(failure("0.1.3"), "the signature does not verify with this build's key: The signature verification failed");
}

TEST_F(VerifyUpdate, LeadingLowerCaseVsAreIgnoredOnBothSides) {
  // However many "v"s lead, they are dropped before comparing. The capital in "V0.1.3" is kept, so
  // that version differs, and the message quotes it as given.
  for (const std::string version : {"0.1.3", "v0.1.3", "vv0.1.3"}) EXPECT_EQ(failure(version), "passed") << version;
  EXPECT_EQ(failure("V0.1.3"), "the signature is for version 0.1.3, not V0.1.3");
  EXPECT_EQ(failure("0.1.4"), "the signature is for version 0.1.3, not 0.1.4");
  sign("timestamp:1\tversion:v0.1.3");
  EXPECT_EQ(failure("0.1.3"), "passed");
}

TEST_F(VerifyUpdate, TheFirstVersionFieldCountsAsWritten) {
  // The space after the colon belongs to the version, which is why the message below has two
  // spaces before 0.1.3.
  sign("timestamp:1\tversion: 0.1.3");
  EXPECT_EQ(failure("0.1.3"), "the signature is for version  0.1.3, not 0.1.3");
  // Two version fields: the first one decides, and the 0.1.4 after it is not looked at.
  sign("version:0.1.3\tversion:0.1.4");
  EXPECT_EQ(failure("0.1.3"), "passed");
  // A comment that is validly signed but has no version field is still refused.
  sign("timestamp:1\tfile:velmora-0.1.3.AppImage");
  EXPECT_EQ(failure("0.1.3"), "the signature does not name the version it was signed for");
}

TEST_F(VerifyUpdate, ASignatureWrappedOverLinesIsNotBase64) {
  const std::string one_line = slurp(sig_);
  // Line breaks at the ends alone are fine.
  write(sig_, "\n" + one_line + "\r\n");
  EXPECT_EQ(failure("0.1.3"), "passed");
  // A break inside the text is refused with its position: the line feed, byte 10, stands at offset
  // 76. In the next case the carriage return, byte 13, is met first, at offset 64.
  write(sig_, one_line.substr(0, 76) + "\n" + one_line.substr(76) + "\n");
  EXPECT_EQ(failure("0.1.3"), "the signature is not base64: Invalid symbol 10, offset 76.");
  write(sig_, one_line.substr(0, 64) + "\r\n" + one_line.substr(64) + "\r\n");
  EXPECT_EQ(failure("0.1.3"), "the signature is not base64: Invalid symbol 13, offset 64.");
}

TEST_F(VerifyUpdate, FilesKeysAndArgumentsFailInTheirOrder) {
  const std::string usage = "usage: kiv-quantum-desktop verify-update FILE SIG VERSION";
  const std::vector<std::string> two{file_.string(), sig_.string()};
  const std::vector<std::string> four{file_.string(), sig_.string(), "0.1.3", "more"};
  // The paths are good in both cases, so only the number of arguments can be the cause.
  EXPECT_EQ(verify_update_with(two, signer_.pubkey()).error().message, usage);
  EXPECT_EQ(verify_update_with(four, signer_.pubkey()).error().message, usage);

  const std::string missing = (folder_.path / "missing").string();
  const std::vector<std::string> no_file{missing, sig_.string(), "0.1.3"};
  EXPECT_EQ(verify_update_with(no_file, signer_.pubkey()).error().message,
            missing + ": No such file or directory (os error 2)");
  // The last byte starts a UTF-8 sequence that never continues, so the file is refused as text
  // before its base64 is looked at.
  write(folder_.path / "latin1.sig", "caf\xE9");
  const std::vector<std::string> not_text{file_.string(), (folder_.path / "latin1.sig").string(), "0.1.3"};
  EXPECT_EQ(verify_update_with(not_text, signer_.pubkey()).error().message,
            (folder_.path / "latin1.sig").string() + ": stream did not contain valid UTF-8");

  const std::vector<std::string> good{file_.string(), sig_.string(), "0.1.3"};
  // The files are good from here on, and the key fails one stage later each time: blank, not text
  // once decoded, then text that is not a minisign key.
  EXPECT_EQ(verify_update_with(good, " \n\t").error().message, "this build carries no update key");
  EXPECT_EQ(verify_update_with(good, "/w==").error().message, "the update key is not text");
  EXPECT_EQ(verify_update_with(good, base64("untrusted comment: a key\nnot base64\n")).error().message,
            "the update key does not read: Invalid encoding in minisign data");
  Signer other(folder_.path, "other");
  // A readable key that did not make the signature is told apart by its identifier.
  EXPECT_EQ(verify_update_with(good, other.pubkey()).error().message,
            "the signature does not verify with this build's key: The signature was created with a different key than "
            "the one provided");
  // Valid base64 around a text of two lines, where a signature needs four, so the outer decoding
  // passes and the minisign reader refuses.
  write(sig_, base64("untrusted comment: x\nAAAA\n"));
  EXPECT_EQ(verify_update_with(good, signer_.pubkey()).error().message,
            "the signature does not read: Invalid encoding in minisign data");
}

TEST_F(VerifyUpdate, OnlyRegularFilesWithinTheirBoundsAreRead) {
  // None of these is waited on or read whole: each is refused at once.
  const fs::path pipe = folder_.path / "pipe";
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path huge = folder_.path / "huge";
  write(huge, "");
  // One byte over the limit of 1073741824, made by setting the length instead of writing the
  // contents.
  fs::resize_file(huge, kMostUpdateBytes + 1);
  const fs::path long_sig = folder_.path / "long.sig";
  // 65537 bytes, one more than a signature file may hold.
  write(long_sig, std::string((64 << 10) + 1, 'A'));
  struct Case {
    std::string file, sig, message;
  };
  // Each case has one bad path beside a good one, so the message must name the bad one. A
  // directory is refused with the system's own text, not as "not a regular file".
  const std::vector<Case> cases = {
      {"/dev/zero", sig_.string(), "/dev/zero: not a regular file"},
      {pipe.string(), sig_.string(), pipe.string() + ": not a regular file"},
      {file_.string(), pipe.string(), pipe.string() + ": not a regular file"},
      {file_.string(), "/dev/zero", "/dev/zero: not a regular file"},
      {folder_.path.string(), sig_.string(), folder_.path.string() + ": Is a directory (os error 21)"},
      {huge.string(), sig_.string(), huge.string() + ": an update file holds at most 1073741824 bytes (1.0 GiB)"},
      {file_.string(), long_sig.string(), long_sig.string() + ": a signature file holds at most 65536 bytes (64 KiB)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> arguments{c.file, c.sig, "0.1.3"};
    const auto checked = verify_update_with(arguments, signer_.pubkey());
    ASSERT_FALSE(checked.ok()) << c.file << " " << c.sig;
    EXPECT_EQ(checked.error().message, c.message);
  }
}

TEST_F(VerifyUpdate, ThisBuildChecksWithTheKeyItCarries) {
  // The throw-away key is not the release key this build carries.
  const std::vector<std::string> arguments{file_.string(), sig_.string(), "0.1.3"};
  // Expects the build under test to carry a readable update key; with a blank one the message
  // would be about the missing key.
  EXPECT_EQ(verify_update(arguments).error().message,
            "the signature does not verify with this build's key: The signature was created with a different key than "
            "the one provided");
}

// The update commands against a loopback HTTPS server.
class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The served file is signed once, for version 0.1.4. Tests that publish another version or
    // another file reuse this signature to produce a mismatch.
    write(served_ / "velmora-0.1.4.AppImage", "the newer executable");
    signature_ = base64(signer_.sign(served_ / "velmora-0.1.4.AppImage",
                                      "timestamp:1700000000\tfile:velmora-0.1.4.AppImage\tversion:0.1.4"));
    installed_ = folder_.path / "Velmora.AppImage";
    // APPIMAGE is set to this file below, and it is the one an install replaces, so its contents
    // show whether an install took place.
    write(installed_, "the installed executable");
    ::setenv("APPIMAGE", installed_.c_str(), 1);
  }
  // The variable belongs to the whole process, so it is removed before other tests run.
  void TearDown() override { ::unsetenv("APPIMAGE"); }

  // Serves a release description named `name` offering `file` for `entry`.
  void release(const std::string& name, const std::string& version, const std::string& entry,
               const std::string& file = "velmora-0.1.4.AppImage", const Json& notes = Json("Faster runs.")) {
    Json description = Json::object();
    description["version"] = version;
    // Null notes leave the field out of the description altogether, which is how a release without
    // notes is tested.
    if (!notes.is_null()) description["notes"] = notes;
    description["pub_date"] = "2026-12-01T00:00:00Z";
    // The signature is signature_ whatever `version` and `file` say; the mismatch tests depend on
    // this.
    description["platforms"][entry] = {{"signature", signature_}, {"url", server_.origin + "/" + file}};
    write(served_ / name, kiv_zuverur::json::dump(description));
  }
  UpdateSetup setup(const std::string& name, const std::string& key, std::optional<std::string> installer = "appimage",
                    bool trusted = true) {
    Json configuration = Json::object();
    configuration["productName"] = "Velmora";
    configuration["version"] = "0.1.3";
    // The endpoint is the description served under `name`, so two setups can point at different
    // releases on the same server.
    configuration["plugins"]["updater"] = {{"endpoints", {server_.origin + "/" + name}},
                                           {"pubkey", key},
                                           {"requireSignedVersion", true},
                                           {"windows", {{"installMode", "passive"}}}};
    return UpdateSetup{kiv_zuverur::json::dump(configuration), std::move(installer),
                       trusted ? server_.authority.string() : std::string()};
  }
  std::string install() {
    // This restart returns, unlike a real one that succeeds, so even a complete install answers
    // with an error. Tests therefore look at restarts_ and the installed file to tell success.
    return update_install(pending_, [this] {
      ++restarts_;
      return std::string("stopped by the test");
    });
  }

  Folder folder_;
  fs::path served_ = folder_.path / "served", keys_ = folder_.path / "keys", installed_;
  Signer signer_{folder_.path, "release"};
  // Built from keys_ and served_, so it must stay declared after both of them and folder_.
  LoopbackServer server_{keys_, served_};
  std::string signature_;
  PendingUpdate pending_;
  int restarts_ = 0;
  // The first entry is the one looked for with this installer kind; the last is the fallback used
  // by a test below.
  const std::string own_entry_ = platform_entries("appimage").front();
};

TEST_F(UpdateCommands, AFoundUpdateInstallsOnceThenNothingWaits) {
  release("latest.json", "0.1.4", own_entry_);
  EXPECT_EQ(update_check(pending_, setup("latest.json", signer_.pubkey())),
            R"({"state":"available","version":"0.1.4","current":"0.1.3","notes":"Faster runs."})");
  const std::string first = install();
  // One restart means that download, check and replacement all went through, since update_install
  // calls it only after them.
  EXPECT_EQ(restarts_, 1) << first;
  EXPECT_EQ(slurp(installed_), "the newer executable");
  // The new file must be executable by its owner, or the application could not be started again.
  EXPECT_EQ(fs::status(installed_).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // The first install took the update out, so a second one has nothing to work on and does not
  // restart again.
  EXPECT_EQ(install(), R"({"error":"no update is waiting: check for one first"})");
  EXPECT_EQ(restarts_, 1);
}

TEST_F(UpdateCommands, AReleaseWithoutThisPlatformIsCurrentWithANote) {
  // The only entry is for another platform, so the newer version exists but cannot be offered, and
  // nothing is stored.
  release("latest.json", "0.1.4", "darwin-aarch64");
  EXPECT_EQ(update_check(pending_, setup("latest.json", signer_.pubkey())),
            R"({"state":"current","version":"0.1.3","note":"the newest release has no update for this platform"})");
  EXPECT_EQ(install(), R"({"error":"no update is waiting: check for one first"})");
}

TEST_F(UpdateCommands, TheFallbackEntryServesAndMissingNotesAreNull) {
  // Only the fallback entry is present and the version has a leading "v": it still counts as
  // newer, and the answer gives it as written.
  release("latest.json", "v0.1.4", platform_entries("appimage").back(), "velmora-0.1.4.AppImage", Json());
  EXPECT_EQ(update_check(pending_, setup("latest.json", signer_.pubkey())),
            R"({"state":"available","version":"v0.1.4","current":"0.1.3","notes":null})");
}

TEST_F(UpdateCommands, NothingNewerLeavesAnEarlierUpdateWaiting) {
  release("latest.json", "0.1.4", own_entry_);
  release("same.json", "0.1.3", own_entry_);
  // Position 10 is where the state's value begins, after the ten characters {"state":", so this
  // checks the state alone.
  ASSERT_EQ(update_check(pending_, setup("latest.json", signer_.pubkey())).find("available"), 10u);
  // A check that finds nothing newer does not clear the pending update, so the install below still
  // gets the 0.1.4 found before.
  EXPECT_EQ(update_check(pending_, setup("same.json", signer_.pubkey())), R"({"state":"current","version":"0.1.3"})");
  install();
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(slurp(installed_), "the newer executable");
}

TEST_F(UpdateCommands, ATamperedDownloadIsNotInstalledAndIsDiscarded) {
  write(served_ / "tampered.AppImage", "the newer executable, changed");
  // The description pairs the signature of the original file with the changed one, so the check
  // passes and only the install can notice.
  release("latest.json", "0.1.4", own_entry_, "tampered.AppImage");
  update_check(pending_, setup("latest.json", signer_.pubkey()));
  EXPECT_EQ(install(),
            R"({"error":"the update was not installed: the signature does not verify with this build's key: The signature verification failed"})");
  EXPECT_EQ(restarts_, 0);
  EXPECT_EQ(slurp(installed_), "the installed executable");
  // The refused update was already taken out and is not put back, so trying again needs a new
  // check.
  EXPECT_EQ(install(), R"({"error":"no update is waiting: check for one first"})");
}

TEST_F(UpdateCommands, ASignatureForAnotherVersionIsRefused) {
  // The file and its signature match; only the version claimed by the description, 0.1.5, differs
  // from the signed 0.1.4.
  release("latest.json", "0.1.5", own_entry_);
  update_check(pending_, setup("latest.json", signer_.pubkey()));
  EXPECT_EQ(install(),
            R"({"error":"the update was not installed: the signature is for version 0.1.4, not 0.1.5"})");
  EXPECT_EQ(slurp(installed_), "the installed executable");
}

TEST_F(UpdateCommands, OffWithoutAKeyOrWithoutItsOwnInstaller) {
  release("latest.json", "0.1.4", own_entry_);
  // A newer release is being served in both cases, so "off" shows that the answer comes from the
  // setup and not from the release.
  EXPECT_EQ(update_check(pending_, setup("latest.json", "  \n")),
            R"({"state":"off","reason":"this build carries no update key, so it does not update itself; newer versions are on the release page"})");
  EXPECT_EQ(update_check(pending_, setup("latest.json", signer_.pubkey(), std::nullopt)),
            R"({"state":"off","reason":"this copy was not installed by its own installer (it was built from source, or unpacked by a package manager), so it is updated the way it came"})");
  std::lock_guard lock(pending_.mutex);
  EXPECT_FALSE(pending_.update.has_value());
}

TEST_F(UpdateCommands, AServerOutsideTheTrustedAuthoritiesDoesNotAnswer) {
  release("latest.json", "0.1.4", own_entry_);
  const std::string answer = update_check(pending_, setup("latest.json", signer_.pubkey(), "appimage", false));
  // Finding the text at position 0 means the answer starts with it. The rest is not compared; it
  // is printed if the test fails.
  EXPECT_EQ(answer.rfind(R"({"error":"the update check did not answer: )" + server_.origin, 0), 0u) << answer;
  // Here the server is trusted but has no such file, and the failure is worded with the same
  // opening.
  EXPECT_EQ(update_check(pending_, setup("missing.json", signer_.pubkey())).rfind(R"({"error":"the update check did not answer: )", 0), 0u);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
