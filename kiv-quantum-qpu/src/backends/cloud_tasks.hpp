// The Amazon Braket back-end (kind "cloud-tasks"): one device named by its
// ARN, results written to the person's own bucket. Here: the back-end's
// configuration and its checks, the device description read once from the
// service and kept, the provider's `device`, and the addresses of the
// service's regional hosts. Signing is in `cloud_signing`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/transport.hpp"
#include "cloud_signing.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

// The task service's own name for a task, in its paths and its ARNs, and
// the member of its answer to a task's creation that holds the new ARN.
inline constexpr std::string_view kTaskSegment = "quantum-task";
inline constexpr std::string_view kTaskArnMember = "quantumTaskArn";

// None for 1 to 32 lower-case letters, digits and hyphens with at least one
// hyphen and no empty part between hyphens (us-east-1); else the refusal.
std::optional<std::string> check_region(std::string_view text);

// None for a bucket's name: 3 to 63 lower-case letters, digits, dots and
// hyphens, starting and ending with a letter or digit, no dot beside another
// dot or a hyphen, and not an address (four dot-separated numbers of 0 to
// 255); else the refusal.
std::optional<std::string> check_bucket(std::string_view text);

// The region named in a task's ARN (arn:PARTITION:braket:REGION:ACCOUNT:
// quantum-task/ID), when it is one; a part of `arn`.
std::optional<std::string_view> region_of(std::string_view arn);

// Where the service's regional hosts are. The default is the service's own
// https hosts; a stand-in (a server on this computer, over plain http) takes
// every request of every region instead.
struct Hosts {
  std::string stand_in;  // "http://127.0.0.1:PORT"; empty for the service's hosts

  // The Braket API of the region, without a trailing "/".
  std::string api_base(std::string_view region) const;
  // A finished task's results: the object key's segments encoded, in the
  // bucket's own host when its name has no dot, else in the path.
  std::string results_url(std::string_view region, std::string_view bucket, std::string_view key) const;
};

// A device's stated price: its number as text and the unit it is paid by.
struct DeviceCost {
  std::string price;
  std::string unit;
  bool operator==(const DeviceCost&) const = default;
};

// The device as this back-end understands it.
struct Caps {
  std::optional<std::uint64_t> max_shots;
  std::string name;
  std::string provider;
  std::string status;
  std::vector<std::uint64_t> labels;  // the device's qubit number at each coupling place
  Coupling coupling;
  std::optional<DeviceCost> cost;
  std::optional<std::string> updated_at;
  bool simulator = false;
  bool rx_native = false;  // a processor whose native gates are rz, rx and cz, without prx or x
  std::uint8_t basis = 0;  // the native family programs are compiled to
};

// The task-creation request for one program and whether its text puts the
// gates in the service's verbatim box.
struct TaskBody {
  Json request;
  bool verbatim = false;
};

// Program qubit to the device qubit it runs on, in decimal: the device's
// own label on a processor, the qubit itself on a simulator. A qubit beyond
// the device's labels is the configuration error "qubit Q is not on NAME".
QpuResult<QubitNames> names_of(const NativeProgram& program, const Caps& caps);

// The counts of a task's results.json for the program's classical bits:
// `wanted` holds the device qubit measured into each bit, in bit order.
// From the shot rows when there are any, else from the outcome
// probabilities, scaled to `shots`.
struct ReadCounts {
  Counts counts;
  CountsSource source;
};
QpuResult<ReadCounts> read_counts(const Json& results, const std::vector<std::uint64_t>& wanted, std::uint8_t bits,
                                  std::uint64_t shots);

class CloudTasks : public Provider {
 public:
  // Checks the region, then the bucket; the first refusal is the
  // configuration error. The key prefix is "kiv-quantum" and no basis is
  // fixed.
  static QpuResult<CloudTasks> create(std::unique_ptr<transport::Transport> transport, Keys keys, std::string region,
                                      std::string device_arn, std::string bucket, Hosts hosts = {});

  std::string prefix = "kiv-quantum";  // the key prefix of the results in the bucket
  std::optional<std::uint8_t> basis;   // the native family to use on a simulator, when fixed

  std::string api_base(std::string_view region) const { return hosts_.api_base(region); }
  // The address of a finished task's results at the service's own hosts.
  static std::string results_url(std::string_view region, std::string_view bucket, std::string_view key) {
    return Hosts{}.results_url(region, bucket, key);
  }

  // The request signed for the object store in `region`, now, with this
  // back-end's keys: for downloading results.
  transport::Request store_signed(transport::Request request, std::string_view region) const;

  // The device description: from the first successful reading on, the
  // one kept; until then one signed request per call.
  QpuResult<Caps> capabilities();

  QpuResult<Device> device() override;

  // The task-creation request for the program: its OpenQASM 3 text (a
  // processor's gates in the verbatim box on the device's own qubits, a
  // simulator's on a register measured whole), a fresh client token, the
  // device, the results bucket and prefix, and the shots.
  QpuResult<TaskBody> body(const NativeProgram& program, std::uint64_t shots);

  // Creates the task; its ARN is the job's id and joins `submitted`.
  QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
  // The request has no member for a seed: exactly `submit`.
  QpuResult<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                       std::optional<std::uint64_t> seed) override;
  // A task is addressed in the region its ARN names.
  QpuResult<JobStatus> status(std::string_view id) override;
  QpuResult<Unit> cancel(std::string_view id) override;
  bool can_cancel() override { return true; }
  // The device's stated price per shot or per minute; none for another unit
  // or no stated price.
  QpuResult<std::optional<Estimate>> estimate(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<Details> details() override;
  // None when the request cannot be built.
  QpuResult<std::optional<Json>> execution(const NativeProgram& program) override;
  QpuResult<std::optional<QubitNames>> qubit_names(const NativeProgram& program) override;
  // Without recorded names only this object's own tasks and a simulator's
  // tasks can be read: elsewhere nothing says which device qubits ran the
  // program's qubits.
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                        const std::optional<QubitNames>& names) override;
  // The counts of `counts_stated` without recorded names. This call carries
  // no shot count: results stated as probabilities are refused.
  QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) override;

  // The task ARNs this object created.
  const std::set<std::string>& submitted() const { return submitted_; }

  const std::string& region() const { return region_; }
  const std::string& device_arn() const { return device_arn_; }
  const std::string& bucket() const { return bucket_; }
  const Keys& keys() const { return keys_; }
  const Hosts& hosts() const { return hosts_; }

 private:
  CloudTasks() = default;

  QpuResult<Caps> read_capabilities() const;
  // The region of an existing task: the one its ARN names, else this
  // object's.
  std::string region_for(std::string_view id) const;
  // A Braket API request signed for `region` now, sent, its answer as JSON.
  QpuResult<Json> call(transport::Request request, std::string_view region) const;
  QpuResult<StatedCounts> read_task(std::string_view id, const NativeProgram& program,
                                    std::optional<std::uint64_t> shots, const std::optional<QubitNames>& names);

  std::unique_ptr<transport::Transport> transport_;
  Keys keys_;
  std::string region_;
  std::string device_arn_;
  std::string bucket_;
  Hosts hosts_;
  std::optional<Caps> caps_;
  std::set<std::string> submitted_;
};

}  // namespace kiv_zuverur_qpu::cloud_tasks
