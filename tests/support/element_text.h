// An element file's text read by the program's own reader, from a file that holds it.
#pragma once

#include "common/element_file.h"
#include "common/files.h"

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace test_files {

struct ReadBack {
  std::string designator;
  ElementSet elements;
  std::optional<long long> secondOrbit;  // line 9's
};

inline ElementDamage ReadElementText(const std::string& text, ReadBack& read) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  LineReader reader;
  reader.fd = ::dup(::fileno(file));
  ::lseek(reader.fd, 0, SEEK_SET);
  std::fclose(file);
  return ReadElementFile(reader, read.designator, read.elements, read.secondOrbit);
}

}  // namespace test_files
