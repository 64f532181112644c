#include "encodings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wrappings.test.hpp"

namespace kiv_zuverur_qpu::redaction {
namespace {

namespace wrap = kiv_zuverur_qpu::testing::wrap;

std::string decoded(Encoding encoding, std::string_view characters, std::size_t skip = 0) {
  std::string out;
  decode(encoding, characters, skip, out);
  return out;
}

// Each encoding's bytes, from its first character or from any other, in
// either base64 alphabet or base32 case, over breaks.
TEST(Encodings, RunsDecodeFromAnyCharacter) {
  const std::string bytes = "kiv:tok/en+9";
  EXPECT_EQ(decoded(Encoding::Base64, wrap::base64(bytes)), bytes);
  EXPECT_EQ(decoded(Encoding::Base64, wrap::base64url(bytes)), bytes);
  EXPECT_EQ(decoded(Encoding::Base64, "xyz" + wrap::base64(bytes), 3), bytes);
  EXPECT_EQ(decoded(Encoding::Base64, wrap::base64(bytes).substr(0, 8) + "\r\n  " + wrap::base64(bytes).substr(8)),
            bytes);
  EXPECT_EQ(decoded(Encoding::Base32, wrap::base32(bytes)), bytes);
  std::string lower = wrap::base32(bytes);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(decoded(Encoding::Base32, lower), bytes);
  EXPECT_EQ(decoded(Encoding::Hex, "7" + wrap::hex(bytes, true), 1), bytes);
}

// A run is as long as its characters go, over a wrapped line or a character
// that shows nothing when more follows; runs too short to hold the bytes
// asked for are not offered; base32 and hex runs are offered within a
// base64 run that did not hold.
TEST(Encodings, RunsGoAsFarAsTheirCharacters) {
  struct Offered {
    Encoding encoding;
    std::string text;
  };
  const auto offered = [](std::string_view text, std::size_t bytes) {
    std::vector<Offered> out;
    each_run(text, Fewest::for_bytes(bytes), [&](const redaction::Run& run) {
      out.push_back(Offered{run.encoding, std::string(text.substr(run.start, run.end - run.start))});
      return false;
    });
    return out;
  };
  const auto found = offered("a QUJDREVG== b, 4142434445 c. AB\r\n  CDEF\xE2\x80\x8BGH.", 4);
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(found[0].text, "QUJDREVG==");
  EXPECT_EQ(found[1].encoding, Encoding::Base32);
  EXPECT_EQ(found[1].text, "QUJDREVG==");
  EXPECT_EQ(found[2].encoding, Encoding::Base32Hex);
  EXPECT_EQ(found[2].text, "QUJDREVG==");
  EXPECT_EQ(found[3].text, "4142434445");
  EXPECT_EQ(found[4].encoding, Encoding::Base32);
  EXPECT_EQ(found[5].encoding, Encoding::Base32Hex);
  EXPECT_EQ(found[5].text, "4142434445");
  EXPECT_EQ(found[6].encoding, Encoding::Hex);
  EXPECT_EQ(found[7].text, "AB\r\n  CDEF\xE2\x80\x8BGH");
  EXPECT_TRUE(offered("short words only here", 16).empty());
}

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
