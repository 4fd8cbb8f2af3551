// The switch of a deal tree into payment-by-payment mode (see pmt_to_pmt_switch.h).
#include "payment/period/pmt_to_pmt_switch.h"

#include <algorithm>
#include <vector>

#include "collateral/run/pmt_to_pmt_engines.h"
#include "collateral/run/run_speeds.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

const char CMO_MSG_PMT2PMT_CONTRIBUTED_CF[] =
    "Deal %.200s with CONTRIBUTED_CF could not run in pmt-to-pmt mode";

namespace {

// Each pool starts the run with a work record of its own, made afresh: the mode keeps the
// record from period to period instead of running the pool whole.
void fresh_work_records(cmop deal) {
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    cmombwork_free(deal, &p->run.pi_workp);
    cm_malloc_pi_mb_workp(deal, p);
  }
  deal->run.cmo_pi_workp_made = deal->run.pools != nullptr;
}

// The speeds a full run left in the deal's pool block go: in the mode each pool's speed comes
// from the prepayment function, and a converted run hands its own speeds in afterwards.
void drop_block_speeds(cmop deal) {
  if (mb *block = cm_thread_get_pool_mbp(deal)) cm_load_block_speeds(deal, *block, 0, nullptr);
}

// A deal with contributed cash flows takes its pools' cash flows from elsewhere and is not run
// pool by pool; the deal is told so as a graded check, and the switch goes on.
void warn_contributed_cf(cmop deal) {
  if (deal->hdr.contributed_cf)
    cm_graded_errdief(deal, 1, CMO_MSG_PMT2PMT_CONTRIBUTED_CF, deal->deal_name.c_str());
}

// A deal reached twice (a child shared by two collateral lines) is switched once.
void switch_tree(cmop deal, cmo_pmt_prepay_fcn fcn, std::vector<cmop> &done) {
  if (std::find(done.begin(), done.end(), deal) != done.end()) return;
  done.push_back(deal);
  cm_collat_run(deal).cmo_pmt_prepay_fcn = fcn;
  deal->pmt2pmt_mode = fcn != nullptr;
  // The pool engines of a run paid period by period before go with it.
  cm_release_pmt2pmt_engines(deal);
  drop_block_speeds(deal);
  if (fcn) {
    warn_contributed_cf(deal);
    fresh_work_records(deal);
  }
  for (cmop child : deal->children) switch_tree(child, fcn, done);
}

} // namespace

void cm_set_pmt_to_pmt_mode(cmop deal, cmo_pmt_prepay_fcn prepay_fcn, bool aggregation) {
  if (prepay_fcn && aggregation) {
    cm_not_supported(deal, "Aggregation unions of payment-by-payment mode", "cm_get_aggunp");
    return;
  }
  std::vector<cmop> done;
  switch_tree(deal, prepay_fcn, done);
}

cmo_pmt_prepay_fcn cm_pmt_prepay_fcn(cmop deal) {
  return deal->collrun ? deal->collrun->cmo_pmt_prepay_fcn : nullptr;
}
