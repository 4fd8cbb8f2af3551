// Merging two datapipes of one format, each sorted ascending on the first one's sort field, into
// a new file in ascending key order. The merge mode decides which input wins a tie and whether
// keys already written are dropped: 0 keeps every record (ties from the first input), 1 drops
// keys already written (ties from the second: an update of the first file by the second), any
// other value drops them with ties from the first. An input whose value record is gone is
// exhausted; the output's value record holds the record last written, the reference for
// dropping duplicates.
#include <cstdio>
#include <cstring>

#include "datapipe/dp_internal.h"

namespace {

constexpr const char *kNullSource = "ERROR: DP_MERGE_DATAFILE: null src_dpp";
constexpr const char *kNoSortField = "ERROR: DP_MERGE_DATAFILE: missing sorted field";
constexpr const char *kFailed = "ERROR: DP_MERGE_DATAFILE failed because of: %s";
constexpr const char *kFailedOnValue = "ERROR: DP_MERGE_DATAFILE failed because of: %s on value %s";
constexpr const char *kSettingMismatch = "ERROR: format mismatch: %s %d <> %d";
constexpr const char *kFieldMismatch = "ERROR: format mismatch(%d): %s %d <> %d";
constexpr const char *kNull1 = "ERROR: format mismatch: null %s (1)";
constexpr const char *kNull2 = "ERROR: format mismatch: null %s (2)";
constexpr const char *kTextMismatch = "ERROR: format mismatch: %s \"%s\" <> \"%s\"";

// The key as the failure message shows it: a text as it stands, a number as printf's %g.
const char *key_text(const dataval &v, char *buf, size_t size) {
  switch (v.kind) {
  case DPV_STRING: return v.v.s ? v.v.s : "";
  case DPV_CHAR: std::snprintf(buf, size, "%c", v.v.c); break;
  case DPV_INT: std::snprintf(buf, size, "%d", v.v.i); break;
  case DPV_DATE: std::snprintf(buf, size, "%d", v.v.date); break;
  case DPV_DOUBLE: std::snprintf(buf, size, "%g", v.v.d); break;
  default: std::snprintf(buf, size, "?"); break;
  }
  return buf;
}

void same_int(dpp a, const char *name, int32_t x, int32_t y) {
  if (x != y) dp_errdie_fmt(a, kSettingMismatch, name, x, y);
}

void same_field_int(dpp a, int32_t i, const char *name, int32_t x, int32_t y) {
  if (x != y) dp_errdie_fmt(a, kFieldMismatch, i, name, x, y);
}

// Two texts that must both be present and equal.
void same_text(dpp a, const char *name, const char *x, const char *y) {
  if (!x) dp_errdie_fmt(a, kNull1, name);
  if (!y) dp_errdie_fmt(a, kNull2, name);
  if (std::strcmp(x, y) != 0) dp_errdie_fmt(a, kTextMismatch, name, x, y);
}

// Two optional expressions: when either has one, both must, with the same text.
void same_expr(dpp a, const char *name, dp_expr_t x, dp_expr_t y) {
  if (x || y) same_text(a, name, x, y);
}

} // namespace

void dp_merge_readnext(dpp in) {
  if (!in->vals) return;
  if (dp_chk_read_datapipe(in) != 0) dp_free_datavals(in, &in->vals);
}

void dp_merge_skipnext(dpp out, dpp in, int32_t key, int32_t skip) {
  if (!skip) return;
  while (in->vals) {
    const int32_t c = dp_cmp_dataval(in, &in->vals[key], &out->vals[key]);
    if (c == 0) {
      dp_merge_readnext(in);
      continue;
    }
    if (c == 1 || c == -13 || c == -14 || c == -15) return;
    char buf[64];
    dp_errdie_fmt(in, kFailedOnValue, dp_cmp_fail_msg(in, c), key_text(in->vals[key], buf, sizeof buf));
  }
}

