// The form and format version of history files and the root of the history tree.
//
// The first 30 bytes of a file decide its form: "! POOLPIPE: " a POOLPIPE-form file (its version
// comes later from its pool record "000000"); "000000" a fixed-record file with a version line
// (version digits, scramble digit, as-of month); anything else a fixed-record file of version 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/history/history_files.h"
#include "util/text.h"

const int32_t TELHIST__LRECL[] = {212, 248, -1};
const int32_t TELHIST__OFFSET[] = {0, 0, -1};

namespace {

constexpr int32_t kHeadBytes = 30;
constexpr int32_t kFhlmcVersion1From = 1992 * 12; // January 1992 as a running month count

std::string formatted(const char *format, const char *text) {
  char buf[8193];
  std::snprintf(buf, sizeof buf, format, text);
  return buf;
}

std::string formatted(const char *format, int32_t value) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

int32_t digits_value(const char *text, int32_t n) {
  char buf[8] = {};
  std::memcpy(buf, text, n);
  return std::atoi(buf);
}

// Reads the head of the slot's file into its members; 1 when the file does not open.
int32_t read_file_head(mpl *m, mplfile *slot) {
  const std::string path =
      slot->mplfile_dir ? std::string(slot->mplfile_dir) + "/" + slot->mplfile_name : slot->mplfile_name;
  slot->mplfile_fp = mpl_fopen(m, path.c_str(), slot->mplfile_mode ? slot->mplfile_mode : "rb");
  if (!slot->mplfile_fp) {
    mpl_add_msg(m, formatted("can't open file %s", path.c_str()).c_str());
    return 1;
  }
  char head[kHeadBytes + 1] = {};
  if (std::fread(head, 1, kHeadBytes, slot->mplfile_fp) < static_cast<size_t>(kHeadBytes))
    std::strcpy(head, "XXXXXXX");
  if (std::strncmp(head, "! POOLPIPE: ", 12) == 0) slot->mplfile_is_poolpipe = 1;
  if (!slot->mplfile_is_poolpipe) {
    if (std::strncmp(head, "000000", 6) == 0) {
      slot->mplfile_version = digits_value(head + 6, 3);
      slot->mplfile_new_version = static_cast<uint8_t>(digits_value(head + 9, 1));
      slot->mplfile_asof_mm = static_cast<int8_t>(digits_value(head + 10, 2));
    } else {
      slot->mplfile_version = 0;
    }
  }
  std::fclose(slot->mplfile_fp);
  slot->mplfile_fp = nullptr;
  return 0;
}

} // namespace

// Version 0 of an FHLMC data file from January 1992 on is version 1: those files carry the WALA
// column without saying so.
int32_t telhist_format_version(mpl *m, mplfile *slot) {
  if (read_file_head(m, slot) != 0) return 1;
  if (slot->mplfile_version == 0 && m->mpl_agency == MPL_FHLMC && m->mpl_asof_month >= kFhlmcVersion1From)
    slot->mplfile_version = 1;
  if (slot->mplfile_version == 0 || slot->mplfile_version == 1) return 0;
  mpl_add_msg(m, formatted("MBSPOOL data format %d not supported in this version",
                           slot->mplfile_version).c_str());
  return 1;
}

int32_t telhist_header_format_version(mpl *m, mplfile *slot) {
  if (read_file_head(m, slot) != 0) return 1;
  if (slot->mplfile_version == 0) return 0;
  mpl_add_msg(m, formatted("MBSPOOL header format %d not supported in this version",
                           slot->mplfile_version).c_str());
  return 1;
}

int32_t pool_telhist_adjust_path(mpl *m) {
  char *dir = m->mpl_pathbuf;
  struct Mark {
    const char *word;
    bool last;
  };
  const Mark marks[] = {{"MBSPOOLS", true}, {"mbspools", true}, {"HISTORY", true},
                        {"TELHIST", true},  {"O:", false}};
  for (const Mark &mark : marks) {
    char *at = mark.last ? strstr_last(dir, mark.word) : std::strstr(dir, mark.word);
    if (!at) continue;
    at[std::strlen(mark.word)] = '\0';
    return 0;
  }
  mpl_add_msg(m, formatted("ERROR: bad path for HISTORY, %s\n", dir).c_str());
  return 27;
}
