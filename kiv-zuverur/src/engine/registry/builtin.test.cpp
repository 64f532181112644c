/*
 * Holds the built-in components to literal answers: method limits and ranks, pass checks, channel
 * operators with their Pauli forms, and what the front ends read, write and refuse. Components are
 * mostly reached through `builtins()`, so the tests also depend on each one being registered under
 * its expected name. Many replies are compared as whole strings or ordered key lists, which makes
 * a reworded message or a moved key a failure. Front ends are instead compared with the reader or
 * writer beneath them, run directly on the same input.
 */
#include "engine/registry/builtin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/formats/jeff.hpp"
#include "engine/pulse/pulse.hpp"
#include "numeric/linalg.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "engine/request/bound.hpp"

namespace kiv_zuverur::engine::registry::builtin {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The reference points into the registry that `builtins()` hands out, so nothing here owns the
// method. A name that is not registered is reported through `internal_fault` before the null
// pointer could be used.
const Method& method(std::string_view name) {
  const Entry* e = builtins().identity(ComponentKind::Method, name);
  if (e == nullptr) internal_fault("no such built-in method");
  return *e->method();
}

const Channel& channel(std::string_view name) {
  const Entry* e = builtins().identity(ComponentKind::Channel, name);
  if (e == nullptr) internal_fault("no such built-in channel");
  return *e->channel();
}

// Keys come out in the object's own iteration order, not sorted, so a comparison with a literal
// list fixes their order as well as their presence.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(BuiltinMethods, RecordsAnswerTheRegistry) {
  EXPECT_EQ(method("stabilizer").classes(), (std::vector<std::string>{"exact", "estimate"}));
  EXPECT_EQ(method("exact").classes(), (std::vector<std::string>{"bit-exact"}));
  // Without a rank in any case, neither method can be the engine's automatic choice; a request has
  // to name it.
  for (AutoCase c : kAutoCases) {
    EXPECT_FALSE(method("cutrank_single").auto_rank(c));
    EXPECT_FALSE(method("pulse").auto_rank(c));
  }
  EXPECT_EQ(method("density_matrix").auto_rank(AutoCase::Noise), 10u);
  EXPECT_TRUE(method("trajectories").models_noise());
  EXPECT_FALSE(method("exact").models_noise());
  EXPECT_FALSE(method("exact").reads_program());
  EXPECT_TRUE(method("pulse").reads_program());
  EXPECT_EQ(method("mps").descriptor(), catalog::method_text("mps"));
}

TEST(BuiltinMethods, DescribeWorksOutLimitsForTheBudget) {
  // At 16 bytes an amplitude, 2^29 amplitudes take 8 GiB and 2^30 would fill the whole 16 GiB, so
  // the expected limit is 29. A density matrix has 4^n entries: 14 qubits take 4 GiB and 15 would
  // take all 16.
  EXPECT_EQ(method("statevector").describe(16 * kGiB)["max_qubits"], 29);
  EXPECT_EQ(method("statevector").describe(kGiB)["max_qubits"], 25);
  EXPECT_EQ(method("trajectories").describe(16 * kGiB)["max_qubits"], 29);
  EXPECT_EQ(method("density_matrix").describe(16 * kGiB)["max_qubits"], 14);
  EXPECT_EQ(method("density_matrix").describe(kGiB)["max_qubits"], 12);
  // The limit stays at 26 although the second budget is sixteen times the first, so memory is not
  // what bounds this method here.
  EXPECT_EQ(method("exact").describe(kGiB)["max_qubits"], 26);
  EXPECT_EQ(method("exact").describe(16 * kGiB)["max_qubits"], 26);

  EXPECT_EQ(keys(method("statevector_single").describe(kGiB)),
            (std::vector<std::string>{"method", "accuracy", "circuits", "max_qubits", "available", "answers",
                                      "options"}));
  EXPECT_EQ(method("statevector_single").describe(kGiB)["available"], false);
  const Json cut = method("cutrank_single").describe(kGiB);
  EXPECT_EQ(keys(cut), (std::vector<std::string>{"method", "accuracy", "circuits", "max_qubits", "max_cut",
                                                 "available", "answers"}));
  // These methods leave the key out altogether instead of giving an empty object, so a reader of a
  // description has to test for it.
  for (const char* name : {"cutrank", "cutrank_single", "density_matrix"}) {
    EXPECT_FALSE(method(name).describe(kGiB).contains("options")) << name;
  }
  EXPECT_EQ(method("pauli").describe(kGiB)["options"], catalog::method_text("pauli")["options"]);
  EXPECT_EQ(method("tensor_network").describe(kGiB)["method"], "tensor_network");
}

