/*
 * Writes and reads Cap'n Proto messages. For writing, a tree of `Out` structs and `Ptr` values is
 * flattened into one word list: `message_bytes` starts at the root, and `place_struct` and `place`
 * recurse, appending content at the end and filling in the pointer word reserved for it. For
 * reading, `Message::open` splits the bytes into segments, and `Struct` and `List` handles follow
 * pointers on demand. The handles share one `MessageState`, whose word budget shrinks as structs
 * and lists are opened, and their value reads rely on bounds checked when the handle was made.
 */
#include "engine/formats/capnp.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "unicode.hpp"

namespace kiv_zuverur::engine::formats::capnp {

// The low two bits stay 00, which marks a struct. The signed offset is cut to 30 bits of two's
// complement in bits 2 to 31, the data words take bits 32 to 47 and the pointer count bits 48 to
// 63. The offset counts words from the one after the pointer.
std::uint64_t struct_pointer(std::int64_t offset, std::uint16_t data_words, std::uint16_t pointers) {
  const auto offset_bits = (static_cast<std::uint64_t>(offset) & 0x3FFFFFFFU) << 2;
  return offset_bits | (std::uint64_t{data_words} << 32) | (std::uint64_t{pointers} << 48);
}

// Low bits 01 mark a list. The element size code sits in bits 32 to 34 and the count in the 29
// bits above it. For a composite list the count is the number of words its elements take, not the
// number of elements.
std::uint64_t list_pointer(std::int64_t offset, ElementSize size, std::uint32_t count) {
  const auto offset_bits = (static_cast<std::uint64_t>(offset) & 0x3FFFFFFFU) << 2;
  return 1U | offset_bits | (std::uint64_t{static_cast<std::uint8_t>(size)} << 32) |
         (std::uint64_t{count & 0x1FFFFFFFU} << 35);
}

// Low bits 10 mark a far pointer and bit 2 a double one. `pad_word` is an absolute word index
// within `segment`, unlike the relative offsets of the other two kinds.
std::uint64_t far_pointer(bool double_far, std::uint32_t pad_word, std::uint32_t segment) {
  return 2U | (double_far ? 4U : 0U) | ((std::uint64_t{pad_word} & 0x1FFFFFFFU) << 3) | (std::uint64_t{segment} << 32);
}

// ---- builder ----

Out::Out(std::uint16_t data_words, std::uint16_t pointers) : data(data_words, 0), ptrs(pointers) {}

namespace {

// Stores the value byte by byte, lowest first, so the layout is the same whatever the byte order
// of the machine. A 16-bit 0x1234 at byte 6 puts 0x34 at shift 48 and 0x12 at shift 56 of word 0.
// Each byte is cleared before it is set, so writing a field twice keeps the last value.
void put_bytes(std::vector<std::uint64_t>& data, std::size_t byte, std::uint64_t value, std::size_t width) {
  if (byte + width > data.size() * kWordBytes) internal_fault("a field written beyond its struct's data section");
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t at = byte + i;
    const std::uint64_t shift = (at % kWordBytes) * 8;
    std::uint64_t& word = data[at / kWordBytes];
    word = (word & ~(std::uint64_t{0xFF} << shift)) | (((value >> (8 * i)) & 0xFF) << shift);
  }
}

// Packs elements of `width` bytes little-endian into whole words.
template <class T>
void append_packed(std::vector<std::uint64_t>& words, const std::vector<T>& values) {
  // `sizeof(T)` has to divide the word evenly. Five 16-bit values fill two words, the second
  // holding one value and zeros above it; an empty list adds no word.
  constexpr std::size_t per_word = kWordBytes / sizeof(T);
  for (std::size_t i = 0; i < values.size(); i += per_word) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < per_word && i + j < values.size(); ++j) {
      word |= static_cast<std::uint64_t>(values[i + j]) << (8 * sizeof(T) * j);
    }
    words.push_back(word);
  }
}

