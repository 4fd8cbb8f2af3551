// Posting the periods of a student-loan pool into its groups. Before its status transfers start
// (and for a loan without them) a period is posted like any pool's. From the period in which the
// transfers split the loan into status cohorts, each period is posted once for the whole loan
// (its own group and the strips, not the plain subset groups) and once per cohort, whose status
// block feeds the plain subset groups: a cohort evaluates the subset groups' exclusion formulas
// for itself, as the deal's current student-loan state, and keeps its own membership flags.
#include "collateral/groups/pool_drivers.h"

#include <algorithm>
#include <vector>

#include "collateral/groups/pool_posting.h"
#include "collateral/studentloans/subset_membership.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// The transfers in this state split the loan by status.
constexpr uint8_t kTransfersStarted = 2;

// The first period posted by status: the period after the one before the split, or 1 when the
// split has no start entry; past `last` when the loan is not split.
int32_t split_start(const wstl &w, int32_t first, int32_t last) {
  int32_t k = last + 1;
  if (w.wstl_tsf_state == kTransfersStarted) k = w.wstl_tsf_chg ? w.wstl_tsf_chg->period + 1 : 1;
  return std::max(first, std::min(k, last + 1));
}

// Keeps the deal's current student-loan state and the pool's own subset membership for the
// cohort passes, and puts both back however the passes end (an error included).
struct own_membership {
  cmop deal;
  pool *pip;
  wstl *kept_state;
  int16_t period = -1;
  std::vector<uint8_t> flags;
  own_membership(cmop d, pool *p) : deal(d), pip(p), kept_state(d->front.cur_loan_wstlp) {
    cm_save_subsetg_belong(deal, pip, cm_pip_subset_list(pip), &period, flags);
  }
  ~own_membership() {
    deal->front.cur_loan_wstlp = kept_state;
    cm_restore_subsetg_belong(deal, pip, cm_pip_subset_list(pip), &period, flags);
  }
  own_membership(const own_membership &) = delete;
  own_membership &operator=(const own_membership &) = delete;
};

// One cohort's pass of period p: its block takes its share of the loan's opening balance, and
// its own membership flags are in force while it posts.
void post_cohort(cmop deal, int32_t p, pool *pip, const mb *block, group *g, int32_t cleaned,
                 int32_t end_rate, wstltsf &t) {
  mb *status_block = t.wstltsf_mbp;
  if (!status_block) return;
  if (p > 0 && status_block->mb_vbalance && block->mb_vbalance)
    status_block->mb_vbalance[p - 1] = block->mb_vbalance[p - 1] * t.wstltsf_frac;
  deal->front.cur_loan_wstlp = &t;
  cm_restore_subsetg_belong(deal, pip, cm_pip_subset_list(pip), &t.wstltsf_sg_period,
                            t.wstltsf_sg_flags);
  cm_pool_to_coll_1per(deal, p, pip, status_block, status_block, g, cleaned, end_rate,
                       CMO_POST_STATUS_BLOCK);
  cm_save_subsetg_belong(deal, pip, cm_pip_subset_list(pip), &t.wstltsf_sg_period,
                         t.wstltsf_sg_flags);
}

} // namespace

void cm_stl_pool_to_coll_nper(cmop deal, int32_t first, int32_t last, pool *pip, mb *block,
                              mb *rate_block, group *g, int32_t cleaned, int32_t end_flag) {
  pistl *s = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pistlp : nullptr;
  const int32_t k = s ? split_start(s->pistl_wstl, first, last) : last + 1;
  for (int32_t p = first; p < k; ++p)
    cm_pool_to_coll_1per(deal, p, pip, block, rate_block, g, cleaned, end_flag && p == last, 0);
  if (k > last) return;
  wstl &w = s->pistl_wstl;
  for (int32_t p = k; p <= last; ++p) {
    const int32_t end_rate = end_flag && p == last;
    cm_pool_to_coll_1per(deal, p, pip, block, rate_block, g, cleaned, end_rate,
                         CMO_POST_SKIP_SUBSETS);
    own_membership own(deal, pip);
    if (!w.wstl_v_tsfp) continue;
    for (const std::unique_ptr<wstltsf> &t : *w.wstl_v_tsfp)
      if (t) post_cohort(deal, p, pip, block, g, cleaned, end_rate, *t);
  }
}
