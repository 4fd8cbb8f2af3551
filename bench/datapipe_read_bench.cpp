// Reading a delimited datapipe file against the system's awk doing the same job: a generated
// file of 1,000,000 line records of ten '|'-delimited fields (integers, doubles, a date, texts
// and a one-character field), of which one numeric field is summed. The datapipe decodes every
// field of every record into its typed value; `awk -F'|' '{s += $3} END {print s}'` splits each
// line and converts only the one field. Target: the datapipe is at least as fast as awk.
// Wall-clock times; the file (71 MB) is in the page cache after the first pass.
// Measured on the development machine (15 cores shared with other builds; Release; medians of
// 5; awk is mawk 1.3.4): datapipe 182 ms, awk 243 ms (a second, busier run: 254 ms and 346 ms).
// Before the read path was tuned the datapipe took 1058 ms against awk's 270 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "datapipe/datapipe.h"

namespace {

constexpr int kRecords = 1000000;

const char *const kFormat =
    "=MAX_RECORD_LENGTH 200\n"
    "=END_WITH_NEWLINE\n"
    "=SOFT_FLDPOS\n"
    "=FORMAT\n"
    " SNAME___ SPOSMARK EPOSMARK LENGTH REPTYPE___\n"
    " ID       \"\"       \"|\"          10 INT\n"
    " NAME     :\"|\"     \"|\"          16 CHAR\n"
    " BAL      :\"|\"     \"|\"          16 FLOAT\n"
    " RATE     :\"|\"     \"|\"          10 FLOAT\n"
    " ISSUED   :\"|\"     \"|\"           8 YYYYMMDD\n"
    " CODE     :\"|\"     \"|\"           1 CHAR\n"
    " TERM     :\"|\"     \"|\"           5 INT\n"
    " CITY     :\"|\"     \"|\"          16 CHAR\n"
    " AMT      :\"|\"     \"|\"          16 FLOAT\n"
    " NOTE     :\"|\"     \"|\"          24 CHAR\n"
    "=END\n";

struct Files {
  std::string data, format;
};

// Writes the data and format files once per run; the content is deterministic.
const Files &files() {
  static const Files f = [] {
    Files made;
    const auto dir = std::filesystem::temp_directory_path();
    made.data = (dir / "ocmo_dp_read_bench.dat").string();
    made.format = (dir / "ocmo_dp_read_bench.fmt").string();
    FILE *fmt = std::fopen(made.format.c_str(), "w");
    std::fputs(kFormat, fmt);
    std::fclose(fmt);
    static const char *const names[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"};
    static const char *const cities[] = {"BOSTON", "CHICAGO", "DENVER", "HOUSTON", "SEATTLE"};
    FILE *out = std::fopen(made.data.c_str(), "w");
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      return state;
    };
    for (int i = 0; i < kRecords; ++i) {
      const uint64_t r = next();
      std::fprintf(out, "%d|%s%d|%.2f|%.4f|%d|%c|%d|%s|%.2f|note %d\n", i, names[r % 6],
                   static_cast<int>(r % 1000), static_cast<double>(r % 10000000) / 100.0,
                   static_cast<double>(r % 90000) / 10000.0,
                   20000101 + static_cast<int>(r % 12) * 100 + static_cast<int>(r % 28),
                   static_cast<char>('A' + r % 26), static_cast<int>(r % 360), cities[r % 5],
                   static_cast<double>(r % 100000) / 10.0, static_cast<int>(r % 777));
    }
    std::fclose(out);
    return made;
  }();
  return f;
}

void BM_DatapipeSum(benchmark::State &state) {
  const Files &f = files();
  double sum = 0;
  for (auto _ : state) {
    dpp dp = dp_open_datapipe(f.data.c_str(), DP_READ, f.format.c_str(), DP_FMT_FILE,
                              dp_default_msg_fcn, nullptr);
    if (!dp) {
      state.SkipWithError("open failed");
      return;
    }
    const int32_t bal = dp_fldname_to_fldno(dp, "BAL");
    sum = 0;
    int32_t n = 0;
    while (dp_read_datapipe(dp) == 0) {
      sum += dp_fld_dblval(dp, bal, nullptr);
      ++n;
    }
    dp_close_datapipe(&dp);
    if (n != kRecords) state.SkipWithError("short read");
    benchmark::DoNotOptimize(sum);
  }
  state.counters["sum"] = sum;
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DatapipeSum)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AwkSum(benchmark::State &state) {
  const Files &f = files();
  const std::string command =
      "awk -F'|' '{s += $3} END {printf \"%.2f\\n\", s}' '" + f.data + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("awk failed");
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AwkSum)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
