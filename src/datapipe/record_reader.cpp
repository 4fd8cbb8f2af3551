// The record reader: opens the data of a datapipe (file or memory string), serves raw records
// through the data cache or straight from the file (fixed length, text line or variable length
// given by a field), splits a record into its fields by fixed columns or by start and end marks,
// turns each field text into its typed value, computes the computed fields in dependency order
// and runs the field checks.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "datapipe/database.h"
#include "datapipe/dp_internal.h"
#include "util/alloc.h"
#include "util/calendar.h"
#include "util/case_files.h"

namespace {

constexpr int32_t kMarkBuf = 2048; // room for a stripped mark (marks come from 2000-byte lines)

bool is_trim_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 32 || u == 127;
}

} // namespace

int32_t dp_strip_posmark(char *out, const char *mark) {
  int32_t flags = 0;
  const char *p = mark ? mark : "";
  if (p[0] == ':') {
    flags |= 1;
    ++p;
    if (p[0] == 'q') {
      flags |= 2;
      ++p;
    }
  }
  size_t n = std::strlen(p);
  if (n >= 2 && p[0] == '"' && p[n - 1] == '"') {
    ++p;
    n -= 2;
  }
  size_t o = 0;
  for (size_t i = 0; i < n && o < kMarkBuf - 1;) {
    if (n - i >= 5 && std::strncmp(p + i, "<TAB>", 5) == 0) {
      out[o++] = '\t';
      i += 5;
    } else {
      out[o++] = p[i++];
    }
  }
  out[o] = '\0';
  return flags;
}

FILE *dp_fopen(dpp dp, const char *name, int32_t write_flag) {
  const char *mode = write_flag ? "wb" : "rb";
  FILE *fp = locase_fopen(name, mode);
  if (!fp && write_flag) {
    orvexsys_try_mkdirs(name, &dp->ctx);
    fp = locase_fopen(name, mode);
  }
  if (!fp) dp_errdie_fmt(dp, "ERROR: can't open file for %s - \"%s\"", write_flag ? "WRITE" : "READ",
                         name ? name : "");
  return fp;
}

// The stream position is tracked in the handle by every read, so a record that follows the last
// one read costs no position query. A position the stream refuses (beyond what a file can hold)
// leaves the tracked position unknown, so that the next seek is made again.
bool dp_stream_seek(dpp dp, int64_t pos) {
  if (dp->stream_pos != pos && fseeko(dp->fp, pos, SEEK_SET) != 0) {
    dp->stream_pos = -1;
    return false;
  }
  dp->stream_pos = pos;
  return true;
}

void dp_setup_memstr_as_datacache(dpp dp, const char *text) {
  if (!text) dp_errdie_fmt(dp, "ERROR: null str not accepted - %d", dp->data_mode);
  const auto len = static_cast<int64_t>(std::strlen(text));
  dp->data_size = len;
  dp->cache_block_size = static_cast<int32_t>(len + 10);
  dp->cache_block_limit = 1;
  auto *blk = static_cast<datacache *>(dp_malloc(dp, sizeof(datacache)));
  blk->data = const_cast<char *>(text);
  blk->first_pos = 0;
  blk->end_pos = len;
  blk->borrowed = 1;
  dp->cache_first = dp->cache_cur = blk;
  dp->cache_block_count = 1;
}

// Rewinds to the data start; values set by SETENV start afresh.
void dp_rewind_datapipe(dpp dp) {
  dp_free_dataenv_list(dp, 0);
  dp->next_rec_pos = dp->data_start;
}

