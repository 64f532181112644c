// A text as one of its layers reads it: the bytes the layer stands for, each
// tied to the stretch of the original text that spells it. What is found in
// a layer can then be cut out of the original, however many layers down it
// was found, and only there: a byte decoded from an escape stands for the
// whole escape, a byte copied stands for itself, and bytes joined from two
// strings stand for the two places apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur_qpu::redaction {

// A stretch [start, end) of the original text.
struct Span {
  std::uint32_t start;
  std::uint32_t end;
};

// Adds `span` to `spans`, joined to the last one when the two touch or
// overlap; an empty span adds nothing.
void add_span(std::vector<Span>& spans, Span span);

// The most bytes a text may have to be read in layers: places are kept in 32
// bits.
inline constexpr std::size_t kMostViewBytes = 0xFFFFFFF0u;

class View {
 public:
  // The original text; each byte stands for itself. At most kMostViewBytes.
  static View of(std::string_view text);

  std::string_view bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  // Adds to `spans`, in order, the stretches of the original text that spell
  // bytes [from, to) of this view.
  void spell(std::size_t from, std::size_t to, std::vector<Span>& spans) const;

  // The places within (from, to) where this view joins stretches that stand
  // apart in the original (two strings, two events, the same member of two
  // records), ascending: the byte there does not go on from where the byte
  // before it ended.
  std::vector<std::size_t> joints(std::size_t from, std::size_t to) const;

 private:
  friend class ViewBuilder;
  // Bytes from `at` (to the next piece's `at`) of the view. kSelf: byte for
  // byte the original's from `start`; kWhole: every one of them stands for
  // all of [start, end); from kMany on: for every stretch of many_[kind -
  // kMany].
  struct Piece {
    std::uint32_t at;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t kind;
  };
  static constexpr std::uint32_t kSelf = 0;
  static constexpr std::uint32_t kWhole = 1;
  static constexpr std::uint32_t kMany = 2;

  std::size_t piece_of(std::size_t at) const;
  // `spell`, the search begun at piece `first`, which holds byte `from`.
  void spell_from(std::size_t first, std::size_t from, std::size_t to, std::vector<Span>& spans) const;

  std::string bytes_;
  std::vector<Piece> pieces_;
  std::vector<std::vector<Span>> many_;
};

// Builds a layer read from `from`, front to back: each call takes up where
// the last one ended or further on, so a layer costs one pass over the view
// it is read from.
class ViewBuilder {
 public:
  // Room is made at once for a layer as long as the view read, so that
  // growing it copies nothing.
  explicit ViewBuilder(const View& from) : from_(from) {
    view_.bytes_.reserve(from.size());
    view_.pieces_.reserve(from.pieces_.size() + from.size() / 16);
  }

  // Bytes [from, to) of the view read, as they are.
  void copy(std::size_t from, std::size_t to);
  // `bytes` standing, all together, for bytes [from, to) of the view read.
  void put(std::size_t from, std::size_t to, std::string_view bytes);
  // `bytes` that stand for nothing of the original: what keeps two parts of
  // a layer apart.
  void put_apart(std::string_view bytes);
  // The bytes written so far.
  std::string_view bytes() const { return view_.bytes_; }
  View finish() { return std::move(view_); }

 private:
  void add_piece(View::Piece piece);
  // Moves the cursor to the piece of `from_` that holds byte `from`.
  void seek(std::size_t from);

  const View& from_;
  View view_;
  // The piece of `from_` where the last call ended.
  std::size_t cursor_ = 0;
  std::vector<Span> scratch_;
};

}  // namespace kiv_zuverur_qpu::redaction