// The count field has 29 bits, so a longer list would be silently cut by the mask in
// `list_pointer`; it is stopped here instead.
std::uint32_t list_count(std::size_t n) {
  if (n > 0x1FFFFFFFU) internal_fault("a list longer than a list pointer can count");
  return static_cast<std::uint32_t>(n);
}

void set_list(std::vector<std::uint64_t>& words, std::size_t index, std::size_t start, ElementSize size,
              std::size_t count) {
  // Content is appended after its pointer, so `start` is greater than `index` and the offset is
  // not negative. A pointer at word 2 with content at word 5 gets offset 2.
  words[index] = list_pointer(static_cast<std::int64_t>(start - index - 1), size, list_count(count));
}

// The NUL is part of the stored list, so callers must pass the text's size plus one as the count.
// Empty text still takes one word.
void append_text(std::vector<std::uint64_t>& words, std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  append_packed(words, bytes);
}

}  // namespace

void Out::set_u8(std::size_t byte, std::uint8_t value) { put_bytes(data, byte, value, 1); }
void Out::set_u16(std::size_t byte, std::uint16_t value) { put_bytes(data, byte, value, 2); }
void Out::set_u32(std::size_t byte, std::uint32_t value) { put_bytes(data, byte, value, 4); }
void Out::set_u64(std::size_t byte, std::uint64_t value) { put_bytes(data, byte, value, 8); }
void Out::set_f64(std::size_t byte, double value) { put_bytes(data, byte, std::bit_cast<std::uint64_t>(value), 8); }
void Out::set_bit(std::size_t bit, bool value) {
  // Bits are numbered across the whole data section: bit 70 is bit 6 of word 1.
  if (bit / 64 >= data.size()) internal_fault("a field written beyond its struct's data section");
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  data[bit / 64] = value ? (data[bit / 64] | mask) : (data[bit / 64] & ~mask);
}

// Appends the struct's data and then a zeroed slot for each of its pointers, and only afterwards
// places the children, so the two sections stay adjacent and child content lands behind them. With
// only the root word present, a struct of 2 data words and 1 pointer occupies words 1 to 3, its
// slot is word 3 and its first child starts at word 4. Positions are kept as indices because
// appending can move the vector's storage.
void place_struct(std::vector<std::uint64_t>& words, std::size_t index, const Out& out) {
  if (index >= words.size()) internal_fault("a pointer placed outside the word list");
  if (out.data.size() > 0xFFFF || out.ptrs.size() > 0xFFFF) internal_fault("a struct larger than a pointer can size");
  const std::size_t start = words.size();
  words.insert(words.end(), out.data.begin(), out.data.end());
  words.resize(words.size() + out.ptrs.size(), 0);
  words[index] = struct_pointer(static_cast<std::int64_t>(start - index - 1), static_cast<std::uint16_t>(out.data.size()),
                                static_cast<std::uint16_t>(out.ptrs.size()));
  for (std::size_t k = 0; k < out.ptrs.size(); ++k) place(words, start + out.data.size() + k, out.ptrs[k]);
}

