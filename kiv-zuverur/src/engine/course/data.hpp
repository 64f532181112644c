// The texts of the built-in course "circuits" as this executable carries
// them in its data files: the course document, one row per lesson and the
// two interface string documents.
#pragma once

#include "engine/course/mod.hpp"

namespace kiv_zuverur::engine::course::data {

const Embedded& builtin();

}  // namespace kiv_zuverur::engine::course::data