void dp_open_datafile(dpp dp) {
  if (dp->data_mode >= 5 || dp->data_mode < 0)
    dp_errdie_fmt(dp, "ERROR: bad data_mode - %d", dp->data_mode);
  if (dp->data_mode == DP_FMT_ONLY) return;
  const int32_t writing = dp->data_mode == DP_WRITE || dp->data_mode == DP_WRITE_WITH_FMT;
  const int32_t size = dp->max_reclen + 11;
  if (!dp->recbuf) {
    dp->recbuf = static_cast<char *>(dp_malloc(dp, size));
    dp->recbuf_size = size;
  }
  if (!dp->scratch) {
    dp->scratch = static_cast<char *>(dp_malloc(dp, size));
    dp->scratch_size = size;
  }
  if (dp->db) {
    dp_open_dbconn_data(dp, writing);
    return;
  }
  if (dp->data_mode == DP_READ_MEMSTR) {
    dp_setup_memstr_as_datacache(dp, dp->datafn);
  } else if (!dp->fmt_at_head) {
    dp->fp = dp_fopen(dp, dp->datafn, writing);
    dp->data_start = 0;
  }
  if (dp->fp && !writing) {
    fseeko(dp->fp, 0, SEEK_END);
    dp->data_size = ftello(dp->fp);
    if (dp->data_size < 0)
      dp_errdie_fmt(dp, "ERROR: bad data file - can't get file size - \"%s\"", dp_masked_datafn(dp));
    fseeko(dp->fp, dp->data_start, SEEK_SET);
    dp->stream_pos = dp->data_start;
    dp_set_default_data_cache(dp);
  }
  if (dp->hname_delim) {
    dp_complete_hname_fmt_mapping(dp);
    dp_init_datavals(dp);
  }
  dp_prepare_field_marks(dp);
  if (dp->data_mode == DP_WRITE_WITH_FMT) dp_write_fmt_info(dp, dp->fp, nullptr);
  dp_rewind_datapipe(dp);
}

// ---- Raw bytes: the file and the cache ----

