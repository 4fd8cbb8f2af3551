// ocmo_read_crf: reads a CRF file into the lists of a CRF information record. An INDEXVAL record
// becomes a new index record whose key is sought among the deal's indexes and the caller's extra
// names; YCVAL and YCNODE records give the rates and the nodes of the curve of their key. The
// reader reports its own failures by result and message only: it runs no entry shell.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "api/ccf/crf_convert.h"
#include "api/ccf/crf_format.h"
#include "api/ccf/crf_records.h"
#include "api/ocmo_crf.h"
#include "datapipe/datapipe.h"
#include "datapipe/dp_internal.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "util/c_boundary.h"
#include "util/hash_table.h"
#include "util/text.h"

namespace {

constexpr int32_t kExtraNameHashBits = 8;

// The caller's extra index names, upper-cased copies in a hash table with their position as
// value; the copies go with the table.
struct extra_names {
  cmop deal;
  orvexsys_hash_table *table = nullptr;
  extra_names(cmop d, const char *const *names) : deal(d) {
    if (!names) return;
    orvexsys_make_hash_table(nullptr, -1, kExtraNameHashBits, cmo_ctx(deal), &table);
    for (int32_t k = 0; table && names[k]; ++k) {
      char *copy = cmo_copy_text(deal, names[k]);
      if (!copy) continue;
      upcasestr(copy);
      orvexsys_add_to_hash_table(table, copy, k, cmo_ctx(deal));
    }
  }
  ~extra_names() {
    if (!table) return;
    table->owns_keys = 1;
    Orvexsys_free_hash_table(&table, cmo_ctx(deal));
  }
  extra_names(const extra_names &) = delete;
  extra_names &operator=(const extra_names &) = delete;
  bool has(const char *key) const {
    return table && orvexsys_hash_lookup(key, static_cast<int32_t>(std::strlen(key)), table) >= 0;
  }
};

// One call's reading: the datapipe, the field numbers and where the lists end.
struct crf_read {
  cmop deal;
  CRF_INFO *info;
  dpp dp;
  const char *fn;
  bool keep_unmatched;
  const extra_names &extras;
  int32_t no[CRF_N_FIELDS];
  CRF_INDEX **index_tail;
  char empty[1] = {}; // the text of an empty field
};

// The current record's text of field k, "" when it is empty or holds no text.
char *field_text(crf_read &r, int32_t k) {
  dataval &v = r.dp->vals[r.no[k]];
  char *text = nullptr;
  if (v.kind == DPV_STRING) text = v.v.s;
  else if (v.kind == DPV_CHAR) dp_convert_chrval_to_strval(r.dp, &v, &text);
  return text ? text : r.empty;
}

// The current record's number in field k; DP_NA_DBL when empty.
double field_number(const crf_read &r, int32_t k) { return dp_fld_dblval(r.dp, r.no[k], nullptr); }

// The deal's number of the index named exactly `key` and in use, else -1.
int32_t deal_index_number(cmop deal, const char *key) {
  cm_fill_deal_extended_index_info(deal);
  for (int32_t k = 0; deal->vindex_info && k <= deal->cmo_nindex_info; ++k) {
    const cmo_vindex_info *rec = deal->vindex_info[k];
    if (rec && rec->use.cmi_used && rec->cmi_name && std::strcmp(rec->cmi_name, key) == 0)
      return k;
  }
  return -1;
}

void read_index(crf_read &r) {
  char *key = field_text(r, 0);
  upcasestr(key);
  int32_t number = *key ? deal_index_number(r.deal, key) : -1;
  const bool known = number >= 0 || (*key && r.extras.has(key));
  if (!known && !r.keep_unmatched) return;
  auto *rec = cmo_alloc_vector<CRF_INDEX>(r.deal, 1);
  if (!rec) return;
  rec->crfidx_key = cmo_copy_text(r.deal, key);
  rec->crfidx_indexno = number;
  const double anchor = field_number(r, 3), last = field_number(r, 4);
  if (anchor != 0.0 && anchor != DP_NA_DBL) rec->crfidx_anchordate = static_cast<long>(anchor);
  if (last != DP_NA_DBL) rec->crfidx_lastupdate = static_cast<long>(last);
  if (const char *values = field_text(r, 5); *values)
    rec->crfidx_values = cmo_conv_string_to_vector(r.deal, values, 1, &rec->crfidx_count);
  *r.index_tail = rec;
  r.index_tail = &rec->crfidx_next;
}

// The curve of the key, appended at the end of the list when it has none yet.
CRF_YLDCRV *find_curve(crf_read &r, const char *key) {
  CRF_YLDCRV **slot = &r.info->crf_yldcrv_list;
  for (; *slot; slot = &(*slot)->crfyc_next)
    if (std::strcmp((*slot)->crfyc_key ? (*slot)->crfyc_key : "", key) == 0) return *slot;
  auto *c = cmo_alloc_vector<CRF_YLDCRV>(r.deal, 1);
  if (!c) return nullptr;
  c->crfyc_key = cmo_copy_text(r.deal, key);
  *slot = c;
  return c;
}

// A YCVAL or YCNODE record; false, with the message, when the curve's rates and nodes differ in
// number.
bool read_curve(crf_read &r, int32_t type) {
  char *key = field_text(r, 0);
  upcasestr(key);
  CRF_YLDCRV *c = find_curve(r, key);
  if (!c) return true;
  if (type == YCVAL) {
    if (const char *name = field_text(r, 2); *name) {
      cmo_release(r.deal, c->crfyc_fullname);
      c->crfyc_fullname = cmo_copy_text(r.deal, name);
    }
    if (const double last = field_number(r, 4); last != DP_NA_DBL)
      c->crfyc_lastupdate = static_cast<long>(last);
  }
  int32_t n = 0;
  if (const char *values = field_text(r, 5); *values && type == YCVAL) {
    cmo_release(r.deal, c->crfyc_rates);
    c->crfyc_rates = cmo_conv_string_to_vector(r.deal, values, 0, &n);
  } else if (*values) {
    cmo_release(r.deal, c->crfyc_nodes);
    c->crfyc_nodes = cmo_conv_string_to_int_vector(r.deal, values, &n);
  }
  if (c->crfyc_count == 0) c->crfyc_count = n;
  if (c->crfyc_count == n) return true;
  r.info->crf_errmsg = crf_deal_message(r.deal, CRF_MSG_RATES_NODES, r.fn, key, c->crfyc_count, n);
  return false;
}

// The last update of the file's =ENV line, when it has one.
void read_lastupdate(const crf_read &r) {
  for (dataenvp e = r.dp->envs; e; e = e->next)
    if (e->name && std::strcmp(e->name, CRF_FLD_LASTUPDATE) == 0)
      r.info->crf_lastupdate = std::atol(e->text ? e->text : "");
}

// Reads every record up to the end of the data or a read error; 0, or 2 after a failure.
int read_records(crf_read &r) {
  read_lastupdate(r);
  dp_seek_datapipe(r.dp, 0, 0);
  while (dp_read_datapipe(r.dp) == 0) {
    // An empty or fractional type is none of the three and skips the record like any other.
    const double value = field_number(r, 1);
    const bool known =
        value >= double{INDEXVAL} && value <= double{YCNODE} && value == std::floor(value);
    const int32_t type = known ? static_cast<int32_t>(value) : 0;
    if (type == INDEXVAL) read_index(r);
    else if ((type == YCVAL || type == YCNODE) && !read_curve(r, type)) return 2;
  }
  return 0;
}

// Checks the handle and the file's fields, then reads; 0 or 2.
int read_file(OCMO *ocmop, CRF_INFO *info, dpp dp, bool keep_unmatched) {
  if (!ocmop) {
    info->crf_errmsg = CRF_MSG_READ_NULL_OCMO;
    return 2;
  }
  cmop deal = ocmop->ocmo_cmop;
  const char *fn = info->crf_filename;
  if (deal->parent) {
    info->crf_errmsg = crf_deal_message(deal, CRF_MSG_RUMP_OCMO, deal->deal_name.c_str());
    return 2;
  }
  const extra_names extras(deal, info->crf_extra_index_names);
  crf_read r{deal, info, dp, fn, keep_unmatched, extras, {}, &info->crf_index_list};
  for (int32_t k = 0; k < CRF_N_FIELDS; ++k) {
    r.no[k] = dp_fldname_to_fldno(dp, crf_field_names[k]);
    if (r.no[k] >= 0) continue;
    info->crf_errmsg = crf_deal_message(deal, CRF_MSG_MANDATORY_FIELDS, fn);
    return 2;
  }
  while (*r.index_tail) r.index_tail = &(*r.index_tail)->crfidx_next;
  return read_records(r);
}

} // namespace

extern "C" OCMO_API int ocmo_read_crf(OCMO *ocmop, CRF_INFO *crfp) {
  if (!crfp) return 1;
  return ocmo_c_boundary(2, [&] {
    const bool keep_unmatched = crfp->crf_lastupdate == CRF_KEEP_UNMATCHED_LASTUPDATE;
    const char *fn = crfp->crf_filename;
    dp_closer in{fn ? dp_open_datapipe(fn, DP_READ, fn, DP_FMT_IN_DATA, nullptr, nullptr)
                    : nullptr};
    if (!in.dp) return 1;
    const int result = read_file(ocmop, crfp, in.dp, keep_unmatched);
    dp_close_datapipe(&in.dp);
    // A failed read leaves no list behind, the records of earlier reads included. Without a
    // handle the lists' deal is unknown, so they are left to the caller's release.
    if (result == 2 && ocmop) {
      cmo_free_crf_index_list(ocmop->ocmo_cmop, &crfp->crf_index_list);
      cmo_free_crf_yldcrv_list(ocmop->ocmo_cmop, &crfp->crf_yldcrv_list);
    }
    return result;
  });
}
