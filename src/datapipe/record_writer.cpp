// The record writer: turns the current field values of a datapipe opened for writing into one
// record (each value's text by its representation type, placed in fixed columns or between
// marks), ends the record by its kind (fixed, line or variable length) and appends it to the
// data file, enciphered when the format has a data key. A write the stream does not take whole
// is an error of the handle.
#include <algorithm>
#include <cstring>

#include "datapipe/dp_internal.h"
#include "util/calendar.h"

namespace {

constexpr int32_t kMarkBuf = 2048;

const char *const kTooLong = "ERROR: fld \"%s\" longer than record length (%d)";

// Prints into `out` (room for `size` bytes) and returns 1; a text cut to fit fails the length
// checks of the caller, so nothing is ever written cut.
int32_t put(char *out, int32_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int32_t put(char *out, int32_t size, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(out, static_cast<size_t>(size), fmt, ap);
  va_end(ap);
  return 1;
}

// The IDFLOAT text: the number with its decimal point removed.
int32_t put_idfloat(const datafldfmt *f, double v, char *out, int32_t size, int32_t soft) {
  const int32_t L = f->length, D = f->decimals;
  if (soft) {
    put(out, size, "%.*f", D, v);
    if (char *dot = std::strchr(out, '.')) std::memmove(dot, dot + 1, std::strlen(dot));
    return 1;
  }
  if (D <= 0) return put(out, size, "%*.0f", L, v);
  put(out, size, "%*.*f", L + 1, D, v);
  const auto n = static_cast<int32_t>(std::strlen(out));
  const int32_t at = L - D;
  if (at >= 0 && at < n) std::memmove(out + at, out + at + 1, static_cast<size_t>(n - at));
  return 1;
}

// A date in another layout, right-justified in `width` (0: no width).
int32_t put_date(int32_t date, int32_t layout, int32_t width, char *out, int32_t size) {
  const int32_t v = orvexsys_date_convert(date, DATE_YYYYMMDD, layout);
  return width > 0 ? put(out, size, "%*d", width, v) : put(out, size, "%d", v);
}

} // namespace

int32_t dp_put_fldval_buff(dpp dp, const datafldfmt *f, const dataval *val, char *out,
                           int32_t soft) {
  const int32_t size = dp->scratch_size;
  const int32_t W = soft ? 0 : f->length;
  switch (f->reptype) {
  case DP_REP_CHAR:
    if (val->kind == DPV_CHAR) {
      if (val->v.c == '\0') return 0;
      out[0] = val->v.c;
      out[1] = '\0';
      return 1;
    }
    if (val->kind != DPV_STRING || !val->v.s) return 0;
    if (soft) return put(out, size, "%s", val->v.s);
    return put(out, size, "%-*.*s", f->length, f->length, val->v.s);
  case DP_REP_INT:
    if (val->v.i == DP_NA_INT) return 0;
    return put(out, size, "%*d", W, val->v.i);
  case DP_REP_FLOAT:
    if (val->v.d == DP_NA_DBL) return 0;
    return put(out, size, "%*.*f", W, f->decimals, val->v.d);
  case DP_REP_IDFLOAT:
    if (val->v.d == DP_NA_DBL) return 0;
    return put_idfloat(f, val->v.d, out, size, soft);
  case DP_REP_YYYYMMDD:
  case DP_REP_YYYY_MM_DD:
    if (val->v.date == 0) return 0;
    return put(out, size, "%d", val->v.date);
  case DP_REP_YYYYMM: return val->v.date ? put_date(val->v.date, DATE_YYYYMM, 0, out, size) : 0;
  case DP_REP_YYMM: return val->v.date ? put_date(val->v.date, DATE_YYMM, 4, out, size) : 0;
  case DP_REP_MMYY: return val->v.date ? put_date(val->v.date, DATE_MMYY, 4, out, size) : 0;
  case DP_REP_YYMMDD: return val->v.date ? put_date(val->v.date, DATE_YYMMDD, 6, out, size) : 0;
  case DP_REP_MMYYDD: return val->v.date ? put_date(val->v.date, DATE_MMYYDD, 6, out, size) : 0;
  case DP_REP_MMDDYY: return val->v.date ? put_date(val->v.date, DATE_MMDDYY, 6, out, size) : 0;
  case DP_REP_MMYYYY: return val->v.date ? put_date(val->v.date, DATE_MMYYYY, 6, out, size) : 0;
  case DP_REP_MMDDYYYY: return val->v.date ? put_date(val->v.date, DATE_MMDDYYYY, 8, out, size) : 0;
  case DP_REP_BIN:
    if (!val->v.b) return 0;
    std::memset(out, 0, static_cast<size_t>(f->length));
    std::memcpy(out, val->v.b, static_cast<size_t>(std::min<int32_t>(f->length, val->binary_length)));
    return 1;
  default: dp_errdie_fmt(dp, "ERROR: unknown datafldfmt_reptype - %d", f->reptype);
  }
}

namespace {

// Appends bytes at the end of the soft record text, which may not pass the maximum length.
void append(dpp dp, char *record, int32_t *len, const char *text, const datafldfmt *f) {
  const auto n = static_cast<int32_t>(std::strlen(text));
  if (*len + n > dp->max_reclen) dp_errdie_fmt(dp, kTooLong, f->name, dp->max_reclen);
  std::memcpy(record + *len, text, static_cast<size_t>(n));
  *len += n;
  record[*len] = '\0';
}

void dp_put_fld_in_record(dpp dp, char *record, const datafldfmt *f, const dataval *val,
                          int32_t *extent, int32_t *cursor, char *pending) {
  const int32_t L = f->length;
  char *text = dp->scratch;
  if (!dp->soft_fldpos) {
    if (L > dp->max_reclen || f->start + L > dp->max_reclen)
      dp_errdie_fmt(dp, kTooLong, f->name, dp->max_reclen);
    std::memset(text, ' ', static_cast<size_t>(L));
    text[L] = '\0';
    if (!dp_put_fldval_buff(dp, f, val, text, 0)) return;
    const auto n = f->reptype == DP_REP_BIN ? L : static_cast<int32_t>(std::strlen(text));
    if (n != L)
      dp_errdie_fmt(dp,
                    "ERROR: bad data for field \"%s\" = \"%s\".  Not enough characters may have "
                    "been assigned (%d) in format",
                    f->name, text, L);
    std::memcpy(record + f->start, text, static_cast<size_t>(L));
    if (f->start + L > *extent) *extent = f->start + L;
    return;
  }
  char mark[kMarkBuf];
  dp_strip_posmark(mark, f->sposmark);
  int32_t len = *cursor;
  record[len] = '\0';
  if (std::strcmp(mark, pending) != 0) append(dp, record, &len, mark, f);
  if (dp_put_fldval_buff(dp, f, val, text, 1)) append(dp, record, &len, text, f);
  dp_strip_posmark(pending, f->eposmark);
  append(dp, record, &len, pending, f);
  *cursor = len;
  if (len > *extent) *extent = len;
}

} // namespace

int32_t dp_put_in_record(dpp dp, char *record) {
  const int32_t max = dp->max_reclen;
  std::memset(record, ' ', static_cast<size_t>(max));
  record[max] = '\0';
  int32_t extent = dp->min_reclen, cursor = 0;
  char pending[kMarkBuf] = "";
  for (int32_t i = 0; i < dp->nflds; ++i)
    dp_put_fld_in_record(dp, record, &dp->fmts[i], &dp->vals[i], &extent, &cursor, pending);
  record[max] = '\0';
  if (dp->reclen_fldno >= 0) {
    if (extent < max) record[extent++] = '\n';
    dp->vals[dp->reclen_fldno].v.i = extent;
    dp_put_fld_in_record(dp, record, &dp->fmts[dp->reclen_fldno], &dp->vals[dp->reclen_fldno],
                         &extent, &cursor, pending);
    record[extent] = '\0';
    return extent;
  }
  if (!dp->line_records) {
    // The byte after the fields ends the record with a newline, as the reader expects of a
    // fixed-record file.
    int32_t end = 0;
    for (int32_t i = 0; i < dp->nflds; ++i)
      if (dp->fmts[i].start + dp->fmts[i].length > end) end = dp->fmts[i].start + dp->fmts[i].length;
    if (max > end) record[max - 1] = '\n';
    return max;
  }
  int32_t p = max;
  while (p > 0) {
    char &c = record[p - 1];
    if (c != ' ' && c != '\0' && c != '\n') break;
    c = ' ';
    --p;
  }
  if (p < dp->min_reclen) p = dp->min_reclen;
  if (p > max - 1) p = max - 1;
  if (p < 0) p = 0;
  record[p] = '\n';
  record[p + 1] = '\0';
  return p + 1;
}

void dp_write_bytes(dpp dp, const void *bytes, int32_t count) {
  if (count <= 0) return;
  if (std::fwrite(bytes, 1, static_cast<size_t>(count), dp->fp) != static_cast<size_t>(count))
    dp_errdie_fmt(dp, "ERROR: failed to write file - \"%s\"", dp_masked_datafn(dp));
}

void dp_write_to_file(dpp dp) {
  if (!dp->recbuf) {
    dp->recbuf_size = dp->max_reclen + 11;
    dp->recbuf = static_cast<char *>(dp_malloc(dp, dp->recbuf_size));
  }
  int32_t len = dp_put_in_record(dp, dp->recbuf);
  if (!dp->binary_records) len = static_cast<int32_t>(std::strlen(dp->recbuf));
  if (dp->data_key && dp->subst) {
    const int64_t pos = ftello(dp->fp);
    dp_transform(reinterpret_cast<unsigned char *>(dp->recbuf), len, dp->subst + 256,
                 static_cast<int32_t>(pos & 0xff));
  }
  dp_write_bytes(dp, dp->recbuf, len);
}
