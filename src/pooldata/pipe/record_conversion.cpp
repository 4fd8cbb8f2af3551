// The record conversion: turns the datapipe's current record into the reader's raw pool-info
// record. A pool's first record starts the record afresh (owned texts and lists released, every
// member at its missing marker as its turn comes); a continuation record changes only what it
// gives. Every scalar member follows one rule: the field's number comes from the reader, the
// value is fetched by the datapipe's get-value rule, and a missing value leaves the member.
#include <cstdio>
#include <cstring>

#include "datapipe/typed_fields.h"
#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "util/alloc.h"

namespace {


void say(dpp dp, const char *message) {
  if (dp->msgfcn) dp->msgfcn(dp->msgarg, message);
}

// The datapipe's get-value rule: the value of field `fldno` of the current record when its kind
// is one of the two accepted, else null after the datapipe's message.
const dataval *get_dataval(dpp dp, int32_t fldno, uint8_t kind, uint8_t other_kind) {
  if (fldno < 0 || fldno >= dp->nflds || !dp->vals) {
    std::snprintf(dp->msgbuf, sizeof dp->msgbuf, "ERROR: DP_GET_DATAVAL: bad fldno - %d", fldno);
    say(dp, dp->msgbuf);
    return nullptr;
  }
  dp->last_fldno = fldno;
  const dataval *v = &dp->vals[fldno];
  if (v->kind != kind && v->kind != other_kind) {
    say(dp, DP_MSG_GET_MISMATCH);
    return nullptr;
  }
  return v;
}

// Units read from a FLOAT field are any number; from any other field, or when the field's
// representation cannot be known, whole numbers read as an int.
bool units_field_is_float(poolpipe *pp, int32_t fldno) {
  dpp dp = pp->dpp;
  if (fldno < 0) return false;
  if (fldno >= dp->nflds) {
    std::snprintf(dp->msgbuf, sizeof dp->msgbuf, "ERROR: DP_GET_DATAVAL: bad fldno - %d", fldno);
    say(dp, dp->msgbuf);
    return false;
  }
  return dp->fmts[fldno].reptype == DP_REP_FLOAT;
}

void convert_units(poolpipe *pp, char *base, const pp_field_row &row, int32_t continuation) {
  auto *units = reinterpret_cast<double *>(base + row.offset);
  const int32_t fldno = pp->fldno[row.code];
  const bool is_float = units_field_is_float(pp, fldno);
  if (!continuation) *units = is_float ? DP_NA_DBL : DP_NA_INT;
  if (fldno < 0) return;
  if (is_float) {
    const dataval *v = get_dataval(pp->dpp, fldno, DPV_DOUBLE, DPV_DOUBLE);
    if (v && v->v.d != DP_NA_DBL) *units = v->v.d;
  } else {
    const dataval *v = get_dataval(pp->dpp, fldno, DPV_INT, DPV_INT);
    if (v && v->v.i != DP_NA_INT) *units = v->v.i;
  }
}

void store_default(char *base, const pp_field_row &row) {
  char *m = base + row.offset;
  switch (row.shape) {
  case PP_TEXT: m[0] = '\0'; break;
  case PP_OWNED: break; // released with every owned text before the first group
  case PP_CHAR: *m = '\0'; break;
  case PP_INT: *reinterpret_cast<int32_t *>(m) = DP_NA_INT; break;
  case PP_DATE: *reinterpret_cast<int32_t *>(m) = 0; break;
  case PP_DOUBLE: *reinterpret_cast<double *>(m) = DP_NA_DBL; break;
  case PP_UNITS: break; // by the field's representation, in convert_units
  }
}

void store_value(poolpipe *pp, char *base, const pp_field_row &row, int32_t fldno) {
  char *m = base + row.offset;
  dpp dp = pp->dpp;
  switch (row.shape) {
  case PP_TEXT: {
    const char *text = pp_get_text_value(pp, fldno);
    if (!text) return;
    std::strncpy(m, text, row.width - 1);
    m[row.width - 1] = '\0';
    return;
  }
  case PP_OWNED: {
    const char *text = pp_get_text_value(pp, fldno);
    if (!text) return;
    auto **slot = reinterpret_cast<char **>(m);
    pp_free_text(slot);
    *slot = orvexsys_cpymalloc(text, nullptr);
    return;
  }
  case PP_CHAR: {
    const dataval *v = get_dataval(dp, fldno, DPV_CHAR, DPV_CHAR);
    if (v && v->v.c != '\0') *m = v->v.c;
    return;
  }
  case PP_INT: {
    const dataval *v = get_dataval(dp, fldno, DPV_INT, DPV_INT);
    if (v && v->v.i != DP_NA_INT) *reinterpret_cast<int32_t *>(m) = v->v.i;
    return;
  }
  case PP_DATE: {
    const dataval *v = get_dataval(dp, fldno, DPV_DATE, DPV_DATE);
    if (v && v->v.date != 0) *reinterpret_cast<int32_t *>(m) = v->v.date;
    return;
  }
  case PP_DOUBLE: {
    const dataval *v = get_dataval(dp, fldno, DPV_DOUBLE, DPV_DOUBLE);
    if (v && v->v.d != DP_NA_DBL) *reinterpret_cast<double *>(m) = v->v.d;
    return;
  }
  case PP_UNITS: return;
  }
}

void convert_group(poolpipe *pp, const pp_field_group &group, int32_t continuation) {
  if (group.convert) {
    group.convert(pp, continuation);
    return;
  }
  pp_convert_rows(pp, group.rows, group.count, reinterpret_cast<char *>(pp->rpi), !continuation);
  if (group.derive) group.derive(pp->rpi);
}

// Hands the datapipe's current value array over to a new loan-data record at the end of the
// list; the datapipe makes a fresh array at its next read.
void keep_loandata(poolpipe *pp) {
  rpi *r = pp->rpi;
  r->loandata_dpp = pp->dpp;
  rpi_loandata *ld = pp_append_zeroed(&r->loandata_list);
  ld->vals = pp->dpp->vals;
  pp->dpp->vals = nullptr;
}

} // namespace

