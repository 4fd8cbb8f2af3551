// Mode 2 of ocmo_spstr: a per-tranche results text read back, with the datapipe reader taking
// the format from the text's head, into the deal's statistics parameter record and the handle's
// tranche results. The settlement-date variant appends a record for a further settlement date
// of the cash flows the deal's own record already holds.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/stats/statsparam_fill.h"
#include "api/ccf/results_string.h"
#include "datapipe/datapipe.h"
#include "datapipe/dp_internal.h"
#include "util/deal_daycount.h"

namespace {

// Reads an "=ENV" item into its field; an item absent from the text leaves the field as it is.
template <typename R>
void read_item(dpp dp, R &rec, const spstr_item<R> &item) {
  if (const dataval *v = dp_get_envval(dp, item.name))
    spstr_store_value(rec, item, dp_dataval_to_dblval(dp, v, nullptr));
}

// An integer "=ENV" value, or `absent` when the text has none.
int32_t env_int(dpp dp, const char *name, int32_t absent) {
  const dataval *v = dp_get_envval(dp, name);
  return v ? spstr_truncate<int32_t>(dp_dataval_to_dblval(dp, v, nullptr)) : absent;
}

// The record's items, then the handle's results the flags select. A text without
// SETTLE_DATE_ORIG gives both dates the settlement date.
void read_items(dpp dp, OCMO &h, ocmot_statsparam &rec, int32_t flags) {
  const bool settle = flags & SPSTR_SETTLE_VARIANT;
  read_item(dp, rec, spstr_statsparam_items[0]);
  rec.sp_settle_date = rec.sp_start_date;
  for (size_t k = 1; k < std::size(spstr_statsparam_items); ++k)
    read_item(dp, rec, spstr_statsparam_items[k]);
  if ((flags & SPSTR_PRINCIPAL) && settle && rec.sp_days_till_nxtpayp)
    *rec.sp_days_till_nxtpayp =
        env_int(dp, spstr_short_results[0].name, *rec.sp_days_till_nxtpayp);
  if ((flags & SPSTR_FULL_RESULTS) || ((flags & SPSTR_PRINCIPAL) && !settle))
    for (const auto &item : spstr_short_results) read_item(dp, h, item);
  if (flags & SPSTR_FULL_RESULTS)
    for (const auto &item : spstr_full_results) read_item(dp, h, item);
}

// One index-value node per index vector of the text, appended to the record's list with its
// code and room for every period; the columns of their values. A text announcing more index
// vectors than it has fields is refused: it would only make empty nodes, as many as it says.
bool add_index_nodes(dpp dp, ocmot_statsparam &rec, std::vector<int32_t> &columns) {
  const int32_t n = std::max(env_int(dp, "N_IDXVALP", 0), 0);
  if (n > dp->nflds) return false;
  std::unique_ptr<ocmot_index_values> *tail = &rec.sp_index_list;
  while (*tail) tail = &(*tail)->iv_next;
  for (int32_t k = 1; k <= n; ++k) {
    *tail = std::make_unique<ocmot_index_values>();
    (*tail)->iv_index = env_int(dp, ("IDXVAL_" + std::to_string(k) + "_TYPE").c_str(), 0);
    (*tail)->iv_n = rec.sp_nper + 1;
    (*tail)->iv_values.assign(static_cast<size_t>(rec.sp_nper) + 1, 0.0);
    tail = &(*tail)->iv_next;
    columns.push_back(dp_fldname_to_fldno(dp, ("IDXVAL_" + std::to_string(k)).c_str()));
  }
  return true;
}

// Releases the records of the chain behind the deal's own one that have the settlement date of
// `added`, other than `added`. The statistics' forward-settlement choice never keeps pointing at
// one released.
void drop_same_date(ocmot_statsparam &own, const ocmot_statsparam *added) {
  ocmot_statsparam *prev = &own;
  while (ocmot_statsparam *cur = prev->sp_next.get()) {
    if (cur == added || cur->sp_start_date != added->sp_start_date) {
      prev = cur;
      continue;
    }
    if (own.sp_override == cur) own.sp_override = nullptr;
    prev->sp_next = std::move(cur->sp_next);
  }
}

// Unlinks and releases the last record of the chain.
void drop_last(ocmot_statsparam &own) {
  std::unique_ptr<ocmot_statsparam> *slot = &own.sp_next;
  while (*slot && (*slot)->sp_next) slot = &(*slot)->sp_next;
  if (own.sp_override == slot->get()) own.sp_override = nullptr;
  slot->reset();
}

// The columns of the text that the read fills: cash flow, pay and index dates always; the
// principal with bit 2 when the text has it; the day counts when the record's code is 7.
struct spstr_columns {
  int32_t cashflow = -1, principal = -1, paydate = -1, idxdate = -1, daycount = -1;
  std::vector<int32_t> index;
};

bool find_columns(dpp dp, const ocmot_statsparam &rec, int32_t flags, spstr_columns &c) {
  c.cashflow = dp_fldname_to_fldno(dp, "CASHFLOW");
  c.principal = flags & SPSTR_PRINCIPAL ? dp_fldname_to_fldno(dp, "PRINCIPAL") : -1;
  c.paydate = dp_fldname_to_fldno(dp, "PAYDATE");
  c.idxdate = dp_fldname_to_fldno(dp, "IDXDATE");
  const bool daycounts = rec.sp_daycount == DC_VECTOR;
  c.daycount = daycounts ? dp_fldname_to_fldno(dp, "DAYCOUNT") : -1;
  return c.cashflow >= 0 && c.paydate >= 0 && c.idxdate >= 0 && (!daycounts || c.daycount >= 0);
}

// The settlement-date variant's vectors: those of the deal's own record from the offset on.
// The cash flows are shared; the per-period vectors and the index values, which each record
// owns, are copied.
void share_vectors(const ocmot_statsparam &own, ocmot_statsparam &rec, const spstr_columns &c,
                   int32_t offset) {
  const size_t count = static_cast<size_t>(rec.sp_nper) + 1;
  auto tail = [&](const std::vector<int32_t> &from, std::vector<int32_t> &to) {
    const size_t begin = std::min(from.size(), static_cast<size_t>(offset));
    to.assign(from.begin() + begin, from.begin() + std::min(from.size(), begin + count));
  };
  rec.sp_vcashflow = own.sp_vcashflow ? own.sp_vcashflow + offset : nullptr;
  rec.sp_vprincipal = c.principal >= 0 && own.sp_vprincipal ? own.sp_vprincipal + offset : nullptr;
  tail(own.sp_vdates, rec.sp_vdates);
  tail(own.sp_vreset_dates, rec.sp_vreset_dates);
  if (c.daycount >= 0) tail(own.sp_vdaycount, rec.sp_vdaycount);
  std::unique_ptr<ocmot_index_values> *to = &rec.sp_index_list;
  for (const ocmot_index_values *v = own.sp_index_list.get(); v; v = v->iv_next.get()) {
    *to = std::make_unique<ocmot_index_values>();
    (*to)->iv_index = v->iv_index;
    (*to)->iv_n = v->iv_n;
    (*to)->iv_values = v->iv_values;
    to = &(*to)->iv_next;
  }
}

// The deal's own record's vectors, new and its own, one entry per period.
void own_vectors(ocmot_statsparam &own, const spstr_columns &c) {
  const size_t count = static_cast<size_t>(own.sp_nper) + 1;
  own.sp_own_vcashflow.assign(count, 0.0);
  own.sp_vcashflow = own.sp_own_vcashflow.data();
  own.sp_vprincipal = nullptr;
  if (c.principal >= 0) {
    own.sp_own_vprincipal.assign(count, 0.0);
    own.sp_vprincipal = own.sp_own_vprincipal.data();
  }
  own.sp_vdates.assign(count, 0);
  own.sp_vreset_dates.assign(count, 0);
  if (c.daycount >= 0) own.sp_vdaycount.assign(count, 0);
}

// A column's value in the current record; an empty value stores 0.
double value(dpp dp, int32_t column) {
  const double v = dp_fld_dblval(dp, column, nullptr);
  return v == DP_NA_DBL ? 0.0 : v;
}

// Reads the N + 1 records into the own record's vectors; false at a missing record, with the
// periods before it filled.
bool read_records(dpp dp, ocmot_statsparam &own, const spstr_columns &c) {
  for (int32_t i = 0; i <= own.sp_nper; ++i) {
    if (dp_read_datapipe(dp) != 0) return false;
    own.sp_own_vcashflow[i] = value(dp, c.cashflow);
    if (c.principal >= 0) own.sp_own_vprincipal[i] = value(dp, c.principal);
    own.sp_vdates[i] = spstr_truncate<int32_t>(value(dp, c.paydate));
    own.sp_vreset_dates[i] = spstr_truncate<int32_t>(value(dp, c.idxdate));
    if (c.daycount >= 0) own.sp_vdaycount[i] = spstr_truncate<int32_t>(value(dp, c.daycount));
    size_t k = 0;
    for (ocmot_index_values *v = own.sp_index_list.get(); v && k < c.index.size();
         v = v->iv_next.get(), ++k)
      v->iv_values[i] = value(dp, c.index[k]);
  }
  return true;
}

// Every record takes one character at least (its newline): a period count beyond the text's
// length is refused before vectors are made for it, which a period count of a text (outside
// input) would otherwise size at will. A text cut short within that bound reads the periods it
// holds.
bool fits_text(const std::string &text, int32_t nper) {
  return nper >= 0 && text.size() >= static_cast<size_t>(nper) + 1;
}

// The settlement-date variant after its items: the records of its date that the chain had are
// replaced by the new one, which takes the own record's vectors from the difference of the
// period counts on. No record is read.
int read_settle_variant(dpp dp, ocmot_statsparam &own, ocmot_statsparam &rec, int32_t flags) {
  drop_same_date(own, &rec);
  const int32_t offset = own.sp_nper - rec.sp_nper;
  // A record longer than the cash flows loaded would reach before their start.
  if (offset < 0 || rec.sp_nper < 0) {
    drop_last(own);
    return 1;
  }
  spstr_columns c;
  if (!find_columns(dp, rec, flags, c)) return 1;
  share_vectors(own, rec, c, offset);
  return 0;
}

} // namespace

