// Malformed input driven through the datapipe's public entry points. Valid small files (format
// texts given as files, at the head of the data and as a caller's lines; fixed, variable-length,
// delimited, binary, enciphered and header-name data; files that carry their own key index;
// lookup tables; database names) are mutated with fixed seeds: cut at random lengths, bytes
// flipped, NULs and bytes above 127 put in, numbers in headers and records turned huge, negative
// or off by one, lines doubled, dropped or joined. Each mutant is opened, read to its end,
// positioned and searched, its format dumped and read back, and sorted, converted, split,
// clustered and merged through the data-file utilities; callers' values of any size and range are
// written and read back; random arguments go to the field, position and seek calls.
// Every outcome must be a result or a failure that delivered a message: no crash, no read out of
// bounds, no hang, no leak (also through the caller's allocator hook, with the sizes given), no
// file left open, no password in a message. Where the same text can be read two ways (from a
// file or from memory, with the data cache or without, loaded whole into the cache) both ways
// must give the same records.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "datapipe/database.h"
#include "datapipe/dp_test_util.h"
#include "support/tracking_hook.h"

namespace {

// The lowest free descriptor of the process. The system hands out the lowest free number, so a
// descriptor a handle leaves open takes it: compared before the open and after the close, it
// shows a file left open, at two system calls where a scan of /proc/self/fd takes dozens.
int lowest_free_fd() {
  static const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int fd = fcntl(probe, F_DUPFD_CLOEXEC, 0);
  if (fd >= 0) close(fd);
  return fd;
}

std::string write_bytes(const std::string &name, const std::string &bytes) {
  const std::string path = scratch_path(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The mutations of a text. Each takes one random step; a text may receive several.
struct Mutator {
  std::mt19937 rng;
  explicit Mutator(uint32_t seed) : rng(seed) {}

  size_t pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; }

  // Numbers a count, length or offset is turned into.
  std::string odd_number(const std::string &old) {
    static const char *const fixed[] = {"-1",
                                        "0",
                                        "1",
                                        "2147483647",
                                        "-2147483648",
                                        "2147483648",
                                        "99999999999999999999",
                                        "-99999",
                                        "65535",
                                        "65536",
                                        "1e308",
                                        "nan",
                                        "3.5",
                                        "00000000000000000000000000000000000001"};
    const size_t k = pick(std::size(fixed) + 2);
    if (k < std::size(fixed)) return fixed[k];
    const long long v = std::strtoll(old.substr(0, 12).c_str(), nullptr, 10);
    return std::to_string(k == std::size(fixed) ? v + 1 : v - 1);
  }

  void once(std::string &t) {
    static const char specials[] = {'\0', '\n', '\r', '\t', '|',    '"',    ':',    ',',
                                    '[',  ']',  '=',  ' ',  '!',    '-',    '.',    '9',
                                    'A',  'N',  '}',  '{',  '\x7f', '\x80', '\xff', '\xe9'};
    switch (pick(9)) {
    case 0: // cut
      t.resize(pick(t.size() + 1));
      break;
    case 1: // flip bits of a byte
      if (!t.empty()) t[pick(t.size())] ^= static_cast<char>(1u << pick(8));
      break;
    case 2: // put a special byte in
      t.insert(pick(t.size() + 1), 1, specials[pick(sizeof specials)]);
      break;
    case 3: // overwrite with a special byte
      if (!t.empty()) t[pick(t.size())] = specials[pick(sizeof specials)];
      break;
    case 4: // a number becomes an odd one
    {
      std::vector<size_t> starts;
      for (size_t i = 0; i < t.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(t[i])) &&
            (i == 0 || !std::isdigit(static_cast<unsigned char>(t[i - 1]))))
          starts.push_back(i);
      if (starts.empty()) break;
      const size_t s = starts[pick(starts.size())];
      size_t e = s;
      while (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e])))
        ++e;
      t.replace(s, e - s, odd_number(t.substr(s, e - s)));
      break;
    }
    case 5: // a line doubled
    case 6: // a line dropped
    {
      std::vector<size_t> starts{0};
      for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n') starts.push_back(i + 1);
      const size_t k = pick(starts.size());
      const size_t s = starts[k];
      const size_t e = k + 1 < starts.size() ? starts[k + 1] : t.size();
      const std::string line = t.substr(s, e - s);
      if (pick(2) == 0 || line.empty())
        t.insert(s, line);
      else
        t.erase(s, e - s);
      break;
    }
    case 7: // a line end removed
    {
      const size_t at = t.find('\n', pick(t.size() + 1));
      if (at != std::string::npos) t.erase(at, 1);
      break;
    }
    default: // a run of random bytes
    {
      const size_t at = pick(t.size() + 1);
      std::string run(1 + pick(8), ' ');
      for (char &c : run)
        c = static_cast<char>(pick(256));
      t.insert(at, run);
      break;
    }
    }
  }

  std::string mutate(std::string t) {
    const size_t steps = 1 + pick(3);
    for (size_t i = 0; i < steps; ++i)
      once(t);
    return t;
  }
};

