// libFuzzer harness for the Cap'n Proto reader; not part of the build. Run by
// hand:
//
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined \
//     -I ../src ../src/engine/formats/capnp.cpp ../src/unicode.cpp ../src/result.cpp \
//     capnp_read.cpp -o capnp_read
//   ./capnp_read -max_total_time=120 -max_len=65536
//
// Beyond not crashing, it walks every struct and list it can reach (texts,
// numbers, bits, struct elements, nested slots) and checks that the budget
// only falls and that nothing is handed out deeper than the nesting bound.
// The walk reads every slot in several ways, so it stops after a slice of the
// budget to keep each input quick; the reader's own bound is the budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/formats/capnp.hpp"

namespace {

using namespace kiv_zuverur::engine::formats::capnp;

void walk_struct(const Message& message, const Struct& s, int fuel);

constexpr std::uint64_t kWalkWords = 1U << 16;

bool spent_enough(const Message& message) { return kTraversalBudget - message.budget() > kWalkWords; }

void walk_list(const Message& message, const List& list, int fuel) {
  if (fuel <= 0 || spent_enough(message)) return;
  (void)list.u8s();
  (void)list.u16s();
  (void)list.u32s();
  (void)list.u64s();
  (void)list.bits();
  (void)list.text();
  (void)list.texts();
  for (std::uint32_t i = 0; i < list.size() && i < 64; ++i) {
    if (auto e = list.element(i)) walk_struct(message, *e, fuel - 1);
    if (auto l = list.list_element(i); l && *l) walk_list(message, **l, fuel - 1);
  }
}

void walk_struct(const Message& message, const Struct& s, int fuel) {
  if (fuel <= 0 || spent_enough(message)) return;
  if (s.depth() > kMostDepth) std::abort();
  (void)s.u64(0);
  (void)s.f32(4);
  (void)s.bit(63);
  for (std::uint16_t k = 0; k < s.pointers() && k < 16; ++k) {
    const std::uint64_t before = message.budget();
    if (auto child = s.struct_field(k); child && *child) walk_struct(message, **child, fuel - 1);
    if (auto list = s.list_field(k); list && *list) walk_list(message, **list, fuel - 1);
    (void)s.get_text(k);
    if (message.budget() > before) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message = Message::open(std::span<const std::uint8_t>(data, size));
  if (!message) return 0;
  auto root = message->root();
  if (root) walk_struct(*message, *root, 200);
  return 0;
}
