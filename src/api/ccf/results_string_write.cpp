// Mode 1 of ocmo_spstr: the handle's current statistics parameter record and the tranche's
// results as one datapipe text, its format at the head ("=ENV" items, keyword lines, field
// lines) and one "|"-delimited record per period.
#include <algorithm>
#include <cstdint>

#include "analytics/stats/statsparam_fill.h"
#include "api/ccf/results_string.h"
#include "deal/errors/errdie.h"

namespace {

// The room the text is first given: a head of 3000 characters (3060 for the settlement-date
// variant, which has no records), 60 for each record's first five columns and, per index
// vector, 100 for its head lines and 18 for each of its values.
constexpr int64_t kHeadSize = 3000;
constexpr int64_t kSettleVariantSize = 3060;
constexpr int64_t kRecordSize = 60;
constexpr int64_t kHeadPerIndex = 100;
constexpr int64_t kValuePerIndex = 18;

constexpr const char *kHeadTooLong =
    "SPSTR_FMT_HEADER_SIZE or SPSTR_FMT_HEADER_PER_IDX_SIZE needs to be increased";

// The keyword lines and the five fixed field lines of the format.
constexpr const char *kFormatLines[] = {
    "=MAX_RECORD_LENGTH 60",
    "=END_WITH_NEWLINE",
    "=SOFT_FLDPOS",
    "=FORMAT",
    " SNAME_____ SPOSMARK EPOSMARK REPTYPE_",
    " CASHFLOW   \"\"       \"|\"      FLOAT",
    " PRINCIPAL  :\"|\"     \"|\"      FLOAT",
    " PAYDATE    :\"|\"     \"|\"      YYYYMMDD",
    " IDXDATE    :\"|\"     \"|\"      YYYYMMDD",
    " DAYCOUNT   :\"|\"     \"|\"      INT",
};

int32_t count_index_nodes(const ocmot_statsparam &rec) {
  int32_t n = 0;
  for (const ocmot_index_values *v = rec.sp_index_list.get(); v; v = v->iv_next.get()) ++n;
  return n;
}

// The "=ENV" items the flags select: the record's always, the short results with bit 1 or 2,
// the full ones with bit 1, and the index types with bit 8 (n is 0 without it).
void put_items(spstr_text &text, const OCMO &h, const ocmot_statsparam &rec, int32_t flags,
               int32_t n) {
  for (const auto &item : spstr_statsparam_items) spstr_put_item(text, rec, item);
  if (flags & (SPSTR_FULL_RESULTS | SPSTR_PRINCIPAL))
    for (const auto &item : spstr_short_results) spstr_put_item(text, h, item);
  if (flags & SPSTR_FULL_RESULTS)
    for (const auto &item : spstr_full_results) spstr_put_item(text, h, item);
  if (n == 0) return;
  text.put("=ENV N_IDXVALP %d\n", n);
  int32_t k = 1;
  for (const ocmot_index_values *v = rec.sp_index_list.get(); k <= n; v = v->iv_next.get(), ++k)
    text.put("=ENV IDXVAL_%d_TYPE %d\n", k, v->iv_index);
}

// The format: the number of fields, the keyword and field lines, one IDXVAL line per index
// vector (the name column keeps its width up to three digits) and the end line.
void put_format(spstr_text &text, int32_t n) {
  text.put("=N_DATA_FIELDS %d\n", 5 + n);
  for (const char *line : kFormatLines) text.put("%s\n", line);
  for (int32_t k = 1; k <= n; ++k) {
    const char *pad = k < 10 ? "   " : k < 100 ? "  " : " ";
    text.put(" IDXVAL_%d%s:\"|\"     \"|\"      FLOAT\n", k, pad);
  }
  text.put("=END\n");
}

template <typename T>
void put_entry(spstr_text &text, const std::vector<T> &v, int32_t i) {
  if (static_cast<size_t>(i) < v.size()) text.put("%ld|", static_cast<long>(v[i]));
  else text.put("|");
}

// Period i's record. The last lag periods carry no cash-flow data; index values are written
// for every period.
void put_record(spstr_text &text, const ocmot_statsparam &rec, int32_t flags, int32_t n,
                int32_t i) {
  const int32_t lag = std::max(rec.sp_index_lag, 0);
  if (i > rec.sp_nper - lag) {
    text.put("|||||");
  } else {
    if (rec.sp_vcashflow) text.put("%.14g|", rec.sp_vcashflow[i]);
    else text.put("|");
    if ((flags & SPSTR_PRINCIPAL) && rec.sp_vprincipal) text.put("%.14g|", rec.sp_vprincipal[i]);
    else text.put("|");
    put_entry(text, rec.sp_vdates, i);
    put_entry(text, rec.sp_vreset_dates, i);
    put_entry(text, rec.sp_vdaycount, i);
  }
  int32_t k = 1;
  for (const ocmot_index_values *v = rec.sp_index_list.get(); k <= n; v = v->iv_next.get(), ++k) {
    if (static_cast<size_t>(i) < v->iv_values.size()) text.put("%.14g|", v->iv_values[i]);
    else text.put("|");
  }
  text.put("\n");
}

} // namespace

int cm_spstr_write(OCMO *h, SPSTR_INFO *info) {
  const auto *rec = static_cast<const ocmot_statsparam *>(h->ocmot_statsparam);
  if (!rec) return 1;
  cmop deal = h->ocmo_cmop;
  // The buffer is the deal's: a caller's own record as the current one still writes there.
  ocmot_statsparam *own =
      deal->stats.statsparamp ? deal->stats.statsparamp.get() : cm_fill_statsparam(deal, nullptr, 0);
  const int32_t flags = info->flags;
  const bool settle = flags & SPSTR_SETTLE_VARIANT;
  const int32_t n = (flags & SPSTR_INDEX_VALUES) && !settle ? count_index_nodes(*rec) : 0;
  const int64_t periods = std::max(rec->sp_nper, 0) + 1;
  const int64_t size = settle ? kSettleVariantSize
                              : kHeadSize + kRecordSize * periods +
                                    n * (kValuePerIndex * periods + kHeadPerIndex);
  if (own->sp_work_n < size) {
    own->sp_work1.assign(static_cast<size_t>(size), '\0');
    own->sp_work_n = static_cast<int32_t>(size);
  }
  spstr_text text(own->sp_work1, own->sp_work_n);
  info->text = text.data();
  put_items(text, *h, *rec, flags, n);
  put_format(text, n);
  if (static_cast<int64_t>(text.size()) >= kHeadSize + kHeadPerIndex * n) {
    cm_errdie(deal, 0, nullptr, kHeadTooLong, "", "");
    return 1;
  }
  if (!settle)
    for (int32_t i = 0; i <= rec->sp_nper; ++i) put_record(text, *rec, flags, n, i);
  info->text = text.data(); // the records may have grown the buffer
  return 0;
}
