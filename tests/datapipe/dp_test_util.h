// Helpers shared by the datapipe tests: a message sink that keeps every message a handle
// delivers, and openers for formats given as lines and for data held in memory.
#pragma once

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datapipe/dp_internal.h"

struct MsgSink {
  std::vector<std::string> msgs;
  static void fcn(void *arg, const char *text) { static_cast<MsgSink *>(arg)->msgs.emplace_back(text); }
  bool has(const std::string &text) const {
    for (const auto &m : msgs)
      if (m == text) return true;
    return false;
  }
  std::string all() const {
    std::string s;
    for (const auto &m : msgs) s += m + "\n";
    return s;
  }
};

// The lines of a format as the caller's NULL-terminated array.
struct FmtLines {
  std::vector<std::string> text;
  std::vector<char *> ptrs;
  explicit FmtLines(std::vector<std::string> lines) : text(std::move(lines)) {
    for (auto &l : text) ptrs.push_back(l.data());
    ptrs.push_back(nullptr);
  }
  char **get() { return ptrs.data(); }
};

// A field line whose values start in the columns of the named header words.
inline std::string field_line(const std::string &header,
                              std::vector<std::pair<std::string, std::string>> values) {
  std::string line;
  for (const auto &[word, value] : values) {
    size_t at = 0;
    while ((at = header.find(word, at)) != std::string::npos) {
      if (at > 0 && header[at - 1] == ' ') break;
      ++at;
    }
    if (at == std::string::npos) continue;
    if (line.size() < at) line.resize(at, ' ');
    line.replace(at, std::min(value.size(), line.size() - at), value);
  }
  return line;
}

inline std::string test_data(const std::string &name) {
  return std::string(OCMO_TEST_DATA) + "/datapipe/" + name;
}

// A scratch file path for one test.
inline std::string scratch_path(const std::string &name) {
  // The process id keeps test programs that run at once (other builds, other checkouts) apart.
  return std::string(::testing::TempDir()) + "dp_" + std::to_string(::getpid()) + "_" + name;
}

// The whole content of a file, bytes as they are.
inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
