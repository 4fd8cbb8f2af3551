// Helpers of the pool-pipe tests: POOLPIPE files written from a field list and rows, a reader
// opened on them with a hook that gathers its messages, and the fixtures' paths.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pooldata/pipe/poolpipe_reader.h"
#include "support/temp_dir.h"

struct PpField {
  std::string name;
  std::string reptype;
  int length;
};

// The format part of a POOLPIPE file: delimited line records, the first field from the line's
// start, every field ended by '|'.
inline std::string pp_format_text(const std::vector<PpField> &fields) {
  size_t width = 11;
  for (const PpField &f : fields) width = std::max(width, f.name.size());
  std::string head = "SNAME";
  head.resize(width, '_');
  std::string text = "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n " + head +
                     " SPOSMARK EPOSMARK LENGTH REPTYPE___\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string name = fields[i].name;
    name.resize(width, ' ');
    std::string length = std::to_string(fields[i].length);
    length.insert(0, 6 - std::min<size_t>(6, length.size()), ' ');
    text += " " + name + (i == 0 ? " \"\"       " : " :\"|\"     ") + "\"|\"      " + length +
            " " + fields[i].reptype + "\n";
  }
  return text + "=END\n";
}

inline std::string pp_rows_text(const std::vector<std::string> &rows) {
  std::string text;
  for (const std::string &row : rows) text += row + "\n";
  return text;
}

// A file with its format at the head.
inline std::string pp_file_text(const std::vector<PpField> &fields,
                                const std::vector<std::string> &rows) {
  return "! POOLPIPE: test\n" + pp_format_text(fields) + pp_rows_text(rows);
}

inline std::string pp_fixture(const char *name) {
  return std::string(OCMO_TEST_DATA) + "/pooldata/" + name;
}

// Gathers what reaches the reader's message hook; the hook argument is the sink.
struct PpMessages {
  std::vector<std::string> seen;
  static void hook(poolpipe *pp, const char *text) {
    static_cast<PpMessages *>(pp->msg_arg)->seen.emplace_back(text);
  }
  bool has(const std::string &text) const {
    for (const std::string &s : seen)
      if (s == text) return true;
    return false;
  }
  std::string all() const {
    std::string out;
    for (const std::string &s : seen) out += s + "\n";
    return out;
  }
};

// A reader that is freed when the test ends.
struct PpReader {
  PpMessages msgs; // before the reader, whose opening may already speak
  poolpipe *pp = nullptr;
  explicit PpReader(const std::string &path, const char *fmt_text = nullptr,
                    const char *fmt_fname = nullptr)
      : pp(pp_init_poolpipe_full(path.c_str(), fmt_text, fmt_fname, PpMessages::hook, &msgs)) {}
  ~PpReader() { pp_free_poolpipe(&pp); }
  PpReader(const PpReader &) = delete;
  PpReader &operator=(const PpReader &) = delete;
  rpi *r() const { return pp->rpi; }
  // Reads a pool; the number read (modes 0 and 2) lands in `number`.
  int32_t read(int32_t mode, std::string &number) {
    char buf[64] = {};
    number.copy(buf, sizeof buf - 1);
    const int32_t rc = pp_read_one_pool(pp, buf, sizeof buf, mode);
    number = buf;
    return rc;
  }
  int32_t next() {
    std::string n;
    return read(PP_READ_NEXT, n);
  }
};

inline int loandata_count(const rpi *r) {
  int n = 0;
  for (const rpi_loandata *ld = r->loandata_list; ld; ld = ld->next) ++n;
  return n;
}
