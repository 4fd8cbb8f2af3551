// Reading a call recording in tests: its records as lines, after the format head the datapipe
// writes and the recording's three head records.
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> recorded_records(const std::string &path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  bool head = true;
  for (std::string line; std::getline(in, line);) {
    if (!head) out.push_back(line);
    if (line.rfind("=END", 0) == 0 && line.rfind("=END_", 0) != 0) head = false;
  }
  return out.size() >= 3 ? std::vector<std::string>(out.begin() + 3, out.end()) : out;
}

// The record of a file open, as the recorder writes it at level 0.
inline std::string open_file_record(const std::string &path) {
  return "===OPEN FILE===" + path + "===";
}
