// The deal record reader and the cursor primitives over a generated deal file of 100,000
// records (mixed case, continuation lines, comments and one-line macro references), read from a
// cached buffer (a stream over memory, so that no disk time is measured), against a plain
// newline scan with memchr over the same buffer in the same run. Target: the reader's bytes per
// second are at least a third of the scan's. The reader also allocates nothing per record: the
// deal's allocations during the timed loop are counted through its allocator hook and reported
// as allocs_per_record.
// Two more programs split the time between the two layers: the record reader alone (every
// record read, its text not walked) and the primitives alone (the same records, read before the
// timing, walked in place).
// Measured on the development machine (15 cores shared with other builds, so single runs vary
// by a tenth or more; Release; medians of 9, pinned to one core; the text is 5.2 MB): memchr
// scan 0.65 to 0.68 ms, so a third of its rate is 1.96 to 2.04 ms; reader and tokeniser 4.6 to
// 5.1 ms (about a seventh; 6.5 ms before the line reader's bulk copy, the three-digit decimal
// table and the in-place macro scan), the reader alone 2.2 to 2.35 ms, the primitives alone 2.5
// to 2.7 ms, allocs_per_record 0. Each layer alone takes more than the whole time a third of
// the scan's rate allows, so the target is out of reach of this design: the parsers walk the
// record with one call per token (skip the blanks, look, read a word or a number), with no
// token list, and numbers sum their decimals digit by digit. With the numbers merely skipped as
// words the primitives still take 2.4 ms. Without the as-read copy and upper-casing the reader
// takes 1.9 ms. By instruction counts (callgrind, one pass) a record costs about 1020
// instructions: the three numbers a record about 265, the words, blanks and this loop's
// dispatch about 300, the line reader about 145 a line, the record's assembly with its as-read
// copy and upper-casing about 175, the macro expansion of one record in five about 72. The
// stream costs few instructions but about 7% of the time: fmemopen's read is where the text is
// first brought in from memory, a cost any input of 5.2 MB pays once. The reading is bound by
// the chain through the cursor: each token's end decides where the next one starts, and the
// branches that find it predict well, so work taken off that chain pays and work made
// branch-free but put on it (a vector word scan, a branch-free first blank) was measured
// slower.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deal/record/deal.h"
#include "deal/input/input_files.h"
#include "deal/input/macros.h"
#include "deal/input/record_reader.h"
#include "parser/driver/file_start.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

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

// A deal reading the deal text from a stream over memory, with the macro #IDX defined; its
// allocations go through the counting hook.
struct BenchDeal {
  CountingHook counter;
  orvexsys_hooks hooks{&counting_hook, &counter};
  cmoerr error_record;
  cmoenv env;
  cmo deal;
  orvexfile *file = nullptr;
  BenchDeal() {
    error_record.errchk_level = 1;
    deal.errp = &error_record;
    deal.envp = &env;
    deal.matriarch = &deal;
    deal.ctx = {&cmo_orvexsys_errdie, &deal, &hooks};
    cmo_macro *m = cm_get_macro_by_name(&deal, "#IDX", 1);
    const char *content[] = {"libor_1mo + 0.35"};
    cm_set_macro_contents(&deal, m, 1, content);
    std::string &text = const_cast<std::string &>(deal_text());
    file =
        static_cast<orvexfile *>(orvexsys_sizemalloc_exact(sizeof(orvexfile), &deal.ctx, nullptr));
    file->fp = fmemopen(text.data(), text.size(), "r");
    cmo_pars_file_start(&deal, "BENCH.CDI", file, CMO_PARSE_DEAL_FILE, nullptr);
  }
  ~BenchDeal() {
    cmo_orvexfile_free(&deal, &file);
    deal.rec_file = nullptr;
  }
  BenchDeal(const BenchDeal &) = delete;
  BenchDeal &operator=(const BenchDeal &) = delete;
};

// Reads every record of the deal text and applies `each` to it; the reading after the first
// record (which makes the buffers every later record reuses) is timed.
template <class Each> void read_deal_text(benchmark::State &state, Each each) {
  long records = 0, allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      BenchDeal bench;
      cmop deal = &bench.deal;
      cm_rdrec_v3(deal, 1, 3, nullptr);
      each(deal);
      const long before = bench.counter.allocations;
      long n = 1;
      state.ResumeTiming();
      while (cm_rdrec_v3(deal, 1, 3, nullptr) == 0) {
        each(deal);
        ++n;
      }
      state.PauseTiming();
      allocations += bench.counter.allocations - before;
      records += n;
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(deal_text().size()));
  state.counters["records"] = static_cast<double>(records) / static_cast<double>(state.iterations());
  state.counters["allocs_per_record"] =
      records ? static_cast<double>(allocations) / static_cast<double>(records) : 0.0;
}

// What the target is set for: every record read and every token of it read.
void BM_DealReaderTokenise(benchmark::State &state) {
  read_deal_text(state, [](cmop deal) { tokenise(deal); });
}

// The record reader's share: the records read, their first character looked at.
void BM_DealReaderOnly(benchmark::State &state) {
  read_deal_text(state, [](cmop deal) { benchmark::DoNotOptimize(*deal->rec_cursor); });
}

// The primitives' share: the records read once before the timing, then only tokenised.
void BM_TokeniseOnly(benchmark::State &state) {
  std::string records;
  std::vector<size_t> starts;
  {
    BenchDeal bench;
    while (cm_rdrec_v3(&bench.deal, 1, 3, nullptr) == 0) {
      starts.push_back(records.size());
      records += bench.deal.rec_cursor;
      records += '\0';
    }
  }
  cmoerr error_record;
  cmo deal;
  deal.errp = &error_record;
  for (auto _ : state) {
    for (size_t start : starts) {
      deal.rec_cursor = records.data() + start;
      benchmark::DoNotOptimize(tokenise(&deal));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(deal_text().size()));
}

BENCHMARK(BM_MemchrLineScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DealReaderTokenise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DealReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokeniseOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
