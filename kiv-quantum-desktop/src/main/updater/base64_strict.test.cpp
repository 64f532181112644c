#include "main/updater/base64_strict.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_desktop {
namespace {

TEST(DecodeBase64, ReadsCompleteGroupsAndPaddedTails) {
  struct Case {
    std::string text, bytes;
  };
  for (const Case& c : std::vector<Case>{{"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYmE=", "fooba"},
                                         {"+/+/", "\xFB\xFF\xBF"}}) {
    auto decoded = decode_base64(c.text);
    ASSERT_TRUE(decoded.ok()) << c.text << ": " << decoded.error().message;
    EXPECT_EQ(decoded.value(), c.bytes) << c.text;
  }
}

TEST(DecodeBase64, RefusesWithTheDescriptionOfTheFirstFault) {
  struct Case {
    std::string text, description;
  };
  for (const Case& c : std::vector<Case>{
           // White space inside is a symbol outside the alphabet.
           {"Zm9v\nYmFy", "Invalid symbol 10, offset 4."},
           {"Zm9v\r\nYmFy", "Invalid symbol 13, offset 4."},
           {"Zm9v YmFy", "Invalid symbol 32, offset 4."},
           {"Zm-v", "Invalid symbol 45, offset 2."},
           // "=" where a symbol is due.
           {"Zm=v", "Invalid symbol 61, offset 2."},
           {"Z===", "Invalid symbol 61, offset 1."},
           {"Zm9vY", "Invalid input length: 5"},
           // Padding missing or surplus.
           {"Zm9", "Invalid padding"},
           {"Zg=", "Invalid padding"},
           {"Zm9v=", "Invalid padding"},
           {"Zm8==", "Invalid padding"},
           // Unused bits of the last symbol set: "h" is 33, "9" is 61.
           {"Zh==", "Invalid last symbol 104, offset 1."},
           {"Zm9=", "Invalid last symbol 57, offset 2."},
       }) {
    auto decoded = decode_base64(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.error().message, c.description) << c.text;
  }
}

TEST(Base64Text, TrimsTheEndsOnlyAndWantsUtf8) {
  EXPECT_EQ(base64_text("\n  Zm9v\r\n", "the signature").value(), "foo");
  EXPECT_EQ(base64_text(" Zm9v\nYmFy\n", "the signature").error().message,
            "the signature is not base64: Invalid symbol 10, offset 4.");
  // 0xFF is no UTF-8.
  EXPECT_EQ(base64_text("/w==", "the update key").error().message, "the update key is not text");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
