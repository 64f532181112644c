#include "qasm/value.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::value {

namespace {

std::string with_width(std::string_view word, const std::optional<std::uint32_t>& width) {
  std::string out(word);
  if (width) out += "[" + std::to_string(*width) + "]";
  return out;
}

nlohmann::ordered_json number_or_null(double x) {
  if (!std::isfinite(x)) return nullptr;
  return x;
}

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

std::string decimal_unsigned(u128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

std::string decimal(i128 value) {
  // The magnitude as unsigned, defined also for the least value.
  if (value < 0) return "-" + decimal_unsigned(u128{0} - static_cast<u128>(value));
  return decimal_unsigned(static_cast<u128>(value));
}

std::string Ty::name() const {
  return std::visit(
      Overload{
          [](const Int& t) { return with_width("int", t.width); },
          [](const Uint& t) { return with_width("uint", t.width); },
          [](const Float& t) { return with_width("float", t.width); },
          [](const Angle& t) { return with_width("angle", t.width); },
          [](const Bool&) { return std::string("bool"); },
          [](const Bit& t) { return with_width("bit", t.width); },
          [](const Complex& t) {
            return t.width ? "complex[float[" + std::to_string(*t.width) + "]]" : std::string("complex");
          },
          [](const Duration&) { return std::string("duration"); },
          [](const Stretch&) { return std::string("stretch"); },
          [](const Array& t) {
            std::string out = "array[" + t.element->name();
            for (std::size_t d : t.dims) out += ", " + std::to_string(d);
            return out + "]";
          },
      },
      kind);
}

std::string_view Val::kind_word() const {
  switch (kind.index()) {
    case 0: return "an integer";
    case 1: return "a float";
    case 2: return "an angle";
    case 3: return "a bool";
    case 4: return "a complex number";
    case 5: return "bits";
    case 6: return "a duration";
    default: return "an array";
  }
}

nlohmann::ordered_json Val::to_json() const {
  return std::visit(
      Overload{
          [](const v::Int& x) -> nlohmann::ordered_json {
            if (x.value >= std::numeric_limits<std::int64_t>::min() &&
                x.value <= std::numeric_limits<std::int64_t>::max()) {
              return static_cast<std::int64_t>(x.value);
            }
            return decimal(x.value);
          },
          [](const v::Float& x) { return number_or_null(x.value); },
          [](const v::Angle& x) { return number_or_null(x.radians); },
          [](const v::Bool& x) -> nlohmann::ordered_json { return x.value; },
          [](const v::Complex& x) {
            nlohmann::ordered_json out = nlohmann::ordered_json::object();
            out["re"] = number_or_null(x.re);
            out["im"] = number_or_null(x.im);
            return out;
          },
          [](const v::Bits& x) -> nlohmann::ordered_json {
            std::string out;
            out.reserve(x.bits.size());
            for (std::size_t i = x.bits.size(); i-- > 0;) out += x.bits[i] ? '1' : '0';
            return out;
          },
          [](const v::Duration& x) -> nlohmann::ordered_json {
            switch (x.d.unit) {
              case qasm::Duration::Unit::Nanoseconds: return text::display(x.d.amount) + "ns";
              case qasm::Duration::Unit::Samples: return text::display(x.d.amount) + "dt";
              case qasm::Duration::Unit::Text: return x.d.text;
            }
            return x.d.text;
          },
          [](const v::Array& x) {
            nlohmann::ordered_json out = nlohmann::ordered_json::array();
            for (const Val& item : x.items) out.push_back(item.to_json());
            return out;
          },
      },
      kind);
}

std::optional<i128> Val::integer() const {
  constexpr double kLargestWhole = 9007199254740991.0;  // 2^53 − 1
  if (const auto* x = std::get_if<v::Int>(&kind)) return x->value;
  if (const auto* x = std::get_if<v::Float>(&kind)) {
    // The range test comes first, so the conversion below is always defined.
    if (!(std::fabs(x->value) <= kLargestWhole) || std::trunc(x->value) != x->value) return std::nullopt;
    return static_cast<i128>(static_cast<std::int64_t>(x->value));
  }
  if (const auto* x = std::get_if<v::Bool>(&kind)) return x->value ? 1 : 0;
  if (const auto* x = std::get_if<v::Bits>(&kind)) {
    if (x->bits.size() > 120) return std::nullopt;
    i128 out = 0;
    for (std::size_t i = 0; i < x->bits.size(); ++i) {
      if (x->bits[i]) out |= i128{1} << i;
    }
    return out;
  }
  return std::nullopt;
}

Val int_val(i128 value) { return Val{v::Int{value}}; }
Val float_val(double value) { return Val{v::Float{value}}; }
Val bool_val(bool value) { return Val{v::Bool{value}}; }

double ln(double x) { return repro::ln(x); }
double powf(double x, double y) { return repro::powf(x, y); }

}  // namespace kiv_zuverur::qasm::value
