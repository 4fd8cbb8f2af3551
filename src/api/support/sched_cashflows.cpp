// The scheduled cash flows of one pool (see api/support/sched_cashflows.h).
//
// The evaluation runs inside the caller's prepayment callback, on the block the collateral run
// has just prepared for the pool and is about to project with the caller's speeds. Everything
// it changes for its run is therefore put back afterwards, so that the collateral run projects
// the pool as if no evaluation had happened.
#include "api/support/sched_cashflows.h"

#include <algorithm>
#include <vector>

#include "api/support/bv_switch.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/prepay_penalties.h"
#include "collateral/run/no_activity_run.h"
#include "collateral/run/one_pool_run.h"
#include "deal/errors/errdie.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"

const char CMOI_MSG_SCHED_SWITCHABLE[] =
    " ocmo_eval_sched_cashflows() is incompatible with ocmo_use_bv_coll  in "
    "OCMO_USE_BV_SWITCHABLE_ON mode ";

namespace {

// Prepayment-penalty mode bits that include yield maintenance, and the mode an evaluation sets
// when the deal's mode has neither.
constexpr int32_t kYmModeBits = 8 | 256;
constexpr int32_t kYmMode = 264;

// What the evaluation changes for its run besides the side run itself, put back on every way
// out: the deal's mark of a running evaluation, its prepayment-penalty mode, and the block's
// settings (its penalty settings and loan callback among them), which the collateral run then
// projects the pool with.
class sched_run {
public:
  sched_run(cmop deal, mb *block)
      : deal_(deal), block_(block), cfa_(cm_active_cfassump(deal)), head_(block->hd),
        run_(deal, block), running_(deal->sched_eval_running) {
    deal->sched_eval_running = 1;
    if (cfa_) mode_ = cfa_->cfa_include_prepaypenalty;
  }
  ~sched_run() {
    block_->hd = head_;
    if (cfa_) cfa_->cfa_include_prepaypenalty = mode_;
    deal_->sched_eval_running = running_;
  }
  sched_run(const sched_run &) = delete;
  sched_run &operator=(const sched_run &) = delete;

  // Records the pool's yield-maintenance amounts per unit of prepaid principal in the run: a
  // mode without yield maintenance is switched to it for the run, and the block takes the
  // pool's penalty settings.
  void record_yield_maintenance(pool *pip) {
    block_->hd.mb_ppen_record_only = 1;
    if (cfa_ && !(cfa_->cfa_include_prepaypenalty & kYmModeBits))
      cfa_->cfa_include_prepaypenalty = kYmMode;
    cm_pi_to_mbs_ym(deal_, pip, block_);
  }

private:
  cmop deal_;
  mb *block_;
  cfassum *cfa_;
  mb_head head_;
  cm_no_activity_run run_;
  uint8_t running_;
  int32_t mode_ = 0;
};

// The entries a yield-maintenance buffer can receive: the block records at most at the last
// term (at least 1).
int32_t written_len(const ymp *ym) { return std::max(ym->ym_n, 1) + 1; }

double *new_buffer(cmop deal) {
  double *v = cmo_alloc_vector<double>(deal, CMOI_YM_BUFFER_LEN);
  if (v) std::fill(v, v + CMOI_YM_BUFFER_LEN, 0.0);
  return v;
}

// The buffer the record's amounts go to, made or cleared: the deal's shared one, which the
// record then points at without owning it (its own is freed), or the record's own.
void choose_buffer(cmop deal, ymp *ym, bool shared) {
  if (shared) {
    std::vector<double> &buf = cm_collat_run(deal).ym_shared_vym;
    buf.assign(CMOI_YM_BUFFER_LEN, 0.0);
    if (ym->ym_vym != buf.data()) {
      if (!ym->ym_vym_shared) cmo_release(deal, ym->ym_vym);
      ym->ym_vym = buf.data();
    }
    ym->ym_vym_shared = 1;
    return;
  }
  if (ym->ym_vym && !ym->ym_vym_shared) {
    std::fill(ym->ym_vym, ym->ym_vym + written_len(ym), 0.0);
    return;
  }
  ym->ym_vym = new_buffer(deal);
  ym->ym_vym_shared = 0;
}

// The last period of the run: the deal's vectors plus one, or fewer when the caller asks.
int32_t last_period(cmop deal, int32_t n_periods) {
  const int32_t bound = deal->vect_len + 1;
  return n_periods >= 1 && n_periods < bound ? n_periods : bound;
}

bool pmt_to_pmt_prepay_installed(cmop deal) {
  return cm_collat_run(deal).cmo_pmt_prepay_fcn != nullptr;
}

} // namespace

void cmoi_eval_sched_cashflows(cmop deal, pool *pip, int32_t n_periods, ymp *ym, int shared) {
  if (cm_collat_run(deal).bv_per_pool) {
    cm_errdie(deal, 0, nullptr, CMOI_MSG_SCHED_SWITCHABLE, "", "");
    return;
  }
  mb *block = cm_thread_get_pool_mbp(deal);
  if (!block) return;
  const int32_t term = cmoi_bv_coll_on(deal) ? pip->pi_bv_remterm : pip->pi_remterm;
  const int32_t last = last_period(deal, n_periods);
  {
    sched_run run(deal, block);
    if (ym) {
      choose_buffer(deal, ym, shared != 0);
      run.record_yield_maintenance(pip);
    }
    cm_project_pool_block(deal, pip, block, term, last);
  }
  // A block that records the pool's penalties records them into the record's buffer as it is
  // now.
  if (ym && block->hd.mb_vppout) block->hd.mb_vppout = ym->ym_vym;
  // The run moved the block's adjustable-rate path along; the collateral run starts it afresh.
  if (pip->pi_armp) cmo_pi_to_mbs_arm(deal, pip, block, pmt_to_pmt_prepay_installed(deal) ? 0 : 1, 0);
}
