/*
 * Turns an answer that arrives in arbitrary chunks into whole lines and reads each as program
 * text, a marker, a fence or a statement. push returns JSON events for the lines it completes,
 * while statements and diagnostics gather in the stream. An open program takes lines until its
 * closing fence, and the first marker seals the answer against anything but markers, blank lines
 * and // lines. Chunks must come in order, with end called after the last one.
 */
#include "engine/answer/stream.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "json.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::answer {

namespace {

using json::Json;
using Events = std::vector<Json>;

constexpr std::string_view kFence = "```";

Json event(std::uint64_t line, std::string_view kind) {
  Json e = Json::object();
  e["line"] = line;
  e["event"] = std::string(kind);
  return e;
}

// Bytes that do not decode count as not white, and length is set only when the result is true.
bool white_at(std::string_view text, std::size_t pos, std::size_t& length) {
  auto d = unicode::decode(text, pos);
  if (!d || !unicode::is_white_space(d->c)) return false;
  length = d->length;
  return true;
}

// The words of a fence after its backticks, split at white space.
std::vector<std::string_view> fence_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    if (white_at(text, pos, length)) {
      pos += length;
      continue;
    }
    const std::size_t begin = pos;
    while (pos < text.size() && !white_at(text, pos, length)) ++pos;
    out.push_back(text.substr(begin, pos - begin));
  }
  return out;
}

Diag from_reader(const qasm::diag::Diagnostic& d, const std::string& program, std::uint64_t fence_line) {
  const auto& at = d.location();
  return Diag{d.message(), program, d.code(), at ? fence_line + at->line : fence_line, at ? at->column : 1u};
}

}  // namespace

std::string_view trim_white_space(std::string_view line) {
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < line.size() && white_at(line, begin, length)) begin += length;
  std::size_t end = line.size();
  while (end > begin) {
    // Step back to the first byte of the last character.
    std::size_t start = end - 1;
    while (start > begin && unicode::is_continuation(static_cast<unsigned char>(line[start]))) --start;
    // The length test catches stray continuation bytes: for a space followed by byte 0x80, the
    // step back lands on the space, whose length 1 does not reach end, so trimming stops and the
    // stray byte stays.
    if (!white_at(line, start, length) || start + length != end) break;
    end = start;
  }
  return line.substr(begin, end - begin);
}

Diag::Diag(std::string message, std::optional<std::string> statement, std::string code, std::uint64_t line,
           std::uint32_t column)
    : message(text::excerpt_words(std::move(message))),
      statement(std::move(statement)),
      code(std::move(code)),
      line(line),
      column(column) {}

Diag Diag::fence(std::uint64_t line) {
  return Diag{"a program opens with ```qasm NAME, its name on the fence", std::nullopt, "J100", line, 1};
}

// A line may span chunks: after "a = 1\nb" the buffer keeps "b", and a following " = 2\n"
// completes "b = 2".
Events Stream::push(std::string_view chunk) {
  Events out;
  std::size_t start = 0;
  for (std::size_t nl = chunk.find('\n'); nl != std::string_view::npos; nl = chunk.find('\n', start)) {
    buffer.append(chunk.substr(start, nl - start));
    start = nl + 1;
    std::string raw = std::move(buffer);
    buffer.clear();
    // Testing the joined line, not the chunk, also catches a \r\n pair split between two chunks.
    if (raw.ends_with('\r')) raw.pop_back();
    for (Json& e : line(raw, false)) out.push_back(std::move(e));
  }
  buffer.append(chunk.substr(start));
  return out;
}

void Stream::end() {
  if (!buffer.empty()) {
    std::string raw = std::move(buffer);
    buffer.clear();
    if (raw.ends_with('\r')) raw.pop_back();
    (void)line(raw, true);
  }
  // This must follow the last line's reading, since a closing fence without a newline ends the
  // program there. A program still open is reported and dropped, never declared.
  if (open) {
    diagnostics.push_back(Diag{"the program " + open->name + " is not closed by a ``` line before the answer ends", open->name,
                               "J108", open->fence_line, 1});
    open.reset();
  }
}

Events Stream::line(std::string_view raw, bool final) {
  const std::uint64_t n = ++lines;
  const std::string_view t = trim_white_space(raw);
  const bool is_marker = t.starts_with(kMarkerPrefix);
  // The marker test is needed beside sealed, because the first marker sets sealed only later in
  // this call.
  if (!sealed && !is_marker) {
    text.append(raw);
    text.push_back('\n');
  }
  // An open program comes before the other cases, so blank lines and // lines stay in its body and
  // the reader's line numbers keep matching.
  if (open) {
    if (t == kFence) return close_program(n);
    open->text.append(raw);
    open->text.push_back('\n');
    Json e = event(n, "program_line");
    e["name"] = open->name;
    e["text"] = std::string(raw);
    return {std::move(e)};
  }
  if (t.empty()) return {};
  if (t.size() >= 2 && t.starts_with("//")) return {};
  if (is_marker) return marker(t, n);
  if (sealed) return {diag(Diag{"only markers follow an answer's first marker", std::nullopt, "J100", n, 1})};
  if (t.starts_with(kFence)) return fence(t, n);
  // The untrimmed line is passed so that fault columns count from its real start.
  return statement(raw, final, n);
}