TEST(BuiltinMethods, Declared) {
  const auto pulse = declared("pulse");
  ASSERT_TRUE(pulse);
  EXPECT_EQ(pulse->classes, (std::vector<std::string>{"bounded"}));
  for (const auto& r : pulse->ranks) EXPECT_FALSE(r);
  const auto stab = declared("stabilizer");
  ASSERT_TRUE(stab);
  // Places follow `AutoCase`: 1 is the counts case and 3 the amplitudes case, for which this
  // method has no rank.
  EXPECT_EQ(stab->ranks[1], 10u);
  EXPECT_FALSE(stab->ranks[3]);
  // "auto" is a choice among methods and not a method, so it has no record; the second name shows
  // that look-up heeds case.
  EXPECT_FALSE(declared("auto"));
  EXPECT_FALSE(declared("Exact"));
}

TEST(BuiltinMethods, ChannelsTaken) {
  EXPECT_EQ(method("stabilizer").takes(channel("amplitude_damping")).error().message,
            "stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping");
  EXPECT_EQ(*method("stabilizer").takes(channel("readout")), "each measured bit flipped in the Pauli frames' samples");
  EXPECT_EQ(method("statevector").takes(channel("dephasing")).error().message, "statevector does not model noise");
  EXPECT_EQ(method("pulse").takes(channel("depolarizing_1q")).error().message, "pulse does not model noise");
  // Walking the registry instead of a list of names means that a channel added later is covered
  // without touching this test.
  for (const Entry& e : builtins().channels) {
    EXPECT_TRUE(method("density_matrix").takes(*e.channel()).ok());
    EXPECT_TRUE(method("trajectories").takes(*e.channel()).ok());
  }
}

TEST(PulseMethodTest, DescriptorIsTheDescriptionWithoutMethodAndSize) {
  const Json described = method("pulse").describe(0);
  EXPECT_EQ(described, pulse::describe());
  EXPECT_EQ(keys(described),
            (std::vector<std::string>{"method", "accuracy", "circuits", "max_qubits", "answers", "options"}));
  EXPECT_EQ(described["options"]["pulse"],
            "dt_ns, levels, tolerance, substeps, qubits, couplings, ports (the request's \"pulse\")");
  // Here the options come first, while the description has them last, so the descriptor is put
  // together in its own order and is not the description with two keys struck out.
  const Json declared = method("pulse").descriptor();
  EXPECT_EQ(keys(declared), (std::vector<std::string>{"options", "accuracy", "circuits", "answers"}));
  EXPECT_EQ(declared["circuits"], described["circuits"]);
  EXPECT_EQ(method("pulse").classes(), (std::vector<std::string>{"bounded"}));
}

TEST(PulseMethodTest, ResultBoundSumsWithSaturation) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::array<std::uint64_t, 5> sizes;
    std::uint64_t bound;
  };
  // The largest value is odd, so its two halves sum to one less than it: adding 1 reaches it
  // exactly, and adding 2 would wrap to 0. In the last case the sum passes the range twice, so a
  // saturated total must also stay saturated.
  const Case cases[] = {
      {{1, 0, 2, 0, 3}, 6},
      // Exactly the largest value: no saturation yet.
      {{kMax / 2, 0, kMax / 2, 0, 1}, 18446744073709551615u},
      // Past the range only by the last count, and past it early.
      {{kMax / 2, 0, kMax / 2, 0, 2}, 18446744073709551615u},
      {{kMax - 3, 0, 4, 0, 0}, 18446744073709551615u},
      {{kMax, 0, kMax, 0, kMax}, 18446744073709551615u},
  };
  for (const Case& c : cases) {
    // Places 1 and 3 are zero in each case above, so the message prints just the other three.
    EXPECT_EQ(pulse_result_bound(c.sizes), c.bound) << c.sizes[0] << " + " << c.sizes[2] << " + " << c.sizes[4];
  }
}

