/*
 * Checks the Cap'n Proto builder and reader against hand-written words, against each other and,
 * where it is installed, against the `capnp` tool. Builder tests turn a tree of `Out` into words
 * or message bytes and compare pointer words exactly. Reader tests wrap raw words in a segment
 * table, open them, and compare either the value read or the full refusal text, so rewording a
 * refusal in the reader breaks them. A message only views its bytes, so the byte vector stays in a
 * named variable or parameter while handles are in use. Reads through handles draw on their
 * message's one budget, which makes the number of reads matter where the budget is measured.
 */
#include "engine/formats/capnp.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/formats/outside_tool.test.hpp"

namespace kiv_zuverur::engine::formats::capnp {
namespace {

// Copies the characters into a vector of its own. Callers must name the result before opening it,
// because `Message::open` is deleted for a temporary vector.
std::vector<std::uint8_t> as_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Prints bytes in file order, a space after every four, so a little-endian 32-bit value 5 shows as
// 05000000 and a word takes two groups.
std::string hex_words(const std::string& bytes) {
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    // Without the cast a byte of 0x80 or more could be a negative `char`, and the shift below
    // would index before the digit table.
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A message of one segment holding `words`, table in front.
std::vector<std::uint8_t> one_segment(const std::vector<std::uint64_t>& words) {
  // The first four bytes stay zero because the table stores the segment count minus one. The next
  // four hold the segment's length in words, of which the low 24 bits are filled in, plenty for
  // these tests.
  std::vector<std::uint8_t> bytes(8, 0);
  bytes[4] = static_cast<std::uint8_t>(words.size());
  bytes[5] = static_cast<std::uint8_t>(words.size() >> 8);
  bytes[6] = static_cast<std::uint8_t>(words.size() >> 16);
  for (std::uint64_t w : words) {
    // Words go out low byte first whatever the host's byte order, as the encoding demands.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return bytes;
}

// Gives "opened" on success, so one table of cases can hold both accepted and refused inputs. Only
// the segment table and segment bounds come into play here; a null root pointer still opens and is
// refused later by `root()`.
std::string error_of_open(const std::vector<std::uint8_t>& bytes) {
  auto message = Message::open(bytes);
  return message.ok() ? std::string("opened") : message.error().message;
}

// The first error met reading the root and its first slot as a struct, or
// "read".
std::string error_of_root_slot(const std::vector<std::uint8_t>& bytes) {
  auto message = Message::open(bytes);
  if (!message) return message.error().message;
  auto root = message->root();
  if (!root) return root.error().message;
  auto slot = root->struct_field(0);
  // A null slot counts as "read" too, since `struct_field` then succeeds with an empty optional.
  return slot.ok() ? std::string("read") : slot.error().message;
}

TEST(Capnp, WorkedExampleIsFortyBytes) {
  Out root(1, 1);
  root.set_u64(0, 5);
  root.ptrs[0] = Ptr::Text{"ab"};
  const std::string bytes = message_bytes(root);
  // Five words: the table (one segment of 4 words), the root pointer (offset 0, one data word, one
  // slot), the value 5, the text pointer and the text. In the text pointer 0x1a is 26, that is 3
  // << 3 | 2: three bytes, NUL included, of element size code 2.
  EXPECT_EQ(hex_words(bytes),
            "00000000 04000000 00000000 01000100 05000000 00000000 01000000 1a000000 61620000 00000000");
  const auto raw = as_bytes(bytes);
  auto message = Message::open(raw);
  ASSERT_TRUE(message.ok());
  auto read = message->root();
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->u64(0), 5U);
  EXPECT_EQ(read->u64(8), 0U);  // beyond the data section
  EXPECT_EQ(read->get_text(0).value(), "ab");
  EXPECT_EQ(read->get_text(1).value(), "");  // beyond the pointer section
}

// The words `place` appends for one slot of a one-slot root, after the root
// pointer and the root's own slot.
std::vector<std::uint64_t> placed(Ptr ptr) {
  Out root(0, 1);
  root.ptrs[0] = std::move(ptr);
  // Word 0 must exist beforehand, because `place_struct` writes the root pointer there and appends
  // the struct behind it. The root has no data, so its only slot lands at word 1 and the slot's
  // content starts at word 2. The returned vector still begins with the root pointer.
  std::vector<std::uint64_t> words(1, 0);
  place_struct(words, 0, root);
  return words;
}

TEST(Capnp, ListShapes) {
  struct Case {
    const char* what;
    Ptr ptr;
    std::vector<std::uint64_t> after_root;  // slot word, then appended words
  };
  // Offset 0 suits these cases because offsets count from the word after the pointer, and the
  // content follows its slot directly.
  const auto list = [](ElementSize size, std::uint32_t count) { return list_pointer(0, size, count); };
  // Contents are padded to whole words: 8 characters plus the NUL make 9 bytes and so two words,
  // and 65 bits spill into a second word. An empty text still stores its NUL, while an empty list
  // of numbers adds nothing. Bits fill from the lowest, so true, false, true is 1 + 4 = 5. An
  // empty list of structs keeps its tag word, which carries the element sizes.
  const Case cases[] = {
      {"empty U32s", Ptr::U32s{}, {list(ElementSize::FourBytes, 0)}},
      {"empty text", Ptr::Text{""}, {list(ElementSize::Byte, 1), 0}},
      {"8-byte text", Ptr::Text{"abcdefgh"}, {list(ElementSize::Byte, 9), 0x6867666564636261ULL, 0}},
      {"65 bits", Ptr::Bits{std::vector<bool>(65, false)}, {list(ElementSize::Bit, 65), 0, 0}},
      {"bits set", Ptr::Bits{{true, false, true}}, {list(ElementSize::Bit, 3), 5}},
      {"no structs", Ptr::Structs{{}, 1, 0}, {list(ElementSize::Composite, 0), struct_pointer(0, 1, 0)}},
      {"texts main", Ptr::Texts{{"main"}}, {list(ElementSize::Pointer, 1), list(ElementSize::Byte, 5), 0x6E69616DULL}},
      {"u16s", Ptr::U16s{{1, 2, 3, 4, 5}}, {list(ElementSize::TwoBytes, 5), 0x0004000300020001ULL, 5}},
      {"u64s", Ptr::U64s{{7}}, {list(ElementSize::EightBytes, 1), 7}},
      {"bytes", Ptr::Bytes{}, {list(ElementSize::Byte, 0)}},
      {"null", Ptr{}, {0}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint64_t> words = placed(c.ptr);
    // Stops before `words[0]` and `begin() + 1` are used on a vector too short for them.
    ASSERT_GE(words.size(), 2U) << c.what;
    EXPECT_EQ(words[0], struct_pointer(0, 0, 1)) << c.what;
    EXPECT_EQ(std::vector<std::uint64_t>(words.begin() + 1, words.end()), c.after_root) << c.what;
  }
}

TEST(Capnp, StructListsPlaceElementsThenChildren) {
  Out first(1, 1), second(1, 1);
  first.set_u32(0, 11);
  first.ptrs[0] = Ptr::Text{"x"};
  second.set_u32(4, 22);
  std::vector<Out> elements;
  elements.push_back(std::move(first));
  elements.push_back(std::move(second));
  const std::vector<std::uint64_t> words = placed(Ptr::Structs{std::move(elements), 1, 1});
  // slot, tag, e0 data, e0 pointer, e1 data, e1 pointer, "x\0"
  ASSERT_EQ(words.size(), 8U);
  // A composite list's count is in words, without the tag: two elements of one data word and one
  // slot make 4. The element count, 2, sits in the tag's offset field instead.
  EXPECT_EQ(words[1], list_pointer(0, ElementSize::Composite, 4));
  EXPECT_EQ(words[2], struct_pointer(2, 1, 1));
  EXPECT_EQ(words[3], 11U);
  // The slot is word 4, so its offset counts from word 5, and 5 + 2 = 7 is where the text lies.
  // Texts come after the last element because elements must be contiguous for the reader to step
  // through them by a fixed size.
  EXPECT_EQ(words[4], list_pointer(2, ElementSize::Byte, 2));
  // Byte offset 4 is the upper half of the little-endian word, hence the shift by 32.
  EXPECT_EQ(words[5], 22ULL << 32);
  EXPECT_EQ(words[6], 0U);
  EXPECT_EQ(words[7], 0x78U);
}

TEST(Capnp, ReadsBackWhatItBuilds) {
  Out root(2, 6);
  // The fields share the first data word without overlapping: bytes 0 to 3, bytes 4 to 5, then bit
  // 48, which is the lowest bit of byte 6. The double fills the second word.
  root.set_u32(0, 0xDEADBEEF);
  root.set_u16(4, 0x1234);
  root.set_bit(48, true);
  root.set_f64(8, -2.5);
  root.ptrs[0] = Ptr::U32s{{1, 2, 3}};
  root.ptrs[1] = Ptr::Bits{{true, false, true, true}};
  root.ptrs[2] = Ptr::Texts{{"main", "", "ünï"}};
  Out child(1, 0);
  child.set_u64(0, 99);
  root.ptrs[3] = std::move(child);
  std::vector<Out> elements;
  for (std::uint64_t i = 0; i < 3; ++i) {
    Out e(1, 0);
    e.set_u64(0, i * 10);
    elements.push_back(std::move(e));
  }
  root.ptrs[4] = Ptr::Structs{std::move(elements), 1, 0};
  // The top bit alone shows that a value is carried as a full unsigned 64-bit quantity.
  root.ptrs[5] = Ptr::U64s{{1ULL << 63}};
  const auto bytes = as_bytes(message_bytes(root));
  auto message = Message::open(bytes);
  ASSERT_TRUE(message.ok());
  const Struct r = message->root().value();
  EXPECT_EQ(r.u32(0), 0xDEADBEEFU);
  EXPECT_EQ(r.u16(4), 0x1234U);
  EXPECT_TRUE(r.bit(48));
  EXPECT_FALSE(r.bit(49));
  EXPECT_EQ(r.f64(8), -2.5);
  EXPECT_EQ(r.list_field(0).value()->u32s().value(), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(r.list_field(1).value()->bits().value(), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(r.list_field(2).value()->texts().value(), (std::vector<std::string>{"main", "", "ünï"}));
  EXPECT_EQ(r.struct_field(3).value()->u64(0), 99U);
  const List structs = *r.list_field(4).value();
  ASSERT_EQ(structs.size(), 3U);
  EXPECT_EQ(structs.element(2).value().u64(0), 20U);
  // Index 3 is the first one past the end, so this pins the bound itself. The refusal comes back
  // as an error value rather than a crash or a default struct.
  EXPECT_EQ(structs.element(3).error().message, "element 3 of a list of 3");
  EXPECT_EQ(r.list_field(5).value()->u64s().value(), (std::vector<std::uint64_t>{1ULL << 63}));
  // Typed lists are what they say.
  EXPECT_EQ(r.list_field(0).value()->u16s().error().message,
            "a list of element size 4 where a list of 16-bit values is expected");
  EXPECT_EQ(r.list_field(5).value()->element(0).error().message,
            "a list of values where a list of structs is expected");
  // From here the slots are read as the wrong kind on purpose: slot 3 holds a struct and slot 0 a
  // list, and the pointer's kind must be checked in both directions.
  EXPECT_EQ(r.list_field(3).error().message, "a struct where a list is expected");
  EXPECT_EQ(r.struct_field(0).error().message, "a list where a struct is expected");
}

TEST(Capnp, SegmentTableRefusals) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // A stored 1 means two segments, each of one word. The table is then 4 + 2 * 4 = 12 bytes,
  // padded to 16 so that the segments begin on a word boundary; the resize adds their 16 bytes.
  std::vector<std::uint8_t> two_segments{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  two_segments.resize(16 + 16, 0);
  std::vector<std::uint8_t> extra = two_segments;
  extra.push_back(0);
  // The low bytes 0 and 2 read as 512, one less than the count, which makes this the smallest
  // count over the limit.
  std::vector<std::uint8_t> many{0, 2, 0, 0};  // 513 segments
  many.resize(4 + 4 * 513 + 4, 0);
  std::vector<std::uint8_t> short_table{5, 0, 0, 0, 0, 0, 0, 0};  // six segments
  const Case cases[] = {
      {"seven bytes", std::vector<std::uint8_t>(7, 0), "7 bytes: shorter than a segment table"},
      {"513 segments", many, "513 segments: more than the 512 a message may have here"},
      {"short table", short_table, "the segment table runs past the end of the file"},
      {"two segments", two_segments, "opened"},
      {"one byte more", extra, "1 bytes after the last segment"},
      {"no root", std::vector<std::uint8_t>(8, 0), "the first segment holds no root pointer"},
      {"segment too long", {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "segment 0 (2 words) runs past the end of the file"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of_open(c.bytes), c.message) << c.what;

  // 512 segments of one word each, with the table's padding word.
  std::vector<std::uint8_t> most{0xFF, 1, 0, 0};
  for (int i = 0; i < 512; ++i) most.insert(most.end(), {1, 0, 0, 0});
  most.resize(most.size() + 4 + 512 * 8, 0);
  EXPECT_EQ(error_of_open(most), "opened");
}

// A message of one segment's words and what reading it gives.
struct WordsCase {
  const char* what;
  std::vector<std::uint64_t> words;
  const char* message;
};

TEST(Capnp, PointerRefusals) {
  // A root with no data and one slot puts that slot at word 1, so an ordinary pointer in it counts
  // its offset from word 2. Hence offset 5 aims at word 7 of a two-word segment, and offset -3 at
  // the word before the segment. A far pointer instead names its pad by absolute word, so pad 2 is
  // the word right after the slot. A double-far pad has two words, a far pointer to the content
  // and a tag giving the shape; the tag's offset must be 0.
  const std::uint64_t root = struct_pointer(0, 0, 1);
  const WordsCase cases[] = {
      {"null root", {0}, "the root pointer is null"},
      {"capability", {root, 3}, "a capability pointer: a message on disk holds none"},
      {"far to a missing segment", {root, far_pointer(false, 0, 4)},
       "a far pointer names segment 4, which the message does not have"},
      {"far to far", {root, far_pointer(false, 2, 0), far_pointer(false, 0, 0)},
       "a far pointer lands on another far pointer"},
      {"far past the end", {root, far_pointer(false, 9, 0)}, "a far pointer's landing pad is past its segment's end"},
      {"far to null", {root, far_pointer(false, 2, 0), 0}, "read"},
      {"single far", {root, far_pointer(false, 2, 0), struct_pointer(0, 1, 0), 42}, "read"},
      {"double far", {root, far_pointer(true, 2, 0), far_pointer(false, 4, 0), struct_pointer(0, 1, 0), 42}, "read"},
      {"double far without a far pad", {root, far_pointer(true, 2, 0), struct_pointer(0, 1, 0), 0},
       "a double-far landing pad does not start with a far pointer"},
      {"double far with an offset tag", {root, far_pointer(true, 2, 0), far_pointer(false, 4, 0), struct_pointer(1, 1, 0), 0},
       "a double-far pointer's tag or content does not read"},
      {"points outside", {root, struct_pointer(5, 1, 0)}, "a pointer at word 1 of segment 0 points outside it"},
      {"points before", {root, struct_pointer(-3, 0, 0)}, "a pointer at word 1 of segment 0 points outside it"},
      {"struct past the end", {root, struct_pointer(0, 2, 0), 0}, "a struct runs past the end of its segment"},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(error_of_root_slot(one_segment(c.words)), c.message) << c.what;

  // A single-far pointer's pad reads its offset from the pad itself.
  const auto bytes = one_segment({root, far_pointer(false, 2, 0), struct_pointer(0, 1, 0), 42});
  auto message = Message::open(bytes);
  ASSERT_TRUE(message.ok());
  // Offset 0 in the pad at word 2 leads to word 3, which holds 42. Measured from the original slot
  // at word 1 it would lead to the pad itself, a mistake the "single far" case above cannot
  // detect, since it only says "read".
  EXPECT_EQ(message->root().value().struct_field(0).value()->u64(0), 42U);
}

TEST(Capnp, ListRefusalsAndTexts) {
  const std::uint64_t root = struct_pointer(0, 0, 1);
  // The text's count includes the NUL, so "ab" has 3. A list of no elements has no NUL yet reads
  // as the empty text. The 0xFF case does end in a NUL, so it reaches the UTF-8 check, and the
  // list of four-byte values is refused for its element size although it is empty.
  const WordsCase cases[] = {  // the text read, or the refusal
      {"ab", {root, list_pointer(0, ElementSize::Byte, 3), 0x006261}, "ab"},
      {"no nul", {root, list_pointer(0, ElementSize::Byte, 1), 0x61}, "text that does not end in a NUL"},
      {"empty list", {root, list_pointer(0, ElementSize::Byte, 0)}, ""},
      {"not utf-8", {root, list_pointer(0, ElementSize::Byte, 2), 0xFF}, "text is not UTF-8"},
      {"too long", {root, list_pointer(0, ElementSize::Byte, 9), 0}, "a list runs past the end of its segment"},
      {"words", {root, list_pointer(0, ElementSize::FourBytes, 0)},
       "a list of element size 4 where a list of bytes is expected"},
  };
  for (const WordsCase& c : cases) {
    const auto bytes = one_segment(c.words);
    auto message = Message::open(bytes);
    ASSERT_TRUE(message.ok()) << c.what;
    auto text = message->root().value().get_text(0);
    EXPECT_EQ(text.ok() ? text.value() : text.error().message, c.message) << c.what;
  }
}

TEST(Capnp, CompositeListRefusals) {
  const std::uint64_t root = struct_pointer(0, 0, 1);
  // The pointer's count and the tag's are checked separately. Two one-word elements do not fit 1
  // announced word; in the next case the single element does fit the 4 announced words, but only
  // one word follows the tag. A list of zero words still needs its tag.
  const WordsCase cases[] = {
      {"tag past the end", {root, list_pointer(0, ElementSize::Composite, 0)},
       "a list's tag is past the end of its segment"},
      {"tag of a list", {root, list_pointer(0, ElementSize::Composite, 0), list_pointer(0, ElementSize::Byte, 0)},
       "a composite list's tag is not a struct's"},
      {"elements beyond the words", {root, list_pointer(0, ElementSize::Composite, 1), struct_pointer(2, 1, 0), 0},
       "a composite list's elements do not fit the words it gives"},
      {"words beyond the segment", {root, list_pointer(0, ElementSize::Composite, 4), struct_pointer(1, 1, 0), 0},
       "a list runs past the end of its segment"},
      {"fits", {root, list_pointer(0, ElementSize::Composite, 2), struct_pointer(2, 1, 0), 1, 2}, "read"},
  };
  for (const WordsCase& c : cases) {
    const auto bytes = one_segment(c.words);
    auto message = Message::open(bytes);
    ASSERT_TRUE(message.ok()) << c.what;
    auto list = message->root().value().list_field(0);
    EXPECT_EQ(list.ok() ? std::string("read") : list.error().message, c.message) << c.what;
  }
}

TEST(Capnp, NestingIsBounded) {
  // A chain of structs, each with one slot pointing at the next.
  const auto chain = [](std::size_t links) {
    Out tail(1, 0);
    // The tail has data but no slots, which is what ends the loop in `walk`. Wrapping it `links`
    // times puts it that many steps below the root.
    Out node = std::move(tail);
    for (std::size_t i = 0; i < links; ++i) {
      Out parent(0, 1);
      parent.ptrs[0] = std::move(node);
      node = std::move(parent);
    }
    return as_bytes(message_bytes(node));
  };
  const auto walk = [](const std::vector<std::uint8_t>& bytes) -> std::string {
    auto message = Message::open(bytes);
    if (!message) return message.error().message;
    auto at = message->root();
    if (!at) return at.error().message;
    Struct s = *at;
    while (s.pointers() > 0) {
      auto next = s.struct_field(0);
      if (!next) return next.error().message;
      // Both dereferences hold for these chains: the error was handled above, and no slot on the
      // way down is null. The copied handle stays usable because the message outlives the loop.
      s = **next;
    }
    return "depth " + std::to_string(s.depth());
  };
  // The root is at depth 0, so 64 links reach depth 64, the deepest allowed, and one more link is
  // refused.
  EXPECT_EQ(walk(chain(64)), "depth 64");
  EXPECT_EQ(walk(chain(65)), "pointers nested deeper than 64");
}

TEST(Capnp, TraversalBudget) {
  const std::uint64_t root = struct_pointer(0, 0, 1);
  {
    // Void elements take no space, so the two words here could claim an enormous list. Charging
    // one word per element keeps such a list from being free to visit.
    const auto bytes = one_segment({root, list_pointer(0, ElementSize::Void, 1000)});
    auto message = Message::open(bytes);
    const std::uint64_t before = message->budget();
    ASSERT_TRUE(message->root().ok());
    ASSERT_TRUE(message->root().value().list_field(0).ok());
    EXPECT_EQ(before - message->budget(), 2U + 1000U);  // the root read twice, then the list
  }
  {
    const auto bytes = one_segment({root, list_pointer(0, ElementSize::Byte, 0)});
    auto message = Message::open(bytes);
    const Struct r = message->root().value();
    const std::uint64_t before = message->budget();
    ASSERT_TRUE(r.list_field(0).ok());
    // An empty byte list still costs one word, so following pointers to empty lists cannot go on
    // for ever.
    EXPECT_EQ(before - message->budget(), 1U);
  }
  {
    const auto bytes = one_segment({root, list_pointer(0, ElementSize::Composite, 0), struct_pointer(0, 1, 0)});
    auto message = Message::open(bytes);
    const Struct r = message->root().value();
    const std::uint64_t before = message->budget();
    ASSERT_TRUE(r.list_field(0).ok());
    // An empty composite list of zero words costs nothing; its tag is not charged.
    EXPECT_EQ(before - message->budget(), 0U);
  }
  // A list of pointers whose every element points at the same list of
  // 2^20 void elements: each visit costs the whole list again.
  const std::uint32_t elements = 8;
  std::vector<std::uint64_t> words{root, list_pointer(0, ElementSize::Pointer, elements)};
  for (std::uint32_t i = 0; i < elements; ++i) {
    // The offsets shrink as i grows so that the pointers meet at one place: element i is word 2 +
    // i, and 3 + i + (8 - 1 - i) = 10, the end of the ten-word segment. A list of void elements
    // may start there because it occupies no words.
    words.push_back(list_pointer(static_cast<std::int64_t>(elements - 1 - i), ElementSize::Void, 1U << 20));
  }
  const auto bytes = one_segment(words);
  auto message = Message::open(bytes);
  const List shared = *message->root().value().list_field(0).value();
  std::string last = "read";
  for (std::uint32_t i = 0; i < elements; ++i) {
    auto element = shared.list_element(i);
    if (!element) {
      last = element.error().message;
      break;
    }
  }
  // The budget is four times 2^20 words, and reading the root has already used some of it. Three
  // visits can therefore be paid for and the fourth is refused, well before the eight elements run
  // out.
  EXPECT_EQ(last, "the message points at more than the 4194304 words a reader visits here");
}

TEST(Capnp, HandlesSurviveTheMessageMoving) {
  Out root(1, 0);
  root.set_u64(0, 7);
  const auto bytes = as_bytes(message_bytes(root));
  auto opened = Message::open(bytes);
  ASSERT_TRUE(opened.ok());
  Message message = std::move(opened).value();
  const Struct r = message.root().value();
  // `r` was taken before this move and points at the state on the heap, which changes owner
  // without changing address. Were the state a plain member of `Message`, the handle would be left
  // pointing into the moved-from object.
  Message moved = std::move(message);
  EXPECT_EQ(r.u64(0), 7U);
  EXPECT_EQ(moved.segment_count(), 1U);
}

// The numbers after @ decide the layout that the two tests below hard-code: `a` at byte 0, `b` at
// byte 4, `flag` at bit 48 and `x` at byte 8, so two data words, then the nine pointer fields from
// `words` in slot 0 to `child` in slot 8. Changing a type or number here moves those offsets.
constexpr std::string_view kSchema = R"(@0xd3b1a4f5c2e09871;
struct Node {
  a @0 :UInt32;
  b @1 :UInt16;
  flag @2 :Bool;
  x @3 :Float64;
  words @4 :List(UInt32);
  halves @5 :List(UInt16);
  longs @6 :List(UInt64);
  bits @7 :List(Bool);
  bytes @8 :Data;
  label @9 :Text;
  labels @10 :List(Text);
  children @11 :List(Node);
  child @12 :Node;
}
)";

bool capnp_present() { return testing::tool_present("capnp"); }

TEST(Capnp, CapnpDecodesWhatTheBuilderWrites) {
  if (!capnp_present()) GTEST_SKIP() << "capnp is not installed (Debian package capnproto)";
  Out root(2, 9);
  root.set_u32(0, 7);
  root.set_u16(4, 3);
  root.set_bit(48, true);
  root.set_f64(8, 0.5);
  root.ptrs[0] = Ptr::U32s{{1, 2}};
  // An empty list is not a null slot: it must decode as `halves = []`, whereas slots left null are
  // omitted from the output.
  root.ptrs[1] = Ptr::U16s{{}};
  root.ptrs[2] = Ptr::U64s{{5}};
  root.ptrs[3] = Ptr::Bits{{true, false, true}};
  root.ptrs[4] = Ptr::Bytes{{0x61, 0x62}};
  root.ptrs[5] = Ptr::Text{"ab"};
  root.ptrs[6] = Ptr::Texts{{"main", ""}};
  Out element(2, 9);
  element.set_u32(0, 1);
  element.ptrs[5] = Ptr::Text{"kid"};
  std::vector<Out> elements;
  elements.push_back(std::move(element));
  // The sizes repeat those given to the element's constructor, and the two must agree because one
  // tag describes the whole list.
  root.ptrs[7] = Ptr::Structs{std::move(elements), 2, 9};
  Out child(2, 9);
  child.set_f64(8, -1.0);
  root.ptrs[8] = std::move(child);

  const std::string schema = testing::temp_file_with(kSchema, ".capnp");
  const auto decoded = testing::run_tool_on("capnp decode --short '" + schema + "' Node < {}", message_bytes(root));
  std::remove(schema.c_str());
  EXPECT_EQ(decoded.status, 0) << decoded.output;
  EXPECT_EQ(decoded.output,
            "(a = 7, b = 3, flag = true, x = 0.5, words = [1, 2], halves = [], longs = [5], "
            "bits = [true, false, true], bytes = \"ab\", label = \"ab\", labels = [\"main\", \"\"], "
            "children = [(a = 1, b = 0, flag = false, x = 0, label = \"kid\")], "
            "child = (a = 0, b = 0, flag = false, x = -1))\n");
}

TEST(Capnp, ReadsWhatCapnpEncodes) {
  if (!capnp_present()) GTEST_SKIP() << "capnp is not installed (Debian package capnproto)";
  const std::string schema = testing::temp_file_with(kSchema, ".capnp");
  const auto encoded = testing::run_tool_on(
      "capnp encode '" + schema + "' Node < {}",
      R"((a = 4000000000, b = 65535, flag = true, x = 1e-3, words = [9, 8, 7], bits = [false, true],
          label = "héllo", labels = ["p", "q"], children = [(a = 1), (a = 2, label = "two")], child = (b = 5)))");
  // The schema is deleted before the assertion, which leaves the test on failure and would
  // otherwise leave the temporary file behind.
  std::remove(schema.c_str());
  ASSERT_EQ(encoded.status, 0) << encoded.output;
  const auto bytes = as_bytes(encoded.output);
  auto message = Message::open(bytes);
  ASSERT_TRUE(message.ok()) << message.error().message;
  const Struct r = message->root().value();
  // 4000000000 is above 2^31, so a reader that went through a signed 32-bit value would show up
  // here.
  EXPECT_EQ(r.u32(0), 4000000000U);
  EXPECT_EQ(r.u16(4), 65535U);
  EXPECT_TRUE(r.bit(48));
  EXPECT_EQ(r.f64(8), 1e-3);
  EXPECT_EQ(r.list_field(0).value()->u32s().value(), (std::vector<std::uint32_t>{9, 8, 7}));
  EXPECT_EQ(r.list_field(3).value()->bits().value(), (std::vector<bool>{false, true}));
  EXPECT_EQ(r.get_text(5).value(), "héllo");
  EXPECT_EQ(r.list_field(6).value()->texts().value(), (std::vector<std::string>{"p", "q"}));
  const List children = *r.list_field(7).value();
  ASSERT_EQ(children.size(), 2U);
  EXPECT_EQ(children.element(1).value().u32(0), 2U);
  EXPECT_EQ(children.element(1).value().get_text(5).value(), "two");
  EXPECT_EQ(r.struct_field(8).value()->u16(4), 5U);
  EXPECT_FALSE(r.list_field(1).value().has_value());  // an absent list is null
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::capnp
