// ocmo_replace_collat_list: installs a pool list in an opened deal and redoes what the deal
// derived from its collateral when it was opened, so that the next cash-flow run uses it. Pools
// changed through the additional-info setter wait for this call before the next run.
#include "analytics/cdotests/cdo_test_driver.h"
#include "api/foundation/entry_shell.h"
#include "api/ocmo_collat_utility.h"
#include "api/support/collat_list_install.h"
#include "clock/update_history.h"
#include "collateral/clustering/cluster_collat.h"
#include "collateral/prepaymodels/model_record.h"
#include "collateral/prepaymodels/model_setup.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "collateral/run/collat_definevars.h"
#include "deal/items/group_record.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"
#include "symbols/collateral/collat_definevar_accum.h"
#include "parser/children/child_pool_values.h"
#include "parser/driver/deal_tree_stages.h"
#include "parser/validation/xrs_fractions.h"
#include "payment/period/run_init.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_REPLACE_EMPTY_LIST[] = "OCMO_REPLACE_COLLAT_LIST:  new list is empty";

namespace {

constexpr char kSkipSetup = 1;
constexpr char kKeepAverages = 2;

struct replace_request {
  pool *list;
  bool free_old;
  bool skip_setup;
  bool fresh_averages;
};

// The collateral define-variables' parse-time values (period 0) are those of the new list: the
// accumulators start again and every pool adds in, in list order.
void restart_collat_definevars(cmop deal) {
  cm_init_collat_definevars_1per(deal, 0);
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    cm_accum_collat_definevars_1per(deal, 0, pip, nullptr);
}

// What the opening derived from the collateral, redone for the new list (the services of the
// steps a later part builds name themselves where a deal needs them).
void redo_setup(OCMO *h, cmop deal, const replace_request &r) {
  // The model stays; the indexes of the new pools' adjustable-rate steps are declared.
  if (deal->coll.mbs_pool_mode && deal->altu && deal->altu->altu_ppmdl_type != 0)
    cmo_ppmdl_init(deal, CMO_PPMDL_REDECLARE_ARM_INDEXES);
  if (r.list != h->ocmo_poolsp) h->ocmo_run_stage = 1;
  if (deal->loandata.n_req_loandata > 0)
    cm_not_supported(deal, "Loan data of a replaced pool list", "cm_process_loan_data");
  if (cm_deal_has_xrs_strips(deal)) cm_calc_all_xrs_fracs(deal);
  cm_payinit(deal, 0);
  if (cm_has_collat_definevars(deal)) restart_collat_definevars(deal);
  if (deal->items.records.cdotests_on)
    cm_calc_cdotests(deal, 0, deal->items.records.n_cdotest_names - 1);
  if (!deal->parent) cm_drive_pass_thru_reremic(deal);
}

// A child's reduced handle stands for the parent's pools that the child backs: they take the
// child's new terms and coupon.
void refresh_parent_pools(cmop parent, cmop child) {
  for (pool *p = parent->run.pools; p; p = p->pi_next)
    if (p->pi_cmop == child) pi_from_underlying_cmo(parent, p);
}

// The handle and each parent handle see the new averages, start terms and collateral months.
void refresh_handles(OCMO *h, const replace_request &r) {
  for (; h; h = h->ocmo_parent_ocmop) {
    cmop deal = h->ocmo_cmop;
    {
      // Messages of the rebuild say that the collateral came through the interface.
      // The deal's input counts as given through the interface; an error leaving the scope
      // puts the former mark back too.
      const cm_restore_on_exit<uint8_t> scope(deal->parse_status, CMO_PARSE_INTERFACE_EXPR);
      cm_cluster_collat(deal, CM_CLUSTER_MODE_NONE, r.fresh_averages ? 1 : 0);
    }
    h->ocmo_collat_nmonths = h->ocmo_ncfper = cmo_setup_collat_cf(deal, 0);
    h->ocmo_wavg_poolsp = deal->clus.cmo_wavg_pip;
    if (h->ocmo_parent_ocmop) refresh_parent_pools(h->ocmo_parent_ocmop->ocmo_cmop, deal);
  }
}

void replace_collat_list(OCMO *h, replace_request r) {
  cmop deal = h->ocmo_cmop;
  cm_collat_run(cm_thread_get_matriarch_cmop(deal)).collat_list_changed = 0;
  if (!r.list && !(h->ocmo_ocmomiscp && deal->closing_sched_case)) {
    cm_errdief(deal, 0, "%s", CMO_MSG_REPLACE_EMPTY_LIST);
    return;
  }
  if (r.list == h->ocmo_poolsp) r.free_old = false;
  if (h->ocmo_run_stage > 1) cm_reset_collat_to_step_parse(deal);
  // Even the list the deal holds is installed again: pools a transaction set bought or sold
  // must join or leave their groups' totals.
  cmoi_replace_coll_list(deal, r.list, r.free_old ? 1 : 0);
  if (!r.skip_setup) redo_setup(h, deal, r);
  h->ocmo_poolsp = r.list;
  if (r.list) refresh_handles(h, r);
}

} // namespace

extern "C" void ocmo_replace_collat_list(OCMO *ocmop, pool *new_collat_list, int free_old_list,
                                         char replace_flags) {
  const ocmo_entry_spec spec{"OCMO_REPLACE_COLLAT_LIST", "ocmo_replace_collat_list",
                             ocmo_outsrc_rule::refused};
  const replace_request r{new_collat_list, free_old_list != 0, (replace_flags & kSkipSetup) != 0,
                          (replace_flags & kKeepAverages) == 0};
  ocmo_entry(ocmop, spec, [&] { replace_collat_list(ocmop, r); }, [](ocmo_callback_fcn) {});
}
