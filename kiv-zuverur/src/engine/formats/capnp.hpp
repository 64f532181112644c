// Our own small implementation of the published Cap'n Proto binary encoding:
// 64-bit little-endian words, struct, list and far pointers, a segment table
// in front. The builder lays a tree of structs out as one segment; the reader
// takes messages from files defensively: every pointer is checked against its
// segment before it is followed, nesting is bounded, and a traversal budget
// bounds the words visited however pointers overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::formats::capnp {

// ---- wire layout ----

inline constexpr std::uint64_t kWordBytes = 8;
inline constexpr std::uint32_t kMostSegments = 512;
inline constexpr std::uint32_t kMostDepth = 64;
inline constexpr std::uint64_t kTraversalBudget = 4194304;  // words

enum class PointerKind : std::uint8_t { Struct = 0, List = 1, Far = 2, Capability = 3 };

// Element size codes of list pointers.
enum class ElementSize : std::uint8_t { Void = 0, Bit = 1, Byte = 2, TwoBytes = 3, FourBytes = 4, EightBytes = 5,
                                        Pointer = 6, Composite = 7 };

// A struct pointer (kind 0) with a word offset and its section sizes.
std::uint64_t struct_pointer(std::int64_t offset, std::uint16_t data_words, std::uint16_t pointers);
// A list pointer (kind 1) with a word offset, an element size and a count.
std::uint64_t list_pointer(std::int64_t offset, ElementSize size, std::uint32_t count);
// A far pointer (kind 2) to a landing pad in another segment.
std::uint64_t far_pointer(bool double_far, std::uint32_t pad_word, std::uint32_t segment);

// ---- builder ----

struct Ptr;

// One struct being built: its data section and its pointer slots.
struct Out {
  std::vector<std::uint64_t> data;
  std::vector<Ptr> ptrs;

  Out(std::uint16_t data_words, std::uint16_t pointers);

  // Fields at a byte offset of the data section, little-endian; the section
  // must hold them (the writer's schema says where they go).
  void set_u8(std::size_t byte, std::uint8_t value);
  void set_u16(std::size_t byte, std::uint16_t value);
  void set_u32(std::size_t byte, std::uint32_t value);
  void set_u64(std::size_t byte, std::uint64_t value);
  void set_f64(std::size_t byte, double value);
  void set_bit(std::size_t bit, bool value);
};

// The content of one pointer slot.
struct Ptr {
  struct Null {};
  // Every element has exactly `data_words` data words and `pointers` slots.
  struct Structs {
    std::vector<Out> elements;
    std::uint16_t data_words = 0;
    std::uint16_t pointers = 0;
  };
  struct Bytes {
    std::vector<std::uint8_t> values;
  };
  struct U16s {
    std::vector<std::uint16_t> values;
  };
  struct U32s {
    std::vector<std::uint32_t> values;
  };
  struct U64s {
    std::vector<std::uint64_t> values;
  };
  struct Bits {
    std::vector<bool> values;
  };
  struct Text {
    std::string value;
  };
  struct Texts {
    std::vector<std::string> values;
  };

  using Node = std::variant<Null, Out, Structs, Bytes, U16s, U32s, U64s, Bits, Text, Texts>;
  Node node;

  Ptr() : node(Null{}) {}
  template <class T>
    requires std::is_constructible_v<Node, T&&>
  Ptr(T&& content) : node(std::forward<T>(content)) {}
};

// Appends the struct at the end of `words`, writes a struct pointer to it at
// `index`, then places what its slots point to, depth first.
void place_struct(std::vector<std::uint64_t>& words, std::size_t index, const Out& out);
// Places one slot's content, its pointer word at `index`.
void place(std::vector<std::uint64_t>& words, std::size_t index, const Ptr& ptr);

// A one-segment message: the segment table, the root pointer, the tree.
std::string message_bytes(const Out& root);

// ---- reader ----

class Message;
class List;

// The segments of an open message and its remaining budget; a message keeps
// it behind a pointer so that handles stay valid when the message moves.
struct MessageState {
  std::vector<std::span<const std::uint8_t>> segments;
  std::uint64_t budget = kTraversalBudget;
};

