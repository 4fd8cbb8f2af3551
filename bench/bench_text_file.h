// A large generated text file for the benchmarks of file signatures and compressed input: lines
// of about 100 characters in the manner of deal and update files (keywords, names, numbers),
// made once per run in the temporary directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bench_text {

constexpr size_t kDefaultBytes = size_t{64} << 20;

// The text itself: deterministic, so every run measures the same bytes.
inline std::string make_text(size_t bytes) {
  static const char *const words[] = {"TRANCHE", "BALANCE", "COUPON", "FLOATER", "CLASS", "POOL",
                                      "GROUP", "PAYDOWN", "ACCRUE", "INDEX", "LIBOR", "SOFR",
                                      "CAP", "FLOOR", "DEFINE", "SCHEDULE", "PRO_RATA", "SEQ"};
  std::string text;
  text.reserve(bytes + 128);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  std::string line;
  while (text.size() < bytes) {
    line.clear();
    const size_t target = 90 + next() % 21;
    while (line.size() < target) {
      const uint64_t r = next();
      if (r % 3 == 0)
        line += std::to_string(r % 100000000) + "." + std::to_string(r % 97);
      else
        line += words[r % (sizeof words / sizeof *words)];
      line += ' ';
    }
    line.resize(target);
    text += line;
    text += '\n';
  }
  return text;
}

// Writes the text to `name` in the temporary directory (once per process) and returns its path.
inline std::string make_file(const std::string &name, size_t bytes = kDefaultBytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) >= bytes) return path;
  const std::string text = make_text(bytes);
  FILE *fp = std::fopen(path.c_str(), "wb");
  if (!fp) return {};
  std::fwrite(text.data(), 1, text.size(), fp);
  std::fclose(fp);
  return path;
}

} // namespace bench_text