// A text as a failure message shows it: line ends and bytes outside printable ASCII escaped.
std::string shown(const std::string &t) {
  std::string out;
  for (const char c : t) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (u < 32 || u > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// The values of the current record as text, so that two reads can be compared.
std::string render(dpp dp) {
  std::string out;
  for (int32_t f = 0; f < dp->nflds; ++f) {
    const dataval &v = dp->vals[f];
    char buf[64] = "NA";
    switch (v.kind) {
    case DPV_CHAR: std::snprintf(buf, sizeof buf, "%d", v.v.c); break;
    case DPV_INT: std::snprintf(buf, sizeof buf, "%d", v.v.i); break;
    case DPV_DATE: std::snprintf(buf, sizeof buf, "%d", v.v.date); break;
    case DPV_DOUBLE: std::snprintf(buf, sizeof buf, "%.17g", v.v.d); break;
    case DPV_STRING: out += v.v.s ? "[" + shown(v.v.s) + "]" : "NA"; break;
    case DPV_BINARY:
      out +=
          v.v.b ? shown(std::string(reinterpret_cast<const char *>(v.v.b), v.binary_length)) : "NA";
      break;
    default: break;
    }
    if (v.kind != DPV_STRING && v.kind != DPV_BINARY) out += buf;
    out += ';';
  }
  return out;
}

constexpr int kMaxReads = 5000; // far above any mutant's record count: more is a hang

// Reads to the end (or the first failure) and returns the records as text with the final read
// code; a failure must have delivered a message, and every field value must be readable.
std::string read_to_end(dpp dp, MsgSink &sink, const std::string &what) {
  std::string out;
  for (int i = 0; i < kMaxReads; ++i) {
    const size_t before = sink.msgs.size();
    const int32_t rc = dp_read_datapipe(dp);
    if (rc != 0) {
      EXPECT_TRUE(rc == 1 || rc == 2) << what << " read code " << rc;
      if (rc == 1) {
        EXPECT_GT(sink.msgs.size(), before) << what << ": a failed read said nothing";
      }
      return out + "rc=" + std::to_string(rc);
    }
    out += render(dp) + "\n";
    for (int32_t f = 0; f < dp->nflds; ++f)
      dp_fld_dblval(dp, f, nullptr);
  }
  ADD_FAILURE() << what << ": no end after " << kMaxReads << " reads";
  return out;
}

// The blocks of a datapipe go through the caller's allocator hook; a block handed back as of
// unknown size (0, as the expression language releases its handles) is not a mismatch.
struct SizedHook : TrackingHook {
  SizedHook() { zero_size_is_unknown = true; }
};

// Opens a datapipe, checks that a refused open said why, and closes it with no descriptor left.
// With a hook, every block goes through the caller's allocator hook, and all of them come back
// with the sizes they were given.
struct Opened {
  MsgSink sink;
  dpp dp = nullptr;
  int fds; // the lowest free descriptor before the open
  SizedHook *hook;
  orvexsys_hooks hooks{SizedHook::fcn, nullptr};
  orvexsys caller{nullptr, nullptr, &hooks};
  Opened(const char *datafn, int32_t mode, const void *fmt, int32_t kind, SizedHook *h = nullptr)
      : fds(lowest_free_fd()), hook(h) {
    hooks.arg = h;
    dp = dp_open_datapipe_orvexsysp(datafn, mode, fmt, kind, MsgSink::fcn, &sink,
                                    h ? &caller : nullptr);
    if (!dp) {
      EXPECT_FALSE(sink.msgs.empty()) << "a refused open said nothing";
    }
  }
  ~Opened() {
    dp_close_datapipe(&dp);
    EXPECT_EQ(lowest_free_fd(), fds) << "a descriptor stayed open";
    if (!hook) return;
    EXPECT_TRUE(hook->live.empty()) << hook->live.size() << " blocks not given back";
    EXPECT_EQ(hook->size_mismatches, 0) << "blocks given back with another size";
  }
};

std::string fixture(const std::string &name) { return slurp(test_data(name)); }

// The records of `full` without its last one (the final read code kept).
std::string without_last(const std::string &full) {
  const size_t code = full.rfind("rc=");
  if (code == std::string::npos || code == 0) return full;
  const size_t prev = full.rfind('\n', code - 2);
  return full.substr(0, prev == std::string::npos ? 0 : prev + 1) + full.substr(code);
}

// Memory has no file to pad a short last fixed record from: such a record is left out there (or
// the open refused when the size does not fit the record length), where a file reads it padded.
// Line records must come out the same.
void expect_same_as_file(const char *mem_datafn, const void *fmt, int32_t kind, bool lines,
                         const std::string &by_file, const std::string &what, int32_t qa = 0) {
  Opened o(mem_datafn, DP_READ_MEMSTR, fmt, kind);
  if (!o.dp && !lines) return;
  ASSERT_NE(o.dp, nullptr) << what << ": memory refuses what the file takes\n" << o.sink.all();
  dp_set_qa_mode(o.dp, qa);
  const std::string by_mem = read_to_end(o.dp, o.sink, what + " memory");
  EXPECT_TRUE(by_mem == by_file || (!lines && by_mem == without_last(by_file)))
      << what << ": memory and file differ\n"
      << by_mem << "\n---\n"
      << by_file;
}

bool has_nul(const std::string &t) { return t.find('\0') != std::string::npos; }

// After the records, a seeded walk of positions and searches: rewinds, skips, backward steps,
// key searches (exact, above, below, prefix) for the value of a record just read. Returns what
// each step gave.
std::string walk(dpp dp, uint32_t seed, const std::string &what) {
  std::mt19937 rng(seed);
  auto pick = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); };
  std::string out;
  for (int step = 0; step < 8; ++step) {
    const int32_t how = pick(8);
    const int32_t n = pick(6);
    int32_t rc = 0;
    if (how >= 4) {
      if (dp->nflds == 0) break;
      dp_seek_datapipe(dp, 0, n);
      if (dp_read_datapipe(dp) != 0) continue; // the key is the value of the record read
      dp_seek_datapipe(dp, 0, pick(3));
      rc = dp_seek_datapipe(dp, how, pick(dp->nflds));
    } else {
      rc = dp_seek_datapipe(dp, how, n);
    }
    EXPECT_TRUE(rc == 0 || rc == 1) << what << " step " << step << " gave " << rc;
    out += std::to_string(how) + "," + std::to_string(n) + "->" + std::to_string(rc) + ":";
    const int32_t r = dp_read_datapipe(dp);
    out += r == 0 ? render(dp) : "rc=" + std::to_string(r);
    out += "\n";
  }
  return out;
}

// One read of a file: the records, then the walk.
struct Reading {
  std::string records, steps;
  bool operator==(const Reading &o) const { return records == o.records && steps == o.steps; }
};
std::ostream &operator<<(std::ostream &os, const Reading &r) {
  return os << r.records << "\n" << r.steps;
}

Reading session(dpp dp, MsgSink &sink, uint32_t seed, const std::string &what) {
  dp_set_qa_mode(dp, static_cast<int32_t>(seed % 2));
  Reading r;
  r.records = read_to_end(dp, sink, what);
  r.steps = walk(dp, seed, what);
  return r;
}

// The whole data loaded into the cache and read again from the start: the records of the file,
// but for a short last fixed record, which memory cannot pad (see expect_same_as_file).
void expect_loaded_same(dpp dp, MsgSink &sink, bool lines, const std::string &by_file,
                        const std::string &what) {
  ASSERT_EQ(dp_load_all_data_in_cache(dp), 0) << what << sink.all();
  dp_seek_datapipe(dp, 0, 0);
  const std::string loaded = read_to_end(dp, sink, what + " loaded");
  EXPECT_TRUE(loaded == by_file || (!lines && loaded == without_last(by_file)))
      << what << ": loading the data changes the records\n"
      << loaded << "\n---\n"
      << by_file;
}

