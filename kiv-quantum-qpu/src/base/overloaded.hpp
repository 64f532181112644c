// One visitor made of several lambdas, for std::visit over the library's
// variants.
#pragma once

namespace kiv_zuverur_qpu {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace kiv_zuverur_qpu
