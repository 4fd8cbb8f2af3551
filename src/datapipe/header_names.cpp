// The mapping of a data file's header record onto the fields of a format with a header-name
// delimiter. (Formats taken from a database table are built with the database link.)
//
// A header-name file lists its column names in its first record, in any order and with any
// extra columns. Each field names the columns it reads by a wildcard pattern (HNAME); the
// mapping reorders the fields to the order of their columns, notes how many columns each one
// passes over, and gives every field the delimiter as its marks.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "datapipe/dp_internal.h"
#include "util/text.h"

namespace {

constexpr const char *kEmptyMark = "\"\"";
constexpr const char *kUnfindable = "\n??\n";

void set_text(dpp dp, char **slot, const char *text) {
  dp_strfree(dp, slot);
  *slot = dp_strdup(dp, text);
}

// Reads the header record and moves the fields into the order of their columns. The new array
// replaces the old one also when an error interrupts the mapping.
void map_columns(dpp dp) {
  const int32_t n = dp->nflds;
  const int32_t bytes = dp->fmts_cap * static_cast<int32_t>(sizeof(datafldfmt));
  auto *mapped = static_cast<datafldfmt *>(dp_malloc(dp, bytes));
  auto *taken = static_cast<int32_t *>(dp_malloc(dp, n * static_cast<int32_t>(sizeof(int32_t)) + 1));
  int32_t placed = 0;
  auto install = [&] {
    for (int32_t i = 0; i < n; ++i) {
      if (taken[i]) continue;
      datafldfmt &f = dp->fmts[i];
      f.hskip = -1;
      if (f.duplicate) set_text(dp, &f.name, kUnfindable);
      mapped[placed++] = f;
    }
    dp_free(dp, dp->fmts, bytes);
    dp->fmts = mapped;
    dp_free(dp, taken, n * static_cast<int32_t>(sizeof(int32_t)) + 1);
  };
  try {
    dp_rewind_datapipe(dp);
    const bool have = dp_read_one_record(dp) == 0;
    dp->data_start = dp->next_rec_pos;
    const char *rec = have ? dp->recbuf : "";
    const auto rl = static_cast<int32_t>(std::strlen(rec));
    char *col = static_cast<char *>(dp_malloc(dp, rl + 1));
    int32_t cursor = 0, count = 0;
    for (bool first = true; cursor < rl; first = false) {
      const int32_t s = dp_next_softfld_epos(dp, rl, rec, &cursor, first ? kEmptyMark : dp->hname_delim,
                                             dp->hname_delim, 1);
      std::memcpy(col, rec + s, static_cast<size_t>(cursor - s));
      col[cursor - s] = '\0';
      str_compress(col);
      upcasestr(col);
      ++count;
      if (!*col) continue;
      for (int32_t i = 0; i < n; ++i) {
        datafldfmt &f = dp->fmts[i];
        if (taken[i] || !f.hname || !str_match(f.hname, col)) continue;
        f.hskip = count - 1;
        count = 0;
        taken[i] = 1;
        mapped[placed++] = f;
        break;
      }
    }
    dp_free(dp, col, rl + 1);
  } catch (const dp_jump &) {
    install();
    throw;
  }
  install();
}

// Gives every field its marks and refuses a name that found two columns.
void set_marks(dpp dp) {
  const auto dlen = static_cast<int32_t>(std::strlen(dp->hname_delim));
  for (int32_t i = 0; i < dp->nflds; ++i) {
    datafldfmt &f = dp->fmts[i];
    if (i == 0 && f.hskip > 0) {
      --f.hskip;
      set_text(dp, &f.sposmark, dp->hname_delim);
    } else {
      set_text(dp, &f.sposmark, i == 0 ? kEmptyMark : dp->hname_delim);
    }
    set_text(dp, &f.eposmark, dp->hname_delim);
    for (int32_t j = 0; j < i; ++j) {
      const datafldfmt &e = dp->fmts[j];
      if (std::strcmp(e.name, f.name) != 0) continue;
      if (f.hskip < 0) {
        set_text(dp, &f.name, kUnfindable);
        break;
      }
      dp_errdie_fmt(dp, "ERROR: SNAME \"%s\" mapped into two HNAME \"%s\" and \"%s\"", f.name,
                    f.hname ? f.hname : "", e.hname ? e.hname : "");
    }
  }
  // A column is at least as wide as its name, as the format writer lays the columns out.
  for (int32_t code : {DP_ATTR_SPOSMARK, DP_ATTR_EPOSMARK}) {
    const auto name_len = static_cast<int32_t>(std::strlen(dp->attr_names[code]));
    dp->attr_widths[code] = std::max({dp->attr_widths[code], dlen, name_len});
  }
}

} // namespace

void dp_complete_hname_fmt_mapping(dpp dp) {
  if (dp->read_flag) map_columns(dp);
  set_marks(dp);
  // Field numbers have changed: the dependencies are found again by name.
  for (int32_t i = 0; i < dp->nflds; ++i) dp_setup_datafldfmt_vdepflds(dp, i);
}