// Files whose format stands at their head: read from the file, from the file without the data
// cache, with a tiny cache block, and (when the text has no NUL) from memory; all must agree.
void head_file_rounds(const std::string &name, const std::string &base, uint32_t seed, int rounds,
                      bool memory_too = true) {
  Mutator m(seed);
  for (int round = 0; round < rounds; ++round) {
    const std::string text = round == 0 ? base : m.mutate(base);
    const std::string what = name + " round " + std::to_string(round);
    const std::string path = write_bytes("head.idl", text);
    Reading by_file, by_direct, by_small;
    bool lines = false;
    size_t fmt_end = 0;
    const auto walk_seed = static_cast<uint32_t>(round);
    {
      SizedHook hook;
      Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, &hook);
      if (round == 0) {
        ASSERT_NE(o.dp, nullptr) << what << o.sink.all();
      }
      if (!o.dp) continue;
      lines = o.dp->line_records;
      fmt_end = static_cast<size_t>(o.dp->data_start);
      by_file = session(o.dp, o.sink, walk_seed, what);
    }
    {
      Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
      ASSERT_NE(o.dp, nullptr) << what << ": the second open differs";
      dp_set_data_cache(o.dp, 0, 0);
      by_direct = session(o.dp, o.sink, walk_seed, what + " uncached");
      expect_loaded_same(o.dp, o.sink, lines, by_direct.records, what);
    }
    {
      Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
      ASSERT_NE(o.dp, nullptr) << what;
      dp_set_data_cache(o.dp, 7, 1000);
      by_small = session(o.dp, o.sink, walk_seed, what + " small blocks");
    }
    {
      // A read after a jump leaves a gap before its blocks, which the load fills.
      Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
      ASSERT_NE(o.dp, nullptr) << what;
      dp_set_data_cache(o.dp, 7, 1000);
      dp_set_qa_mode(o.dp, static_cast<int32_t>(walk_seed % 2));
      dp_setpos_datapipe(o.dp, o.dp->data_start + (o.dp->data_size - o.dp->data_start) / 2);
      dp_read_datapipe(o.dp);
      expect_loaded_same(o.dp, o.sink, lines, by_file.records, what + " after a jump");
    }
    EXPECT_EQ(by_direct, by_file) << what << ": the cache changes the records\n" << shown(text);
    EXPECT_EQ(by_small, by_file) << what << ": the block size changes the records\n" << shown(text);
    // A carriage return inside a format line is a blank from memory, a character from a file.
    if (!memory_too || has_nul(text) || text.substr(0, fmt_end).find('\r') != std::string::npos)
      continue;
    expect_same_as_file(text.c_str(), text.c_str(), DP_FMT_IN_DATA, lines, by_file.records,
                        what + "\n" + shown(text), static_cast<int32_t>(walk_seed % 2));
  }
}

// Small formats of their own for what the fixtures leave out: subsets, computed fields and
// variable lengths; binary fields; quoted and tab marks; check expressions in the QA mode.
const char *const kInlineSeeds[] = {
    "=DATAPIPE_VERSION 1.2\n=MAX_RECORD_LENGTH 30\n=FORMAT\n"
    " SNAME SPOS LENGTH REPTYPE SUBSETNO CALCEXPR____________\n"
    " LEN   1    3      INT\n K     4    2      INT\n A     6    4      CHAR    1\n"
    " B     6    4      INT     2\n C                 FLOAT            FLDVAL(\"B\")*2\n"
    "=VAR_RECLEN_FIELD LEN\n=SUBSETNO_FIELD K\n=END\n"
    "010 1abcd\n010 2  42\n012 3xxxxxx\n",
    "=FORMAT\n SNAME SPOS LENGTH REPTYPE\n B     1    4      BIN\n T     5    2      CHAR\n"
    " N     7    3      SINT\n=END\n"
    "\x01\x02\x03\x04"
    "ab12J\nxyz\xff"
    "cd00}\n",
    "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n SNAME SPOSMARK EPOSMARK LENGTH REPTYPE_\n"
    " A     \"\"       <TAB>    8      CHAR\n B     :q<TAB>  <TAB>    12     CHAR\n"
    " C     :<TAB>   \"::\"     6      FLOAT\n D     \"::\"     \"\"       8      YYYYMMDD\n=END\n"
    "a\t\"q t\"\t1.5::20200131\nb\tplain\t::19991231\n",
    "=DATAPIPE_VERSION 1.2\n=END_WITH_NEWLINE\n=FORMAT\n"
    " SNAME SPOS LENGTH REPTYPE QAEXPR________________________________ CALCEXPR______________\n"
    " X     1    4      INT     IF FLDVAL(\"X\")>5 THEN \"TOO BIG\" ELSE 0\n"
    " Y     5    6      FLOAT                                          FLDVAL(\"X\")/2\n"
    " Z     11   6      MMDDYY\n=SORT_FIELD X\n=END\n"
    "   1      013120\n   3      123199\n   9      010100\n",
};

TEST(DatapipeMalformed, FilesWithTheFormatAtTheHead) {
  const char *const seeds[] = {"delimited.idl", "util_src.idl",  "cluster_src.idl", "lookup.idl",
                               "merge_a.idl",   "amort_src.idl", "hnames.csv"};
  uint32_t seed = 1;
  for (const char *name : seeds) {
    const std::string base = fixture(name);
    ASSERT_FALSE(base.empty()) << name;
    head_file_rounds(name, base, seed++, 8);
  }
  int k = 0;
  for (const char *text : kInlineSeeds)
    head_file_rounds("inline seed " + std::to_string(k++), text, seed++, 8);
}

