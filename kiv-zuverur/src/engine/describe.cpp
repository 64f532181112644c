#include "engine/describe.hpp"

namespace kiv_zuverur::engine::describe {

Result<std::string> describe(const qasm::Program&) {
  // least form: the plain-language description is not built yet; it refuses
  // rather than describe a program wrongly. The built one never fails.
  return Error{"the plain-language description of programs is not built into this version yet"};
}

}  // namespace kiv_zuverur::engine::describe