// Appends what `ptr` holds and writes the pointer to it at `index`. The word there must still be
// zero, since a null leaves it untouched. `start` is taken before anything is appended and so
// marks where the content begins.
void place(std::vector<std::uint64_t>& words, std::size_t index, const Ptr& ptr) {
  if (index >= words.size()) internal_fault("a pointer placed outside the word list");
  const std::size_t start = words.size();
  std::visit(
      [&](const auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, Ptr::Null>) {
          // the pointer word stays zero
        } else if constexpr (std::is_same_v<T, Out>) {
          place_struct(words, index, content);
        } else if constexpr (std::is_same_v<T, Ptr::Structs>) {
          const std::size_t d = content.data_words, p = content.pointers, n = content.elements.size();
          // A composite list opens with a tag word shaped like a struct pointer, whose offset
          // field carries the element count instead. The limit in `list_count` keeps that count
          // below the field's sign bit.
          words.push_back(struct_pointer(static_cast<std::int64_t>(list_count(n)), content.data_words,
                                         content.pointers));
          // The elements go in back to back before any of their children, because a reader finds
          // element `e` by multiplying.
          for (const Out& element : content.elements) {
            if (element.data.size() != d || element.ptrs.size() != p) {
              internal_fault("a struct list element of another size than its list");
            }
            words.insert(words.end(), element.data.begin(), element.data.end());
            words.resize(words.size() + p, 0);
          }
          // The tag is left out of the word count: 3 elements of 2 data words and 1 pointer give
          // 9, though 10 words were appended.
          set_list(words, index, start, ElementSize::Composite, n * (d + p));
          for (std::size_t e = 0; e < n; ++e) {
            // Skips the tag, the earlier elements and this element's own data. With 2 data words
            // and 1 pointer, element 1 has its slot at start + 1 + 3 + 2, which is start + 6.
            const std::size_t pointers_at = start + 1 + e * (d + p) + d;
            for (std::size_t k = 0; k < p; ++k) place(words, pointers_at + k, content.elements[e].ptrs[k]);
          }
        } else if constexpr (std::is_same_v<T, Ptr::Bytes>) {
          append_packed(words, content.values);
          set_list(words, index, start, ElementSize::Byte, content.values.size());
        } else if constexpr (std::is_same_v<T, Ptr::U16s>) {
          append_packed(words, content.values);
          set_list(words, index, start, ElementSize::TwoBytes, content.values.size());
        } else if constexpr (std::is_same_v<T, Ptr::U32s>) {
          append_packed(words, content.values);
          set_list(words, index, start, ElementSize::FourBytes, content.values.size());
        } else if constexpr (std::is_same_v<T, Ptr::U64s>) {
          words.insert(words.end(), content.values.begin(), content.values.end());
          set_list(words, index, start, ElementSize::EightBytes, content.values.size());
        } else if constexpr (std::is_same_v<T, Ptr::Bits>) {
          const std::size_t n = content.values.size();
          // Rounds up to whole words, so 65 bits take two; the list pointer still counts bits.
          words.resize(words.size() + (n + 63) / 64, 0);
          for (std::size_t i = 0; i < n; ++i) {
            if (content.values[i]) words[start + i / 64] |= std::uint64_t{1} << (i % 64);
          }
          set_list(words, index, start, ElementSize::Bit, n);
        } else if constexpr (std::is_same_v<T, Ptr::Text>) {
          append_text(words, content.value);
          set_list(words, index, start, ElementSize::Byte, content.value.size() + 1);
        } else {
          static_assert(std::is_same_v<T, Ptr::Texts>);
          const std::size_t m = content.values.size();
          // The pointer slots are reserved together first, since they are the list's elements;
          // each text then follows behind them, and its slot is filled in.
          words.resize(words.size() + m, 0);
          set_list(words, index, start, ElementSize::Pointer, m);
          for (std::size_t i = 0; i < m; ++i) {
            const std::size_t at = start + i;
            const std::size_t text_start = words.size();
            append_text(words, content.values[i]);
            set_list(words, at, text_start, ElementSize::Byte, content.values[i].size() + 1);
          }
        }
      },
      ptr.node);
}