// An enciphered data file (written by the datapipe itself) under the same mutations.
TEST(DatapipeMalformed, EncipheredFiles) {
  const std::string path = scratch_path("enc_src.idl");
  {
    FmtLines fmt({"=END_WITH_NEWLINE", "=SOFT_FLDPOS", "=ENCRYKEY K3y", "=FORMAT",
                  " SNAME SPOSMARK EPOSMARK LENGTH REPTYPE",
                  " A     \"\"       \"|\"      8      CHAR",
                  " B     :\"|\"     \"|\"      8      INT", "=SORT_FIELD B", "=END"});
    MsgSink sink;
    dpp w = dp_open_datapipe(path.c_str(), DP_WRITE_WITH_FMT, fmt.get(), DP_FMT_LINES, MsgSink::fcn,
                             &sink);
    ASSERT_NE(w, nullptr) << sink.all();
    const char *const names[] = {"alpha", "beta", "gamma", "delta"};
    for (int i = 0; i < 4; ++i) {
      dp_set_string_dataval(w, &w->vals[0], names[i]);
      dp_set_fld_dblval(w, 1, 10 * i, nullptr);
      ASSERT_EQ(dp_write_datapipe(w), 0) << sink.all();
    }
    dp_close_datapipe(&w);
  }
  // Memory strings are never enciphered: only the file reads are compared.
  head_file_rounds("enciphered", slurp(path), 900, 25, false);
}

// A text cut short at random lengths: each prefix is a result or a clean failure, the same from
// a file and from memory.
TEST(DatapipeMalformed, HeadFilesCutShort) {
  Mutator m(5);
  for (const char *name : {"delimited.idl", "util_src.idl", "hnames.csv"}) {
    const std::string base = fixture(name);
    for (int k = 0; k < 30; ++k) {
      const size_t n = m.pick(base.size() + 1);
      const std::string text = base.substr(0, n);
      const std::string what = std::string(name) + " cut at " + std::to_string(n);
      const std::string path = write_bytes("cut.idl", text);
      std::string by_file;
      bool lines = false;
      {
        Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
        if (o.dp) {
          lines = o.dp->line_records;
          by_file = read_to_end(o.dp, o.sink, what);
        }
      }
      if (by_file.empty()) {
        Opened o(text.c_str(), DP_READ_MEMSTR, text.c_str(), DP_FMT_IN_DATA);
        EXPECT_EQ(o.dp, nullptr) << what << ": memory takes what the file refuses";
        continue;
      }
      expect_same_as_file(text.c_str(), text.c_str(), DP_FMT_IN_DATA, lines, by_file, what);
    }
  }
}

// A separate format file and data file, each mutated in turn.
TEST(DatapipeMalformed, SeparateFormatAndData) {
  struct Seed {
    const char *fmt, *data;
  };
  const Seed seeds[] = {{"fixed.fmt", "fixed.dat"}, {"varlen.fmt", "varlen.dat"}};
  uint32_t seed = 100;
  for (const Seed &s : seeds) {
    const std::string fmt = fixture(s.fmt), data = fixture(s.data);
    Mutator m(seed++);
    for (int round = 0; round < 25; ++round) {
      const bool in_fmt = round % 2 == 0;
      const std::string f = round == 0 || !in_fmt ? fmt : m.mutate(fmt);
      const std::string d = round == 0 || in_fmt ? data : m.mutate(data);
      const std::string what =
          std::string(in_fmt ? s.fmt : s.data) + " round " + std::to_string(round);
      const std::string fpath = write_bytes("sep.fmt", f), dpath = write_bytes("sep.dat", d);
      std::string by_file;
      bool lines = false;
      {
        SizedHook hook;
        Opened o(dpath.c_str(), DP_READ, fpath.c_str(), DP_FMT_FILE, &hook);
        if (round == 0) {
          ASSERT_NE(o.dp, nullptr) << o.sink.all();
        }
        if (!o.dp) continue;
        lines = o.dp->line_records;
        by_file = read_to_end(o.dp, o.sink, what);
      }
      {
        Opened o(dpath.c_str(), DP_READ, fpath.c_str(), DP_FMT_FILE);
        ASSERT_NE(o.dp, nullptr) << what;
        dp_set_data_cache(o.dp, 0, 0);
        EXPECT_EQ(read_to_end(o.dp, o.sink, what + " uncached"), by_file) << what << "\n"
                                                                          << shown(d);
      }
      if (has_nul(d)) continue;
      expect_same_as_file(d.c_str(), fpath.c_str(), DP_FMT_FILE, lines, by_file,
                          what + "\n" + shown(d));
    }
  }
}

// Format texts given as the caller's lines: a mutant line array is a format or a refusal.
TEST(DatapipeMalformed, FormatLines) {
  const std::string hdr = " SNAME SPOS LENGTH DECIMALS VECTOR REPTYPE__ CALCEXPR______________ "
                          "QAEXPR CL_ACCUM CL_WTBY #C";
  const std::vector<std::string> base = {
      "! every kind of line",
      "=DATAPIPE_VERSION 1.2",
      "=N_DATA_FIELDS 12",
      "=MAX_RECORD_LENGTH 60",
      "=MIN_RECORD_LENGTH 2",
      "=MAX_INSTNO 3",
      "=ENV RATE 2.5",
      "=SKIPIF L1 1",
      "=BOGUS skipped",
      "=SKIPLABEL L1",
      "=FORMAT",
      hdr,
      field_line(hdr, {{"SNAME", "KIND"}, {"SPOS", "1"}, {"LENGTH", "2"}, {"REPTYPE", "CHAR"}}),
      field_line(hdr, {{"SNAME", "AMT"},
                       {"SPOS", "3"},
                       {"LENGTH", "6"},
                       {"DECIMALS", "2"},
                       {"REPTYPE", "IDFLOAT"},
                       {"QAEXPR", "1"},
                       {"CL_ACCUM", "SUM"},
                       {"#C", "x"}}),
      field_line(
          hdr,
          {{"SNAME", "V"}, {"SPOS", "9"}, {"LENGTH", "3"}, {"VECTOR", "3"}, {"REPTYPE", "INT"}}),
      field_line(hdr, {{"SNAME", "D"}, {"SPOS", "18"}, {"LENGTH", "6"}, {"REPTYPE", "MMDDYY"}}),
      field_line(hdr, {{"SNAME", "CALC"}, {"REPTYPE", "FLOAT"}, {"CALCEXPR", "FLDVAL(\"AMT\")*2"}}),
      field_line(hdr, {{"SNAME", "R"},
                       {"SPOS", "24"},
                       {"LENGTH", "4"},
                       {"DECIMALS", "1"},
                       {"REPTYPE", "IDSFLOAT"},
                       {"CL_ACCUM", "WAVG"},
                       {"CL_WTBY", "AMT"}}),
      "=SORT_FIELD AMT",
      "=END",
  };
  Mutator m(7);
  for (int round = 0; round < 150; ++round) {
    std::vector<std::string> lines = base;
    const size_t k = m.pick(lines.size());
    switch (round == 0 ? 3 : m.pick(3)) {
    case 3: break;
    case 0: lines[k] = m.mutate(lines[k]); break;
    case 1: lines.erase(lines.begin() + static_cast<long>(k)); break;
    default: lines.insert(lines.begin() + static_cast<long>(k), lines[m.pick(lines.size())]); break;
    }
    for (auto &l : lines)
      l = l.substr(0, l.find('\0')); // a C line ends at its first NUL
    if (round % 50 == 49) lines.back() += std::string(2100, 'x');
    FmtLines fl(lines);
    const std::string what = "format round " + std::to_string(round) + " line " + std::to_string(k);
    // Two fixed records of the 60 bytes the format gives (its =MAX_RECORD_LENGTH).
    std::string data = "A 001234001002003013120123J";
    data.resize(59, ' ');
    data += "\n" + data.substr(0, 2) + "9999990000000000000101001100}";
    data.resize(119, ' ');
    data += "\n";
    SizedHook hook;
    Opened o(data.c_str(), DP_READ_MEMSTR, fl.get(), DP_FMT_LINES, &hook);
    if (round == 0) {
      ASSERT_NE(o.dp, nullptr) << o.sink.all();
    }
    if (!o.dp) continue;
    const std::string records = read_to_end(o.dp, o.sink, what);
    if (round == 0) {
      EXPECT_EQ(records.substr(records.size() - 4), "rc=2") << records << o.sink.all();
    }
  }
}