namespace {

int32_t dp_read_from_file(dpp dp, char *buf, int64_t pos, int32_t length, int32_t pad,
                          int32_t line) {
  // Where the stream cannot go there is nothing to read: a read would take the bytes where the
  // stream stands instead.
  if (!dp->fp || length <= 0 || !dp_stream_seek(dp, pos)) return 0;
  int32_t n = 0;
  if (!line) {
    n = dp_fread_data(dp, buf, length);
    if (pad && n > 0) {
      if (!dp->binary_records)
        for (int32_t i = 0; i < n; ++i)
          if (buf[i] == '\0') buf[i] = ' ';
      if (n < length) {
        if (n < dp->min_reclen) n = 0;
        else {
          std::memset(buf + n, ' ', static_cast<size_t>(length - n));
          n = length;
        }
      }
    }
  } else if (dp_fgets_data(dp, buf, length + 1)) {
    // The bytes the line took, NULs included: a NUL becomes a blank as it does in the cache,
    // where the text after it would otherwise be lost.
    n = static_cast<int32_t>(dp->stream_pos - pos);
    for (int32_t i = 0; i < n; ++i)
      if (buf[i] == '\r' || buf[i] == '\0') buf[i] = ' ';
    buf[n] = '\0';
    const bool whole = n > 0 && buf[n - 1] == '\n';
    if (!whole && n == length && n > 1) {
      // A line longer than the record is cut as the cache cuts it: its first n-1 characters and
      // a newline, the next record starting at the n-th character.
      buf[n - 1] = '\n';
      dp_stream_seek(dp, pos + n - 1);
    } else if (!whole && n < length) {
      buf[n++] = '\n';
      buf[n] = '\0';
    }
  }
  return n;
}

// Reads a new cache block holding `pos`, linked after `before` (NULL: at the head).
datacache *dp_read_file_to_cache(dpp dp, datacache *before, int64_t pos) {
  if (dp->cache_block_count >= dp->cache_block_limit || dp->cache_block_size < 1) return nullptr;
  const int64_t bs = dp->cache_block_size;
  int64_t start = before ? before->end_pos : dp->data_start;
  if (start <= pos) start += ((pos - start) / bs) * bs;
  else start = pos;
  auto *blk = static_cast<datacache *>(dp_malloc(dp, sizeof(datacache)));
  blk->capacity = dp->cache_block_size;
  blk->data = static_cast<char *>(dp_malloc(dp, blk->capacity));
  const int32_t n = dp_read_from_file(dp, blk->data, start, dp->cache_block_size, 0, 0);
  if (n <= 0) {
    dp_free_one_datacache(dp, &blk);
    return nullptr;
  }
  blk->first_pos = start;
  blk->end_pos = start + n;
  blk->prev = before;
  blk->next = before ? before->next : dp->cache_first;
  if (blk->next) blk->next->prev = blk;
  if (before) before->next = blk;
  else dp->cache_first = blk;
  ++dp->cache_block_count;
  return blk;
}

// The block holding `pos`, reading it when needed; NULL when it cannot be had.
datacache *block_for(dpp dp, int64_t pos) {
  datacache *b = dp->cache_cur ? dp->cache_cur : dp->cache_first;
  if (!b) return dp_read_file_to_cache(dp, nullptr, pos);
  while (pos >= b->end_pos && b->next) b = b->next;
  while (pos < b->first_pos && b->prev) b = b->prev;
  if (pos >= b->first_pos && pos < b->end_pos) return b;
  datacache *before = pos < b->first_pos ? b->prev : b;
  return dp_read_file_to_cache(dp, before, pos);
}

// Copies a record from the cache; returns the number of data bytes it covers (0: none).
int32_t dp_read_from_cache(dpp dp, char *buf, int64_t pos, int32_t length, int32_t line) {
  int32_t placed = 0;
  while (placed < length) {
    datacache *b = block_for(dp, pos);
    if (!b) {
      // A last line of the data without a newline still ends a record.
      if (line && placed > 0 && pos >= dp->data_size) {
        buf[placed] = '\n';
        buf[placed + 1] = '\0';
        return placed;
      }
      return 0;
    }
    dp->cache_cur = b;
    const char *src = b->data + (pos - b->first_pos);
    const auto avail = static_cast<int32_t>(b->end_pos - pos);
    if (!line) {
      const int32_t k = std::min(avail, length - placed);
      std::memcpy(buf + placed, src, static_cast<size_t>(k));
      if (!dp->binary_records)
        for (int32_t i = placed; i < placed + k; ++i)
          if (buf[i] == '\0') buf[i] = ' ';
      placed += k;
      pos += k;
      continue;
    }
    for (int32_t i = 0; i < avail; ++i) {
      const char c = src[i];
      if (c == '\n') {
        buf[placed++] = '\n';
        buf[placed] = '\0';
        return placed;
      }
      if (placed == length - 1) {
        // A line longer than the record is cut; the rest starts the next record. A newline in
        // the last place still belongs to the line (above): a line that fits is not cut.
        buf[placed] = '\n';
        buf[placed + 1] = '\0';
        return placed;
      }
      buf[placed++] = (c == '\r' || c == '\0') ? ' ' : c;
    }
    pos += avail;
  }
  return placed;
}

} // namespace

int32_t dp_read_raw_record(dpp dp, int32_t length, int32_t line_flag) {
  if (dp->cache_block_limit > 0) {
    const int32_t n = dp_read_from_cache(dp, dp->recbuf, dp->next_rec_pos, length, line_flag);
    if (n > 0) {
      dp->next_rec_pos += n;
      if (!line_flag) dp->recbuf[length] = '\0';
      return 0;
    }
  }
  const int32_t n = dp_read_from_file(dp, dp->recbuf, dp->next_rec_pos, length, 1, line_flag);
  if (n > 0) {
    dp->next_rec_pos = dp->stream_pos;
    if (!line_flag) dp->recbuf[length] = '\0';
    return 0;
  }
  dp->recbuf[0] = '\0';
  return 1;
}