// Word 0 is reserved for the root pointer, and all content goes into a single segment. In front
// comes the segment table: the number of segments less one, then the segment's size in words, 4
// bytes each. A root of one data word and no pointers gives 2 words and 24 bytes in all.
std::string message_bytes(const Out& root) {
  std::vector<std::uint64_t> words(1, 0);
  place_struct(words, 0, root);
  if (words.size() > 0xFFFFFFFFU) internal_fault("a message larger than one segment can hold");
  std::string bytes;
  bytes.reserve(8 + words.size() * kWordBytes);
  const auto put = [&bytes](std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(0, 4);
  put(words.size(), 4);
  for (std::uint64_t word : words) put(word, 8);
  return bytes;
}

// ---- reader ----

namespace {

// Does no bounds check of its own; the caller must have made sure that `offset + width` lies
// within the segment.
std::uint64_t load_le(std::span<const std::uint8_t> segment, std::uint64_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{segment[offset + i]} << (8 * i);
  return value;
}

Error read_error(std::string message) { return Error{std::move(message)}; }

std::string pointer_place(std::uint64_t offset, std::uint32_t segment) {
  return "a pointer at word " + std::to_string(offset / kWordBytes) + " of segment " + std::to_string(segment);
}

// Charges a visit to the budget the whole message shares. Several pointers may lead to the same
// words, and each visit is charged anew, so a small file cannot unfold into unbounded reading. A
// refused charge leaves the budget as it was.
Status spend_words(MessageState& state, std::uint64_t words) {
  if (state.budget < words) {
    return read_error("the message points at more than the " + std::to_string(kTraversalBudget) +
                      " words a reader visits here");
  }
  state.budget -= words;
  return success();
}

// Bits 2–31 of a struct or list pointer as a signed word offset.
std::int64_t signed_offset(std::uint64_t word) {
  // The field is two's complement in 30 bits, so a raw value from 2^29 up stands for a negative
  // offset: 0x3FFFFFFF becomes -1.
  const auto raw = static_cast<std::uint32_t>(word) >> 2;  // 30 bits
  return raw >= (1U << 29) ? static_cast<std::int64_t>(raw) - (std::int64_t{1} << 30) : static_cast<std::int64_t>(raw);
}

// Follows one pointer to its content, through a far pointer if there is one. The result holds the
// content's segment, its byte offset and the word that gives its kind and size; it is empty for a
// null pointer. Only the start of the content is checked here, so callers must still check its
// length. Nothing is charged to the budget.
Result<std::optional<Located>> resolve_in(const MessageState& state, std::uint32_t s, std::uint64_t o) {
  const std::span<const std::uint8_t> segment = state.segments[s];
  // `o` is compared with the size first, so that the subtraction cannot wrap around.
  if (o > segment.size() || segment.size() - o < kWordBytes) return read_error(pointer_place(o, s) + " is past its end");
  const std::uint64_t w = load_le(segment, o, 8);
  if (w == 0) return std::optional<Located>{};
  switch (w & 3) {
    case 3:
      return read_error("a capability pointer: a message on disk holds none");
    case 2: {
      const auto t = static_cast<std::uint32_t>(w >> 32);
      if (t >= state.segments.size()) {
        return read_error("a far pointer names segment " + std::to_string(t) + ", which the message does not have");
      }
      const std::span<const std::uint8_t> target = state.segments[t];
      const std::uint64_t pad = ((w & 0xFFFFFFFFU) >> 3) * kWordBytes;
      const bool double_far = (w & 4) != 0;
      // A single far pointer lands on one word, an ordinary pointer; a double one lands on two, a
      // far pointer to the content and a tag that describes it.
      const std::uint64_t pad_bytes = double_far ? 16 : 8;
      if (pad > target.size() || target.size() - pad < pad_bytes) {
        return read_error("a far pointer's landing pad is past its segment's end");
      }
      const std::uint64_t first = load_le(target, pad, 8);
      if (!double_far) {
        // Turning away a second far pointer here means the recursion below goes one level deep at
        // most and cannot loop. The landing word's offset counts from the pad, which is why it is
        // resolved as a pointer in segment `t`.
        if ((first & 3) == 2) return read_error("a far pointer lands on another far pointer");
        return resolve_in(state, t, pad);
      }
      if ((first & 7) != 2) return read_error("a double-far landing pad does not start with a far pointer");
      const auto u = static_cast<std::uint32_t>(first >> 32);
      if (u >= state.segments.size()) {
        return read_error("a far pointer names segment " + std::to_string(u) + ", which the message does not have");
      }
      const std::uint64_t tag = load_le(target, pad + 8, 8);
      const std::uint64_t content = ((first & 0xFFFFFFFFU) >> 3) * kWordBytes;
      // The tag only gives kind and size, so its offset has to be zero: the low half is 0 for a
      // struct or 1 for a list.
      const auto tag_low = static_cast<std::uint32_t>(tag);
      if ((tag_low != 0 && tag_low != 1) || content > state.segments[u].size()) {
        return read_error("a double-far pointer's tag or content does not read");
      }
      return std::optional<Located>{Located{u, content, tag}};
    }
    default: {
      // The offset counts from the end of the pointer word: a pointer at byte 16 with offset 2
      // leads to byte 40. A target equal to the segment's size passes, as content of no length may
      // begin there.
      const std::int64_t target = static_cast<std::int64_t>(o) + 8 + 8 * signed_offset(w);
      if (target < 0 || static_cast<std::uint64_t>(target) > segment.size()) {
        return read_error(pointer_place(o, s) + " points outside it");
      }
      return std::optional<Located>{Located{s, static_cast<std::uint64_t>(target), w}};
    }
  }
}

std::string too_deep() { return "pointers nested deeper than " + std::to_string(kMostDepth); }

// Indexed by element size code 0 to 6, from void to pointer. Code 7, the composite list, has no
// fixed size and must be handled before this table is used.
constexpr std::uint64_t kBitsPerElement[7] = {0, 1, 8, 16, 32, 64, 64};

}  // namespace

// Makes a handle for the struct a pointer leads to, or an empty result for null. The struct's full
// extent is checked here once, so later field reads need only compare with the section sizes. The
// handle refers to the state without owning it and must not outlive it.
Result<std::optional<Struct>> Message::struct_in(MessageState& state, std::uint32_t s, std::uint64_t o,
                                                 std::uint32_t depth) {
  if (depth > kMostDepth) return read_error(too_deep());
  auto located = resolve_in(state, s, o);
  if (!located) return std::move(located).error();
  if (!*located) return std::optional<Struct>{};
  const Located& at = **located;
  if ((at.word & 3) != 0) return read_error("a list where a struct is expected");
  const auto d = static_cast<std::uint16_t>(at.word >> 32);
  const auto p = static_cast<std::uint16_t>(at.word >> 48);
  const std::uint64_t bytes = (std::uint64_t{d} + p) * kWordBytes;
  const std::uint64_t length = state.segments[at.segment].size();
  if (at.offset > length || length - at.offset < bytes) return read_error("a struct runs past the end of its segment");
  // A struct without words still costs one, so that following pointers to empty structs also uses
  // up the budget.
  if (auto spent = spend_words(state, std::max<std::uint64_t>(std::uint64_t{d} + p, 1)); !spent) {
    return std::move(spent).error();
  }
  Struct handle;
  handle.state_ = &state;
  handle.segment_ = at.segment;
  handle.data_ = at.offset;
  handle.pointers_at_ = at.offset + std::uint64_t{d} * kWordBytes;
  handle.depth_ = depth;
  handle.data_words_ = d;
  handle.pointers_ = p;
  return std::optional<Struct>{handle};
}

// Reads the segment table and keeps views into `bytes` without copying them, so the buffer must
// outlive the message and its handles. The segments must fill the input exactly; both missing and
// left-over bytes are refused.
Result<Message> Message::open(std::span<const std::uint8_t> bytes, std::uint64_t budget) {
  const std::uint64_t length = bytes.size();
  if (length < 8) return read_error(std::to_string(length) + " bytes: shorter than a segment table");
  // The table stores the count less one. The sum is made in 64 bits, so the largest stored value
  // does not wrap to zero.
  const std::uint64_t n = load_le(bytes, 0, 4) + 1;
  if (n > kMostSegments) {
    return read_error(std::to_string(n) + " segments: more than the " + std::to_string(kMostSegments) +
                      " a message may have here");
  }
  // The table is padded to a whole word: one segment takes 8 bytes, two take 12 and are rounded up
  // to 16.
  const std::uint64_t table = (4 + 4 * n + 7) / 8 * 8;
  if (length < table) return read_error("the segment table runs past the end of the file");
  Message message;
  message.state_->budget = budget;
  std::uint64_t at = table;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t words = load_le(bytes, 4 + 4 * i, 4);
    const std::uint64_t size = words * kWordBytes;
    // `at` never passes `length`, since it grows only after this test, so the subtraction stays in
    // range.
    if (length - at < size) {
      return read_error("segment " + std::to_string(i) + " (" + std::to_string(words) +
                        " words) runs past the end of the file");
    }
    message.state_->segments.push_back(bytes.subspan(at, size));
    at += size;
  }
  if (at < length) return read_error(std::to_string(length - at) + " bytes after the last segment");
  if (message.state_->segments[0].size() < kWordBytes) return read_error("the first segment holds no root pointer");
  return message;
}

