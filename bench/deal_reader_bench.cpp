// The deal record reader and the cursor primitives over a generated deal file of 100,000
// records (mixed case, continuation lines, comments and one-line macro references), read from a
// cached buffer (a stream over memory, so that no disk time is measured), against a plain
// newline scan with memchr over the same buffer in the same run. Target: the reader's bytes per
// second are at least a third of the scan's. The reader also allocates nothing per record: the
// deal's allocations during the timed loop are counted through its allocator hook and reported
// as allocs_per_record.
// Measured on the development machine (15 cores shared with other builds, so single runs vary
// by half; Release; medians of 9, pinned to one core, memchr in the same run; the text is 5.2
// MB): memchr scan 0.68 to 0.70 ms, reader and tokeniser 4.7 to 5.0 ms (5.2 to 5.3 ms before the
// macro expansion scanned with sixteen-byte steps and compared names in place; 6.5 ms the reader
// before that), allocs_per_record 0. That is about a seventh of the scan's rate, not the third
// aimed at. By instruction counts (callgrind, one pass) a record costs about 1020 instructions:
// the three numbers a record about 265, the words, blanks and this loop's dispatch about 300,
// the line reader about 145 a line, the record's assembly with its as-read copy and upper-casing
// about 175, the macro expansion of one record in five about 72 (it was 80; what it saved is
// mostly time, not instructions: the library's wide scans of a record just stored sixteen bytes
// at a time waited on those stores). The stream costs no instructions to speak of but about 7%
// of the time: fmemopen's read is where the text is first brought in from memory, a cost that
// any input of 5.2 MB pays once (the engine's memory bodies hold at most 64 KB, so the stream
// stays). The reading is bound by the chain through the cursor: each token's end decides where
// the next one starts, and the branches that find it predict well, so work taken off that chain
// pays and work made branch-free but put on it (a vector word scan, a branch-free first blank)
// was measured slower.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "deal/deal.h"
#include "deal/input_files.h"
#include "deal/macros.h"
#include "deal/record_reader.h"
#include "parser/file_start.h"
#include "parser/numbers.h"
#include "parser/parse_cursor.h"

namespace {

constexpr int kRecords = 100000;

// The deal file: each group of five records holds a mixed-case tranche line with a macro
// reference, a pool line continued on a second line, a comment, an upper-case record of numbers
// and a lower-case definition.
const std::string &deal_text() {
  static const std::string text = [] {
    std::string t;
    t.reserve(static_cast<size_t>(kRecords) * 60);
    char line[256];
    for (int i = 0; i < kRecords / 5; ++i) {
      std::snprintf(line, sizeof line,
                    "Tranche \"A%d\" Balance 1,234,%03d.89 Coupon 5.25%% Floater {#IDX} Pays\n",
                    i, i % 1000);
      t += line;
      std::snprintf(line, sizeof line,
                    "  POOL %d wac 6.125 wam 357 _\n     age %d factor 0.98765 servicing 0.25\n",
                    i, i % 360);
      t += line;
      t += "! a comment line that the parser passes over\n";
      std::snprintf(line, sizeof line, "CASHFLOW %d 100.5 200.25 300 400.125 500\n", i);
      t += line;
      t += "define #var_one = some_value + other_value\n";
    }
    return t;
  }();
  return text;
}

struct CountingHook {
  long allocations = 0;
};

// The deal's allocator hook: serves every block from the C heap and counts the allocations.
void *counting_hook(void *arg, void *old_block, int32_t, int32_t new_size, int zero_fill, int) {
  if (new_size == 0) {
    std::free(old_block);
    return nullptr;
  }
  ++static_cast<CountingHook *>(arg)->allocations;
  if (old_block) return std::realloc(old_block, static_cast<size_t>(new_size));
  return zero_fill ? std::calloc(1, static_cast<size_t>(new_size))
                   : std::malloc(static_cast<size_t>(new_size));
}

// Walks the record with the primitives: numbers with pars_dbl, words with cm_pars_word.
int tokenise(cmop deal) {
  int tokens = 0;
  while (pars_data_remains(deal)) {
    const char c = *deal->rec_cursor;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      benchmark::DoNotOptimize(pars_dbl(deal));
    } else if (cm_is_word_char(c)) {
      cm_pars_word(deal, nullptr, CMO_REC_MAXLEN, 0);
    } else {
      ++deal->rec_cursor;
    }
    ++tokens;
  }
  return tokens;
}

void BM_MemchrLineScan(benchmark::State &state) {
  const std::string &text = deal_text();
  for (auto _ : state) {
    long lines = 0;
    const char *p = text.data(), *end = p + text.size();
    while ((p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
      ++lines;
      ++p;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_DealReaderTokenise(benchmark::State &state) {
  std::string &text = const_cast<std::string &>(deal_text());
  CountingHook counter;
  orvexsys_hooks hooks{&counting_hook, &counter};
  cmoerr error_record;
  error_record.errchk_level = 1;
  cmoenv env;
  long records = 0, allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      cmo deal;
      deal.errp = &error_record;
      deal.envp = &env;
      deal.matriarch = &deal;
      deal.ctx = {&cmo_orvexsys_errdie, &deal, &hooks};
      cmo_macro *m = cm_get_macro_by_name(&deal, "#IDX", 1);
      const char *content[] = {"libor_1mo + 0.35"};
      cm_set_macro_contents(&deal, m, 1, content);
      auto *file = static_cast<orvexfile *>(
          orvexsys_sizemalloc_exact(sizeof(orvexfile), &deal.ctx, nullptr));
      file->fp = fmemopen(text.data(), text.size(), "r");
      cmo_pars_file_start(&deal, "BENCH.CDI", file, CMO_PARSE_DEAL_FILE, nullptr);
      // The first record makes the buffers that every later record reuses.
      cm_rdrec_v3(&deal, 1, 3, nullptr);
      tokenise(&deal);
      const long before = counter.allocations;
      long n = 1;
      state.ResumeTiming();
      while (cm_rdrec_v3(&deal, 1, 3, nullptr) == 0) {
        tokenise(&deal);
        ++n;
      }
      state.PauseTiming();
      allocations += counter.allocations - before;
      records += n;
      cmo_orvexfile_free(&deal, &file);
      deal.rec_file = nullptr;
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["records"] = static_cast<double>(records) / static_cast<double>(state.iterations());
  state.counters["allocs_per_record"] =
      records ? static_cast<double>(allocations) / static_cast<double>(records) : 0.0;
}

BENCHMARK(BM_MemchrLineScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DealReaderTokenise)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
