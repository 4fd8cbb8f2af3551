// Field values of a datapipe: the value record, the kind of each value by its field's
// representation type, the missing-value markers, the conversions between values and doubles,
// the word and number readers used by the format and record readers, and the comparison of two
// values used by every search.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "datapipe/dp_internal.h"

const char *const datapipe_reptype_list[] = {
    "CHAR",       // 0
    "INT",        // 1
    "FLOAT",      // 2
    "YYYYMMDD",   // 3
    "IDFLOAT",    // 4
    "YYMM",       // 5
    "YYMMDD",     // 6
    "MMYYDD",     // 7
    "MMYY",       // 8
    "MMDDYY",     // 9
    "YYYYMM",     // 10
    "MMDDYYYY",   // 11
    "BIN",        // 12
    "IDSFLOAT",   // 13
    "SINT",       // 14
    "JULIAN",     // 15
    "XLJULIAN",   // 16
    "YYYY_MM_DD", // 17
    "MMYYYY",     // 18
    nullptr,
};

namespace {

// The longest number text the readers look at.
constexpr int32_t kMaxNumberText = 101;

const char *const kCmpNames[] = {
    "BAD_DATATYPE",          // -11
    "MISMATCH_DATATYPE",     // -12
    "EMPTY_CMPVAL(1)",       // -13
    "EMPTY_CMPVAL(2)",       // -14
    "EMPTY_CMPVAL(BOTH)",    // -15
    "UNKNOWN_ERROR",         // -16
    "ENDFILE",               // -17
    "BADFLD",                // -18
    "NULL_DATAPIPE_POINTER", // -19
};

bool is_empty(const dataval *v) {
  switch (v->kind) {
  case DPV_CHAR: return v->v.c == '\0';
  case DPV_INT: return v->v.i == DP_NA_INT;
  case DPV_DATE: return v->v.date == 0;
  case DPV_DOUBLE: return v->v.d == DP_NA_DBL;
  case DPV_STRING: return v->v.s == nullptr;
  default: return false;
  }
}

template <typename T>
int32_t sign_cmp(T a, T b) {
  return a > b ? 1 : (a < b ? -1 : 0);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies the number text as the readers see it; returns false when the text is marked NA.
bool copy_number_text(dpp dp, const char *text, char *out, bool drop_commas) {
  const char *p = text;
  while (is_space(*p)) ++p;
  int32_t n = 0;
  for (int32_t taken = 0; *p && !is_space(*p) && taken < kMaxNumberText; ++p, ++taken) {
    if (drop_commas && *p == ',') continue;
    if (dp->char_is_na && !is_digit(*p) && *p != '.' && *p != '-') return false;
    out[n++] = *p;
  }
  out[n] = '\0';
  return !(n == 2 && out[0] == 'N' && out[1] == 'A');
}

// Bytes allocated for an owned text value of `len` characters: rounded up to 16, so that the
// next record's text of a similar length reuses the block instead of a new allocation.
int32_t valstr_size(size_t len) { return static_cast<int32_t>((len + 16) & ~size_t{15}); }

void free_valstr(dpp dp, dataval *val) {
  if (val->owns_string && val->v.s) dp_free(dp, val->v.s, valstr_size(std::strlen(val->v.s)));
  val->v.s = nullptr;
  val->owns_string = 0;
}

} // namespace

void dp_set_dataval_type(dpp dp, const datafldfmt *fmt, dataval *val) {
  switch (fmt->reptype) {
  case DP_REP_CHAR: val->kind = fmt->length == 1 ? DPV_CHAR : DPV_STRING; break;
  case DP_REP_INT:
  case DP_REP_SINT: val->kind = DPV_INT; break;
  case DP_REP_FLOAT:
  case DP_REP_IDFLOAT:
  case DP_REP_IDSFLOAT: val->kind = DPV_DOUBLE; break;
  case DP_REP_YYYYMMDD: case DP_REP_YYMM: case DP_REP_YYMMDD: case DP_REP_MMYYDD:
  case DP_REP_MMYY: case DP_REP_MMDDYY: case DP_REP_YYYYMM: case DP_REP_MMDDYYYY:
  case DP_REP_JULIAN: case DP_REP_XLJULIAN: case DP_REP_YYYY_MM_DD: case DP_REP_MMYYYY:
    val->kind = DPV_DATE;
    break;
  case DP_REP_BIN: val->kind = DPV_BINARY; break;
  default: dp_errdie_fmt(dp, "ERROR: unknown datafldfmt_reptype - %d", fmt->reptype);
  }
}

dataval *dp_init_datavalp(dpp dp) {
  const int32_t n = dp->nflds;
  auto *vals = static_cast<dataval *>(dp_malloc(dp, n * static_cast<int32_t>(sizeof(dataval)) + 1));
  for (int32_t i = 0; i < n; ++i) {
    try {
      dp_set_dataval_type(dp, &dp->fmts[i], &vals[i]);
    } catch (const dp_jump &) {
      dp_free(dp, vals, n * static_cast<int32_t>(sizeof(dataval)) + 1);
      throw;
    }
  }
  return vals;
}

void dp_init_datavals(dpp dp) {
  dp_free_datavals(dp, &dp->vals);
  dp->vals = dp_init_datavalp(dp);
  dp->vals_count = dp->nflds;
}

int32_t dp_binary_block_size(const dataval *val) {
  return val->binary_length > 0 ? val->binary_length : 1;
}

void dp_clear_dataval_fld(dpp dp, dataval *val) {
  switch (val->kind) {
  case DPV_CHAR: val->v.c = '\0'; break;
  case DPV_INT: val->v.i = DP_NA_INT; break;
  case DPV_DATE: val->v.date = 0; break;
  case DPV_DOUBLE: val->v.d = DP_NA_DBL; break;
  case DPV_STRING: free_valstr(dp, val); break;
  case DPV_BINARY:
    if (val->owns_binary) dp_free(dp, val->v.b, dp_binary_block_size(val));
    val->v.b = nullptr;
    val->owns_binary = 0;
    break;
  default: break;
  }
  val->set = 0;
}

void dp_clear_datavals(dpp dp) {
  if (!dp->vals) return;
  for (int32_t i = 0; i < dp->vals_count; ++i) dp_clear_dataval_fld(dp, &dp->vals[i]);
}

void dp_set_string_dataval(dpp dp, dataval *val, const char *text) {
  if (!text) {
    free_valstr(dp, val);
    return;
  }
  dp_set_string_dataval_n(dp, val, text, static_cast<int32_t>(std::strlen(text)));
}

void dp_set_string_dataval_n(dpp dp, dataval *val, const char *text, int32_t len) {
  const auto n = static_cast<size_t>(len);
  const int32_t size = valstr_size(n);
  if (!val->owns_string || !val->v.s || valstr_size(std::strlen(val->v.s)) != size) {
    free_valstr(dp, val);
    val->v.s = static_cast<char *>(dp_malloc(dp, size));
    val->owns_string = 1;
  }
  std::memmove(val->v.s, text, n);
  val->v.s[n] = '\0';
}

double dp_dataval_to_dblval(dpp dp, const dataval *val, dp_expr_t expr) {
  switch (val->kind) {
  case DPV_CHAR: return val->v.c ? static_cast<double>(static_cast<signed char>(val->v.c)) : DP_NA_DBL;
  case DPV_INT: return val->v.i == DP_NA_INT ? DP_NA_DBL : val->v.i;
  case DPV_DATE: return val->v.date == 0 ? DP_NA_DBL : val->v.date;
  case DPV_DOUBLE: return val->v.d;
  case DPV_STRING:
    if (!val->v.s) return DP_NA_DBL;
    return expr ? dp_expr_str2num(expr, val->v.s) : 0.0;
  case DPV_BINARY: return val->v.b ? 0.0 : DP_NA_DBL;
  default: return DP_NA_DBL;
  }
}

void dp_dblval_to_dataval(dpp dp, dataval *val, double value, dp_expr_t expr) {
  const bool na = value == DP_NA_DBL;
  switch (val->kind) {
  case DPV_NONE: {
    const char *text = expr ? dp_expr_num2str(expr, value) : nullptr;
    if (text) {
      val->kind = DPV_STRING;
      val->owns_string = 0;
      dp_set_string_dataval(dp, val, text);
    } else {
      val->kind = DPV_DOUBLE;
      val->v.d = value;
    }
    break;
  }
  case DPV_CHAR: val->v.c = na ? '\0' : static_cast<char>(static_cast<int64_t>(value)); break;
  case DPV_INT: val->v.i = na ? DP_NA_INT : static_cast<int32_t>(value); break;
  case DPV_DATE: val->v.date = na ? 0 : static_cast<int32_t>(value); break;
  case DPV_DOUBLE: val->v.d = value; break;
  case DPV_STRING: {
    const char *text = !na && expr ? dp_expr_num2str(expr, value) : nullptr;
    dp_set_string_dataval(dp, val, text);
    break;
  }
  default: break;
  }
}

int32_t dp_pars_word(dpp dp, const char **cursor, char *out) {
  const char *p = *cursor;
  while (*p == ' ') ++p;
  int32_t n = 0;
  while (*p && *p != ' ') out[n++] = *p++;
  out[n] = '\0';
  *cursor = p;
  return n;
}

int32_t dp_pars_word_upcase(dpp dp, const char **cursor, char *out) {
  const int32_t n = dp_pars_word(dp, cursor, out);
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  return n;
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Reads a plain decimal text ([sign] digits [. digits], nothing after, up to `end` or the first
// NUL when `end` is NULL) whose digits form an integer of at most 2^53 and whose fraction has at
// most 22 digits: the digits and the power of ten are then exact doubles, so one division gives
// the correctly rounded value, the same one strtod gives. Returns false for any other text,
// which strtod then reads.
bool fast_decimal(const char *p, const char *end, double *out) {
  const bool neg = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  uint64_t m = 0;
  int32_t digits = 0, frac = 0;
  bool point = false;
  for (; p != end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (++digits > 19) return false;
      m = m * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++frac;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if ((end ? p != end : *p != '\0') || digits == 0 || m > (uint64_t{1} << 53) || frac > 22)
    return false;
  const double v = static_cast<double>(m) / kExactPow10[frac];
  *out = neg ? -v : v;
  return true;
}

// An integer text of up to 18 digits with nothing after it (to `end`, or to the NUL when `end`
// is NULL), read directly.
bool fast_int_text(const char *p, const char *end, long *out) {
  const bool neg = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  long v = 0;
  int32_t digits = 0;
  for (; p != end && is_digit(*p); ++p) {
    if (++digits > 18) return false;
    v = v * 10 + (*p - '0');
  }
  if ((end ? p != end : *p != '\0') || digits == 0) return false;
  *out = neg ? -v : v;
  return true;
}

} // namespace

long dp_strtol10(const char *text) {
  const char *p = text;
  const bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long v = 0;
  int32_t digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (++digits > 18) return std::strtol(text, nullptr, 10);
    else v = v * 10 + (*p - '0');
  return neg ? -v : v;
}

namespace {

// Whether the text after leading blanks is a plain number that the copy of the number text
// would pass unchanged: sign, digits and a point only, no '+' when such texts mean NA.
const char *plain_number(dpp dp, const char *text) {
  const char *p = text;
  while (is_space(*p)) ++p;
  if (dp->char_is_na && *p == '+') return nullptr;
  return p;
}

} // namespace

bool dp_plain_double(dpp dp, const char *text, const char *end, double *out) {
  return !(dp->char_is_na && text != end && *text == '+') && fast_decimal(text, end, out);
}

bool dp_plain_int(dpp dp, const char *text, const char *end, int32_t *out) {
  long v = 0;
  if ((dp->char_is_na && text != end && *text == '+') || !fast_int_text(text, end, &v)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The common texts (a plain number filling the text) are read in place; any other text goes
// through the copy that applies the NA rules, the comma removal and the length limit.
double dp_atof(dpp dp, const char *text) {
  double v = 0;
  if (const char *p = plain_number(dp, text); p && fast_decimal(p, nullptr, &v)) return v;
  char buf[kMaxNumberText + 1];
  if (!copy_number_text(dp, text, buf, true)) return DP_NA_DBL;
  if (fast_decimal(buf, nullptr, &v)) return v;
  return std::strtod(buf, nullptr);
}

int32_t dp_atoi(dpp dp, const char *text) {
  long v = 0;
  if (const char *p = plain_number(dp, text); p && fast_int_text(p, nullptr, &v))
    return static_cast<int32_t>(v);
  char buf[kMaxNumberText + 1];
  if (!copy_number_text(dp, text, buf, false)) return DP_NA_INT;
  return static_cast<int32_t>(dp_strtol10(buf));
}

int32_t dp_cmp_dataval(dpp dp, const dataval *a, const dataval *b) {
  if (a->kind != b->kind) return -12;
  if (a->kind < DPV_CHAR || a->kind > DPV_STRING) return -11;
  const bool ea = is_empty(a), eb = is_empty(b);
  if (ea && eb) return -15;
  if (ea) return -13;
  if (eb) return -14;
  switch (a->kind) {
  case DPV_CHAR: return sign_cmp(static_cast<signed char>(a->v.c), static_cast<signed char>(b->v.c));
  case DPV_INT: return sign_cmp(a->v.i, b->v.i);
  case DPV_DATE: return sign_cmp(a->v.date, b->v.date);
  case DPV_DOUBLE: return sign_cmp(a->v.d, b->v.d);
  default: {
    const int r = dp->key_cmp_len > 0
                      ? std::strncmp(a->v.s, b->v.s, static_cast<size_t>(dp->key_cmp_len))
                      : std::strcmp(a->v.s, b->v.s);
    return sign_cmp(r, 0);
  }
  }
}

const char *dp_cmp_fail_msg(dpp dp, int32_t code) {
  if (code == -1) return "UNEXPECTED_LT";
  if (code <= -11 && code >= -19) return kCmpNames[-11 - code];
  return "UNKNOWN_ERROR";
}
