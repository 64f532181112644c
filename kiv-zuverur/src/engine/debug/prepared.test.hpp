// The debugger tests' way to a prepared program: an OpenQASM body after the
// version line, prepared for a method and an optional noise object; and the
// member order of an answer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// The member names of an answer object, in their order.
inline std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

}  // namespace kiv_zuverur::engine::debug
