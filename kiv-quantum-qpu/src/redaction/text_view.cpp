#include "text_view.hpp"

#include <algorithm>

namespace kiv_zuverur_qpu::redaction {

void add_span(std::vector<Span>& spans, Span span) {
  if (span.end <= span.start) return;
  if (!spans.empty()) {
    Span& last = spans.back();
    if (span.start <= last.end && span.end >= last.start) {
      last.start = std::min(last.start, span.start);
      last.end = std::max(last.end, span.end);
      return;
    }
  }
  spans.push_back(span);
}

View View::of(std::string_view text) {
  View view;
  view.bytes_.assign(text);
  if (!text.empty()) view.pieces_.push_back(Piece{0, 0, static_cast<std::uint32_t>(text.size()), kSelf});
  return view;
}

std::size_t View::piece_of(std::size_t at) const {
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                      [](std::size_t place, const Piece& piece) { return place < piece.at; });
  return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}

void View::spell(std::size_t from, std::size_t to, std::vector<Span>& spans) const {
  if (from >= to || pieces_.empty()) return;
  spell_from(piece_of(from), from, to, spans);
}

void View::spell_from(std::size_t first, std::size_t from, std::size_t to, std::vector<Span>& spans) const {
  for (std::size_t p = first; p < pieces_.size() && pieces_[p].at < to; ++p) {
    const Piece& piece = pieces_[p];
    if (piece.kind == kSelf) {
      const std::size_t end = p + 1 < pieces_.size() ? pieces_[p + 1].at : bytes_.size();
      const auto a = static_cast<std::uint32_t>(std::max<std::size_t>(from, piece.at) - piece.at);
      const auto b = static_cast<std::uint32_t>(std::min(to, end) - piece.at);
      add_span(spans, Span{piece.start + a, piece.start + b});
    } else if (piece.kind == kWhole) {
      add_span(spans, Span{piece.start, piece.end});
    } else {
      for (const Span& span : many_[piece.kind - kMany]) add_span(spans, span);
    }
  }
}

std::vector<std::size_t> View::joints(std::size_t from, std::size_t to) const {
  std::vector<std::size_t> found;
  if (from >= to || pieces_.empty()) return found;
  // Where in the original a piece's bytes begin and end.
  const auto first = [&](const Piece& piece) {
    return piece.kind < kMany ? piece.start : many_[piece.kind - kMany].front().start;
  };
  const auto last = [&](std::size_t p) {
    const Piece& piece = pieces_[p];
    if (piece.kind == kSelf) {
      const std::size_t end = p + 1 < pieces_.size() ? pieces_[p + 1].at : bytes_.size();
      return piece.start + static_cast<std::uint32_t>(end - piece.at);
    }
    return piece.kind == kWhole ? piece.end : many_[piece.kind - kMany].back().end;
  };
  for (std::size_t p = piece_of(from) + 1; p < pieces_.size() && pieces_[p].at < to; ++p) {
    const Piece& piece = pieces_[p];
    const Piece& before = pieces_[p - 1];
    // More bytes of one decoded unit go on with it.
    const bool same_unit =
        piece.kind == kWhole && before.kind == kWhole && piece.start == before.start && piece.end == before.end;
    if (!same_unit && first(piece) != last(p - 1)) found.push_back(piece.at);
  }
  return found;
}

void ViewBuilder::add_piece(View::Piece piece) {
  std::vector<View::Piece>& pieces = view_.pieces_;
  if (!pieces.empty()) {
    View::Piece& last = pieces.back();
    // Bytes copied on from where the last ones ended, or more bytes of the
    // same decoded unit, make no new piece.
    if (last.kind == View::kSelf && piece.kind == View::kSelf && last.end == piece.start) {
      last.end = piece.end;
      return;
    }
    if (last.kind == View::kWhole && piece.kind == View::kWhole && last.start == piece.start && last.end == piece.end) {
      return;
    }
  }
  pieces.push_back(piece);
}

void ViewBuilder::seek(std::size_t from) {
  const std::vector<View::Piece>& pieces = from_.pieces_;
  // A layer that gathers its bytes out of order (strings grouped by place)
  // starts the search again.
  if (cursor_ >= pieces.size() || pieces[cursor_].at > from) cursor_ = from_.piece_of(from);
  while (cursor_ + 1 < pieces.size() && pieces[cursor_ + 1].at <= from) ++cursor_;
}

void ViewBuilder::copy(std::size_t from, std::size_t to) {
  if (from >= to) return;
  const std::vector<View::Piece>& pieces = from_.pieces_;
  if (pieces.empty()) return;
  seek(from);
  for (std::size_t p = cursor_; p < pieces.size() && pieces[p].at < to; ++p) {
    const View::Piece& piece = pieces[p];
    const std::size_t end = p + 1 < pieces.size() ? pieces[p + 1].at : from_.size();
    const std::size_t a = std::max<std::size_t>(from, piece.at);
    const std::size_t b = std::min(to, end);
    const auto at = static_cast<std::uint32_t>(view_.bytes_.size() + (a - from));
    if (piece.kind == View::kSelf) {
      add_piece(View::Piece{at, piece.start + static_cast<std::uint32_t>(a - piece.at),
                            piece.start + static_cast<std::uint32_t>(b - piece.at), View::kSelf});
    } else if (piece.kind == View::kWhole) {
      add_piece(View::Piece{at, piece.start, piece.end, View::kWhole});
    } else {
      view_.many_.push_back(from_.many_[piece.kind - View::kMany]);
      add_piece(
          View::Piece{at, piece.start, piece.end, View::kMany + static_cast<std::uint32_t>(view_.many_.size() - 1)});
    }
    if (b == to) cursor_ = p;
  }
  view_.bytes_.append(from_.bytes_, from, to - from);
}

void ViewBuilder::put_apart(std::string_view bytes) {
  if (bytes.empty()) return;
  add_piece(View::Piece{static_cast<std::uint32_t>(view_.bytes_.size()), 0, 0, View::kWhole});
  view_.bytes_.append(bytes);
}

void ViewBuilder::put(std::size_t from, std::size_t to, std::string_view bytes) {
  if (bytes.empty()) return;
  scratch_.clear();
  const std::vector<View::Piece>& pieces = from_.pieces_;
  if (pieces.empty()) return;
  seek(from);
  from_.spell_from(cursor_, from, to, scratch_);
  const auto at = static_cast<std::uint32_t>(view_.bytes_.size());
  if (scratch_.size() <= 1) {
    const Span span = scratch_.empty() ? Span{0, 0} : scratch_.front();
    add_piece(View::Piece{at, span.start, span.end, View::kWhole});
  } else {
    view_.many_.push_back(scratch_);
    add_piece(View::Piece{at, scratch_.front().start, scratch_.back().end,
                          View::kMany + static_cast<std::uint32_t>(view_.many_.size() - 1)});
  }
  view_.bytes_.append(bytes);
}

}  // namespace kiv_zuverur_qpu::redaction