// Files that carry their own key index in a field: mutated index texts and random searches.
TEST(DatapipeMalformed, CarriedIndexSearches) {
  const std::string base = "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                           " SNAME SPOSMARK EPOSMARK LENGTH REPTYPE\n"
                           " IDX   \"\"       \"|\"      12     CHAR\n"
                           " NAME  :\"|\"     \"|\"      4      CHAR\n"
                           " AMT   :\"|\"     \"|\"      4      INT\n"
                           "=INDEX_FIELD IDX NAME AMT\n=END\n"
                           "[0,1,2]|C|5\n[1,3,0]|A|9\n[2,0,3]|D|1\n[3,2,1]|B|7\n";
  const char *const names[] = {"A", "B", "C", "D", "E", "", "BB"};
  Mutator m(21);
  for (int round = 0; round < 80; ++round) {
    const std::string text = round == 0 ? base : m.mutate(base);
    const std::string what = "index round " + std::to_string(round);
    const std::string path = write_bytes("carried.idl", text);
    Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
    if (round == 0) {
      ASSERT_NE(o.dp, nullptr) << o.sink.all();
    }
    if (!o.dp) continue;
    dpp dp = o.dp;
    for (int probe = 0; probe < 6; ++probe) {
      dp_seek_datapipe(dp, 0, 0);
      if (dp->nflds < 3) break;
      const int32_t fldno = 1 + static_cast<int32_t>(m.pick(2));
      const int32_t how = 4 + static_cast<int32_t>(m.pick(4));
      if (dp->vals[fldno].kind == DPV_STRING)
        dp_set_string_dataval(dp, &dp->vals[fldno], names[m.pick(7)]);
      else if (dp->vals[fldno].kind == DPV_INT)
        dp->vals[fldno].v.i = static_cast<int32_t>(m.pick(12)) - 1;
      const size_t before = o.sink.msgs.size();
      const int32_t rc = dp_seek_datapipe(dp, how, fldno);
      ASSERT_TRUE(rc == 0 || rc == 1) << what << " seek code " << rc;
      if (rc == 0) {
        const int32_t r = dp_read_datapipe(dp);
        EXPECT_TRUE(r == 0 || r == 1 || r == 2) << what;
      } else if (o.sink.msgs.size() > before) {
        read_to_end(dp, o.sink, what + " after a failed seek");
      }
    }
  }
}

// Random positions, seeks and field arguments on valid and mutated files.
TEST(DatapipeMalformed, RandomPositionsAndArguments) {
  const std::string base = fixture("util_src.idl");
  Mutator m(33);
  const char *const attrs[] = {"CALCEXPR", "calcexpr", "", "SNAME", "NOPE"};
  const std::string long_name(300, 'N');
  const char *const fldnames[] = {"ID",   "id", "", "VAL[1]", "VAL[9]", "NOPE", long_name.c_str(),
                                  nullptr};
  for (int round = 0; round < 60; ++round) {
    const std::string text = round < 15 ? base : m.mutate(base);
    const std::string what = "positions round " + std::to_string(round);
    const std::string path = write_bytes("pos.idl", text);
    Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
    if (!o.dp) continue;
    dpp dp = o.dp;
    const int64_t size = static_cast<int64_t>(text.size());
    for (int step = 0; step < 12; ++step) {
      const int32_t n = static_cast<int32_t>(m.pick(12)) - 3;
      const int32_t big = m.pick(4) == 0 ? 2147483647 : n;
      switch (m.pick(7)) {
      case 0: {
        static const int64_t far[] = {-1, -100, 0, 1, 1LL << 40, INT64_MAX, INT64_MIN};
        const int64_t pos = m.pick(2) ? static_cast<int64_t>(m.pick(static_cast<size_t>(size) + 20))
                                      : far[m.pick(std::size(far))];
        dp_setpos_datapipe(dp, pos);
        EXPECT_EQ(dp_getpos_datapipe(dp), pos);
        const int32_t rc = dp_read_datapipe(dp);
        EXPECT_TRUE(rc == 0 || rc == 1 || rc == 2) << what << " at " << pos;
        break;
      }
      case 1: {
        const int32_t how = static_cast<int32_t>(m.pick(10)) - 1;
        const int32_t rc = dp_seek_datapipe(dp, how, how >= 4 && how <= 7 ? n : big);
        EXPECT_TRUE(rc == 0 || rc == 1) << what << " seek " << how << " " << big;
        break;
      }
      case 2:
        dp_fld_dblval(dp, big, nullptr);
        dp_fld_dblval(dp, n, nullptr);
        break;
      case 3: dp_set_fld_dblval(dp, n, 1.5, nullptr); break;
      case 4: {
        const char *got = dp_get_fldfmt_info(dp, n, attrs[m.pick(std::size(attrs))]);
        if (got) (void)std::strlen(got);
        dp_set_fldfmt_info(dp, n, attrs[m.pick(std::size(attrs))],
                           m.pick(2) ? "1+" : "FLDVAL(\"ID\")");
        break;
      }
      case 5: {
        const char *nm = fldnames[m.pick(std::size(fldnames))];
        const int32_t f = dp_fldname_to_fldno(dp, nm);
        if (f >= 0) {
          EXPECT_STREQ(dp_fldno_to_fldname(dp, f), nm);
        }
        EXPECT_EQ(dp_fldno_to_fldname(dp, big < 0 || big >= dp->nflds ? big : -1), nullptr);
        break;
      }
      default: {
        int32_t fldno = n;
        const int32_t rc = dp_alt_read_datapipe(dp, &fldno);
        EXPECT_TRUE(rc == 0 || rc == 1 || rc == 2) << what;
        break;
      }
      }
    }
    read_to_end(dp, o.sink, what);
  }
}

