#include "result.hpp"

#include <cstdio>
#include <cstdlib>

namespace kiv_zuverur {

std::string_view Error::code() const {
  if (codes.empty()) return {};
  return codes.back();
}

Error Error::coded(std::string_view message, std::string_view code) { return coded(Error{std::string(message)}, code); }

Error Error::coded(Error inner, std::string_view code) {
  inner.message += " [";
  inner.message += code;
  inner.message += ']';
  inner.codes.emplace_back(code);
  return inner;
}

Error Error::internal(std::string_view what) {
  std::string m = "internal: ";
  m += what;
  return Error{std::move(m), {}, Kind::Internal};
}

Error Error::wrapped(std::string_view before, const Error& inner, std::string_view after) {
  std::string m;
  m.reserve(before.size() + inner.message.size() + after.size());
  m += before;
  m += inner.message;
  m += after;
  return Error{std::move(m), inner.codes, inner.kind};
}

Error Error::joined(const std::vector<Error>& parts, std::string_view between) {
  Error out;
  for (const Error& part : parts) {
    if (&part != &parts.front()) out.message += between;
    out.message += part.message;
    out.codes.insert(out.codes.end(), part.codes.begin(), part.codes.end());
  }
  return out;
}

void internal_fault(std::string_view what) {
  std::fprintf(stderr, "internal: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

void stop_program(std::string_view statement) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(statement.size()), statement.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kiv_zuverur
