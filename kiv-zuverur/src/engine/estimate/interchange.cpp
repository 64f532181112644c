#include "engine/estimate/interchange.hpp"

namespace kiv_zuverur::engine::estimate::interchange {

// least form: the document readers come with the documents' own checks.
Result<Imported> read_counts(const json::Json&) {
  return Error{"logical-counts documents are not read yet [QE07]"};
}

// least form: the document readers come with the documents' own checks.
Result<Imported> read_routine(const json::Json&) { return Error{"routine documents are not read yet [QE07]"}; }

}  // namespace kiv_zuverur::engine::estimate::interchange
