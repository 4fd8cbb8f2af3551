// Reading an LZ4-compressed file through the input layer against the lz4 tool's own
// decompression, `lz4 -dc FILE > /dev/null`, on the same file: a generated 64 MB text of lines of
// about 100 characters compressed by the lz4 tool with its defaults. Target: the layer costs no
// more than 1.5 times the tool. Wall-clock times.
// Measured on the development machine (15 cores, shared with other builds; Release; files in the
// page cache; medians of 5; the 64 MB text compresses to 43 MB): layer 79.3 ms (0.81 GB/s of
// decompressed data), lz4 -dc 85.7 ms (0.75 GB/s): the layer costs 0.93 times the tool.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_text_file.h"
#include "util/lz4_input.h"

namespace {

constexpr size_t kReadSize = 65536; // what the input layer asks for

struct Files {
  std::string text, compressed;
  int64_t text_bytes = 0;
};

const Files &files() {
  static const Files f = [] {
    Files made;
    made.text = bench_text::make_file("ocmo_lz4_bench.txt");
    made.compressed = made.text + ".lz4";
    const std::string command = "lz4 -q -f '" + made.text + "' '" + made.compressed + "'";
    if (std::system(command.c_str()) != 0) made.compressed.clear();
    made.text_bytes = static_cast<int64_t>(std::filesystem::file_size(made.text));
    return made;
  }();
  return f;
}

void BM_Lz4LayerRead(benchmark::State &state) {
  const Files &f = files();
  std::vector<char> buffer(kReadSize);
  for (auto _ : state) {
    FILE *fp = std::fopen(f.compressed.c_str(), "rb");
    orvexsys_lz4_state *lz4 = nullptr;
    if (!fp || orvexsys_lz4_init(fp, &lz4, nullptr) != 1 || !lz4) {
      state.SkipWithError("cannot open the compressed file");
      if (fp) std::fclose(fp);
      break;
    }
    size_t total = 0, got;
    while ((got = orvexsys_lz4_fread(buffer.data(), 1, kReadSize, fp, lz4, nullptr, nullptr)) > 0)
      total += got;
    benchmark::DoNotOptimize(total);
    orvexsys_lz4_free(&lz4, nullptr);
    std::fclose(fp);
  }
  state.SetBytesProcessed(state.iterations() * f.text_bytes);
}

void BM_Lz4ToolDecompress(benchmark::State &state) {
  const Files &f = files();
  const std::string command = "lz4 -dc '" + f.compressed + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("lz4 -dc failed");
  state.SetBytesProcessed(state.iterations() * f.text_bytes);
}

BENCHMARK(BM_Lz4LayerRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4ToolDecompress)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
