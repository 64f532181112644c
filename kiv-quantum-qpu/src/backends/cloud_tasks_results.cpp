// The Braket back-end's results: which device qubit each program qubit ran
// on, the task's results folder asked of the service, results.json fetched
// from the bucket with a request signed for the object store, and the counts
// of the program's classical bits read from its shot rows or probabilities.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/decimal.hpp"
#include "base/probability_counts.hpp"
#include "cloud_tasks.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

namespace {

QpuError counts_refusal(std::string text) { return QpuError{QpuError::Counts{std::move(text)}}; }
QpuError results_answer_error(std::string text) { return QpuError{QpuError::Unexpected{std::move(text)}}; }

std::optional<std::uint64_t> whole_number(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// The folder with its trailing "/" removed. A "." or ".." segment would move
// the signed download out of the task's folder, so it is refused.
QpuResult<std::string> results_folder(std::string_view stated) {
  std::string_view folder = stated;
  while (folder.ends_with('/')) folder.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t slash = folder.find('/', start);
    const std::string_view segment =
        folder.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "." || segment == "..") {
      return results_answer_error("outputS3Directory " + kiv_zuverur::text::quoted(stated) +
                                  " holds a . or .. segment");
    }
    if (slash == std::string_view::npos) return std::string(folder);
    start = slash + 1;
  }
}

QpuResult<ReadCounts> counts_from_rows(const Json& rows, const std::vector<std::size_t>& positions,
                                       std::size_t measured, std::uint8_t bits) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> outcomes;
  outcomes.reserve(rows.size());
  for (const Json& row : rows) {
    if (!row.is_array() || row.size() != measured) return counts_refusal("a shot's row is not one bit per measured qubit");
    for (const Json& entry : row) {
      const auto bit = whole_number(entry);
      if (!bit || *bit > 1) return counts_refusal("a shot's row holds something other than bits");
    }
    std::uint64_t outcome = 0;
    for (std::size_t i = 0; i < positions.size() && i < 64; ++i) {
      if (whole_number(row[positions[i]]) == 1u) outcome |= std::uint64_t{1} << i;
    }
    outcomes.emplace_back(outcome, 1);
  }
  auto counts = kiv_zuverur::zuverur_toolchain::device::sparse_counts_from_integers(bits, outcomes);
  if (!counts.ok()) return counts_refusal(counts.error().message());
  return ReadCounts{std::move(counts).value(), CountsSource{CountsSource::Value::Shots}};
}

QpuResult<ReadCounts> counts_from_probabilities(const Json& probabilities, const std::vector<std::size_t>& positions,
                                                std::size_t measured, std::uint8_t bits, std::uint64_t shots) {
  KIV_TRY(ProbabilityTable table, ProbabilityTable::over(bits));
  for (const auto& [key, value] : probabilities.items()) {
    const double probability = value.is_number() ? value.get<double>() : -1;
    if (!std::isfinite(probability) || probability < 0) {
      return counts_refusal("probability of " + kiv_zuverur::text::quoted(key));
    }
    if (key.size() != measured) {
      return counts_refusal("outcome " + kiv_zuverur::text::quoted(key) + " is not one bit per measured qubit");
    }
    std::uint64_t outcome = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      if (key[positions[i]] == '1') outcome |= std::uint64_t{1} << i;
    }
    table.add(outcome, probability + 0.0);
  }
  KIV_TRY(Counts counts, table.counts(shots));
  return ReadCounts{std::move(counts), CountsSource{CountsSource::Value::Probabilities}};
}

}  // namespace

QpuResult<QubitNames> names_of(const NativeProgram& program, const Caps& caps) {
  QubitNames names;
  for (const std::uint16_t q : program_qubits(program)) {
    if (caps.simulator) {
      names[q] = std::to_string(q);
      continue;
    }
    if (q >= caps.labels.size()) {
      return QpuError{QpuError::Configuration{"qubit " + std::to_string(q) + " is not on " + caps.name}};
    }
    names[q] = std::to_string(caps.labels[q]);
  }
  return names;
}

