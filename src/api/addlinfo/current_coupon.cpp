// The current coupon request (see api/addlinfo/current_coupon.h).
#include "api/addlinfo/current_coupon.h"

#include <vector>

#include "api/addlinfo/tranche_input.h"
#include "api/handle/cashflows_scenarios.h"
#include "api/support/tranche_results.h"
#include "clock/block_dates.h"
#include "clock/tranche_coupon.h"
#include "deal/items/blocks.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/run_fields.h"
#include "payment/interest/index_values.h"

namespace {

constexpr int32_t kCashflowsRun = 4; // ocmo_run_stage once a run reached its end
// The child-deal modes in which a child keeps no records of its own tranches but the backing
// ones (0, the mode of a top deal too) or takes them from the parent's run.
constexpr uint8_t kChildBackingOnly = 0;
constexpr uint8_t kChildFromParent = 5;

// The handle's own coupon serves: a child deal that keeps all its tranches' records, a tranche
// without links, or a tranche of one fixed block.
bool handle_coupon_serves(cmop deal, trp t) {
  const uint8_t mode = deal->child_tranche_cf_mode;
  if (mode != kChildBackingOnly && mode != kChildFromParent) return true;
  if (!t->t_blocks) return true;
  const blkp first = cmo_link_blockp(deal, t->t_blocks);
  return first && !first->blk_float && !t->t_blocks->next;
}

int handle_coupon(const OCMO &h, OCMO_ADDL_INFO *info, int32_t no) {
  if (!h.ocmo_tr_coupon || no > h.ocmo_max_trancheno) return 0;
  info->retval_dbl = h.ocmo_tr_coupon[no];
  info->retval_int = 1;
  return 0;
}

// After a run: the tranche's current rate of the stored scenario's results. The handle's
// per-tranche results are handed back to the tranches first, and written again as they were
// (the results of the same run).
int run_coupon(OCMO *h, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (!h->ocmo_tr_vfirst_per || !h->ocmo_tr_start_bal) return 0;
  ocmo_memstore_ith_scenario(h, 1);
  cmo_set_icf_tranches(deal, h->ocmo_tr_vfirst_per, h->ocmo_tr_vlast_prin_per,
                       h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_prin_dealper,
                       h->ocmo_tr_vlast_int_dealper);
  double rate = CMO_ICF_NO_RATE;
  cmo_icf_tranches(deal, no, 0, 0, h->ocmo_tr_vfirst_per, h->ocmo_tr_vlast_prin_per,
                   h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_cf_per,
                   h->ocmo_tr_vlast_prin_dealper, h->ocmo_tr_vlast_int_dealper,
                   h->ocmo_tr_start_bal, h->ocmo_tr_accrued, &h->ocmo_alt_accrued, &rate,
                   nullptr, nullptr);
  info->retval_dbl = rate;
  info->retval_int = 1;
  return 0;
}

// Every index of the deal without its forecasts (the current scenario's vector and the named
// forecasts) while it lives; they are put back when it goes.
class forecasts_set_aside {
public:
  explicit forecasts_set_aside(cmop deal) {
    for (int32_t k = 0; k <= deal->cmo_nindex_info; ++k) {
      cmo_vindex_info *rec = deal->vindex_info ? deal->vindex_info[k] : nullptr;
      if (!rec) continue;
      saved_.push_back({rec, rec->fc.ix_vect, rec->fc.ix_vect_len, rec->fc.ix_filled,
                        rec->use.cmi_fcastp});
      rec->fc.ix_vect = nullptr;
      rec->fc.ix_vect_len = 0;
      rec->fc.ix_filled = 0;
      rec->use.cmi_fcastp = nullptr;
    }
  }
  ~forecasts_set_aside() {
    for (const saved &s : saved_) {
      s.rec->fc.ix_vect = s.vect;
      s.rec->fc.ix_vect_len = s.len;
      s.rec->fc.ix_filled = s.filled;
      s.rec->use.cmi_fcastp = s.named;
    }
  }
  forecasts_set_aside(const forecasts_set_aside &) = delete;
  forecasts_set_aside &operator=(const forecasts_set_aside &) = delete;

private:
  struct saved {
    cmo_vindex_info *rec;
    cmo_index_vector *vect;
    int32_t len, filled;
    cmifcast *named;
  };
  std::vector<saved> saved_;
};

// Puts the deal clock's two index need dates back as they were.
class need_dates_kept {
public:
  explicit need_dates_kept(cmop deal)
      : deal_(deal), need_(deal->clock.idx_need_date), need2_(deal->clock.idx_need_date2) {}
  ~need_dates_kept() {
    deal_->clock.idx_need_date = need_;
    deal_->clock.idx_need_date2 = need2_;
  }
  need_dates_kept(const need_dates_kept &) = delete;
  need_dates_kept &operator=(const need_dates_kept &) = delete;

private:
  cmop deal_;
  int32_t need_, need2_;
};

// A block whose coupon is its index times a multiplier and nothing more.
bool plain_index_block(const block &b) {
  const stage &s = b.blk_base_stage;
  return !s.stage_next && !s.stage_formula && s.stage_multiplier != 0.0 &&
         !b.blk_notional_begin && !b.blk_notional_end;
}

// The known coupon counts as known when the index history of the tranche's one plain block has
// a value at the block's need date for its pay date of the settlement period.
bool history_known(cmop deal, trp t) {
  if (!t->t_blocks || t->t_blocks->next) return false;
  const blkp b = cmo_link_blockp(deal, t->t_blocks);
  if (!b || !plain_index_block(*b)) return false;
  const int32_t ix = b->blk_index;
  if (ix < 0 || ix > deal->cmo_nindex_info) return false;
  const cmo_vindex_info *rec = cm_get_cmip(deal, ix);
  if (!rec || !rec->cmi_name) return false;
  const need_dates_kept kept(deal);
  const int32_t paydate = b->b_settle_paydate > 0 ? b->b_settle_paydate : b->b_first_paydate;
  cm_set_blk_idx_need_dates(deal, b, paydate);
  const double v = cmo_hist_idx_val(deal, ix, b->blk_base_stage.stage_index_subname,
                                    deal->clock.idx_need_date, 1);
  return v > 0.0;
}

int known_coupon(cmop deal, OCMO_ADDL_INFO *info, trp t) {
  {
    const forecasts_set_aside aside(deal);
    info->retval_dbl = cm_calc_tranche_coupon(deal, t, CMO_TRCPN_KNOWN, 1);
  }
  if (history_known(deal, t)) info->retval_int = 1;
  return 0;
}

} // namespace

int cm_addlinfo_current_coupon(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  info->retval_int = 0;
  if (handle_coupon_serves(deal, t)) return handle_coupon(*ocmop, info, no);
  if (ocmop->ocmo_run_stage >= kCashflowsRun) return run_coupon(ocmop, deal, info, no);
  return known_coupon(deal, info, t);
}
