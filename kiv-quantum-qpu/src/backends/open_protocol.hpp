// The open provider protocol's client: a provider spoken to over one channel
// (a process or an HTTP endpoint), one JSON request and one JSON answer per
// exchange, every answer read strictly into the provider layer's values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/qpu.hpp"
#include "open_provider.hpp"

namespace kiv_zuverur_qpu::open_provider {

// A decimal amount as providers state prices: 1 to 30 digits, optionally a
// full stop and 1 to 18 digits; no sign, exponent or blank.
bool is_decimal_amount(std::string_view text);

// The "amount" (a decimal amount) and "currency" (a non-empty text) of an
// object, both kept as written; none when the value is no object or either
// member fails.
std::optional<Cost> cost_of(const Json& value);

// The native family the gate names hold, the first of rz sx x cz, prx cz,
// gpi gpi2 zz and prx rz xx; other names do not matter.
std::optional<std::uint8_t> basis_of(const std::vector<std::string>& names);

// The device a describe answer states; every fault is an unexpected answer
// "describe: ...", a coupling the map refuses a compile error.
QpuResult<Device> device_of(const Json& described);

// The description for the person: the protocol's name, the calibration, the
// billing as stated (or why none could be read), the free tier and the
// whole answer.
Details details_of(const Json& described);

class OpenProvider : public Provider {
 public:
  // `settings`: the provider entry's settings, sent with every request when
  // there is at least one.
  OpenProvider(std::unique_ptr<Channel> channel, Json settings)
      : channel_(std::move(channel)), settings_(std::move(settings)) {}

  // One exchange: the envelope with the operation's members (an object's
  // members; anything else adds none), the answer checked for its "ok".
  QpuResult<Json> call(std::string_view op, const Json& fields);
  // The describe answer, kept from its first success on; a failure keeps
  // nothing, so the next use asks again.
  QpuResult<Json> describe();

  QpuResult<Device> device() override;
  QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<JobStatus> status(std::string_view id) override;
  QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) override;
  QpuResult<Details> details() override;
  // None when the provider answers the code "unsupported".
  QpuResult<std::optional<Estimate>> estimate(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                       std::optional<std::uint64_t> seed) override;
  QpuResult<Unit> cancel(std::string_view id) override;
  // False only when the device says "cancels": false.
  bool can_cancel() override;
  QpuResult<std::optional<Json>> execution(const NativeProgram& program) override;
  QpuResult<std::optional<QubitNames>> qubit_names(const NativeProgram& program) override;
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                        const std::optional<QubitNames>& names) override;
  std::optional<QpuResult<Json>> open_describe() override;
  QpuResult<Json> open_call(std::string_view op, Json fields) override;

  const Channel& channel() const { return *channel_; }

 private:
  QpuResult<StatedCounts> result(std::string_view id, const NativeProgram& program);

  std::unique_ptr<Channel> channel_;
  Json settings_;
  std::optional<Json> described_;
};

}  // namespace kiv_zuverur_qpu::open_provider
