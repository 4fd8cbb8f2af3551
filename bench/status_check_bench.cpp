// The status check over a database of 100,000 small files with a matching, signed QA list.
//
// Targets, with the files in the page cache: the check in signature mode 0 (one file-status call
// per file) costs at most twice `find DIR -type f -printf '%s %T@\n'` over the same files, and
// the check in signature mode 2 (every file read in full and signed) costs at most the mode-0
// time plus 1.5 times the bytes read divided by the signature throughput. The throughput is
// given two ways: that of one large file (orvex_create_file_signature over 64 MB), and that of
// the same 100,000 small files signed one by one (orvex_validate_file_signature in a loop),
// which includes the opening of every file. After the benchmarks, a summary prints the best of
// five timings of each and both bounds.
//
// Measured (Release, 15-core development machine shared with other builds, files in /tmp, best
// of five): find 262 ms; mode 0 252 ms, 0.96 times find (target met); mode 2 3,841 ms over
// 18.8 MB. The signature of one large file runs at 3.3 GB/s, which would bound mode 2 at 261 ms
// (not met); signing the same small files one by one runs at 5.2 MB/s (about 39 us a file, of
// which opening and reading the file is about 6 us), which bounds mode 2 at 5,688 ms (met). The
// cost of mode 2 is the fixed per-file cost of the signature routine, not the bytes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/ocmo_vscan.h"
#include "bench_text_file.h"
#include "tool/status_check.h"
#include "util/calendar.h"
#include "util/crc32.h"
#include "util/file_signature.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;
constexpr int kFolders = 100; // files are spread over folders of 1,000

const char *const kQaHead = "=MAX_RECORD_LENGTH 400\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                            " SNAME____ SPOSMARK EPOSMARK REPTYPE\n"
                            " FNAME     \"\"       \"|\"      CHAR\n"
                            " SIZE      \"|\"      \"|\"      CHAR\n"
                            " UTC       \"|\"      \"|\"      CHAR\n"
                            " SIGNATURE \"|\"      \"|\"      CHAR\n=END\n";

// The file's text with a control record that carries the signature of the other lines.
std::string signed_text(const std::string &body, uint32_t *signature) {
  Crc32XorSum sum(ORVEX_FILE_LINE_MAX);
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find('\n', at);
    end = end == std::string::npos ? body.size() : end + 1;
    sum.add(body.data() + at, end - at);
    at = end;
  }
  orvex_file_ctrlno rec{};
  rec.ctrlno = rec.seqno = 1;
  rec.created = rec.last_modified = 20260101;
  rec.signature = sum.value() ? sum.value() : ORVEX_FILE_SIGNATURE_FOR_ZERO;
  *signature = rec.signature;
  char line[ORVEX_FILE_CTRLNO_RECORD_SIZE];
  format_orvex_file_ctrlno_record(line, &rec);
  return std::string(line) + "\n" + body;
}

struct BenchDb {
  fs::path root;
  std::string cdi, cdu;
  int64_t bytes = 0; // of the listed files
};

// Made once per run (a database left complete by an earlier run, as its marker file says, is
// used again) and removed at the end of the run.
const BenchDb &bench_db() {
  static const BenchDb db = [] {
    BenchDb d;
    d.root = fs::temp_directory_path() / "ocmo_status_check_bench";
    d.cdi = (d.root / "cmo_cdi").string();
    d.cdu = (d.root / "cmo_cdu").string();
    const fs::path marker = d.root / "complete";
    const bool ready = fs::exists(marker);
    if (!ready) fs::remove_all(d.root);
    std::string qa = kQaHead;
    for (int i = 0; i < kFiles; ++i) {
      const bool in_cdi = i % 2 == 0;
      char entry[64];
      std::snprintf(entry, sizeof entry, "%s/g%02d/f%06d.%s", in_cdi ? "cmo_cdi" : "cmo_cdu",
                    i % kFolders, i, in_cdi ? "cdi" : "cdu");
      const fs::path path = d.root / entry;
      const std::string body = "! bench file " + std::to_string(i) + "\nTRANCHE A BALANCE " +
                               std::to_string(1000000 + i * 7) +
                               " COUPON 4.50\nPOOL 1 BALANCE 100000000 WAC 5.75 WAM 357\n";
      uint32_t signature = 0;
      const std::string text = signed_text(body, &signature);
      if (!ready) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
      }
      struct stat st {};
      ::stat(path.c_str(), &st);
      d.bytes += st.st_size;
      qa += "file=" + std::string(entry) + "|size=" + std::to_string(st.st_size) +
            "|utc=" + std::to_string(st.st_mtime) + "|signature=" + std::to_string(signature) +
            "|\n";
    }
    qa += "file=END|\n";
    if (!ready) {
      uint32_t ignored = 0;
      std::ofstream(d.root / "cmo_cdu" / "cmostat.qa", std::ios::binary)
          << signed_text(qa, &ignored);
      std::ofstream(marker) << "ok\n";
    }
    return d;
  }();
  return db;
}

