// Writes the character-class range tables of src/unicode.cpp from ICU:
//   g++ -O1 unicode_tables.cpp $(pkg-config --cflags --libs icu-uc) && ./a.out
#include <unicode/uchar.h>
#include <cstdio>
#include <functional>
static void table(const char* name, std::function<bool(UChar32)> f) {
  std::printf("constexpr Range %s[] = {\n", name);
  int n = 0; UChar32 start = -1;
  for (UChar32 c = 0; c <= 0x110000; ++c) {
    bool in = c <= 0x10FFFF && f(c);
    if (in && start < 0) start = c;
    if (!in && start >= 0) {
      std::printf("%s{0x%X, 0x%X},", n % 4 == 0 ? "    " : " ", start, c - 1);
      if (++n % 4 == 0) std::printf("\n");
      start = -1;
    }
  }
  if (n % 4) std::printf("\n");
  std::printf("};\n\n");
}
int main() {
  std::printf("// Unicode %s\n", U_UNICODE_VERSION);
  table("kAlphabetic", [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); });
  table("kNumeric", [](UChar32 c) { auto t = u_charType(c); return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER; });
  table("kUnprintable", [](UChar32 c) {
    if (c == 0x20) return false;
    auto t = u_charType(c);
    return t == U_CONTROL_CHAR || t == U_FORMAT_CHAR || t == U_SURROGATE || t == U_PRIVATE_USE_CHAR ||
           t == U_UNASSIGNED || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR || t == U_SPACE_SEPARATOR ||
           u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
  });
  table("kWhiteSpace", [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); });
  table("kHidden", [](UChar32 c) {
    auto t = u_charType(c);
    return t == U_CONTROL_CHAR || t == U_FORMAT_CHAR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
  });
}
