// The engine's data files (the course, the device library, the landscape
// examples) as the library carries them: their bytes are written into a
// generated source at build time from `kiv-zuverur/data/`, so nothing is read
// from disk when they are used. A file is named by its path under that
// folder, e.g. "course/course.json".
#pragma once

#include <span>
#include <string_view>

namespace kiv_zuverur::data_files {

struct File {
  std::string_view name;
  std::string_view bytes;
};

// Every carried file, sorted by name (byte order). Defined in the generated
// source.
std::span<const File> all();

// The file named exactly `name`, or null.
const File* find(std::string_view name);

// The files whose names start with `folder` and a slash, sorted by name:
// everything below that folder, at any depth.
std::span<const File> under(std::string_view folder);

}  // namespace kiv_zuverur::data_files