// A null pointer elsewhere means an absent value, but a message without a root has nothing to
// read, so here it is an error. Every call charges the root struct again.
Result<Struct> Message::root() const {
  auto root = struct_at(0, 0, 0);
  if (!root) return std::move(root).error();
  if (!*root) return read_error("the root pointer is null");
  return **root;
}

Result<std::optional<Located>> Message::resolve(std::uint32_t segment, std::uint64_t offset) const {
  // The segment number comes from the calling code and not from the message, so a bad one is an
  // internal fault and not a read error.
  if (segment >= state_->segments.size()) internal_fault("a pointer read in a segment the message does not have");
  return resolve_in(*state_, segment, offset);
}

Result<std::optional<Struct>> Message::struct_at(std::uint32_t segment, std::uint64_t offset,
                                                 std::uint32_t depth) const {
  if (segment >= state_->segments.size()) internal_fault("a pointer read in a segment the message does not have");
  return struct_in(*state_, segment, offset, depth);
}

// Checks and charges a list as `struct_in` does a struct. Lists of plain elements and composite
// lists part ways at the size code, because only the latter start with a tag.
Result<std::optional<List>> Message::list_in(MessageState& state, std::uint32_t segment, std::uint64_t offset,
                                             std::uint32_t depth) {
  if (depth > kMostDepth) return read_error(too_deep());
  auto located = resolve_in(state, segment, offset);
  if (!located) return std::move(located).error();
  if (!*located) return std::optional<List>{};
  const Located& at = **located;
  if ((at.word & 3) != 1) return read_error("a struct where a list is expected");
  const auto code = static_cast<std::uint8_t>((at.word >> 32) & 7);
  const std::uint64_t count = at.word >> 35;
  const std::uint64_t length = state.segments[at.segment].size();
  List list;
  list.state_ = &state;
  list.segment_ = at.segment;
  list.depth_ = depth;
  list.code_ = static_cast<ElementSize>(code);
  if (code != 7) {
    const std::uint64_t bytes = (count * kBitsPerElement[code] + 7) / 8;
    if (at.offset > length || length - at.offset < bytes) return read_error("a list runs past the end of its segment");
    // The element count is charged when it exceeds the words, since readers make one output entry
    // for each element. A list of 100 voids takes no bytes yet costs 100.
    if (auto spent = spend_words(state, std::max<std::uint64_t>({(bytes + 7) / 8, count, 1})); !spent) {
      return std::move(spent).error();
    }
    list.start_ = at.offset;
    list.count_ = static_cast<std::uint32_t>(count);
    return std::optional<List>{list};
  }
  if (at.offset > length || length - at.offset < kWordBytes) {
    return read_error("a list's tag is past the end of its segment");
  }
  const std::uint64_t tag = load_le(state.segments[at.segment], at.offset, 8);
  if ((tag & 3) != 0) return read_error("a composite list's tag is not a struct's");
  // In a tag the offset field is an unsigned element count. The words the elements need may be
  // fewer than the list pointer gives, never more.
  const std::uint64_t n = (tag & 0xFFFFFFFFU) >> 2;
  const auto d = static_cast<std::uint16_t>(tag >> 32);
  const auto p = static_cast<std::uint16_t>(tag >> 48);
  if (n * (std::uint64_t{d} + p) > count) return read_error("a composite list's elements do not fit the words it gives");
  // The tag is not part of `count`, so its word is taken off first; the check above has made sure
  // it is there.
  if (length - at.offset - kWordBytes < count * kWordBytes) return read_error("a list runs past the end of its segment");
  // Elements of size zero take no words, so their number is charged instead when it is larger.
  if (auto spent = spend_words(state, std::max(count, n)); !spent) return std::move(spent).error();
  list.start_ = at.offset + kWordBytes;
  list.count_ = static_cast<std::uint32_t>(n);
  list.data_words_ = d;
  list.pointers_ = p;
  return std::optional<List>{list};
}

