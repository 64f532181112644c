// A hybrid WebAssembly request and result that keep every rule, for the
// checkers' tests to change one member at a time.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kiv_zuverur::engine::wasmq::testing {

using Json = nlohmann::ordered_json;

inline const std::string kSomeDigest(64, 'a');

// Three shots of one module with two priors and one callout.
inline Json kept_request() {
  Json request = Json::parse(R"J({
    "wasmq": {
      "profile": "kiv.zuverur.wasmq/1",
      "program": {"blake3": "D", "bytes": 100, "inputs": {"a": -3}},
      "modules": [{"name": "m", "blake3": "D", "bytes": 1000,
                   "priors": [{"name": "p", "blake3": "D", "bytes": 10}, {"name": "q", "blake3": "D", "bytes": 20}]}],
      "callouts": [{"extern": "f", "module": 0, "export": "go"}],
      "run": {"shots": 3, "seed": 7, "method": "stabilizer", "state": "shot",
              "fuel": {"per_call": 100, "per_job": 100000, "per_instance": 50}}},
    "envelope_blake3": "D"})J");
  Json& contract = request["wasmq"];
  request["envelope_blake3"] = contract["program"]["blake3"] = contract["modules"][0]["blake3"] = kSomeDigest;
  for (Json& prior : contract["modules"][0]["priors"]) prior["blake3"] = kSomeDigest;
  return request;
}

inline Json kept_result() {
  Json result = Json::parse(R"J({
    "format": "kiv.zuverur.wasmq.result/1", "profile": "kiv.zuverur.wasmq/1", "status": "ok",
    "method": "stabilizer", "qubits": 2, "shots": 3, "shots_run": 3, "seed": 7, "counts": {"00": 2, "11": 1},
    "callouts": 3,
    "fuel": {"used": 118, "instances": 108, "budget": {"per_call": 100, "per_job": 100000, "per_instance": 50},
             "callouts": {"f": {"calls": 3, "fuel": 10, "max": 4}}},
    "modules": [{"name": "m", "blake3": "D"}], "transcript_blake3": "D", "accuracy": {"class": "exact"},
    "energy": {"unmetered": "the runner reads no energy meter; fuel is the profile's measure of work"},
    "receipt": {"canon": "rfc8785"}})J");
  result["modules"][0]["blake3"] = result["transcript_blake3"] = kSomeDigest;
  return result;
}

}  // namespace kiv_zuverur::engine::wasmq::testing