namespace {

// Variable-length records: the length field's value tells how many bytes the record has.
int32_t read_var_length_record(dpp dp) {
  const int64_t rec_start = dp->next_rec_pos;
  const int32_t lf = dp->reclen_fldno;
  const datafldfmt &f = dp->fmts[lf];
  dp->cur_reclen = dp->min_reclen;
  if (dp_read_raw_record(dp, dp->min_reclen, 0) != 0) return 1;
  int32_t cursor = 0;
  if (!dp->soft_fldpos && dp->subsetno_fldno < 0 && !f.calcexpr) {
    dp_read_one_field(dp, dp->recbuf, lf, 0, &cursor);
  } else {
    dp_clear_datavals(dp);
    int32_t waits = 0;
    for (int32_t i = 0; i <= lf; ++i) waits = dp_read_one_field(dp, dp->recbuf, i, 0, &cursor);
    if (waits)
      dp_errdie_fmt(dp, "ERROR: VAR_REC_LEN field \"%s\" has bad CALCEXPR that depends on field not read yet",
                    f.name);
  }
  const int32_t len = dp->vals[lf].v.i;
  if (len == DP_NA_INT) dp_errdie_fmt(dp, "ERROR: VAR_REC_LEN field \"%s\" has no value!", f.name);
  // A length the record buffer cannot hold would overrun it.
  if (len < 1 || len > dp->max_reclen)
    dp_errdie_fmt(dp, "ERROR: VAR_REC_LEN field \"%s\" has bad value %d", f.name, len);
  dp->next_rec_pos = rec_start;
  dp->cur_reclen = len;
  return dp_read_raw_record(dp, len, 0);
}

} // namespace

int32_t dp_read_one_record(dpp dp) {
  if (dp->db) return dp_read_dbconn_one_record(dp) != 0 ? 1 : 0;
  // A position before the file's start (set by a caller) holds no record, as one past its end.
  if (dp->next_rec_pos < 0) {
    dp->recbuf[0] = '\0';
    return 1;
  }
  int64_t d = dp->line_records ? std::max(dp->min_reclen, 1) : dp->max_reclen;
  if (d < 1) d = 1;
  dp->rec_seqnum = static_cast<int32_t>((dp->next_rec_pos - dp->data_start) / d + 1);
  dp->cur_reclen = dp->max_reclen;
  if (dp->reclen_fldno >= 0) return read_var_length_record(dp);
  return dp_read_raw_record(dp, dp->max_reclen, dp->line_records);
}

// ---- Fields ----

namespace {

// The first occurrence of a mark of `len` bytes in [from, end); `end` when there is none. A
// one-byte mark, the usual delimiter, is found with memchr.
const char *find_mark(const char *from, const char *end, const char *mark, int32_t len) {
  if (len == 1) {
    // Fields are short: a plain loop beats a library call here.
    const char c = mark[0];
    while (from < end && *from != c) ++from;
    return from < end ? from : end;
  }
  if (from >= end) return end;
  return std::search(from, end, mark, mark + len);
}

// The field span search on marks already stripped (see dp_next_softfld_epos).
int32_t softfld_span(int32_t reclen, const char *record, int32_t *cursor, const char *smark,
                     int32_t slen, int32_t sflags, const char *emark, int32_t elen,
                     int32_t no_collapse) {
  const char *end_of_rec = record + reclen;
  int32_t start = *cursor;
  if (start > reclen) start = reclen;
  if (slen > 0) {
    const char *f = find_mark(record + start, end_of_rec, smark, slen);
    if (f == end_of_rec) {
      start = reclen;
    } else {
      start = static_cast<int32_t>(f - record) + slen;
      if (!(sflags & 1) && !no_collapse)
        while (start + slen <= reclen && std::memcmp(record + start, smark, static_cast<size_t>(slen)) == 0)
          start += slen;
    }
  }
  if ((sflags & 2) && start < reclen && record[start] == '"') {
    ++start;
    char quoted[kMarkBuf + 1];
    quoted[0] = '"';
    std::memcpy(quoted + 1, emark, static_cast<size_t>(elen) + 1);
    const char *f = std::search(record + start, end_of_rec, quoted, quoted + elen + 1);
    *cursor = f == end_of_rec ? reclen : static_cast<int32_t>(f - record);
    return start;
  }
  const char *f = elen > 0 ? find_mark(record + start, end_of_rec, emark, elen) : end_of_rec;
  *cursor = f == end_of_rec ? reclen : static_cast<int32_t>(f - record);
  return start;
}

} // namespace