// Lets a caller charge work of its own to the same budget.
Status Message::spend(std::uint64_t words) const { return spend_words(*state_, words); }

// ---- struct fields ----

namespace {

std::uint64_t field(const MessageState* state, std::uint32_t segment, std::uint64_t data, std::uint16_t data_words,
                    std::size_t byte, std::size_t width) {
  // A field that lies even partly beyond the data section reads as zero. This is how a struct
  // written with an older, shorter layout stays readable: with one data word, a 32-bit read at
  // byte 8 gives 0.
  if (byte + width > std::uint64_t{data_words} * kWordBytes) return 0;
  return load_le(state->segments[segment], data + byte, width);
}

}  // namespace

std::uint8_t Struct::u8(std::size_t byte) const {
  return static_cast<std::uint8_t>(field(state_, segment_, data_, data_words_, byte, 1));
}
std::uint16_t Struct::u16(std::size_t byte) const {
  return static_cast<std::uint16_t>(field(state_, segment_, data_, data_words_, byte, 2));
}
std::uint32_t Struct::u32(std::size_t byte) const {
  return static_cast<std::uint32_t>(field(state_, segment_, data_, data_words_, byte, 4));
}
std::uint64_t Struct::u64(std::size_t byte) const { return field(state_, segment_, data_, data_words_, byte, 8); }
double Struct::f64(std::size_t byte) const { return std::bit_cast<double>(u64(byte)); }
float Struct::f32(std::size_t byte) const { return std::bit_cast<float>(u32(byte)); }
bool Struct::bit(std::size_t bit) const { return ((u8(bit / 8) >> (bit % 8)) & 1) != 0; }