// Formats whose dump cannot say the same: a negative DECIMALS is written blank (read back as 0),
// a soft-position field without one of its marks leaves the column out of the dump, and a name
// with a blank in it reads back as its first word where a keyword line names it.
bool dump_can_repeat(dpp dp) {
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const datafldfmt &f = dp->fmts[i];
    if (f.decimals < 0 || (dp->soft_fldpos && (!f.sposmark || !f.eposmark)) ||
        std::strchr(f.name, ' '))
      return false;
  }
  return true;
}

// A utility's output that it reported as written opens and reads to its end.
void expect_output_reads(const std::string &out, const std::string &what) {
  Opened o(out.c_str(), DP_READ, out.c_str(), DP_FMT_IN_DATA);
  ASSERT_NE(o.dp, nullptr) << what << ": the output does not open\n" << o.sink.all();
  const std::string records = read_to_end(o.dp, o.sink, what + " output");
  EXPECT_NE(records.find("rc=2"), std::string::npos) << what << ": the output does not read back\n"
                                                     << o.sink.all();
}

// The data-file utilities over mutated sources: each writes its file or fails with a message.
TEST(DatapipeMalformed, UtilitiesOverMutatedSources) {
  struct Seed {
    const char *name;
    int which; // 0 sort, convert, split; 1 cluster; 2 amortisation fractions; 3 merge
  };
  const Seed seeds[] = {
      {"util_src.idl", 0}, {"cluster_src.idl", 1}, {"amort_src.idl", 2}, {"merge_a.idl", 3}};
  const std::string outfmt = test_data("util_convert.fmt");
  const std::string out = scratch_path("util_out.idl");
  const std::string prefix = scratch_path("util_split");
  const std::string other = test_data("merge_b.idl");
  Mutator m(55);
  for (const Seed &seed : seeds) {
    const std::string base = fixture(seed.name);
    for (int round = 0; round < 10; ++round) {
      const std::string text = round == 0 ? base : m.mutate(base);
      const std::string what =
          std::string(seed.name) + " round " + std::to_string(round) + "\n" + shown(text);
      const std::string path = write_bytes("util_src.idl", text);
      for (int step = 0; step < (seed.which == 0 ? 3 : 1); ++step) {
        Opened o(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
        // A format cut after its header line has no fields, and neither has what is made of it;
        // an output written with the source's format says what a dump of it says.
        if (!o.dp || o.dp->nflds == 0 || !dump_can_repeat(o.dp)) break;
        Opened b(other.c_str(), DP_READ, other.c_str(), DP_FMT_IN_DATA);
        ASSERT_NE(b.dp, nullptr) << b.sink.all();
        const size_t before = o.sink.msgs.size() + b.sink.msgs.size();
        int32_t rc = 0;
        // Soft positions without line records are written at their own length, which the
        // reader does not take for fixed records.
        bool reads_back = o.dp->line_records || !o.dp->soft_fldpos;
        switch (seed.which * 3 + step) {
        case 0:
          rc = dp_sort_datafile(o.dp, out.c_str(), static_cast<int32_t>(m.pick(6)) - 1);
          break;
        case 1:
          rc = dp_convert_datafile(o.dp, out.c_str(), outfmt.c_str(),
                                   m.pick(2) ? "FLDVAL(\"KEEP\")" : nullptr);
          break;
        case 2:
          rc = dp_split_datafile(o.dp, prefix.c_str(), "FLDVAL(\"KEEP\")");
          reads_back = false;
          break;
        case 3:
          rc =
              dp_cluster_datafile(o.dp, out.c_str(), path.c_str(), static_cast<int32_t>(m.pick(2)));
          break;
        case 6:
          rc = dp_util_calc_amort_frac(o.dp, out.c_str(), test_data("amort_out.fmt").c_str());
          break;
        default:
          rc = m.pick(2)
                   ? dp_merge_datafile(o.dp, b.dp, static_cast<int32_t>(m.pick(3)), out.c_str())
                   : dp_merge_datafile(b.dp, o.dp, static_cast<int32_t>(m.pick(3)), out.c_str());
          break;
        }
        EXPECT_TRUE(rc == 0 || rc == 1) << what << " step " << step;
        if (rc == 1) {
          EXPECT_GT(o.sink.msgs.size() + b.sink.msgs.size(), before) << what << " step " << step;
        }
        if (rc == 0 && reads_back) expect_output_reads(out, what);
      }
    }
  }
}

} // namespace

namespace {

// What a format says about its fields, to compare a format with its dump read back.
std::string format_summary(dpp dp) {
  std::string out = std::to_string(dp->nflds) + " lines " + std::to_string(dp->line_records) +
                    " soft " + std::to_string(dp->soft_fldpos) + " sort " +
                    std::to_string(dp->sort_fldno) + "\n";
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const datafldfmt &f = dp->fmts[i];
    out += std::string(f.name) + " " + std::to_string(f.reptype) + " " + std::to_string(f.start) +
           " " + std::to_string(f.length) + " " + std::to_string(f.decimals) + " " +
           (dp->soft_fldpos && f.sposmark ? f.sposmark : "-") + " " +
           (dp->soft_fldpos && f.eposmark ? f.eposmark : "-") + " " +
           (f.calcexpr ? f.calcexpr : "-") + "\n";
  }
  return out;
}