QpuResult<ReadCounts> read_counts(const Json& results, const std::vector<std::uint64_t>& wanted, std::uint8_t bits,
                                  std::uint64_t shots) {
  KIV_TRY(const Json* measured_qubits, field(results, "measuredQubits"));
  std::vector<std::uint64_t> measured;
  if (!measured_qubits->is_array()) return results_answer_error("measuredQubits");
  for (const Json& entry : *measured_qubits) {
    const auto qubit = whole_number(entry);
    if (!qubit) return results_answer_error("measuredQubits");
    measured.push_back(*qubit);
  }
  if (wanted.size() != bits) {
    return counts_refusal(std::to_string(wanted.size()) + " qubits ended on, of a program of " + std::to_string(bits));
  }
  std::vector<std::size_t> positions;
  for (const std::uint64_t qubit : wanted) {
    const auto found = std::find(measured.begin(), measured.end(), qubit);
    if (found == measured.end()) {
      return counts_refusal("qubit " + std::to_string(qubit) + ", which the program ended on, is not among those measured");
    }
    positions.push_back(static_cast<std::size_t>(found - measured.begin()));
  }

  const Json& rows = kiv_zuverur::json::member_or_null(results, "measurements");
  if (rows.is_array() && !rows.empty()) return counts_from_rows(rows, positions, measured.size(), bits);
  const Json& probabilities = kiv_zuverur::json::member_or_null(results, "measurementProbabilities");
  if (probabilities.is_object()) {
    return counts_from_probabilities(probabilities, positions, measured.size(), bits, shots);
  }
  return counts_refusal("neither measurements nor measurementProbabilities");
}

QpuResult<std::optional<QubitNames>> CloudTasks::qubit_names(const NativeProgram& program) {
  KIV_TRY(const Caps caps, capabilities());
  KIV_TRY(QubitNames names, names_of(program, caps));
  return std::optional<QubitNames>{std::move(names)};
}

QpuResult<StatedCounts> CloudTasks::counts_stated(std::string_view id, const NativeProgram& program,
                                                  std::uint64_t shots, const std::optional<QubitNames>& names) {
  return read_task(id, program, shots, names);
}

QpuResult<Counts> CloudTasks::counts(std::string_view id, const NativeProgram& program) {
  KIV_TRY(StatedCounts stated, read_task(id, program, std::nullopt, std::nullopt));
  return std::move(stated.counts);
}

QpuResult<StatedCounts> CloudTasks::read_task(std::string_view id, const NativeProgram& program,
                                              std::optional<std::uint64_t> shots,
                                              const std::optional<QubitNames>& recorded) {
  QubitNames names;
  if (recorded) {
    names = *recorded;
  } else {
    const bool own = submitted_.contains(std::string(id));
    KIV_TRY(const Caps caps, capabilities());
    if (!own && !caps.simulator) {
      return counts_refusal("nothing here says which qubits of " + caps.name +
                            " this job was sent on: it is read by the client that sent it, or through its record");
    }
    KIV_TRY(names, names_of(program, caps));
  }
  std::vector<std::uint64_t> wanted;
  for (const std::uint16_t q : program.final_layout) {
    const auto found = names.find(q);
    const auto number = found == names.end() ? std::nullopt : plus_decimal(found->second);
    if (!number) return counts_refusal("the job's record does not name qubit " + std::to_string(q));
    wanted.push_back(*number);
  }

  const std::string region = region_for(id);
  transport::Request task;
  task.method = transport::Method::Get;
  task.url = api_base(region) + "/" + std::string(kTaskSegment) + "/" + encode(id);
  task.headers.emplace_back("Accept", "application/json");
  KIV_TRY(const Json answer, call(std::move(task), region));
  KIV_TRY(const std::string_view stated_folder, field_str(answer, "outputS3Directory"));
  KIV_TRY(const std::string folder, results_folder(stated_folder));
  const std::string bucket(kiv_zuverur::json::string_member(answer, "outputS3Bucket").value_or(bucket_));
  if (const auto refusal = check_bucket(bucket)) return results_answer_error(*refusal);

  transport::Request download;
  download.method = transport::Method::Get;
  download.url = hosts_.results_url(region, bucket, folder);
  KIV_TRY(const transport::Response response, transport_->send(store_signed(std::move(download), region)));
  KIV_TRY(const Json results, json_ok(response));
  KIV_TRY(ReadCounts read, read_counts(results, wanted, program.qubits, shots.value_or(0)));
  if (!shots && read.source == CountsSource{CountsSource::Value::Probabilities}) {
    return counts_refusal("the results state probabilities, and counts from them need the job's shot count");
  }
  StatedCounts stated;
  stated.counts = std::move(read.counts);
  stated.source = read.source;
  return stated;
}

}  // namespace kiv_zuverur_qpu::cloud_tasks
