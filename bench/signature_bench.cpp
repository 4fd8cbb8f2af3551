// File signatures against plain CRC-32 passes over a generated 64 MB text file of lines of about
// 100 characters.
//
// Compares: the signature (one CRC per line, exclusive-ored) against one plain CRC-32 pass of our
// own over the same file (target: the signature costs at most 1.5 times the plain pass), and the
// plain pass against the system's `cksum` on the same file, which uses the same polynomial
// (target: at least half of cksum's throughput). cksum is run over eight copies of the file name
// in one call, so its start-up time hardly counts. The same two are also timed on one small file
// of about 190 bytes, where the fixed cost of a file shows: signing it should cost little more
// than the plain pass, which is mostly opening and reading it. All times are wall-clock times.
// Measured on the development machine (15 cores, shared with other builds at a load of 6 to 8;
// Release; file in the page cache; medians of 5, over six runs): signature 21.3 to 27.3 ms
// (2.3 to 2.9 GB/s), plain file pass 17.9 to 21.9 ms (2.9 to 3.5 GB/s), in-memory CRC 12.5 to
// 16.7 ms, cksum 10.3 to 12.8 ms a file (4.9 to 6.7 GB/s). So the signature costs 1.03 to 1.25
// times the plain pass, and the plain pass runs at about 0.6 of cksum's throughput (0.45 in the
// worst run, when cksum happened to run fastest). The small file: signature 4.1 us, plain pass
// 4.5 us.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_text_file.h"
#include "util/crc32.h"
#include "util/file_signature.h"

namespace {

const std::string &text_file() {
  static const std::string path = bench_text::make_file("ocmo_signature_bench.txt");
  return path;
}

int64_t file_bytes() { return static_cast<int64_t>(std::filesystem::file_size(text_file())); }

void BM_FileSignature(benchmark::State &state) {
  const std::string &path = text_file();
  for (auto _ : state) {
    orvex_file_ctrlno record{};
    orvex_create_file_signature(path.c_str(), &record);
    benchmark::DoNotOptimize(record.signature);
  }
  state.SetBytesProcessed(state.iterations() * file_bytes());
}

void BM_PlainCrcFilePass(benchmark::State &state) {
  const std::string &path = text_file();
  for (auto _ : state) benchmark::DoNotOptimize(cryp_getcrc_file(path.c_str()));
  state.SetBytesProcessed(state.iterations() * file_bytes());
}

void BM_Crc32InMemory(benchmark::State &state) {
  const std::string text = bench_text::make_text(bench_text::kDefaultBytes);
  for (auto _ : state) benchmark::DoNotOptimize(gen_crc32(text.data(), text.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

constexpr int kCksumCopies = 8;

void BM_SystemCksum(benchmark::State &state) {
  std::string command = "cksum";
  for (int i = 0; i < kCksumCopies; ++i) command += " '" + text_file() + "'";
  command += " > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cksum failed");
  state.SetBytesProcessed(state.iterations() * kCksumCopies * file_bytes());
}

// The fixed cost of a file: a file of about 190 bytes, the size of most database files, signed
// and, for the cost of opening and reading it, passed through the plain CRC.
constexpr size_t kSmallFileBytes = 190;

const std::string &small_file() {
  static const std::string path =
      bench_text::make_file("ocmo_signature_bench_small.txt", kSmallFileBytes);
  return path;
}

void BM_SmallFileSignature(benchmark::State &state) {
  const std::string &path = small_file();
  for (auto _ : state) {
    orvex_file_ctrlno record{};
    orvex_create_file_signature(path.c_str(), &record);
    benchmark::DoNotOptimize(record.signature);
  }
}

void BM_SmallFilePlainCrcPass(benchmark::State &state) {
  const std::string &path = small_file();
  for (auto _ : state) benchmark::DoNotOptimize(cryp_getcrc_file(path.c_str()));
}

BENCHMARK(BM_FileSignature)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCrcFilePass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crc32InMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SystemCksum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallFileSignature)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SmallFilePlainCrcPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