int32_t dp_next_softfld_epos([[maybe_unused]] dpp dp, int32_t reclen, const char *record,
                             int32_t *cursor, const char *smark, const char *emark,
                             int32_t no_collapse) {
  char s[kMarkBuf], e[kMarkBuf];
  const int32_t sflags = dp_strip_posmark(s, smark);
  dp_strip_posmark(e, emark);
  return softfld_span(reclen, record, cursor, s, static_cast<int32_t>(std::strlen(s)), sflags, e,
                      static_cast<int32_t>(std::strlen(e)), no_collapse);
}

namespace {

// Whether a field is found by a one-byte end mark after an optional one-byte exact start mark,
// and its text becomes its value with nothing computed or checked: such fields are read by the
// short path of dp_read_rec_buff.
bool simple_soft_field(const datafldfmt &f) {
  return f.length > 0 && f.hskip == 0 && f.smark && !(f.smark_flags & 2) &&
         (f.smark_len == 0 || (f.smark_len == 1 && (f.smark_flags & 1))) && f.emark_len == 1 &&
         !f.calcexpr && !f.qaexpr && !f.depflds && !f.subsetno && f.reptype != DP_REP_BIN;
}

} // namespace

void dp_prepare_field_marks(dpp dp) {
  char mark[kMarkBuf];
  for (int32_t i = 0; i < dp->nflds; ++i) {
    datafldfmt &f = dp->fmts[i];
    dp_strfree(dp, &f.smark);
    dp_strfree(dp, &f.emark);
    if (!f.sposmark || !f.eposmark) continue;
    f.smark_flags = dp_strip_posmark(mark, f.sposmark);
    f.smark = dp_strdup(dp, mark);
    f.smark_len = static_cast<int32_t>(std::strlen(mark));
    dp_strip_posmark(mark, f.eposmark);
    f.emark = dp_strdup(dp, mark);
    f.emark_len = static_cast<int32_t>(std::strlen(mark));
  }
  dp->simple_delimited = dp->soft_fldpos && !dp->db && dp->subsetno_fldno < 0 && dp->nflds > 0;
  for (int32_t i = 0; i < dp->nflds && dp->simple_delimited; ++i)
    dp->simple_delimited = simple_soft_field(dp->fmts[i]);
}

namespace {

// The digit and sign a trailing overpunch character stands for.
bool overpunch(char c, char *digit, bool *negative) {
  *negative = false;
  if (c >= 'A' && c <= 'I') *digit = static_cast<char>('1' + (c - 'A'));
  else if (c >= 'J' && c <= 'R') {
    *digit = static_cast<char>('1' + (c - 'J'));
    *negative = true;
  } else if (c >= 'S' && c <= 'Z') *digit = static_cast<char>('2' + (c - 'S'));
  else if (c == '{') *digit = '0';
  else if (c == '}') {
    *digit = '0';
    *negative = true;
  } else if (c >= '0' && c <= '9') *digit = c;
  else return false;
  return true;
}

// Replaces the overpunched last character of the text; returns whether it was negative.
bool take_sign(dpp dp, char *text, int32_t n, const char *what) {
  char digit = 0;
  bool negative = false;
  if (!overpunch(text[n - 1], &digit, &negative))
    dp_errdie_fmt(dp, "ERROR: unknown signed character (%s) - %c", what, text[n - 1]);
  text[n - 1] = digit;
  return negative;
}

} // namespace

