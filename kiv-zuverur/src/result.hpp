// Errors as values. Every operation a person can make fail returns a
// Result<T>: either its value or an Error. An error carries the codes it was
// made with ("Q311", "J009", "QE07") and its kind as members; its message
// writes each code in square brackets ("... [Q311]") for the person reading
// it, but nothing reads a code back out of the text. Broken internal
// expectations are not Results: they stop the program (see `internal_fault`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kiv_zuverur {

struct Error {
  // A refusal of the input, or a fault of the system itself.
  enum class Kind : std::uint8_t { Refusal, Internal };

  std::string message;
  // Every code the message writes, in the order it writes them: an error
  // made around another keeps the other's codes before its own.
  std::vector<std::string> codes = {};
  Kind kind = Kind::Refusal;

  // The last of the codes ("Q311", "J009", "QE07"), or an empty view when it
  // carries none.
  std::string_view code() const;

  // "{message} [{code}]": the usual way a coded refusal is written.
  static Error coded(std::string_view message, std::string_view code);
  // `inner` with " [{code}]" written after its message and `code` after its
  // codes.
  static Error coded(Error inner, std::string_view code);

  // A fault of the system itself rather than of its input.
  static Error internal(std::string_view what);

  // "{before}{inner's message}{after}", with inner's codes and kind: how an
  // error is passed on with words of its caller around it.
  static Error wrapped(std::string_view before, const Error& inner, std::string_view after = {});

  // The messages of `parts` with `between` between each two, their codes in
  // order; a refusal however its parts were made.
  static Error joined(const std::vector<Error>& parts, std::string_view between);

  bool is_internal() const { return kind == Kind::Internal; }
  bool operator==(const Error&) const = default;
};

// E is the error type: Error everywhere, except where a caller needs more
// than a message (the program reader fails with a located Diagnostic).
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return checked_error(); }
  E&& error() && { return std::move(const_cast<E&>(checked_error())); }

  // The value, or `fallback` when this holds an error.
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

 private:
  T& checked_value();
  const E& checked_error() const;
  std::variant<T, E> state_;
};

// Result of an operation that gives nothing back but may fail.
struct Unit {
  bool operator==(const Unit&) const = default;
};
using Status = Result<Unit>;
inline Status success() { return Unit{}; }

// Stops the program with "internal: {what}" on standard error. For faults the
// system's own code causes, never for anything a person can cause.
[[noreturn]] void internal_fault(std::string_view what);

// Stops the program with `statement` alone on standard error: gate synthesis
// words its broken expectations as plain statements ("division by zero").
[[noreturn]] void stop_program(std::string_view statement);

template <class T, class E>
T& Result<T, E>::checked_value() {
  if (!ok()) {
    if constexpr (std::is_same_v<E, Error>) {
      internal_fault("value taken from a failed result: " + std::get<1>(state_).message);
    } else {
      internal_fault("value taken from a failed result");
    }
  }
  return std::get<0>(state_);
}

template <class T, class E>
const E& Result<T, E>::checked_error() const {
  if (ok()) internal_fault("error taken from a successful result");
  return std::get<1>(state_);
}

}  // namespace kiv_zuverur

// Propagates a failure to the caller: `KIV_TRY(auto x, parse(text));`
#define KIV_CONCAT_INNER(a, b) a##b
#define KIV_CONCAT(a, b) KIV_CONCAT_INNER(a, b)
#define KIV_TRY(decl, expr) KIV_TRY_IMPL(KIV_CONCAT(kiv_try_, __LINE__), decl, expr)
#define KIV_TRY_IMPL(tmp, decl, expr)      \
  auto tmp = (expr);                       \
  if (!tmp.ok()) return std::move(tmp).error(); \
  decl = std::move(tmp).value()
// Propagates the failure of a Status.
#define KIV_CHECK(expr)                                        \
  do {                                                         \
    auto kiv_check_status = (expr);                            \
    if (!kiv_check_status.ok()) return std::move(kiv_check_status).error(); \
  } while (0)
