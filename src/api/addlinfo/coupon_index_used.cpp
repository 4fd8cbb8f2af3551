// The coupon index request (see api/addlinfo/coupon_index_used.h).
#include "api/addlinfo/coupon_index_used.h"

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "api/support/index_forecasts.h"
#include "api/support/results_store.h"
#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "deal/items/record_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "util/calendar.h"

namespace {

const char kTopDealOnly[] =
    "OCMOADDLINFO_TR_COUPON_INDEX_USED could be called only for the topmost deal ";
const char kNeedsDateFmt[] = " requires ocmo_addl_infop->inpval_date  != 0 (%d)";
const char kNeedsCashflows[] =
    "OCMOADDLINFO_TR_COUPON_INDEX_USED should be called after ocmo_cashflows() ";

constexpr int32_t kStageIndex = -999; // inpval_int: the index of the stage in force
// A lag of this or more counts from the interest date and carries 10000.
constexpr int32_t kInterestDateLag = 8800;
constexpr int32_t kInterestDateLagOffset = 10000;

// Puts the deal clock's date, period and index need dates back as they were.
class clock_restore {
 public:
  explicit clock_restore(cmop deal)
      : deal_(deal), date_(deal->curdate), per_(deal->curper),
        need_(deal->clock.idx_need_date), need2_(deal->clock.idx_need_date2) {}
  ~clock_restore() { restore(); }
  clock_restore(const clock_restore &) = delete;
  clock_restore &operator=(const clock_restore &) = delete;
  void restore() {
    deal_->curdate = date_;
    deal_->curper = per_;
    deal_->clock.idx_need_date = need_;
    deal_->clock.idx_need_date2 = need2_;
  }

 private:
  cmop deal_;
  int32_t date_, per_, need_, need2_;
};

// The tranche's first floating block with the clock put at `date`; NULL (clock put back) when
// it has none.
blkp first_floating_block(cmop deal, trp t, int32_t date, clock_restore &clock) {
  for (trblk *l = t->t_blocks; l; l = l->next) {
    deal->curdate = date;
    deal->curper = cm_deal_paydate_to_curper(deal, date);
    const blkp b = cmo_link_blockp(deal, l);
    if (b && b->blk_float) return b;
    clock.restore();
  }
  return nullptr;
}

// Whether the deal holds forecasts for the scenario the deal runs, among the index's sub-name
// forecasts (their slots grow together).
bool keeps_scenario(const cmo_vindex_info &rec, int32_t scenario) {
  if (scenario < 0) return false;
  for (const cmifcast *f = rec.use.cmi_fcastp; f; f = f->cmifcast_next)
    if (scenario < f->fc_nslots) return true;
  return false;
}

// The lag the block's index look-up takes and the date the value is then taken at: the need
// date moved back by the lag; a lag counted from the interest date moves from the interest-date
// need date when there is one.
struct index_date {
  int32_t lag = 0;
  int32_t date = 0;
};

index_date lagged_date(cmop deal, const block &b, const stage &s, int32_t ix) {
  const cmo_clock &c = deal->clock;
  index_date d{0, c.idx_need_date};
  if (s.stage_index != ix || b.blk_index_lag == 0 || b.blk_index_lag == CMO_NO_INDEX_LAG) return d;
  d.lag = b.blk_index_lag - 1;
  if (d.lag >= kInterestDateLag) d.lag -= kInterestDateLagOffset;
  d.date = addmo_yyyymmdd(c.idx_need_date2 > 0 ? c.idx_need_date2 : c.idx_need_date, -d.lag);
  return d;
}

} // namespace

int cm_addlinfo_coupon_index_used(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (deal->parent) return cm_addlinfo_fail_text(deal, info, kTopDealOnly);
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  const int32_t date = info->inpval_date;
  if (date == 0)
    return cm_addlinfo_fail(deal, info, kNeedsDateFmt, OCMOADDLINFO_TR_COUPON_INDEX_USED);
  clock_restore clock(deal);
  const blkp b = first_floating_block(deal, t, date, clock);
  if (!b) return 0;
  // A date in the block's first period, whose coupon the deal file states, uses no index.
  if (date <= b->blk_base_stage.stage_nextpay && !b->blk_calc_cpn) return 0;
  cm_block_stage_scope stage_kept(b, b->blk_cur_stage);
  if (b->blk_base_stage.stage_next) cmo_set_current_stagep(deal, b, date, 1);
  const stage &s = *b->blk_cur_stage;
  const int32_t ix = info->inpval_int == kStageIndex ? s.stage_index : info->inpval_int;
  if (ix < 0) return 0;
  cmo_vindex_info *rec = cm_get_cmip(deal, ix);
  if (!rec || !rec->cmi_name) return 0;
  if (!cm_index_forecast_stored(deal, ix))
    return cm_addlinfo_fail_text(deal, info, kNeedsCashflows);
  const int32_t scenario = cm_run_scenario(deal);
  if (!keeps_scenario(*rec, scenario)) return 0;
  cm_select_index_forecasts(deal, scenario);
  cm_set_blk_idx_need_dates(deal, b, date);
  const index_date used = lagged_date(deal, *b, s, ix);
  info->retval_dbl = cm_get_index_val2(deal, ix, s.stage_index_subname, nullptr, b, used.lag);
  info->retval_long = used.date;
  info->retval_int = ix;
  return 0;
}
