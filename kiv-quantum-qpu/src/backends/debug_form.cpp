#include "debug_form.hpp"

#include <variant>

#include "base/overloaded.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu {

namespace native = kiv_zuverur::zuverur_toolchain::native;

std::string debug_form(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    if (out.size() > 1) out += ", ";
    out += kiv_zuverur::text::quoted(text);
  }
  return out + "]";
}

std::string debug_form(native::Dyadic turn) {
  return "Dyadic { m: " + std::to_string(turn.m) + ", k: " + std::to_string(turn.k) + " }";
}

std::string debug_form(const native::NativeGate& gate) {
  const auto place = [](native::Place p) { return std::to_string(p); };
  const auto fields = [](std::string_view name, std::initializer_list<std::string> parts) {
    std::string out(name);
    out += '(';
    bool first = true;
    for (const std::string& part : parts) {
      if (!first) out += ", ";
      out += part;
      first = false;
    }
    return out + ')';
  };
  return std::visit(Overloaded{
                        [&](const native::Rz& g) {
                          return fields("Rz", {place(g.q), debug_form(g.theta)});
                        },
                        [&](const native::Sx& g) { return fields("Sx", {place(g.q)}); },
                        [&](const native::X& g) { return fields("X", {place(g.q)}); },
                        [&](const native::Prx& g) {
                          return fields("Prx", {place(g.q), debug_form(g.theta), debug_form(g.phi)});
                        },
                        [&](const native::Cz& g) {
                          return fields("Cz", {place(g.a), place(g.b)});
                        },
                        [&](const native::Gpi& g) {
                          return fields("Gpi", {place(g.q), debug_form(g.phi)});
                        },
                        [&](const native::Gpi2& g) {
                          return fields("Gpi2", {place(g.q), debug_form(g.phi)});
                        },
                        [&](const native::Zz& g) {
                          return fields("Zz", {place(g.a), place(g.b), debug_form(g.theta)});
                        },
                        [&](const native::Xx& g) {
                          return fields("Xx", {place(g.a), place(g.b), debug_form(g.theta)});
                        },
                        [&](const native::Move& g) {
                          return fields("Move", {place(g.q), place(g.r)});
                        },
                    },
                    gate);
}

}  // namespace kiv_zuverur_qpu
