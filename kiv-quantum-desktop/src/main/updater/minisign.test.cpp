/*
 * Signs a small file with throw-away keys from the fixture and reads the results back through the
 * minisign readers and verify. The fixture class prepares one key text and one signature text; the
 * tests then use them whole, or damage one part and expect the exact description. Changes inside a
 * base64 line are made on the decoded bytes, so the line stays valid base64 and the later checks
 * are reached.
 */
#include "main/updater/minisign.hpp"

#include <gtest/gtest.h>

#include "main/updater/base64_strict.hpp"
#include "main/updater/update_fixture.test.hpp"

namespace kiv_zuverur_desktop::minisign {
namespace {

using namespace update_fixture;

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    write(folder_.path / "file", "the update's bytes");
    key_text_ = slurp(folder_.path / "one.pub");
    signature_text_ = one_.sign(folder_.path / "file", "timestamp:1\tversion:0.1.3");
  }
  Folder folder_;
  // Declared after folder_, because members are built in that order and the signer needs the
  // folder's path.
  Signer one_{folder_.path, "one"};
  std::string key_text_, signature_text_;
};

// The signature text with its second line's bytes changed by `change`.
std::string with_signature_bytes(const std::string& text, void (*change)(std::string&)) {
  // The second line runs from `start` up to, not including, its line break, so the break and the
  // lines after it are kept as they were.
  const std::size_t start = text.find('\n') + 1, end = text.find('\n', start);
  std::string bytes = decode_base64(text.substr(start, end - start)).value();
  change(bytes);
  return text.substr(0, start) + base64(bytes) + text.substr(end);
}

TEST_F(Minisign, AFileSignedWithTheKeyVerifiesInBothAlgorithms) {
  const auto key = read_public_key(key_text_).value();
  const auto prehashed = read_signature(signature_text_).value();
  EXPECT_TRUE(prehashed.prehashed);
  EXPECT_EQ(prehashed.trusted_comment, "timestamp:1\tversion:0.1.3");
  EXPECT_TRUE(verify(key, prehashed, "the update's bytes").ok());
  // The third argument asks for the older form, which signs the file's bytes directly; the default
  // form signs their digest.
  const auto legacy = read_signature(one_.sign(folder_.path / "file", "version:0.1.3", true)).value();
  EXPECT_FALSE(legacy.prehashed);
  EXPECT_TRUE(verify(key, legacy, "the update's bytes").ok());
  EXPECT_EQ(verify(key, legacy, "the update's bytes!").error().message, kVerificationFailed);
}

TEST_F(Minisign, AChangedTrustedCommentBreaksTheGlobalSignature) {
  std::string text = signature_text_;
  // Both versions are 13 characters long, so the layout stays intact and only the signed comment
  // text differs.
  text.replace(text.find("version:0.1.3"), 13, "version:0.1.4");
  EXPECT_EQ(verify(read_public_key(key_text_).value(), read_signature(text).value(), "the update's bytes").error().message,
            kVerificationFailed);
}

TEST_F(Minisign, AnotherKeysSignatureIsToldApart) {
  Signer two(folder_.path, "two");
  const auto signature = read_signature(two.sign(folder_.path / "file", "version:0.1.3")).value();
  EXPECT_EQ(verify(read_public_key(key_text_).value(), signature, "the update's bytes").error().message, kOtherKey);
}

TEST_F(Minisign, MalformedTextsAndOtherAlgorithmsDoNotRead) {
  struct Case {
    std::string text, description;
  };
  // Start of the third line. The cases drop the fourth line, replace the 17 characters of "trusted
  // comment: ", shorten the 74 signature bytes to 73, and turn the tag into "Ex".
  const std::size_t third = signature_text_.find("\ntrusted comment: ") + 1;
  for (const Case& c : std::vector<Case>{
           {signature_text_.substr(0, signature_text_.rfind('\n', signature_text_.size() - 2)), std::string(kInvalidEncoding)},
           {signature_text_.substr(0, third) + "trusted: " + signature_text_.substr(third + 17), std::string(kInvalidEncoding)},
           {with_signature_bytes(signature_text_, [](std::string& b) { b.pop_back(); }), std::string(kInvalidEncoding)},
           {with_signature_bytes(signature_text_, [](std::string& b) { b[1] = 'x'; }), std::string(kUnsupportedAlgorithm)},
       }) {
    auto read = read_signature(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(read.error().message, c.description) << c.text;
  }
  EXPECT_EQ(read_public_key("untrusted comment: only one line\n").error().message, kInvalidEncoding);
  // A key line carrying the prehashed tag is not a key.
  EXPECT_EQ(read_public_key(with_signature_bytes(key_text_, [](std::string& b) { b[1] = 'D'; })).error().message,
            kUnsupportedAlgorithm);
}

}  // namespace
}  // namespace kiv_zuverur_desktop::minisign
