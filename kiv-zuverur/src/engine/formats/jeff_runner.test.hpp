// Small decoded jeff modules for the runner's tests: functions given by
// name, value types and a body; a run of one function with arguments.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/formats/jeff_runner.hpp"

namespace kiv_zuverur::engine::formats::jeff::fixture {

inline Op op_of(Ins ins, std::vector<std::uint32_t> inputs, std::vector<std::uint32_t> outputs) {
  return Op{std::move(inputs), std::move(outputs), std::move(ins)};
}

inline Region region_of(std::vector<std::uint32_t> sources, std::vector<std::uint32_t> targets, std::vector<Op> ops = {}) {
  return Region{std::move(sources), std::move(targets), std::move(ops)};
}

struct Fn {
  std::string name;
  std::vector<Ty> values;
  Region body;
};

inline Module module_of(std::vector<Fn> fns) {
  Module m;
  for (std::size_t i = 0; i < fns.size(); ++i) {
    m.strings.push_back(fns[i].name);
    m.functions.emplace_back(static_cast<std::uint16_t>(i),
                             Func{Func::Defined{std::move(fns[i].body), std::move(fns[i].values)}});
  }
  m.version = {0, 3, 0};
  return m;
}

inline Ty qubit_ty() { return Ty::qubit(); }
inline Ty int_ty(std::uint8_t width) { return Ty::int_of(width); }
inline Ty float_ty() { return Ty::float_of(1); }
inline V int_v(std::uint64_t bits, std::uint8_t width) { return V::Int{IntV::known(bits), width}; }
inline V bit_v(std::uint32_t bit) {
  return V::Int{IntV::measured(std::make_shared<const emit::Cond>(emit::Cond::bit(bit))), 1};
}
inline V qubit_v(std::uint32_t q) { return V::Qubit{q}; }
inline V float_v(double x) { return V::Float{x}; }

// One run of a function of a module, as the reader runs the entry point.
struct JeffRun {
  Module module;
  Runner runner;
  Stmts out;

  explicit JeffRun(Module m) : module(std::move(m)), runner(module) {}
  JeffRun(const JeffRun&) = delete;

  R<Values> go(Values arguments, std::uint16_t func = 0) {
    const auto& f = std::get<Func::Defined>(module.functions[func].second.form);
    Frame frame(f.values, func);
    return runner.region(frame, f.body, std::move(arguments), out, 0);
  }
};

// The refusal's code and message ("code: message"), or "ran".
template <class T>
std::string refusal_of(const R<T>& result) {
  return result.ok() ? std::string("ran") : result.error().code() + ": " + result.error().message();
}

// The statements as OpenQASM lines.
inline std::string text_of(const Stmts& stmts) {
  std::string out;
  emit::write_body(out, stmts, 0);
  return out;
}

inline std::uint64_t known_bits(const V& value) {
  const auto* i = value.as<V::Int>();
  EXPECT_TRUE(i != nullptr && i->value.is_known());
  return i && i->value.is_known() ? i->value.bits() : ~std::uint64_t{0};
}

}  // namespace kiv_zuverur::engine::formats::jeff::fixture