int32_t dp_dateval_convert(dpp dp, int32_t reptype, const char *text) {
  auto layout_of = [](int32_t rep) -> int32_t {
    switch (rep) {
    case DP_REP_YYMM: return DATE_YYMM;
    case DP_REP_YYMMDD: return DATE_YYMMDD;
    case DP_REP_MMYYDD: return DATE_MMYYDD;
    case DP_REP_MMYY: return DATE_MMYY;
    case DP_REP_MMDDYY: return DATE_MMDDYY;
    case DP_REP_YYYYMM: return DATE_YYYYMM;
    case DP_REP_MMDDYYYY: return DATE_MMDDYYYY;
    case DP_REP_MMYYYY: return DATE_MMYYYY;
    case DP_REP_JULIAN:
    case DP_REP_XLJULIAN: return DATE_SERIAL;
    default: return 0;
    }
  };
  if (reptype == DP_REP_YYYY_MM_DD) {
    char digits[64];
    size_t o = 0;
    for (const char *p = text; *p && o < sizeof digits - 1; ++p)
      if (*p != '-') digits[o++] = *p;
    digits[o] = '\0';
    return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
  }
  const char *digits = text;
  while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
  const auto v = static_cast<int32_t>(dp_strtol10(digits));
  if (reptype == DP_REP_YYYYMMDD) return v;
  const int32_t layout = layout_of(reptype);
  if (layout == 0) dp_errdie_fmt(dp, "ERROR: DP_DATEVAL_CONVERT: bad reptype - %d", reptype);
  return orvexsys_date_convert(reptype == DP_REP_XLJULIAN ? v - 1 : v, layout, DATE_YYYYMMDD);
}

void dp_word_buff_to_dataval(dpp dp, const datafldfmt *fmt, dataval *val, char *text,
                             int32_t length) {
  if (val->kind == DPV_BINARY) {
    if (val->owns_binary) dp_free(dp, val->v.b, dp_binary_block_size(val));
    // The value keeps its length in 16 bits: the block holds that many bytes, so that it is
    // given back with the size it was given.
    val->binary_length = static_cast<uint16_t>(fmt->length);
    const int32_t n = dp_binary_block_size(val);
    val->v.b = static_cast<unsigned char *>(dp_malloc(dp, n));
    std::memcpy(val->v.b, text,
                static_cast<size_t>(std::min<int32_t>({n, length, val->binary_length})));
    val->owns_binary = 1;
    return;
  }
  int32_t s = 0, e = length;
  while (s < e && is_trim_char(text[s])) ++s;
  while (e > s && is_trim_char(text[e - 1])) --e;
  if (s == e) {
    dp_clear_dataval_fld(dp, val);
    return;
  }
  char *t = text + s;
  t[e - s] = '\0';
  const int32_t n = e - s;
  // "NA" is the missing value also where a last character would carry a sign: read as an
  // overpunched 'A' it would become the number 0.
  if ((fmt->reptype == DP_REP_SINT || fmt->reptype == DP_REP_IDSFLOAT) && n == 2 && t[0] == 'N' &&
      t[1] == 'A') {
    dp_clear_dataval_fld(dp, val);
    return;
  }
  switch (val->kind) {
  case DPV_CHAR: val->v.c = t[0]; break;
  case DPV_INT: {
    const bool neg = fmt->reptype == DP_REP_SINT && take_sign(dp, t, n, "SINT");
    const int32_t v = dp_atoi(dp, t);
    val->v.i = neg && v != DP_NA_INT ? -v : v;
    break;
  }
  case DPV_DATE: val->v.date = dp_dateval_convert(dp, fmt->reptype, t); break;
  case DPV_DOUBLE: {
    const bool neg = fmt->reptype == DP_REP_IDSFLOAT && take_sign(dp, t, n, "IDSFLOAT");
    double v = dp_atof(dp, t);
    if (v != DP_NA_DBL) {
      if (fmt->reptype == DP_REP_IDFLOAT || fmt->reptype == DP_REP_IDSFLOAT)
        v *= orvex_ipow(10.0, -fmt->decimals);
      if (neg) v = -v;
    }
    val->v.d = v;
    break;
  }
  case DPV_STRING: dp_set_string_dataval(dp, val, t); break;
  default: break;
  }
}