double seconds_of(void (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run_find() {
  const std::string cmd =
      "find '" + bench_db().root.string() + "' -type f -printf '%s %T@\\n' >/dev/null";
  if (std::system(cmd.c_str()) != 0) std::abort();
}

void run_check(int32_t signature_mode) {
  const BenchDb &d = bench_db();
  OCMOVSCAN *s = ocmo_vscan_init(d.cdi.c_str(), d.cdu.c_str());
  s->vscan_rpt_path = d.root.c_str();
  s->vscan_check_signature = signature_mode;
  s->vscan_check_ver = 0;
  s->vscan_verbose = 0;
  s->vscan_keep_case = 1;
  const int32_t rc = ocmo_vscan_check(s);
  const int32_t lines = s->vscan_err_file_cnt;
  ocmo_vscan_free(&s);
  if (rc != 0 || lines != 0) {
    std::fprintf(stderr, "check failed: %d with %d lines\n", rc, lines);
    std::abort();
  }
}

void run_check_mode0() { run_check(0); }
void run_check_mode2() { run_check(2); }

// The signatures of the listed files one by one, as mode 2 checks them.
void run_signature_loop() {
  const BenchDb &d = bench_db();
  char path[512];
  for (int i = 0; i < kFiles; ++i) {
    const bool in_cdi = i % 2 == 0;
    std::snprintf(path, sizeof path, "%s/g%02d/f%06d.%s", in_cdi ? d.cdi.c_str() : d.cdu.c_str(),
                  i % kFolders, i, in_cdi ? "cdi" : "cdu");
    if (orvex_validate_file_signature(path, 0) != ORVEX_FILE_SIGNATURE_OK) std::abort();
  }
}

const std::string &large_file() {
  static const std::string path = bench_text::make_file("ocmo_status_check_bench_large.txt");
  return path;
}

void run_large_signature() {
  orvex_file_ctrlno record{};
  orvex_create_file_signature(large_file().c_str(), &record);
  benchmark::DoNotOptimize(record.signature);
}

void BM_Find(benchmark::State &state) {
  for (auto _ : state) run_find();
}
void BM_CheckSignatureMode0(benchmark::State &state) {
  for (auto _ : state) run_check_mode0();
  state.SetItemsProcessed(state.iterations() * kFiles);
}
void BM_CheckSignatureMode2(benchmark::State &state) {
  for (auto _ : state) run_check_mode2();
  state.SetBytesProcessed(state.iterations() * bench_db().bytes);
}
void BM_SignatureOfEachFile(benchmark::State &state) {
  for (auto _ : state) run_signature_loop();
  state.SetBytesProcessed(state.iterations() * bench_db().bytes);
}

BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CheckSignatureMode0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CheckSignatureMode2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SignatureOfEachFile)->Unit(benchmark::kMillisecond)->Iterations(3);

double best_of(int n, void (*work)()) {
  double best = 1e99;
  for (int i = 0; i < n; ++i) best = std::min(best, seconds_of(work));
  return best;
}

// Best-of-five timings and the two bounds.
void print_summary() {
  const BenchDb &d = bench_db();
  run_find();
  run_check_mode2(); // warms the cache with every byte
  const double find_s = best_of(5, run_find);
  const double mode0_s = best_of(5, run_check_mode0);
  const double mode2_s = best_of(5, run_check_mode2);
  const double each_s = best_of(5, run_signature_loop);
  run_large_signature();
  const double large_s = best_of(5, run_large_signature);
  const double large_bytes = static_cast<double>(fs::file_size(large_file()));
  const double large_rate = large_bytes / large_s;
  const double small_rate = static_cast<double>(d.bytes) / each_s;
  const double bytes = static_cast<double>(d.bytes);
  std::printf("\nstatus check over %d files, %.1f MB listed (best of 5):\n", kFiles, bytes / 1e6);
  std::printf("  find -printf            %8.1f ms\n", find_s * 1e3);
  std::printf("  check, signature mode 0 %8.1f ms  = %.2f x find (target <= 2)\n", mode0_s * 1e3,
              mode0_s / find_s);
  std::printf("  check, signature mode 2 %8.1f ms\n", mode2_s * 1e3);
  std::printf(
      "  signature throughput: one large file %.0f MB/s; the small files one by one %.1f MB/s\n",
      large_rate / 1e6, small_rate / 1e6);
  std::printf("  bound with the large-file throughput: %.1f ms -> %s\n",
              (mode0_s + 1.5 * bytes / large_rate) * 1e3,
              mode2_s <= mode0_s + 1.5 * bytes / large_rate ? "met" : "NOT met");
  std::printf("  bound with the small-file throughput: %.1f ms -> %s\n",
              (mode0_s + 1.5 * bytes / small_rate) * 1e3,
              mode2_s <= mode0_s + 1.5 * bytes / small_rate ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  bench_db();
  run_find();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  fs::remove_all(bench_db().root);
  fs::remove(large_file());
  return 0;
}
