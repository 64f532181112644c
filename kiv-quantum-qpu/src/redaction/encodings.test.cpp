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
  ASSERT_EQ(found.size(), 10u);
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
  // Base32 and hexadecimal go on over what base64 goes on over.
  EXPECT_EQ(found[8].encoding, Encoding::Base32);
  EXPECT_EQ(found[8].text, "AB\r\n  CDEF\xE2\x80\x8BGH");
  EXPECT_EQ(found[9].encoding, Encoding::Base32Hex);
  EXPECT_TRUE(offered("short words only here", 16).empty());
}

// Bytes written apart as programs, dumps and licence keys write them are
// offered as one run and read back whole: "0x" before each byte of
// hexadecimal with or without a separator, hexadecimal in groups or over
// lines, base32 in groups joined by "-".
TEST(Encodings, BytesSetOutInGroupsReadAsOneRun) {
  const std::string bytes = "vk_live-01";
  struct Case {
    const char* name;
    std::string text;
    Encoding encoding;
  };
  std::string array;
  for (const unsigned char c : bytes)
    array += (array.empty() ? "" : ", ") + wrap::each_byte(std::string(1, c), "0x%02x");
  const std::vector<Case> cases = {
      {"a program's array", array, Encoding::Hex},
      {"0x with nothing between", wrap::each_byte(bytes, "0X%02X"), Encoding::Hex},
      {"hexadecimal in groups of four", wrap::grouped(wrap::hex(bytes), 4, " "), Encoding::Hex},
      {"hexadecimal over lines", wrap::grouped(wrap::hex(bytes), 8, "\n"), Encoding::Hex},
      {"base32 in groups joined by dashes", wrap::grouped(wrap::base32(bytes).substr(0, 16), 4, "-"), Encoding::Base32},
  };
  for (const Case& c : cases) {
    std::vector<std::string> read;
    each_run(c.text, Fewest::for_bytes(bytes.size()), [&](const redaction::Run& run) {
      if (run.encoding != c.encoding || run.start != 0) return false;
      std::string out;
      decode(run.encoding, std::string_view(c.text).substr(run.start, run.characters), 0, out);
      read.push_back(out);
      return false;
    });
    ASSERT_FALSE(read.empty()) << c.name << ": " << c.text;
    EXPECT_EQ(read.front(), bytes) << c.name << ": " << c.text;
  }
}

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
