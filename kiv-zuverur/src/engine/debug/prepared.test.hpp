// The debugger tests' way to a prepared program: an OpenQASM body after the
// version line, prepared for a method and an optional noise object.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/debug/prepare.hpp"

namespace kiv_zuverur::engine::debug {

inline Prepared prepared_for(const std::string& body, const char* method = "auto", const char* noise = nullptr) {
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0;\n" + body;
  request["method"] = method;
  if (noise != nullptr) request["noise"] = Json::parse(noise);
  auto prepared = prepare(request);
  if (!prepared.ok()) ADD_FAILURE() << prepared.error().message;
  return prepared.ok() ? std::move(prepared).value() : Prepared{};
}

}  // namespace kiv_zuverur::engine::debug