TEST(BuiltinPasses, Checks) {
  const Registry& r = builtins();
  EXPECT_EQ(r.identity(ComponentKind::Pass, "approximate")->pass()->check(), 0.5);
  EXPECT_EQ(r.identity(ComponentKind::Pass, "approximate")->pass()->takes(), GateSet::Basis);
  EXPECT_EQ(r.identity(ComponentKind::Pass, "approximate")->pass()->gives(), GateSet::CliffordT);
  EXPECT_EQ(r.identity(ComponentKind::Pass, "resynth_2q")->pass()->check(), 1e-9);
  // The optional itself is tested, so this asks for no bound at all; a bound of 0.0 would fail.
  for (const char* name : {"simplify", "phase_fold", "twirl", "dd"}) {
    EXPECT_FALSE(r.identity(ComponentKind::Pass, name)->pass()->check()) << name;
  }
  // A pass declares just what it does. Its check is added by `descriptor_of_pass`, so it must not
  // turn up in this object too.
  for (const Entry& e : r.passes) {
    const Json d = e.pass()->descriptor();
    EXPECT_EQ(keys(d), (std::vector<std::string>{"does"})) << e.identity.name;
  }
  EXPECT_EQ(r.identity(ComponentKind::Pass, "phase_fold")->pass()->descriptor()["does"],
            "phase gates on one parity merged into one, checked by recomputing the phase polynomial");
}

// Matrices are flat and row by row: entry (row, column) of a 2×2 matrix is at row·2 + column, so
// index 1 is the top right.
double entry_re(const Matrix& m, std::size_t i) { return m[i].re; }