int32_t dp_has_unset_depflds(dpp dp, int32_t fldno) {
  if (dp->classic_calc) return 0;
  const int32_t *dep = dp->fmts[fldno].depflds;
  if (!dep) return 0;
  for (int32_t j = 0; j < dp->nflds; ++j)
    if (dep[j] && !dp->vals[j].set) return 1;
  return 0;
}

void dp_setval_with_calcexpr(dpp dp, int32_t fldno) {
  const datafldfmt &f = dp->fmts[fldno];
  dataval *val = &dp->vals[fldno];
  if (f.calcexpr) dp_dblval_to_dataval(dp, val, dp_eval_expr(dp, f.calcexpr), f.calcexpr);
  if (f.qaexpr && dp->qa_mode) {
    const double r = dp_eval_expr(dp, f.qaexpr);
    if (const char *why = dp_expr_num2str(f.qaexpr, r))
      dp_errdie_fmt(dp, "ERROR: fld %s failed QA - %s", f.name, why);
  }
}

namespace {

// Whether a field with a SUBSETNO belongs to the current record.
bool in_subset(dpp dp, const datafldfmt &f) {
  const dataval &sv = dp->vals[dp->subsetno_fldno];
  switch (sv.kind) {
  case DPV_INT: {
    const int32_t want = dp_atoi(dp, f.subsetno);
    return want == 0 || want == sv.v.i;
  }
  case DPV_STRING: return sv.v.s && std::strcmp(sv.v.s, f.subsetno) == 0;
  default: dp_errdie_fmt(dp, "ERROR: bad subsetno fld type! (%d)", sv.kind);
  }
}

} // namespace

int32_t dp_read_one_field(dpp dp, const char *record, int32_t fldno, int32_t reclen,
                          int32_t *cursor) {
  const datafldfmt &f = dp->fmts[fldno];
  dataval *val = &dp->vals[fldno];
  // A text value keeps its block for the new text; it is cleared below when no text comes.
  const bool keep = val->kind == DPV_STRING && !dp->db;
  if (keep) val->set = 0;
  else dp_clear_dataval_fld(dp, val);
  if (dp->db) {
    dp_read_dbconn_field(dp, fldno);
    if (f.calcexpr) dp_dblval_to_dataval(dp, val, dp_eval_expr(dp, f.calcexpr), f.calcexpr);
    val->set = 1;
    return 0;
  }
  if (f.subsetno && !in_subset(dp, f)) {
    if (keep) dp_clear_dataval_fld(dp, val);
    return 0;
  }
  const int32_t rl = dp->line_records ? (reclen ? reclen : static_cast<int32_t>(std::strlen(record)))
                                      : dp->cur_reclen;
  if (f.length > 0 && f.hskip >= 0) {
    int32_t s = f.start, e = f.start + f.length;
    if (dp->soft_fldpos) {
      if (!f.sposmark || !f.eposmark)
        dp_errdie_fmt(dp, "ERROR: Bad datapipe format. No SPOSMARK/EPOSMARK for field %s", f.name);
      for (int32_t k = 0; k <= f.hskip; ++k)
        s = f.smark ? softfld_span(rl, record, cursor, f.smark, f.smark_len, f.smark_flags, f.emark,
                                   f.emark_len, 0)
                    : dp_next_softfld_epos(dp, rl, record, cursor, f.sposmark, f.eposmark, 0);
      e = *cursor;
    }
    if (e > rl) e = rl;
    if (s > e) s = e;
    int32_t n = e - s;
    if (n > dp->scratch_size - 1) n = dp->scratch_size - 1;
    std::memcpy(dp->scratch, record + s, static_cast<size_t>(n));
    dp->scratch[n] = '\0';
    dp_word_buff_to_dataval(dp, &f, val, dp->scratch, n);
    *cursor = e;
  } else if (keep) {
    dp_clear_dataval_fld(dp, val);
  }
  val->set = 1;
  if (dp_has_unset_depflds(dp, fldno)) {
    val->set = 0;
    return 1;
  }
  dp_setval_with_calcexpr(dp, fldno);
  return 0;
}

