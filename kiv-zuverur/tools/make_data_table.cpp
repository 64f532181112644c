// Writes the source that carries the engine's data files in the library: each
// file's bytes as a string literal and a table of the files sorted by name,
// which `data_files` searches.
// Usage: make_data_table OUT.cpp DATA-FOLDER NAME...
// Each NAME is a file's path under DATA-FOLDER, written with forward slashes;
// it is the name the library looks the file up by.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "make_data_table: %s\n", why.c_str());
  std::exit(1);
}

std::string read_whole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A name is a relative path of plain parts: it goes into the source as it
// is, and a part such as ".." would name a file outside the folder.
bool plain_name(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  const bool plain_characters = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '/';
  });
  return plain_characters && name.find("//") == std::string::npos && name.find("./") == std::string::npos &&
         !name.starts_with(".");
}

// The bytes as a string literal, one piece per line of the file. Printable
// ASCII stays readable; every other byte is an octal escape, which never
// runs on into the character after it.
std::string literal(const std::string& bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') {
      out += "\\n\"";
      if (i + 1 < bytes.size()) out += "\n    \"";
      continue;
    }
    if (byte == '"' || byte == '\\' || byte == '?') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += static_cast<char>(byte);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  if (bytes.empty() || bytes.back() != '\n') out += '"';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: make_data_table OUT.cpp DATA-FOLDER NAME...");
  const std::string out_path = argv[1];
  const std::string folder = argv[2];
  std::vector<std::string> names(argv + 3, argv + argc);
  for (const std::string& name : names) {
    if (!plain_name(name)) fail("\"" + name + "\" is not a plain relative file name");
  }
  // Sorted by byte, as std::string_view compares, so the lookup can search.
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) fail("a file is named twice");

  std::ostringstream out;
  out << "// Written by make_data_table from the engine's data folder; not edited by hand.\n"
         "#include \"data_files.hpp\"\n\n"
         "namespace kiv_zuverur::data_files {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out << "// " << names[i] << "\nconstexpr char kFile" << i << "[] =\n    "
        << literal(read_whole(folder + "/" + names[i])) << ";\n\n";
  }
  out << "constexpr File kFiles[] = {\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out << "    {\"" << names[i] << "\", {kFile" << i << ", sizeof kFile" << i << " - 1}},\n";
  }
  if (names.empty()) out << "    {},\n";
  out << "};\n\n}  // namespace\n\n"
      << "std::span<const File> all() { return std::span<const File>(kFiles).first(" << names.size() << "); }\n\n"
      << "}  // namespace kiv_zuverur::data_files\n";

  // Written beside and renamed, so that an interrupted build leaves no half file.
  const std::string partial = out_path + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) fail("cannot write " + partial);
  }
  if (std::rename(partial.c_str(), out_path.c_str()) != 0) fail("cannot write " + out_path);
  return 0;
}
