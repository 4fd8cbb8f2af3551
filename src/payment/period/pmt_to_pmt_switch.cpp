// The switch of a deal tree into payment-by-payment mode (see pmt_to_pmt_switch.h).
#include "payment/period/pmt_to_pmt_switch.h"

#include <algorithm>
#include <vector>

#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"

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

// A deal reached twice (a child shared by two collateral lines) is switched once.
void switch_tree(cmop deal, cmo_pmt_prepay_fcn fcn, std::vector<cmop> &done) {
  if (std::find(done.begin(), done.end(), deal) != done.end()) return;
  done.push_back(deal);
  cm_collat_run(deal).cmo_pmt_prepay_fcn = fcn;
  deal->pmt2pmt_mode = fcn != nullptr;
  // The pool engines of a run paid period by period before go with it.
  cm_release_pmt2pmt_engines(deal);
  if (fcn) fresh_work_records(deal);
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