void pp_convert_rows(poolpipe *pp, const pp_field_row *rows, size_t count, char *base,
                     int32_t with_defaults) {
  for (size_t i = 0; i < count; ++i) {
    const pp_field_row &row = rows[i];
    if (row.shape == PP_UNITS) {
      convert_units(pp, base, row, !with_defaults);
      continue;
    }
    if (with_defaults) store_default(base, row);
    const int32_t fldno = pp->fldno[row.code];
    if (fldno >= 0) store_value(pp, base, row, fldno);
  }
}

int32_t pp_get_int_value(poolpipe *pp, int32_t code) {
  const int32_t fldno = pp->fldno[code];
  if (fldno < 0) return DP_NA_INT;
  const dataval *v = get_dataval(pp->dpp, fldno, DPV_INT, DPV_INT);
  return v ? v->v.i : DP_NA_INT;
}

const char *pp_get_text_value(poolpipe *pp, int32_t fldno) {
  dpp dp = pp->dpp;
  const dataval *v = get_dataval(dp, fldno, DPV_STRING, DPV_CHAR);
  if (!v) return nullptr;
  if (v->kind == DPV_STRING) return v->v.s;
  char *text = nullptr;
  dp_convert_chrval_to_strval(dp, const_cast<dataval *>(v), &text);
  return text;
}

void pp_dpp_to_rpi(poolpipe *pp, int32_t continuation) {
  if (!continuation) pp_free_rpi_texts(pp->rpi);
  for (size_t g = 0; g < pp_n_field_groups; ++g) {
    // The lists are emptied where the list-building groups begin, on a first record only: no
    // earlier group adds to a list, so what is emptied is what the previous pool left.
    if (g == pp_first_group_after_lists && !continuation) pp_free_rpi_lists(pp->rpi);
    convert_group(pp, *pp_field_groups[g], continuation);
  }
  if (pp->has_loandata || pp->has_loanval) keep_loandata(pp);
  if (pp->post_record_fcn) pp->post_record_fcn(pp, continuation);
}