void dp_complete_read_all_fields(dpp dp) {
  int32_t previous = -1;
  while (true) {
    int32_t waiting = 0, last = -1;
    for (int32_t i = 0; i < dp->nflds; ++i) {
      dataval &v = dp->vals[i];
      if (v.set) continue;
      v.set = 1;
      if (dp_has_unset_depflds(dp, i)) {
        v.set = 0;
        ++waiting;
        last = i;
      } else {
        dp_setval_with_calcexpr(dp, i);
      }
    }
    if (waiting == 0) return;
    if (waiting == previous)
      dp_errdie_fmt(dp, "ERROR: circular references of calcexpr detected involving \"%s\"",
                    dp->fmts[last].name);
    previous = waiting;
  }
}

namespace {

// The plain numbers of the commonest representation types, read straight from the record;
// false leaves the text to dp_word_buff_to_dataval.
bool read_plain_number(dpp dp, const datafldfmt &f, dataval *val, const char *s, const char *e) {
  switch (f.reptype) {
  case DP_REP_FLOAT: return dp_plain_double(dp, s, e, &val->v.d);
  case DP_REP_INT: return dp_plain_int(dp, s, e, &val->v.i);
  case DP_REP_YYYYMMDD: return *s != '-' && *s != '+' && dp_plain_int(dp, s, e, &val->v.date);
  default: return false;
  }
}

// The short path of a record whose fields are all simple (simple_soft_field): one pass over the
// record finds each field between its marks exactly as dp_next_softfld_epos does, and the text,
// trimmed, becomes the value as dp_word_buff_to_dataval makes it.
void read_simple_delimited(dpp dp, const char *record) {
  const auto rl = static_cast<int32_t>(std::strlen(record));
  const char *end = record + rl;
  const char *cursor = record;
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const datafldfmt &f = dp->fmts[i];
    dataval *val = &dp->vals[i];
    const char *s = cursor;
    if (f.smark_len) {
      const void *m = std::memchr(s, f.smark[0], static_cast<size_t>(end - s));
      s = m ? static_cast<const char *>(m) + 1 : end;
    }
    const void *m = std::memchr(s, f.emark[0], static_cast<size_t>(end - s));
    const char *e = m ? static_cast<const char *>(m) : end;
    cursor = e;
    while (s < e && is_trim_char(*s)) ++s;
    while (e > s && is_trim_char(e[-1])) --e;
    const auto n = static_cast<int32_t>(e - s);
    if (n == 0) {
      dp_clear_dataval_fld(dp, val);
    } else if (val->kind == DPV_STRING) {
      dp_set_string_dataval_n(dp, val, s, n);
    } else if (val->kind == DPV_CHAR) {
      val->v.c = s[0];
    } else if (!read_plain_number(dp, f, val, s, e)) {
      std::memcpy(dp->scratch, s, static_cast<size_t>(n));
      dp->scratch[n] = '\0';
      dp_word_buff_to_dataval(dp, &f, val, dp->scratch, n);
    }
    val->set = 1;
  }
}

} // namespace

void dp_read_rec_buff(dpp dp, const char *record) {
  if (dp->simple_delimited) {
    read_simple_delimited(dp, record);
    return;
  }
  for (int32_t i = 0; i < dp->nflds; ++i) dp->vals[i].set = 0;
  int32_t cursor = 0;
  int32_t waits = 0;
  // A line record's length is taken once, not once per field.
  const int32_t rl = dp->line_records ? static_cast<int32_t>(std::strlen(record)) : 0;
  for (int32_t i = 0; i < dp->nflds; ++i) waits |= dp_read_one_field(dp, record, i, rl, &cursor);
  if (waits) dp_complete_read_all_fields(dp);
}

void dp_cleanup_null_char(dpp dp, char *buffer, int32_t length, int32_t mode) {
  if (dp->binary_records) return;
  for (int32_t i = 0; i < length; ++i) {
    char &c = buffer[i];
    if (mode == 1 && c == '\n') return;
    if (c == '\0' || c == '\r' || (mode == 2 && c == '\n')) c = ' ';
  }
}
