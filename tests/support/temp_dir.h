// A scratch directory for tests that read files: made empty under the system's temporary
// directory and removed with everything in it when the test ends. The name carries the process
// id, so that test programs sharing a fixture can run side by side.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

struct TempDir {
  std::filesystem::path dir;
  explicit TempDir(const char *name)
      : dir(std::filesystem::temp_directory_path() /
            (std::string(name) + "." + std::to_string(getpid()))) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~TempDir() { std::filesystem::remove_all(dir); }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // Writes the file (and the directories on its way); its path.
  std::string put(const std::string &name, const std::string &text) const {
    const std::filesystem::path p = dir / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string path(const std::string &name) const { return (dir / name).string(); }
};
