// The words, format head and value texts of the recording file.
#include "api/recorder/recording_format.h"

#include <cstdio>

const char *const cmo_isr_functions_list[8] = {
    "",               // 0 separator and event records
    "SET",            // 1
    "CALL",           // 2
    "END_CALL",       // 3
    "CALLBACK",       // 4
    "CALLBACK_MATCH", // 5
    "END_CALLBACK",   // 6
    nullptr,
};

const char ISR_NOPLAY_PTR[] = "NOPLAY_PTR";
const char ISR_NULL_TEXT[] = "NULL";

// Column names start at positions 1, 20, 27, 36 and 45; each field's marks stand inside the
// SPOSMARK and EPOSMARK columns (the format reader takes a column as the extent of its name) and
// its representation under REPTYPE. Lines 1 to 8 are padded to 60 or 61
// characters, line 9 to 44.
const char *const isr_format_lines[10] = {
    "=MAX_RECORD_LENGTH 20000                                    ",
    "=END_WITH_NEWLINE                                           ",
    "=SOFT_FLDPOS                                                ",
    "=FORMAT                                                     ",
    " SNAME_____________ VECTOR SPOSMARK EPOSMARK REPTYPE___     ",
    " FUNCTION                  \"\"       \"===\"     CHAR          ",
    " KEYWORD                   \"===\"    \"===\"     CHAR          ",
    " VALUE                     \"===\"    \"===\"     CHAR          ",
    "=END                                        ",
    nullptr,
};

namespace {

// One value's piece, with its bar.
int format_piece(char *out, size_t size, int kind, const double *d, const int32_t *i,
                 const long *l, int at) {
  switch (kind) {
  case ISR_VECT_DBL: return std::snprintf(out, size, "%f|", d[at]);
  case ISR_VECT_INT: return std::snprintf(out, size, "%d|", i[at]);
  default: return std::snprintf(out, size, "%ld|", l[at]);
  }
}

} // namespace

std::string isr_make_vect_str(OCMO *, const char *, int kind, const double *dvals,
                              const int32_t *ivals, const long *lvals, int n) {
  const bool absent = (kind == ISR_VECT_DBL && !dvals) || (kind == ISR_VECT_INT && !ivals) ||
                      (kind != ISR_VECT_DBL && kind != ISR_VECT_INT && !lvals);
  if (absent) return ISR_NULL_TEXT;
  const size_t room = (static_cast<size_t>(n > 0 ? n : 0) + 1) * 20;
  std::string text;
  char piece[400]; // the longest "%f" of a double and its bar
  for (int at = 0; at < n; ++at) {
    const int len = format_piece(piece, sizeof piece, kind, dvals, ivals, lvals, at);
    if (len < 0 || len >= static_cast<int>(sizeof piece) || text.size() + static_cast<size_t>(len) >= room) break;
    text.append(piece, static_cast<size_t>(len));
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string isr_pointer_text(const void *address) {
  if (!address) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%p", address);
  return text;
}

int is_null_str(const char *text) {
  if (!text) return 1;
  for (const char *c = text; *c; ++c)
    if (*c != '0') return 0;
  return 1;
}

std::string isr_trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
