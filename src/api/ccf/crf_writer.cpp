// ocmo_write_crf: writes the index-rate vectors and yield curves of a CRF information record as
// a CRF file, a datapipe file with its format at its head: one INDEXVAL record per index record,
// then a YCVAL and a YCNODE record per curve.
#include <cstdio>
#include <cstring>

#include "api/ccf/ccf_fields.h"
#include "api/ccf/crf_format.h"
#include "api/foundation/entry_shell.h"
#include "api/ocmo_crf.h"
#include "datapipe/datapipe.h"
#include "deal/input/reader_state.h"
#include "deal/input/temp_buffers.h"

namespace {

constexpr int32_t kMaxHeaderLines = 50;
constexpr size_t kTmpBuffChars = CMO_TMPBUFF_SIZE;

// The format lines after the =ENV line.
constexpr const char *kFieldLines[] = {
    "=FORMAT  ",
    " SNAME______ SPOSMARK EPOSMARK LENGTH REPTYPE_ "
    "LNAME_______________________________________________________   ",
    "  RATEKEY     :\"\"      :\"=\"        16 CHAR     keyword of rate  ",
    "  RATETYPE    :\"=\"     :\"=\"        16 INT      type of rate info reported "
    "1-INDEXVAL,2-YCVAL,3-YCNODE ",
    "  RATEFULLN   :\"=\"     :\"=\"        30 CHAR     rate full name ",
    "  ANCHORDATE  :\"=\"     :\"=\"        16 YYYYMMDD anchor date corresp. to the first rate ",
    "  LASTUPDATE  :\"=\"     :\"=\"        16 INT      epoch time of when rate was last updated "
    "per the rate provider",
    "  DATAVAL     :\"=\"     :\"=\"     15000 CHAR     rate data values or yield curve nodes in "
    "mos separated by | ",
    "=END  ",
};

// The values of one record; a NULL text and a 0 date are written empty.
struct crf_record {
  const char *key;
  int32_t type;
  const char *fullname;
  long anchordate;
  long lastupdate;
  const char *dataval;
};

// The six field numbers of the open datapipe, in record order.
struct crf_fields {
  int32_t no[CRF_N_FIELDS];
};

// What the writer holds for the length of one call, released on every way out.
struct crf_write_state {
  cmop deal;
  char *tmp = nullptr;
  char *lines[kMaxHeaderLines + 1] = {};
  int32_t nlines = 0;
  dpp dp = nullptr;
  explicit crf_write_state(cmop d) : deal(d) {}
  ~crf_write_state() {
    dp_close_datapipe(&dp);
    cm_free_ccf_header_lines(deal, lines, nlines);
    cm_free_tmpbuff(deal, &tmp);
  }
  crf_write_state(const crf_write_state &) = delete;
  crf_write_state &operator=(const crf_write_state &) = delete;
};

// Collects the format lines and the NULL entry; the =ENV line is formatted in the temporary
// buffer first.
void collect_header(crf_write_state &s, long lastupdate) {
  cm_make_ccf_header_line(s.deal, s.lines, "! CRF file, Cmo Rates Feed/File", &s.nlines);
  cm_make_ccf_header_line(s.deal, s.lines, "=MAX_RECORD_LENGTH 20000 ", &s.nlines);
  cm_make_ccf_header_line(s.deal, s.lines, "=END_WITH_NEWLINE ", &s.nlines);
  cm_make_ccf_header_line(s.deal, s.lines, "=SOFT_FLDPOS ", &s.nlines);
  std::snprintf(s.tmp, kTmpBuffChars, "=ENV LASTUPDATE %ld", lastupdate);
  cm_make_ccf_header_line(s.deal, s.lines, s.tmp, &s.nlines);
  for (const char *line : kFieldLines) cm_make_ccf_header_line(s.deal, s.lines, line, &s.nlines);
  cm_make_ccf_header_line(s.deal, s.lines, nullptr, &s.nlines);
}

// Each setter stores a value of the field's own kind, as the datapipe's set operation does: the
// field is cleared first, and a value of another kind (or a field the format lacks) is not
// stored. A text is not copied: it stays the caller's until the record is written.
dataval *cleared(dpp dp, int32_t no) {
  if (no < 0) return nullptr;
  dp_clear_dataval_fld(dp, &dp->vals[no]);
  return &dp->vals[no];
}

void set_text(dpp dp, int32_t no, const char *text) {
  dataval *v = cleared(dp, no);
  if (!v || v->kind != DPV_STRING) return;
  v->v.s = const_cast<char *>(text);
  v->owns_string = 0;
}

void set_int(dpp dp, int32_t no, long value) {
  if (dataval *v = cleared(dp, no); v && v->kind == DPV_INT) v->v.i = static_cast<int32_t>(value);
}

void set_date(dpp dp, int32_t no, long yyyymmdd) {
  if (dataval *v = cleared(dp, no); v && v->kind == DPV_DATE)
    v->v.date = static_cast<int32_t>(yyyymmdd);
}

int write_record(dpp dp, const crf_fields &f, const crf_record &r) {
  set_text(dp, f.no[0], r.key);
  set_int(dp, f.no[1], r.type);
  set_text(dp, f.no[2], r.fullname);
  set_date(dp, f.no[3], r.anchordate);
  set_int(dp, f.no[4], r.lastupdate);
  set_text(dp, f.no[5], r.dataval);
  return dp_write_datapipe(dp);
}

int put_value(char *at, size_t room, double v) { return std::snprintf(at, room, "%.9f|", v); }
int put_value(char *at, size_t room, int32_t v) { return std::snprintf(at, room, "%d|", v); }

// Builds the value text of n values, each "%.9f|" (doubles) or "%d|" (ints), in the buffer;
// false when it would be wider than DATAVAL, which also keeps it inside the buffer. A NULL
// vector gives the empty text.
template <typename T> bool value_text(char *buf, const T *v, int32_t n) {
  size_t len = 0;
  buf[0] = '\0';
  for (int32_t i = 0; v && i < n; ++i) {
    len += static_cast<size_t>(put_value(buf + len, kTmpBuffChars - len, v[i]));
    if (len > static_cast<size_t>(CRF_DATAVAL_WIDTH)) return false;
  }
  return true;
}

// A key or full name holding the field mark "=" or a line break would split its record, and the
// file would not read back as written.
bool splits_record(const char *text) { return text && std::strpbrk(text, "=\r\n"); }

// Refuses what would not read back as written; the message, else NULL.
const char *refusal(cmop deal, const char *fn, const char *key, const char *fullname,
                    bool fits) {
  const char *name = key ? key : "";
  if (splits_record(key) || splits_record(fullname))
    return crf_deal_message(deal, CRF_MSG_SEPARATOR_IN_TEXT, fn, name);
  if (!fits) return crf_deal_message(deal, CRF_MSG_DATAVAL_TOO_LONG, fn, name);
  return nullptr;
}

// Writes one record whose value text is in the buffer (`fits`: it is not wider than DATAVAL);
// the message of a failure, else NULL.
const char *put_record(crf_write_state &s, const crf_fields &f, const char *fn,
                       const crf_record &r, bool fits) {
  if (const char *m = refusal(s.deal, fn, r.key, r.fullname, fits)) return m;
  if (write_record(s.dp, f, r) != 0) return crf_deal_message(s.deal, CRF_MSG_WRITE_RECORD, fn);
  return nullptr;
}

// Writes every record; the message of the first failure, else NULL.
const char *write_records(crf_write_state &s, const CRF_INFO *info, const char *fn) {
  crf_fields f{};
  for (int32_t k = 0; k < CRF_N_FIELDS; ++k)
    f.no[k] = dp_fldname_to_fldno(s.dp, crf_field_names[k]);
  for (const CRF_INDEX *r = info->crf_index_list; r; r = r->crfidx_next) {
    // Element 0 repeats element 1 and is never written.
    const double *from = r->crfidx_values && r->crfidx_count > 1 ? r->crfidx_values + 1 : nullptr;
    const bool fits = value_text(s.tmp, from, r->crfidx_count - 1);
    const crf_record rec{r->crfidx_key, INDEXVAL, "", r->crfidx_anchordate,
                         r->crfidx_lastupdate, s.tmp};
    if (const char *m = put_record(s, f, fn, rec, fits)) return m;
  }
  for (const CRF_YLDCRV *c = info->crf_yldcrv_list; c; c = c->crfyc_next) {
    bool fits = value_text(s.tmp, c->crfyc_rates, c->crfyc_count);
    const crf_record rates{c->crfyc_key, YCVAL, c->crfyc_fullname, 0, c->crfyc_lastupdate, s.tmp};
    if (const char *m = put_record(s, f, fn, rates, fits)) return m;
    fits = value_text(s.tmp, c->crfyc_nodes, c->crfyc_count);
    const crf_record nodes{c->crfyc_key, YCNODE, "", 0, c->crfyc_lastupdate, s.tmp};
    if (const char *m = put_record(s, f, fn, nodes, fits)) return m;
  }
  return nullptr;
}

// The work inside the entry shell; the message of a failure, else NULL.
const char *write_file(cmop deal, const CRF_INFO *info) {
  crf_write_state s(deal);
  s.tmp = cm_alloc_tmpbuff(deal);
  // An error trap that took the failure of the buffer left its message in the error record.
  if (!s.tmp) return cm_thread_get_cmoerrp(deal)->msgbuf;
  collect_header(s, info->crf_lastupdate);
  if (s.nlines > kMaxHeaderLines) return CRF_MSG_HEADER_COUNT;
  const char *fn = info->crf_filename ? info->crf_filename : "";
  if (info->crf_filename)
    s.dp = dp_open_datapipe(fn, DP_WRITE_WITH_FMT, s.lines, DP_FMT_LINES, nullptr, nullptr);
  if (!s.dp) return crf_deal_message(deal, CRF_MSG_OPEN_FOR_WRITING, fn);
  // The datapipe holds the format now.
  cm_free_ccf_header_lines(deal, s.lines, s.nlines);
  s.nlines = 0;
  return write_records(s, info, fn);
}

} // namespace

extern "C" OCMO_API int ocmo_write_crf(OCMO *ocmop, CRF_INFO *crfp) {
  if (!crfp) return 2;
  if (!ocmop) {
    crfp->crf_errmsg = CRF_MSG_WRITE_NULL_OCMO;
    return 2;
  }
  const char *failure = nullptr;
  auto body = [&] { failure = write_file(ocmop->ocmo_cmop, crfp); };
  if (ocmo_entry(ocmop, "OCMO_WRITE_CRF", body) != 0) return 2;
  if (!failure) return 0;
  crfp->crf_errmsg = failure;
  return 2;
}