// A mutated format that opens is dumped; the dump opens again with the same fields, and its own
// dump is the same text.
TEST(DatapipeMalformed, FormatDumpsReadBack) {
  const char *const seeds[] = {"fixed.fmt", "varlen.fmt", "util_convert.fmt", "amort_out.fmt"};
  const std::string in = scratch_path("dump_in.fmt"), once = scratch_path("dump_1.fmt"),
                    twice = scratch_path("dump_2.fmt");
  uint32_t seed = 300;
  for (const char *name : seeds) {
    const std::string base = fixture(name);
    Mutator m(seed++);
    for (int round = 0; round < 15; ++round) {
      const std::string text = round == 0 ? base : m.mutate(base);
      const std::string what =
          std::string(name) + " round " + std::to_string(round) + "\n" + shown(text);
      write_bytes("dump_in.fmt", text);
      std::string first;
      {
        Opened o(nullptr, DP_FMT_ONLY, in.c_str(), DP_FMT_FILE);
        if (round == 0) {
          ASSERT_NE(o.dp, nullptr) << what << o.sink.all();
        }
        // A format cut after its header line has no fields; its dump has no header to read.
        if (!o.dp || o.dp->nflds == 0 || !dump_can_repeat(o.dp)) continue;
        first = format_summary(o.dp);
        ASSERT_EQ(dp_dump_format(o.dp, once.c_str()), 0) << what << o.sink.all();
      }
      Opened o(nullptr, DP_FMT_ONLY, once.c_str(), DP_FMT_FILE);
      ASSERT_NE(o.dp, nullptr) << what << ": the dump does not open\n"
                               << shown(slurp(once)) << o.sink.all();
      EXPECT_EQ(format_summary(o.dp), first) << what << "\n" << shown(slurp(once));
      ASSERT_EQ(dp_dump_format(o.dp, twice.c_str()), 0) << what << o.sink.all();
      EXPECT_EQ(slurp(twice), slurp(once)) << what;
    }
  }
}

} // namespace

namespace {

// Writing what callers put in the value record: texts of any bytes and length (longer than the
// field and the record, with marks and line ends in them), numbers out of any range, empty and
// missing values. Each write is done or fails with a message; whatever was written reads back
// without fault. Plain values (short texts of letters, small numbers) read back as written.
TEST(DatapipeMalformed, WritingCallersValues) {
  const std::string hdr = " SNAME SPOS SPOSMARK EPOSMARK LENGTH DECIMALS REPTYPE__";
  auto fld = [&](const char *name, const char *s, const char *e, const char *len, const char *dec,
                 const char *rep) {
    return field_line(hdr, {{"SNAME", name},
                            {"SPOSMARK", s},
                            {"EPOSMARK", e},
                            {"LENGTH", len},
                            {"DECIMALS", dec},
                            {"REPTYPE", rep}});
  };
  const std::vector<std::string> fields = {
      fld("S", "\"\"", "\"|\"", "8", "", "CHAR"),
      fld("I", ":\"|\"", "\"|\"", "6", "", "INT"),
      fld("F", ":\"|\"", "\"|\"", "10", "3", "FLOAT"),
      fld("D", ":\"|\"", "\"|\"", "8", "", "YYYYMMDD"),
      fld("X", ":\"|\"", "\"|\"", "7", "2", "IDFLOAT"),
      fld("M", ":\"|\"", "\"|\"", "6", "", "MMDDYY"),
  };
  const std::vector<std::vector<std::string>> heads = {
      {"=END_WITH_NEWLINE", "=SOFT_FLDPOS"},
      {"=END_WITH_NEWLINE"},
      {},
      {"=END_WITH_NEWLINE", "=SOFT_FLDPOS", "=ENCRYKEY w1"},
      {"=END_WITH_NEWLINE", "=HNAME_DELIM |"},
  };
  const double numbers[] = {0,         -1,           1.5,           1e300,    -1e300,
                            DP_NA_DBL, 2147483648.0, -2147483649.0, 99999999, 20200131,
                            19991399,  1e-300,       std::nan(""),  HUGE_VAL};
  Mutator m(77);
  const std::string path = scratch_path("callers.idl");
  for (size_t h = 0; h < heads.size(); ++h) {
    std::vector<std::string> fmt = heads[h];
    fmt.push_back("=FORMAT");
    fmt.push_back(h == 4 ? " SNAME HNAME REPTYPE__ LENGTH DECIMALS" : hdr);
    for (size_t i = 0; i < fields.size(); ++i) {
      if (h != 4) {
        fmt.push_back(fields[i]);
        continue;
      }
      static const char *const reps[] = {"CHAR", "INT", "FLOAT", "YYYYMMDD", "IDFLOAT", "MMDDYY"};
      const std::string name(1, "SIFDXM"[i]);
      fmt.push_back(" " + name + "     " + name + "     " + std::string(reps[i]) +
                    std::string(10 - std::strlen(reps[i]), ' ') + "8      2");
    }
    fmt.push_back("=END");
    for (int round = 0; round < 6; ++round) {
      const bool plain = round % 2 == 0;
      const std::string what = "head " + std::to_string(h) + " round " + std::to_string(round);
      std::vector<std::string> written;
      {
        FmtLines lines(fmt);
        Opened w(path.c_str(), DP_WRITE_WITH_FMT, lines.get(), DP_FMT_LINES);
        ASSERT_NE(w.dp, nullptr) << what << w.sink.all();
        for (int rec = 0; rec < 4; ++rec) {
          std::string text;
          if (plain) {
            text = std::string(1 + m.pick(6), 'a' + static_cast<char>(m.pick(26)));
          } else {
            text.resize(m.pick(3) == 0 ? 2000 + m.pick(3000) : m.pick(20));
            for (char &c : text)
              c = static_cast<char>(1 + m.pick(255));
          }
          dp_set_string_dataval(w.dp, &w.dp->vals[0], text.c_str());
          for (int32_t f = 1; f < w.dp->nflds; ++f) {
            double v =
                plain ? static_cast<double>(m.pick(900)) : numbers[m.pick(std::size(numbers))];
            if (plain && (f == 3 || f == 5)) v = 20200101 + static_cast<double>(m.pick(28));
            dp_set_fld_dblval(w.dp, f, v, nullptr);
          }
          std::string rendered = render(w.dp);
          const size_t before = w.sink.msgs.size();
          const int32_t rc = dp_write_datapipe(w.dp);
          ASSERT_TRUE(rc == 0 || rc == 1) << what;
          if (rc == 1) {
            EXPECT_GT(w.sink.msgs.size(), before) << what << ": a failed write said nothing";
          }
          if (plain) {
            ASSERT_EQ(rc, 0) << what << w.sink.all();
          }
          if (rc == 0) written.push_back(rendered);
        }
      }
      Opened r(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA);
      if (plain) {
        ASSERT_NE(r.dp, nullptr) << what << r.sink.all();
      }
      if (!r.dp) continue;
      const std::string back = read_to_end(r.dp, r.sink, what);
      if (!plain) continue;
      std::string want;
      for (const auto &w : written)
        want += w + "\n";
      EXPECT_EQ(back, want + "rc=2") << what << "\n" << shown(slurp(path));
    }
  }
}

} // namespace

