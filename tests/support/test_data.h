// Where the test programs find their fixture files. The build writes the source tree's data
// folder into the file "ocmo_test_data_dir" beside each test program, so that the programs'
// objects do not carry the path of one checkout (they are then shared between checkouts by a
// compiler cache) and a program still finds its data when run by hand.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

inline const char *ocmo_test_data_dir() {
  static const std::string dir = [] {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    path = path.substr(0, path.rfind('/') + 1) + "ocmo_test_data_dir";
    std::string data;
    std::ifstream in(path);
    if (!std::getline(in, data) || data.empty()) {
      std::fprintf(stderr, "test data folder unknown: %s is missing\n", path.c_str());
      std::abort();
    }
    return data;
  }();
  return dir.c_str();
}

#define OCMO_TEST_DATA ocmo_test_data_dir()
