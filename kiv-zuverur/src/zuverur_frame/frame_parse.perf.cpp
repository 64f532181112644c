// Reading and lowering a detector circuit: a distance-15 rotated
// surface-code memory experiment of 10,000 rounds (225 data qubits, 224
// measure qubits, noise after every gate and before every measurement),
// written here as text, then `parse`d; counted in lowered operations.
#include <benchmark/benchmark.h>

#include <string>

#include "zuverur_frame/zuverur_frame.hpp"

namespace {

// One check of the code with the data qubits it touches: four in the interior, two on an edge. Its
// centre lies between data qubits, so the coordinates are doubled to stay whole numbers.
struct Plaquette {
  int row2 = 0, col2 = 0;  // twice the coordinates
  bool x_type = false;
  std::vector<int> data;  // neighbouring data qubits, in the order the layers take them
};

// The memory text, written by hand in the shape of the usual generated ones.
std::string memory_text(int d, int rounds) {
  auto data_index = [&](int r, int c) { return r * d + c; };
  std::vector<Plaquette> plaquettes;
  for (int r = -1; r < d; ++r) {
    for (int c = -1; c < d; ++c) {
      // In C++ -1 % 2 is -1, not 1, so comparing with 0 gives the right type for r or c of -1 too.
      const bool x_type = (r + c) % 2 == 0;
      const bool top_or_bottom = r == -1 || r == d - 1, left_or_right = c == -1 || c == d - 1;
      // A corner position would touch a single data qubit. The edges keep X checks at top and
      // bottom and Z checks at the sides, so d = 15 gives 14 * 14 + 4 * 7 = 224 plaquettes.
      if (top_or_bottom && left_or_right) continue;
      if (top_or_bottom && !x_type) continue;
      if (left_or_right && x_type) continue;
      Plaquette p{2 * r + 1, 2 * c + 1, x_type, {}};
      const int corners[4][2] = {{r, c}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}};
      for (const auto& k : corners) {
        if (k[0] >= 0 && k[0] < d && k[1] >= 0 && k[1] < d) p.data.push_back(data_index(k[0], k[1]));
      }
      plaquettes.push_back(std::move(p));
    }
  }
  const int first_ancilla = d * d;
  const int ancillas = static_cast<int>(plaquettes.size());
  auto list = [](const std::vector<int>& qs) {
    std::string s;
    for (int q : qs) s += " " + std::to_string(q);
    return s;
  };
  std::vector<int> all_anc, x_anc, data;
  for (int i = 0; i < ancillas; ++i) {
    all_anc.push_back(first_ancilla + i);
    if (plaquettes[i].x_type) x_anc.push_back(first_ancilla + i);
  }
  for (int q = 0; q < d * d; ++q) data.push_back(q);
  auto round = [&](bool first) {
    std::string t;
    t += "H" + list(x_anc) + "\nDEPOLARIZE1(0.001)" + list(x_anc) + "\nTICK\n";
    for (int layer = 0; layer < 4; ++layer) {
      std::vector<int> pairs;
      for (int i = 0; i < ancillas; ++i) {
        const Plaquette& p = plaquettes[i];
        // Edge plaquettes hold two data qubits and sit out layers 2 and 3.
        if (layer >= static_cast<int>(p.data.size())) continue;
        const int a = first_ancilla + i, q = p.data[layer];
        // CX pairs are control then target: an X check controls its data qubits, a Z check is the
        // target of them.
        pairs.push_back(p.x_type ? a : q);
        pairs.push_back(p.x_type ? q : a);
      }
      t += "CX" + list(pairs) + "\nDEPOLARIZE2(0.001)" + list(pairs) + "\nTICK\n";
    }
    t += "H" + list(x_anc) + "\nDEPOLARIZE1(0.001)" + list(x_anc) + "\nTICK\n";
    t += "X_ERROR(0.001)" + list(all_anc) + "\nMR" + list(all_anc) + "\n";
    if (!first) t += "SHIFT_COORDS(0, 0, 1)\n";
    for (int i = 0; i < ancillas; ++i) {
      // The data qubits start in the Z basis, so the first X-check results are random and get no
      // detector.
      if (first && plaquettes[i].x_type) continue;
      // Results count back from the latest: with 224 ancillas, i = 0 is rec[-224] and i = 223 is
      // rec[-1]. The same ancilla one round earlier lies 224 further back.
      const int k = ancillas - i;
      t += "DETECTOR(" + std::to_string(plaquettes[i].col2) + ", " + std::to_string(plaquettes[i].row2) + ", 0) rec[-" +
           std::to_string(k) + "]";
      if (!first) t += " rec[-" + std::to_string(k + ancillas) + "]";
      t += "\n";
    }
    return t;
  };
  // The first round stands outside the block because its detectors have no earlier round to
  // compare with.
  std::string text = "R" + list(data) + list(all_anc) + "\nTICK\n" + round(true);
  text += "REPEAT " + std::to_string(rounds - 1) + " {\n" + round(false) + "}\n";
  text += "X_ERROR(0.001)" + list(data) + "\nM" + list(data) + "\n";
  std::string logical = "OBSERVABLE_INCLUDE(0)";
  // The logical Z is row 0 of the final data readout: rec[-225] to rec[-211] for d = 15.
  for (int c = 0; c < d; ++c) logical += " rec[-" + std::to_string(d * d - c) + "]";
  return text + logical + "\n";
}

void BM_ParseMemory(benchmark::State& state) {
  // The text is built before the timed loop, so the time covers parsing alone.
  const std::string text = memory_text(15, static_cast<int>(state.range(0)));
  std::int64_t ops = 0;
  for (auto _ : state) {
    auto circuit = kiv_zuverur::zuverur_frame::parse(text);
    if (!circuit) {
      state.SkipWithError(circuit.error().display().c_str());
      break;
    }
    ops += static_cast<std::int64_t>(circuit->ops.size());
    benchmark::DoNotOptimize(circuit->ops.data());
  }
  state.SetItemsProcessed(ops);
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseMemory)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