Events Stream::marker(std::string_view trimmed, std::uint64_t n) {
  // Set before the body is read, so even a refused marker seals the answer.
  sealed = true;
  const std::string_view rest = trimmed.substr(kMarkerPrefix.size());
  const std::size_t space = rest.find(' ');
  const std::string_view kind = rest.substr(0, space);
  // Without the npos case, space + 1 would wrap to 0 and the kind itself would be taken as the
  // body.
  const std::string_view body = space == std::string_view::npos ? std::string_view() : trim_white_space(rest.substr(space + 1));
  if (kind == "receipt") {
    auto read = json::read(body);
    if (read.ok() && json::string_member(*read, "statement") && json::member(*read, "receipt") &&
        json::member(*read, "receipt")->is_object()) {
      receipt = json::dump(*read);
      Json e = event(n, "marker");
      e["marker"] = "receipt";
      return {std::move(e)};
    }
  }
  return {diag(Diag{"a marker this layer does not read: ]]>kiv:" + std::string(kind), std::nullopt, "J100", n, 1})};
}

Events Stream::fence(std::string_view trimmed, std::uint64_t n) {
  const auto w = fence_words(trimmed.substr(kFence.size()));
  // A refused fence opens nothing, so the lines after it are read as statements and its closing
  // fence, having no words, is refused too.
  if (w.size() != 2 || (w[0] != "qasm" && w[0] != "openqasm") || !syntax::is_ident(w[1])) return {diag(Diag::fence(n))};
  open = Open{std::string(w[1]), n, {}};
  Json e = event(n, "program_open");
  e["name"] = std::string(w[1]);
  return {std::move(e)};
}

Events Stream::close_program(std::uint64_t n) {
  Open program = std::move(*open);
  open.reset();
  Program body{std::move(program.text), n, 0, 0, false};
  auto reading = qasm::read_with(body.text, {});
  if (!reading.ok()) {
    // A program that fails to read is still declared below, with reads false and zero counts.
    diagnostics.push_back(from_reader(reading.error(), program.name, program.fence_line));
  } else {
    for (const auto& note : reading->notes) diagnostics.push_back(from_reader(note, program.name, program.fence_line));
    body.reads = true;
    body.qubits = reading->program.qubit_count;
    body.bits = reading->program.bit_count;
  }
  // Copied now because body is moved into the statement next.
  const bool reads = body.reads;
  declare(Stmt{program.name, std::move(body), program.fence_line});
  Json e = event(n, "program");
  e["name"] = program.name;
  e["reads"] = reads;
  return {std::move(e)};
}

Events Stream::statement(std::string_view raw, bool final, std::uint64_t n) {
  auto read = syntax::read_statement(raw);
  if (!read.ok()) {
    const auto& fault = read.error();
    // Only a last line without a newline is final; the same unfinished statement followed by a
    // newline gets J100.
    if (final && fault.at_end) {
      return {diag(Diag{"the answer ends inside a statement: " + fault.message, std::nullopt, "J108", n, fault.column})};
    }
    return {diag(Diag{fault.message, std::nullopt, "J100", n, fault.column})};
  }
  auto [name, expression] = std::move(read).value();
  Json e = event(n, "statement");
  e["name"] = name;
  declare(Stmt{std::move(name), std::move(expression), n});
  return {std::move(e)};
}

// The latest declaration wins and moves to the end: a, b, a leaves b, a.
void Stream::declare(Stmt statement) {
  if (declared_.contains(statement.name)) {
    auto earlier =
        std::find_if(statements.begin(), statements.end(), [&](const Stmt& s) { return s.name == statement.name; });
    // Read before the erase, which invalidates the iterator.
    const std::uint64_t was = earlier->line;
    statements.erase(earlier);
    diagnostics.push_back(Diag{statement.name + " is declared again (it was on line " + std::to_string(was) +
                                   "): this declaration stands",
                               statement.name, "J110", statement.line, 1});
  }
  declared_.insert(statement.name);
  statements.push_back(std::move(statement));
}

// Records the diagnostic and returns its event, which carries just the line and code; the message
// stays in diagnostics.
Json Stream::diag(Diag diagnostic) {
  Json e = event(diagnostic.line, "diagnostic");
  e["code"] = diagnostic.code;
  diagnostics.push_back(std::move(diagnostic));
  return e;
}

}  // namespace kiv_zuverur::engine::answer