// A struct found in a message. Valid only while its message and the bytes it
// reads live.
class Struct {
 public:
  std::uint8_t u8(std::size_t byte) const;
  std::uint16_t u16(std::size_t byte) const;
  std::uint32_t u32(std::size_t byte) const;
  std::uint64_t u64(std::size_t byte) const;
  double f64(std::size_t byte) const;
  float f32(std::size_t byte) const;
  bool bit(std::size_t bit) const;

  std::uint16_t data_words() const { return data_words_; }
  std::uint16_t pointers() const { return pointers_; }
  std::uint32_t depth() const { return depth_; }

  // Pointer slot k, one level deeper; a slot beyond the section is null.
  Result<std::optional<Struct>> struct_field(std::uint16_t slot) const;
  Result<std::optional<List>> list_field(std::uint16_t slot) const;
  // The text in slot k; empty for a null slot.
  Result<std::string> get_text(std::uint16_t slot) const;

 private:
  friend class Message;
  friend class List;
  MessageState* state_ = nullptr;
  std::uint32_t segment_ = 0;
  std::uint64_t data_ = 0;      // byte offset of the data section
  std::uint64_t pointers_at_ = 0;  // byte offset of the pointer section
  std::uint32_t depth_ = 0;
  std::uint16_t data_words_ = 0;
  std::uint16_t pointers_ = 0;
};

// A list found in a message. Valid only while its message and bytes live.
class List {
 public:
  std::uint32_t size() const { return count_; }
  ElementSize element_size() const { return code_; }

  Result<std::vector<std::uint8_t>> u8s() const;
  Result<std::vector<std::uint16_t>> u16s() const;
  Result<std::vector<std::uint32_t>> u32s() const;
  Result<std::vector<std::uint64_t>> u64s() const;
  Result<std::vector<bool>> bits() const;
  // The bytes before a final NUL, which must be UTF-8.
  Result<std::string> text() const;
  // A list of pointers to texts; a null element is the empty text.
  Result<std::vector<std::string>> texts() const;
  // Element i of a list of structs; elements are not charged again.
  Result<Struct> element(std::uint32_t i) const;
  // Element i of a list of pointers, as a list.
  Result<std::optional<List>> list_element(std::uint32_t i) const;

 private:
  friend class Message;
  MessageState* state_ = nullptr;
  std::uint32_t segment_ = 0;
  std::uint64_t start_ = 0;  // byte offset of the first element
  std::uint32_t count_ = 0;
  std::uint32_t depth_ = 0;
  std::uint16_t data_words_ = 0;  // of each element of a composite list
  std::uint16_t pointers_ = 0;
  ElementSize code_ = ElementSize::Void;
};

// Where a pointer leads: its segment, the byte offset of the content and the
// word that describes it (the pointer itself, a landing pad or a tag).
struct Located {
  std::uint32_t segment = 0;
  std::uint64_t offset = 0;
  std::uint64_t word = 0;
};

// A message over bytes that the caller keeps alive as long as the message
// and every handle read from it. Its budget only falls.
class Message {
 public:
  // `budget`: the words a reader may visit (the traversal budget unless the
  // caller, reading back a message of its own, gives more).
  static Result<Message> open(std::span<const std::uint8_t> bytes, std::uint64_t budget = kTraversalBudget);
  // Bytes that die at the end of the call would leave the message dangling.
  static Result<Message> open(std::vector<std::uint8_t>&&) = delete;

  Result<Struct> root() const;
  // None for a null pointer.
  Result<std::optional<Located>> resolve(std::uint32_t segment, std::uint64_t offset) const;
  Result<std::optional<Struct>> struct_at(std::uint32_t segment, std::uint64_t offset, std::uint32_t depth) const;
  Status spend(std::uint64_t words) const;

  std::size_t segment_count() const { return state_->segments.size(); }
  std::uint64_t budget() const { return state_->budget; }

 private:
  friend class Struct;
  friend class List;
  Message() : state_(std::make_unique<MessageState>()) {}
  static Result<std::optional<Struct>> struct_in(MessageState& state, std::uint32_t segment, std::uint64_t offset,
                                                 std::uint32_t depth);
  static Result<std::optional<List>> list_in(MessageState& state, std::uint32_t segment, std::uint64_t offset,
                                             std::uint32_t depth);
  std::unique_ptr<MessageState> state_;
};

}  // namespace kiv_zuverur::engine::formats::capnp
