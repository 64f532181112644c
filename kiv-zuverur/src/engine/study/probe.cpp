/*
 * Holds four fixed circuit tasks and scores an OpenQASM answer to one of them by its cost.
 * make_probe pairs the sentence a participant reads with a specification. score_probe finds that
 * pair by id, builds one evaluator from the specification and runs both the reference and the
 * answer through it, so the two costs are on the same scale. probe_score then turns them into a
 * ratio. Nothing is kept between calls.
 */
#include "engine/study/probe.hpp"

#include <cmath>
#include <utility>

#include "engine/discover/spec.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::study {

namespace {

// A probe's specification: no inputs, one cost weight list, the default
// axes written out, and the allowed gates when the probe limits them.
Json probe_spec(std::string_view id, std::string_view task, std::string_view reference, const Json& gates,
                Json cost) {
  Json spec = Json::object();
  spec["name"] = "probe " + std::string(id);
  spec["task"] = task;
  spec["reference"] = reference;
  spec["inputs"] = Json::object();
  if (!gates.is_null()) spec["gates"] = gates;
  spec["cost"] = std::move(cost);
  spec["axes"] = Json::array({"two_qubit", "depth"});
  return spec;
}

Probe make_probe(std::string_view id, std::string_view task_sentence, std::string_view task,
                 std::string_view reference, const Json& gates, Json cost) {
  return Probe{std::string(id), std::string(task_sentence), probe_spec(id, task, reference, gates, std::move(cost))};
}

Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace

std::vector<Probe> probes() {
  const Json per_gate = {{"gates", 1.0}};
  std::vector<Probe> out;
  // The reference is a chain in which each gate shares a qubit with the one before, so it is four
  // layers deep. Running the last two cx side by side takes three layers, so an answer can beat
  // the reference and score above 1.
  out.push_back(make_probe("ghz4",
                           "Prepare (|0000\u27e9 + |1111\u27e9)/\u221a2 on four qubits with h and cx, as shallow as you can.",
                           "prepares",
                           "OPENQASM 3.0;\nqubit[4] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\ncx q[2], q[3];\n",
                           Json::array({"h", "cx"}), Json{{"depth", 1.0}, {"two_qubit", 0.1}}));
  out.push_back(make_probe("bell_cz", "Prepare the Bell state (|00\u27e9 + |11\u27e9)/\u221a2 using only h and cz.",
                           "prepares", "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nh q[1];\ncz q[0], q[1];\nh q[1];\n",
                           Json::array({"h", "cz"}), per_gate));
  out.push_back(make_probe("swap", "Write a circuit equal to swap q[0], q[1] using only cx.", "equivalent",
                           "OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\ncx q[1], q[0];\ncx q[0], q[1];\n",
                           Json::array({"cx"}), per_gate));
  // The two x cancel and the two rz add up to rz(0.75), so three gates do the work of the
  // reference's six. The null gate list leaves "gates" out of the specification.
  out.push_back(make_probe("tidy",
                           "Write the same circuit as h q[0]; x q[1]; x q[1]; cx q[0], q[1]; rz(0.25) q[0]; rz(0.5) "
                           "q[0]; with as few gates as you can.",
                           "equivalent",
                           "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.25) "
                           "q[0];\nrz(0.5) q[0];\n",
                           Json(nullptr), per_gate));
  return out;
}

double probe_score(double reference_cost, const discover::Evaluation& answer) {
  double thousandths = 0;
  // Multiplying by 1000 before dividing keeps exact halves exact: 1 against 2000 gives 0.5, which
  // rounds to 1 and scores 0.001. A cost of 6 against 7 gives 857.14, so 0.857. The test for a
  // positive cost also keeps a free answer from dividing by zero.
  if (answer.verified && answer.cost)
    thousandths = *answer.cost > 0 ? std::round(1000 * reference_cost / *answer.cost) : 1000;
  return thousandths / 1000;
}

Result<Json> score_probe(std::string_view probe, std::string_view qasm) {
  std::vector<Probe> all = probes();
  const Probe* found = nullptr;
  // The pointer refers into `all`, which must therefore live until the result is built.
  for (const Probe& candidate : all)
    if (candidate.id == probe) found = &candidate;
  if (found == nullptr) return Error{text::excerpt(probe) + ": no such probe"};

  KIV_TRY(discover::Spec spec, discover::Spec::from_json(found->spec));
  KIV_TRY(discover::Evaluator evaluator, discover::Evaluator::make(std::move(spec)));
  const Json& reference_text = found->spec["reference"];
  const discover::Evaluation reference =
      evaluator.evaluate(reference_text.is_string() ? reference_text.get_ref<const std::string&>() : "");
  const discover::Evaluation answer = evaluator.evaluate(qasm);
  // This must come before the members below, which read the reference's cost without testing for
  // it again.
  if (!reference.cost) return Error{"the probe's reference does not verify"};

  Json out = Json::object();
  out["probe"] = std::string(probe);
  out["task"] = found->task;
  out["verified"] = answer.verified;
  out["cost"] = answer.cost ? finite_or_null(*answer.cost) : Json(nullptr);
  out["reference_cost"] = finite_or_null(*reference.cost);
  out["score"] = finite_or_null(probe_score(*reference.cost, answer));
  out["failure"] = answer.failure ? Json(*answer.failure) : Json(nullptr);
  return out;
}

}  // namespace kiv_zuverur::engine::study