TEST(BuiltinChannels, KrausOperators) {
  // p is shared evenly by X, Y and Z: 0.1 each, with 0.7 left for the identity. The entries are
  // compared exactly, so an equivalent formula that rounds differently in the last bit would fail.
  const double p3[] = {0.3};
  const auto dep = channel("depolarizing_1q").kraus(p3);
  ASSERT_EQ(dep.size(), 4u);
  EXPECT_EQ(entry_re(dep[0], 0), std::sqrt(0.7));
  EXPECT_EQ(entry_re(dep[1], 1), std::sqrt(0.3 / 3.0));
  EXPECT_EQ(dep[2][1].im, -std::sqrt(0.3 / 3.0));  // Y = [[0, -i], [i, 0]]
  EXPECT_EQ(dep[2][2].im, std::sqrt(0.3 / 3.0));
  EXPECT_EQ(entry_re(dep[3], 3), -std::sqrt(0.3 / 3.0));
  // Σ K†K = I within rounding.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      linalg::C sum{};
      for (const Matrix& k : dep) {
        // Entry (r, c) of K†K is the sum over j of conj(K[j][r])·K[j][c]; the dagger turns rows
        // into columns, hence r and c both in the column place.
        for (int j = 0; j < 2; ++j) sum = sum + linalg::conj(k[j * 2 + r]) * k[j * 2 + c];
      }
      EXPECT_NEAR(sum.re, r == c ? 1.0 : 0.0, 1e-15);
      EXPECT_NEAR(sum.im, 0.0, 1e-15);
    }
  }

  const double p15[] = {0.15};
  const auto two = channel("depolarizing_2q").kraus(p15);
  ASSERT_EQ(two.size(), 16u);
  EXPECT_EQ(two[0].size(), 16u);
  EXPECT_EQ(entry_re(two[0], 0), std::sqrt(0.85));
  // The second is I ⊗ X: row 0 has its one at column 1.
  EXPECT_EQ(entry_re(two[1], 1), std::sqrt(0.15 / 15.0));
  EXPECT_EQ(entry_re(two[1], 0), 0.0);
  // XI (the fifth): row 0 has its one at column 2.
  EXPECT_EQ(entry_re(two[4], 2), std::sqrt(0.15 / 15.0));
  // An operator of zero weight is left out. At p = 1 the identity goes and 15 of 16 remain; at p =
  // 0 just the identity is left. Callers can therefore rely neither on a fixed count nor on the
  // identity coming first.
  const double one[] = {1.0};
  EXPECT_EQ(channel("depolarizing_2q").kraus(one).size(), 15u);
  const double zero[] = {0.0};
  EXPECT_EQ(channel("dephasing").kraus(zero).size(), 1u);

  const double p02[] = {0.02};
  const auto readout = channel("readout").kraus(p02);
  ASSERT_EQ(readout.size(), 2u);
  EXPECT_EQ(entry_re(readout[0], 0), std::sqrt(0.98));
  EXPECT_EQ(entry_re(readout[1], 1), std::sqrt(0.02));
  const auto terms = channel("readout").pauli(p02);
  ASSERT_TRUE(terms);
  ASSERT_EQ(terms->size(), 2u);
  EXPECT_EQ((*terms)[0].probability, 0.98);
  EXPECT_EQ((*terms)[0].label, "I");
  EXPECT_EQ((*terms)[1].probability, 0.02);
  EXPECT_EQ((*terms)[1].label, "X");

  // At p = 1 the decay is complete: the first operator keeps |0⟩ and the second takes |1⟩ to |0⟩.
  // This is no mixture of Pauli operators, so the channel has no Pauli form.
  const auto damp = channel("amplitude_damping").kraus(one);
  ASSERT_EQ(damp.size(), 2u);
  EXPECT_EQ(damp[0], (Matrix{{1, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(damp[1], (Matrix{{0, 0}, {1, 0}, {0, 0}, {0, 0}}));
  EXPECT_FALSE(channel("amplitude_damping").pauli(one));
  EXPECT_FALSE(BuiltinChannel::form("other", 0.1));
}

TEST(BuiltinChannels, ShapeAndTakers) {
  EXPECT_EQ(channel("depolarizing_2q").arity(), 2u);
  EXPECT_EQ(channel("readout").arity(), 1u);
  EXPECT_EQ(channel("readout").placement(), Placement::OnReadout);
  EXPECT_EQ(channel("dephasing").placement(), Placement::AfterGate);
  // Terms count in base 4 with I, X, Y, Z as digits 0 to 3, first letter highest: 5 = 1·4 + 1 is
  // XX and 15 = 3·4 + 3 is ZZ. At p = 0.3 no term is zero, so none is dropped and the places hold.
  const auto form = BuiltinChannel::form("depolarizing_2q", 0.3);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->at(15).label, "ZZ");
  EXPECT_EQ(form->at(5).label, "XX");
  for (const Entry& e : builtins().channels) {
    EXPECT_EQ(e.channel()->taken_by("statevector").error().message, "statevector does not model noise");
    EXPECT_EQ(e.channel()->taken_by("stabilizer").ok(), e.identity.name != "amplitude_damping");
  }
  EXPECT_EQ(*channel("amplitude_damping").taken_by("density_matrix"),
            "exactly: its Kraus sum applied to the density matrix as one superoperator with each gate");
  EXPECT_EQ(*channel("amplitude_damping").taken_by("trajectories"),
            "as a jump drawn with the state's own probability, the state renormalised");
}

// The span borrows the characters, so the text has to outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FrontEnds, QasmAnswersTheTextItReceived) {
  // The annotation gives the reading a note; CRLF line ends and the trailing
  // blanks show that nothing is written again.
  const std::string bell =
      "OPENQASM 3.0;\r\ninclude \"stdgates.inc\";\r\nqubit[2] q;  \nbit[2] c;\n@other\nh q[0];\n"
      "cx q[0], q[1];\nc = measure q;\n";
  const auto reading = qasm::read(bell);
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  // The reader must really have produced notes, or the empty list expected from the front end
  // below would prove nothing.
  ASSERT_FALSE(reading->notes.empty());

  const auto imported = builtins().front_end("qasm")->read(bytes_of(bell));
  ASSERT_TRUE(imported.ok()) << imported.error().to_string();
  EXPECT_EQ(imported->qasm, bell);
  EXPECT_TRUE(imported->notes.empty());
  EXPECT_EQ(imported->info.dump(), R"({"form":"qasm"})");
}

TEST(FrontEnds, QasmAnswersTheReadersOwnDiagnostic) {
  const std::string text = "OPENQASM 3.0;\nqubit q";
  const auto expected = qasm::read(text);
  ASSERT_FALSE(expected.ok());
  // Making sure of a location first means that the equality below compares one, instead of two
  // diagnostics that both lack it.
  ASSERT_TRUE(expected.error().location().has_value());
  const auto answered = builtins().front_end("qasm")->read(bytes_of(text));
  ASSERT_FALSE(answered.ok());
  EXPECT_EQ(answered.error(), expected.error());
  EXPECT_EQ(answered.error().location()->line, 2u);
}

TEST(FrontEnds, ReadAndWriteRefusals) {
  const Registry& r = builtins();
  // Neither byte can occur in UTF-8. The refusal carries no location, since there is no text in
  // which to count lines.
  const std::uint8_t bom[] = {0xFF, 0xFE};
  const auto qasm = r.front_end("qasm")->read(bom);
  ASSERT_FALSE(qasm.ok());
  EXPECT_EQ(qasm.error().to_string(), "qasm is text, and this is not UTF-8 [Q700]");
  EXPECT_FALSE(qasm.error().location().has_value());
  // The bad byte stands between good ones, so checking just the start of the input would not be
  // enough.
  const std::uint8_t bad[] = {'q', 0xFF, 'x'};
  EXPECT_EQ(r.front_end("qir")->read(bad).error().message(), "qir is text, and this is not UTF-8");
  // jeff is bytes: the same bytes reach its reader, which answers for itself.
  const auto jeff = r.front_end("jeff")->read(bom);
  ASSERT_FALSE(jeff.ok());
  EXPECT_EQ(jeff.error(), formats::jeff::read(bom).error());
  EXPECT_TRUE(jeff.error().message().starts_with("not a jeff module: ")) << jeff.error().message();

  // An empty program is enough, because the profile is refused whatever the program holds.
  const qasm::Program program;
  EXPECT_EQ(r.front_end("jeff")->write(program, "base").error().to_string(),
            "a profile is QIR's; jeff takes none [Q720]");
  EXPECT_EQ(r.front_end("qasm")->write(program, "adaptive").error().message(), "a profile is QIR's; qasm takes none");
  EXPECT_EQ(r.front_end("qir")->write(program, "full").error().to_string(),
            "profile: full is not a QIR profile; the profiles are base and adaptive [Q720]");
  // A profile QIR has reaches the writer as that profile.
  const auto qir_bytes = [&](std::optional<std::string_view> profile) {
    return r.front_end("qir")->write(program, profile)->bytes;
  };
  EXPECT_EQ(qir_bytes("Base_Profile"),
            formats::write(formats::Format::Qir, program, formats::qir::Profile::Base)->bytes);
  // The two profiles must give different bytes, otherwise the equality above would hold even if
  // the profile were ignored.
  EXPECT_NE(qir_bytes("Base_Profile"),
            formats::write(formats::Format::Qir, program, formats::qir::Profile::Adaptive)->bytes);
  EXPECT_EQ(qir_bytes(std::nullopt), formats::write(formats::Format::Qir, program, std::nullopt)->bytes);
  // Even a profile QIR has is refused on jeff.
  EXPECT_EQ(r.front_end("jeff")->write(program, "adaptive").error().message(), "a profile is QIR's; jeff takes none");

  int binary = 0;
  for (const Entry& e : r.front_ends) binary += e.front_end()->binary();
  EXPECT_EQ(binary, 1);
  EXPECT_TRUE(r.front_end("jeff")->binary());
  EXPECT_EQ(r.front_end("qir")->profiles(), (std::vector<std::string>{"base", "adaptive"}));
  EXPECT_TRUE(r.front_end("qasm")->profiles().empty());
  EXPECT_EQ(r.front_end("qasm")->extensions(), (std::vector<std::string>{"qasm", "inc"}));
  EXPECT_EQ(r.front_end("qasm")->title(), "OpenQASM 3");
}

}  // namespace
}  // namespace kiv_zuverur::engine::registry::builtin