Result<std::optional<Struct>> Struct::struct_field(std::uint16_t slot) const {
  // A slot the struct does not have reads like a null pointer, matching how missing data fields
  // read as zero. A slot that exists is followed one level deeper, which is what the depth limit
  // counts.
  if (slot >= pointers_) return std::optional<Struct>{};
  return Message::struct_in(*state_, segment_, pointers_at_ + std::uint64_t{slot} * kWordBytes, depth_ + 1);
}

Result<std::optional<List>> Struct::list_field(std::uint16_t slot) const {
  if (slot >= pointers_) return std::optional<List>{};
  return Message::list_in(*state_, segment_, pointers_at_ + std::uint64_t{slot} * kWordBytes, depth_ + 1);
}

// Null or missing text comes back as an empty string; a pointer to something other than a byte
// list is an error.
Result<std::string> Struct::get_text(std::uint16_t slot) const {
  auto list = list_field(slot);
  if (!list) return std::move(list).error();
  if (!*list) return std::string();
  return (*list)->text();
}

// ---- lists ----

namespace {

std::string typed_list_error(ElementSize code, std::string_view expected) {
  return "a list of element size " + std::to_string(static_cast<int>(code)) + " where a list of " +
         std::string(expected) + " is expected";
}

}  // namespace

// Defines a reader that copies a list out as values of one type. The size code must match exactly,
// because `list_in` checked the extent for that element size and `load_le` checks nothing.
#define KIV_CAPNP_TYPED_LIST(NAME, TYPE, CODE, WHAT)                                       \
  Result<std::vector<TYPE>> List::NAME() const {                                           \
    if (code_ != ElementSize::CODE) return read_error(typed_list_error(code_, WHAT));      \
    std::vector<TYPE> out(count_);                                                         \
    for (std::uint32_t i = 0; i < count_; ++i) {                                           \
      out[i] = static_cast<TYPE>(load_le(state_->segments[segment_], start_ + std::uint64_t{i} * sizeof(TYPE), \
                                         sizeof(TYPE)));                                    \
    }                                                                                      \
    return out;                                                                            \
  }

