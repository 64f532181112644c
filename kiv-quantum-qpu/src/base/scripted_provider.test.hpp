// A provider in this process whose answers a test scripts, for the tests of
// everything that calls a provider. It answers each operation from its own
// queue (the last answer stays once the queue runs down to one) and records
// every call by name.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "qpu.hpp"

namespace kiv_zuverur_qpu::testing {

template <class T>
class Script {
 public:
  void push(QpuResult<T> answer) { answers_.push_back(std::move(answer)); }
  bool empty() const { return answers_.empty(); }
  // The next scripted answer; the last one is kept and given again.
  QpuResult<T> next(std::string_view operation) {
    if (answers_.empty()) return QpuError{QpuError::Unexpected{"nothing scripted for " + std::string(operation)}};
    QpuResult<T> answer = answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    return answer;
  }

 private:
  std::deque<QpuResult<T>> answers_;
};

// Only the operations every provider must supply are scripted; the others
// are the interface's own answers unless a test scripts them too.
class ScriptedProvider : public Provider {
 public:
  Script<Device> devices;
  Script<std::string> submits;
  Script<JobStatus> statuses;
  Script<Counts> counts_answers;
  Script<Details> details_answers;
  Script<StatedCounts> stated;
  std::vector<std::string> calls;

  QpuResult<Device> device() override { return record("device"), devices.next("device"); }
  QpuResult<std::string> submit(const NativeProgram&, std::uint64_t shots) override {
    return record("submit " + std::to_string(shots)), submits.next("submit");
  }
  QpuResult<JobStatus> status(std::string_view id) override {
    return record("status " + std::string(id)), statuses.next("status");
  }
  QpuResult<Counts> counts(std::string_view id, const NativeProgram&) override {
    return record("counts " + std::string(id)), counts_answers.next("counts");
  }
  QpuResult<Details> details() override { return record("details"), details_answers.next("details"); }
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram&, std::uint64_t shots,
                                        const std::optional<QubitNames>&) override {
    return record("counts_stated " + std::string(id) + " " + std::to_string(shots)), stated.next("counts_stated");
  }

 private:
  void record(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace kiv_zuverur_qpu::testing