int cm_spstr_read(OCMO *h, SPSTR_INFO *info) {
  cmop deal = h->ocmo_cmop;
  const int32_t flags = info->flags;
  const bool settle = flags & SPSTR_SETTLE_VARIANT;
  if ((settle && !deal->stats.statsparamp) || !info->text) return 1;
  // A copy: the text may be the deal's own results text, which the clean below releases.
  const std::string text = info->text;
  ocmot_statsparam *rec = cm_fill_statsparam(deal, nullptr, settle ? 1 : 0);
  ocmot_statsparam &own = *deal->stats.statsparamp;
  h->ocmot_statsparam = &own;
  dp_closer dp{dp_open_datapipe(text.c_str(), DP_READ_MEMSTR, text.c_str(), DP_FMT_IN_DATA,
                                nullptr, nullptr)};
  if (!dp.dp) return 1;
  read_items(dp.dp, *h, *rec, flags);
  if (settle) return read_settle_variant(dp.dp, own, *rec, flags);
  spstr_columns c;
  if (!fits_text(text, own.sp_nper)) return 1;
  if ((flags & SPSTR_INDEX_VALUES) && !add_index_nodes(dp.dp, own, c.index)) return 1;
  if (!find_columns(dp.dp, own, flags, c)) return 1;
  own_vectors(own, c);
  return read_records(dp.dp, own, c) ? 0 : 1;
}