KIV_CAPNP_TYPED_LIST(u8s, std::uint8_t, Byte, "bytes")
KIV_CAPNP_TYPED_LIST(u16s, std::uint16_t, TwoBytes, "16-bit values")
KIV_CAPNP_TYPED_LIST(u32s, std::uint32_t, FourBytes, "32-bit values")
KIV_CAPNP_TYPED_LIST(u64s, std::uint64_t, EightBytes, "64-bit values")
#undef KIV_CAPNP_TYPED_LIST

Result<std::vector<bool>> List::bits() const {
  if (code_ != ElementSize::Bit) return read_error(typed_list_error(code_, "bits"));
  std::vector<bool> out(count_);
  const std::span<const std::uint8_t> segment = state_->segments[segment_];
  // Bit 0 is the lowest bit of the first byte, so element 10 is bit 2 of byte 1.
  for (std::uint32_t i = 0; i < count_; ++i) out[i] = ((segment[start_ + i / 8] >> (i % 8)) & 1) != 0;
  return out;
}

// The stored count includes the closing NUL, so "ab" is a list of 3 bytes. A list of no bytes is
// taken as empty text, and a NUL inside the text is kept.
Result<std::string> List::text() const {
  auto bytes = u8s();
  if (!bytes) return std::move(bytes).error();
  if (bytes->empty()) return std::string();
  if (bytes->back() != 0) return read_error("text that does not end in a NUL");
  std::string text(bytes->begin(), bytes->end() - 1);
  if (unicode::first_invalid(text)) return read_error("text is not UTF-8");
  return text;
}

Result<std::vector<std::string>> List::texts() const {
  if (code_ != ElementSize::Pointer) return read_error(typed_list_error(code_, "pointers"));
  std::vector<std::string> out;
  out.reserve(count_);
  for (std::uint32_t i = 0; i < count_; ++i) {
    auto element = list_element(i);
    if (!element) return std::move(element).error();
    // A null element becomes an empty string and is not skipped, so positions in the result match
    // those in the list.
    if (!*element) {
      out.emplace_back();
      continue;
    }
    auto text = (*element)->text();
    if (!text) return std::move(text).error();
    out.push_back(std::move(text).value());
  }
  return out;
}

// Finds the element by arithmetic alone. With 2 data words and 1 pointer, element 1 starts 24
// bytes after `start_` and its pointers 40 bytes after. Nothing is charged and the depth stays the
// list's own, because `list_in` already paid for and checked the elements' words.
Result<Struct> List::element(std::uint32_t i) const {
  if (code_ != ElementSize::Composite) return read_error("a list of values where a list of structs is expected");
  if (i >= count_) return read_error("element " + std::to_string(i) + " of a list of " + std::to_string(count_));
  Struct s;
  s.state_ = state_;
  s.segment_ = segment_;
  s.data_ = start_ + std::uint64_t{i} * (std::uint64_t{data_words_} + pointers_) * kWordBytes;
  s.pointers_at_ = s.data_ + std::uint64_t{data_words_} * kWordBytes;
  s.depth_ = depth_;
  s.data_words_ = data_words_;
  s.pointers_ = pointers_;
  return s;
}

// Unlike `element`, this follows a pointer, so each call charges the budget and goes one level
// deeper.
Result<std::optional<List>> List::list_element(std::uint32_t i) const {
  if (code_ != ElementSize::Pointer) return read_error(typed_list_error(code_, "pointers"));
  if (i >= count_) return read_error("element " + std::to_string(i) + " of a list of " + std::to_string(count_));
  return Message::list_in(*state_, segment_, start_ + std::uint64_t{i} * kWordBytes, depth_ + 1);
}

}  // namespace kiv_zuverur::engine::formats::capnp