dpp dp_merge_from_dpp(dpp out, dpp a, dpp b, int32_t key, int32_t mode) {
  if (a->vals) dp_merge_skipnext(out, a, key, mode);
  if (b->vals) dp_merge_skipnext(out, b, key, mode);
  if (!a->vals && !b->vals) return nullptr;
  if (!a->vals) return b;
  if (!b->vals) return a;
  const int32_t c = dp_cmp_dataval(a, &a->vals[key], &b->vals[key]);
  switch (c) {
  case -1: case -13: case -15: return a;
  case 1: case -14: return b;
  case 0: return mode == 1 ? b : a;
  default: dp_errdie_fmt(a, kFailed, dp_cmp_fail_msg(a, c));
  }
}

void dp_validate_same_format(dpp a, dpp b) {
  same_int(a, "VAR/FIX RECORD", a->line_records, b->line_records);
  same_int(a, "SOFT/HARD FLDPOS", a->soft_fldpos, b->soft_fldpos);
  same_int(a, "MAXRECLEN", a->max_reclen, b->max_reclen);
  same_int(a, "MINRECLEN", a->min_reclen, b->min_reclen);
  same_int(a, "N_DATAFIELDS", a->nflds, b->nflds);
  same_int(a, "PRIME SORTED FIELD", a->sort_fldno, b->sort_fldno);
  same_int(a, "VAR_REC_LEN FIELD", a->reclen_fldno, b->reclen_fldno);
  same_int(a, "SUBSETNO FIELD", a->subsetno_fldno, b->subsetno_fldno);
  for (int32_t i = 0; i < a->nflds; ++i) {
    const datafldfmt &x = a->fmts[i], &y = b->fmts[i];
    const int32_t n = i + 1;
    same_text(a, "FLDNAME", x.name, y.name);
    same_field_int(a, n, "FLDTYPE", x.reptype, y.reptype);
    same_field_int(a, n, "SPOS", x.start, y.start);
    same_field_int(a, n, "LENGTH", x.length, y.length);
    same_field_int(a, n, "DECIMALS", x.decimals, y.decimals);
    same_field_int(a, n, "SORTED", x.sort_flag, y.sort_flag);
    if (a->soft_fldpos) {
      same_text(a, "SPOSMARK", x.sposmark, y.sposmark);
      same_text(a, "EPOSMARK", x.eposmark, y.eposmark);
    }
    same_expr(a, "CALCEXPR", x.calcexpr, y.calcexpr);
    same_expr(a, "QAEXPR", x.qaexpr, y.qaexpr);
  }
}

namespace {

// Rewinds an input, gives it a fresh value record holding its first record, and makes string
// keys compare whole.
void prepare_input(dpp in) {
  dp_seek_datapipe(in, 0, 0);
  dp_init_datavals(in);
  dp_clear_datavals(in);
  dp_merge_readnext(in);
  in->key_cmp_len = 0;
}

} // namespace

int32_t dp_merge_datafile(dpp a, dpp b, int32_t mode, const char *outname) {
  if (!a) return 1;
  if (!b) {
    if (a->msgfcn) a->msgfcn(a->msgarg, kNullSource);
    return 1;
  }
  dpp out = nullptr;
  return dp_protect_writer(out, [&] {
    int32_t rc = 0;
    dp_validate_same_format(a, b);
    const int32_t key = a->sort_fldno;
    if (key < 0) dp_errdie(a, kNoSortField);
    out = dp_open_datapipe_orvexsysp(outname, DP_WRITE_WITH_FMT, a->datafn, DP_FMT_FILE, a->msgfcn,
                                     a->msgarg, &a->ctx);
    if (!out) throw dp_jump{1};
    // The reference for dropped keys starts empty, so the first record of either input passes.
    dp_clear_datavals(out);
    prepare_input(b);
    prepare_input(a);
    while (dpp next = dp_merge_from_dpp(out, a, b, key, mode)) {
      dp_clear_datavals(out);
      if (dp_cpy_datavals(next, out, 1) != 0 || dp_write_datapipe(out) != 0) {
        rc = 1;
        break;
      }
      dp_merge_readnext(next);
    }
    return rc;
  });
}
