#include "data_files.hpp"

#include <algorithm>
#include <string>

namespace kiv_zuverur::data_files {

namespace {

bool name_before(const File& file, std::string_view name) { return file.name < name; }

}  // namespace

const File* find(std::string_view name) {
  const std::span<const File> files = all();
  const auto at = std::lower_bound(files.begin(), files.end(), name, name_before);
  return at != files.end() && at->name == name ? &*at : nullptr;
}

std::span<const File> under(std::string_view folder) {
  // Every name with this prefix sorts after the prefix itself and before
  // the prefix with its slash raised to the next byte, '0'.
  const std::string first = std::string(folder) + '/';
  const std::string past = std::string(folder) + '0';
  const std::span<const File> files = all();
  const auto begin = std::lower_bound(files.begin(), files.end(), std::string_view(first), name_before);
  const auto end = std::lower_bound(begin, files.end(), std::string_view(past), name_before);
  return files.subspan(static_cast<std::size_t>(begin - files.begin()), static_cast<std::size_t>(end - begin));
}

}  // namespace kiv_zuverur::data_files