namespace {

// Tables read by the LOOKUP function of a computed field, mutated; and values copied by name
// between mutated records, every instance number included.
TEST(DatapipeMalformed, LookupTablesAndCopies) {
  const std::string table = scratch_path("lookup_tbl.idl");
  const std::string hdr = " SNAME LENGTH REPTYPE CALCEXPR" + std::string(120, '_');
  const std::string calc_name = "LOOKUP(\"" + table + "\",\"CODE\",\"NAME\",FLDVAL(\"C\"))";
  const std::string calc_rate =
      "LOOKUP(\"" + table + "\",\"CODE\",\"RATE\",FLDVAL(\"C\"),\"none\")";
  const std::string base = fixture("lookup.idl");
  const std::string util = fixture("util_src.idl");
  Mutator m(88);
  for (int round = 0; round < 20; ++round) {
    const std::string text = round == 0 ? base : m.mutate(base);
    const std::string what = "lookup round " + std::to_string(round) + "\n" + shown(text);
    write_bytes("lookup_tbl.idl", text);
    FmtLines fmt(
        {"=DATAPIPE_VERSION 1.2", round % 2 ? "=LOAD_LOOKUP_FILE" : "! plain", "=END_WITH_NEWLINE",
         "=FORMAT", hdr, field_line(hdr, {{"SNAME", "C"}, {"LENGTH", "2"}, {"REPTYPE", "CHAR"}}),
         field_line(
             hdr,
             {{"SNAME", "NAME"}, {"LENGTH", "0"}, {"REPTYPE", "CHAR"}, {"CALCEXPR", calc_name}}),
         field_line(
             hdr,
             {{"SNAME", "RATE"}, {"LENGTH", "0"}, {"REPTYPE", "CHAR"}, {"CALCEXPR", calc_rate}}),
         "=END"});
    const std::string data = "FR\nXX\nUS\n*\n\n";
    Opened o(data.c_str(), DP_READ_MEMSTR, fmt.get(), DP_FMT_LINES);
    ASSERT_NE(o.dp, nullptr) << what << o.sink.all();
    read_to_end(o.dp, o.sink, what);
  }
  for (int round = 0; round < 20; ++round) {
    const std::string a = m.mutate(util), b = m.mutate(util);
    const std::string what =
        "copy round " + std::to_string(round) + "\n" + shown(a) + "\n" + shown(b);
    if (has_nul(a) || has_nul(b)) continue;
    Opened src(a.c_str(), DP_READ_MEMSTR, a.c_str(), DP_FMT_IN_DATA);
    Opened dst(b.c_str(), DP_READ_MEMSTR, b.c_str(), DP_FMT_IN_DATA);
    if (!src.dp || !dst.dp) continue;
    while (dp_read_datapipe(src.dp) == 0 && dp_read_datapipe(dst.dp) == 0) {
      const int32_t inst = static_cast<int32_t>(m.pick(9)) - 5;
      const size_t before = src.sink.msgs.size() + dst.sink.msgs.size();
      const int32_t rc = dp_cpy_datavals(src.dp, dst.dp, inst);
      EXPECT_TRUE(rc == 0 || rc == 1 || rc == 3) << what << " instance " << inst << " gave " << rc;
      if (rc == 1) {
        EXPECT_GT(src.sink.msgs.size() + dst.sink.msgs.size(), before) << what;
      }
      render(dst.dp);
    }
  }
}

} // namespace

namespace {

// Database names in the data file name, mutated: an open with no driver for the type fails with
// a message, and no message shows the password the name carries.
TEST(DatapipeMalformed, DatabaseNames) {
  const std::string base = "*DB/MYSQL/host/ann/Pw9secret/deals/pools/where id > 3";
  FmtLines fmt({"=FORMAT", " SNAME REPTYPE LENGTH", " A     CHAR    4", "=END"});
  Mutator m(99);
  for (int round = 0; round < 50; ++round) {
    std::string db_name = round == 0 ? base : m.mutate(base);
    db_name = db_name.substr(0, db_name.find('\0'));
    const std::string what = "database name round " + std::to_string(round) + " " + shown(db_name);
    std::string password;
    bool is_db_name = false;
    {
      MsgSink sink;
      dpp dp = dp_init_datapipe(db_name.c_str(), DP_READ, nullptr, DP_FMT_FILE, MsgSink::fcn, &sink,
                                nullptr);
      is_db_name = dp && dp->db;
      if (is_db_name && dp->db->password) password = dp->db->password;
      dp_close_datapipe(&dp);
    }
    // A name that is no database name is a file name: it is not written, which would create it.
    for (int32_t mode : {DP_READ, DP_WRITE, DP_FMT_ONLY}) {
      if (mode == DP_WRITE && !is_db_name) continue;
      Opened o(db_name.c_str(), mode, fmt.get(), DP_FMT_LINES);
      if (password.size() >= 6) {
        for (const auto &msg : o.sink.msgs)
          EXPECT_EQ(msg.find(password), std::string::npos) << what << ": the password is shown\n"
                                                           << msg;
      }
      if (mode == DP_READ && db_name.rfind("*DB", 0) == 0 && round == 0) {
        EXPECT_EQ(o.dp, nullptr) << what;
      }
    }
  }
}

} // namespace
