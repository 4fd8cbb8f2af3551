// Preparing, cleaning and filling the statistics parameter record.
#include "analytics/stats/statsparam_fill.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "analytics/stats/calendar_methods.h"
#include "analytics/stats/calendar_stats.h"
#include "analytics/stats/dm_index.h"
#include "analytics/stats/stats_lookup.h"
#include "clock/block_stages.h"
#include "deal/record/deal_vectors.h"
#include "util/deal_daycount.h"

namespace {

// Extra periods the vectors hold past the stream.
constexpr int32_t kExtraPeriods = 12;

// The head-only settings a clean keeps.
struct head_settings {
  int32_t method, freq, use_yldcrv;
  OCMO *ocmop;
  ocmot_statsparam *override_rec;
};

// With no head yet, `append` makes no difference: the new record becomes the head and gets no days
// holder. The chain owns whatever is returned, so callers must not free it.
ocmot_statsparam *prepare(cmop deal, int32_t append) {
  std::unique_ptr<ocmot_statsparam> &head = deal->stats.statsparamp;
  if (!head) {
    head = std::make_unique<ocmot_statsparam>();
    return head.get();
  }
  if (append) {
    ocmot_statsparam *last = head.get();
    while (last->sp_next) last = last->sp_next.get();
    last->sp_next = std::make_unique<ocmot_statsparam>();
    last->sp_next->sp_days_till_nxtpayp = std::make_unique<int32_t>(0);
    return last->sp_next.get();
  }
  cm_clean_ocmot_statsparam(deal, head.get());
  // The clean carries the override across, so a new fill has to drop it separately; otherwise
  // `cm_stats_calc` would read the override instead of this record.
  head->sp_override = nullptr;
  return head.get();
}

// A copy of one of the block's per-period vectors, whole (its capacity and the tail); none
// without the vector.
void keep_own_copy(std::vector<double> &own, const double *v, const mb &block) {
  // Sized by the block's capacity plus tail, not by its period count, so indexes valid in the
  // block stay valid in the copy.
  const int32_t size = block.hd.mb_vectsize + CMO_VECT_TAIL;
  if (v && size > 0) own.assign(v, v + size);
  else own.clear();
}

// The statistics tranche and its first block, as the calendar methods find them.
trp stats_tranche(cmop deal) {
  const int32_t trno = deal->stats.stats_trno;
  return trno >= 0 ? cm_stats_tranche(deal, trno) : nullptr;
}

// One index-value node per index of the deal with history, then the tranche's own index and its
// floor; `size` zeroed values each.
void add_index_nodes(cmop deal, ocmot_statsparam *rec, size_t size) {
  // `tail` always addresses the empty link at the end, so nodes keep the order they are added in.
  std::unique_ptr<ocmot_index_values> *tail = &rec->sp_index_list;
  auto append = [&](int32_t index) {
    *tail = std::make_unique<ocmot_index_values>();
    (*tail)->iv_index = index;
    (*tail)->iv_n = rec->sp_nper + 1;
    (*tail)->iv_values.assign(size, 0.0);
    tail = &(*tail)->iv_next;
  };
  if (!deal->vindex_info) return;
  for (int32_t k = 0; k <= deal->cmo_nindex_info; ++k) {
    const cmo_vindex_info *info = deal->vindex_info[k];
    if (info && info->use.cmi_histp) append(k);
  }
  // Without a single index with history the list stays empty, and the own-index and floor nodes
  // are left out too.
  if (!rec->sp_index_list) return;
  append(CMO_IV_OWN_INDEX);
  append(CMO_IV_INDEX_FLOOR);
}

} // namespace

void cm_clean_ocmot_statsparam(cmop deal, ocmot_statsparam *rec) {
  const bool head = rec == deal->stats.statsparamp.get();
  // Copied out first because the assignment below resets the whole record; that also destroys the
  // records chained behind it, so pointers to them become invalid.
  const head_settings kept{rec->sp_method, rec->sp_freq, rec->sp_use_yldcrv, rec->sp_ocmop,
                           rec->sp_override};
  const int32_t work_n = rec->sp_work_n;
  *rec = ocmot_statsparam{};
  rec->sp_method = kept.method;
  rec->sp_freq = kept.freq;
  rec->sp_use_yldcrv = kept.use_yldcrv;
  rec->sp_ocmop = kept.ocmop;
  rec->sp_override = kept.override_rec;
  rec->sp_work_n = head ? 0 : work_n;
}

ocmot_statsparam *cm_fill_statsparam(cmop deal, mb *block, int32_t append) {
  ocmot_statsparam *rec = prepare(deal, append);
  if (!block) return rec;
  const cmo_stats_fields &s = deal->stats;
  const int32_t n = std::max(0, block->hd.mb_last_per - block->hd.mb_first_per);
  businessday *calendar = nullptr;
  std::unique_ptr<businessday> made; // freed on the way out
  const int32_t dc = cmo_stats_calendar_methods(deal, &calendar, &made);
  rec->sp_start_date = rec->sp_settle_date = s.stats_settle_date;
  rec->sp_nper = n;
  if (append) {
    keep_own_copy(rec->sp_own_vcashflow, block->mb_vcashflow, *block);
    keep_own_copy(rec->sp_own_vprincipal, block->mb_vprincipal, *block);
    // Points into the record's own vector, so it holds only until that vector is reassigned. In
    // the other branch the block keeps ownership and must outlive the use of the record.
    rec->sp_vcashflow = rec->sp_own_vcashflow.empty() ? nullptr : rec->sp_own_vcashflow.data();
    rec->sp_vprincipal = rec->sp_own_vprincipal.empty() ? nullptr : rec->sp_own_vprincipal.data();
  } else {
    rec->sp_vcashflow = block->mb_vcashflow;
    rec->sp_vprincipal = block->mb_vprincipal;
  }
  rec->sp_year_basis = s.stats_year_basis;
  trp t = stats_tranche(deal);
  blkp b = cm_stats_first_block(deal, t);
  if (b && cm_stats_block_has_stages(b)) cmo_set_current_stagep(deal, b, rec->sp_start_date, 1);
  const int32_t lag = cm_calc_index_lag_for_dm(deal, t);
  rec->sp_index_lag = lag;
  // For n = 360, a lag of 2 gives 362 periods and vectors of 362 + 12 + 1 = 375 entries; a lag of
  // -1 keeps 360 periods and gives 360 + 13 + 1 = 374. The final 1 is there because periods count
  // from 1. `cm_stats_calc` takes a positive lag off again, so it still discounts 360 flows.
  int32_t extra = kExtraPeriods - lag;
  if (lag > 0) {
    rec->sp_nper += lag;
    extra = kExtraPeriods;
  }
  const size_t size = static_cast<size_t>(rec->sp_nper + extra + 1);
  rec->sp_vreset_dates.assign(size, 0);
  rec->sp_daycount = dc;
  rec->sp_vdates.assign(size, 0);
  if (dc == DC_VECTOR) rec->sp_vdaycount.assign(size, 0);
  else rec->sp_vdaycount.clear();
  // Has to follow the lag adjustment, since each node takes its count from `sp_nper` and its
  // length from `size`.
  if (!append) add_index_nodes(deal, rec, size);
  // Runs last, once the vectors it fills have their size. It receives the block's own count `n`,
  // without the lag periods, and its return value is not used.
  cm_stats_docalc_using_calendar(deal, t, CMO_CAL_FILL, rec->sp_start_date, n, dc, calendar,
                                 block->mb_vcashflow, block, 0.0, 12, 0, 0);
  return rec;
}
