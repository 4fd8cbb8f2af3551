// The ARM steps of agency pools.
#include "collateral/agencypools/agency_pool_arms.h"

#include <cstdio>
#include <cstring>

#include "collateral/agencypools/agency_pool_record.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/index_table.h"
#include "deal/items/loan_data.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/arm_coupons.h"
#include "deal/runstate/index_subnames.h"
#include "parser/reference/index_table.h"
#include "pooldata/requests/pool_requests.h"

namespace {

// Index numbers of the deal's list: 0 .. 25 are the standard indexes; an agency index beyond
// them stands as MISC_1.
constexpr int32_t kFirstExtendedIndex = 26;
constexpr int32_t kNoIndex = -999;
// Steps with this code have no index to register, so take_arm_list skips the index record for
// them.
constexpr int32_t kStepSchedule = -1;
// A margin above this was not reported: the agency's ARM data cannot amortise the pool.
constexpr double kMarginNotReported = 40.0;
constexpr double kFactorPresent = 1e-20;
constexpr int32_t kMarginErrorLevel = 12;

// The pool's loan-data text "EXT_INDEX_NAME", or null.
const char *ext_index_name(cmop deal, const pool *pip) {
  const cmo_loandata_item *e = cmo_find_pi_loandatap(deal, pip, -1, "EXT_INDEX_NAME");
  return e ? e->ld.ld_strval : nullptr;
}

// The steps' index from the indexes table when the pool names one; false when it does not.
bool take_named_index(cmop deal, pool *pip) {
  // A false return sends the caller to cm_mbspool_fix_arm_info. After a true one that call must
  // not follow, because it would turn the extended number set here back into MISC_1.
  if (!deal->cmo_accept_extended_index_list) return false;
  const char *name = ext_index_name(deal, pip);
  if (!name) return false;
  const int32_t row = cm_index_from_indexes_idl_file(deal, name);
  if (row < 0) return false;
  char buffer[64];
  const int32_t k = cm_add_new_extended_index_if_needed(deal, row, buffer);
  for (pi_arm *a = pip->pi_armp; a; a = a->piarm_next) a->piarm_index_code = k;
  return true;
}

// Status 3: the connector's ARM list as the pool's steps.
void take_arm_list(cmop deal, mpl *m, pool *pip, bool loop_mode) {
  pool_mplarm_to_piarm(m, pip);
  if (!pip->pi_armp) {
    cm_errdief(deal, 0, "CM_DATACONN_MBSPOOL: null armp for ARM pool %s", pip->pi_pnum);
    return;
  }
  // A pool whose factor is practically zero has no balance left to amortise, so its margin does
  // not matter. If the error call returns, the steps are still taken.
  if (pip->pi_factor > kFactorPresent && pip->pi_armp->piarm_margin > kMarginNotReported &&
      !loop_mode)
    cm_errdief(deal, kMarginErrorLevel,
               "Pool has insufficient arm info to amortize.  Margin was probably not reported");
  if (!take_named_index(deal, pip)) cm_mbspool_fix_arm_info(deal, pip->pi_armp, m);
  pi_arm *first = pip->pi_armp;
  if (first->piarm_index_code != kStepSchedule) {
    // The look-back is part of the subname: 45 gives "LOOKBK45".
    char subname[16];
    std::snprintf(subname, sizeof subname, "LOOKBK%02d", first->piarm_lookback);
    cmihist *hist = nullptr;
    if (cmo_vindex_info *rec =
            cm_set_index_used2(deal, first->piarm_index_code, subname, nullptr, 1, &hist))
      rec->cmi_init_value = pip->pi_wac - first->piarm_margin;
  }
  // Splitting comes last: the index fixes above walk the whole list, and the initial index value
  // needs the pool's own WAC (6.50 less a margin of 2.25 gives 4.25), which the split may replace
  // with a sub-pool's.
  cm_break_piarm_list(deal, m, pip);
}

} // namespace

void cm_mbspool_take_arm_data(cmop deal, mpl *m, pool *pip, bool loop_mode, int32_t yymm) {
  switch (m->mpl_arm_state) {
  case 3: take_arm_list(deal, m, pip, loop_mode); break;
  case 1:
    cm_not_supported(deal, "ARM step of an agency ARM pool without ARM information",
                     pip->pi_pnum);
    break;
  default:
    // A pool that is not ARM by its type passes without a message, since it needs no steps.
    if (cm_is_arm_by_pooltype(pip)) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "Pool %s is ARM by type(%s) but we could not find ARM info for %4.4d ",
                    pip->pi_pnum, pip->pi_pooltype, yymm);
      cm_msgbuf_set(deal->errp, text);
    }
    break;
  }
}

void cm_mbspool_fix_arm_info(cmop deal, pi_arm *first, mpl *m) {
  const char *agency_name = m->mpl_armp ? m->mpl_armp->arm_index_name : nullptr;
  for (pi_arm *a = first; a; a = a->piarm_next) {
    if (a->piarm_index_code >= kFirstExtendedIndex && a->piarm_index_code != kNoIndex) {
      // Extended indexes all share this one record, which takes the agency's name so that the real
      // index can still be told. The old name is freed before the copy replaces it.
      a->piarm_index_code = CMO_FIRST_MISC_INDEX;
      cmo_vindex_info *rec = cm_get_cmip(deal, CMO_FIRST_MISC_INDEX);
      if (rec && agency_name && *agency_name) {
        orvexsys_free(rec->cmi_name, 0, &deal->ctx);
        rec->cmi_name = orvexsys_cpymalloc(agency_name, &deal->ctx);
      }
    }
    // Checked after the mapping, so an extended number already turned into MISC_1 is not reported.
    // Negative codes pass.
    if (a->piarm_index_code > deal->cmo_nindex_info) cm_index_errdieno(deal, a->piarm_index_code);
  }
  for (pi_arm *a = first; a; a = a->piarm_next) cm_adjust_arm_tillreset(deal, a, 0);
}

void cm_break_piarm_list(cmop deal, mpl *m, pool *first) {
  pi_arm *step = first->pi_armp;
  if (!step) return;
  // The first step decides for the whole list: a start of 0 with another step behind it means
  // parallel sub-pools, one pool for each step. Otherwise the steps are successive stages of a
  // single pool.
  const bool subpools = step->piarm_stage_start == 0 && step->piarm_next;
  pool *cur = first;
  while (step) {
    // The link is read now because it is cut below, before the loop moves on.
    pi_arm *next = step->piarm_next;
    if (step->piarm_subpool_wac > 0) cur->pi_wac = step->piarm_subpool_wac;
    if (step->piarm_subpool_servfee > 0) cur->pi_servfee = step->piarm_subpool_servfee;
    if (subpools) {
      // The fraction scales the balance the pool already holds, so each pool must arrive with the
      // full amount: 1,000,000 at fractions 0.7 and 0.3 gives pools of 700,000 and 300,000.
      cur->pi_origbal *= step->piarm_subpool_frac;
      cur->pi_curbal *= step->piarm_subpool_frac;
    }
    // The step becomes this pool's only step.
    step->piarm_next = nullptr;
    cur->pi_armp = step;
    cm_mbspool_fill_cftype(deal, cur);
    step = next;
    // For stages the loop ends after one pass with `step` at the second stage, which is linked
    // back behind the first below.
    if (!step || !subpools) break;
    // A pool already next in the chain is reused; a new one is filled from the connector's record
    // with the first pool's factor, then linked at the end.
    if (!cur->pi_next) {
      pool *added = cm_new_pip(deal);
      cm_mpl_to_pip(deal, m, added, first->pi_factor);
      added->pi_next = nullptr;
      cur->pi_next = added;
    }
    cur = cur->pi_next;
  }
  // Without sub-pools the steps after the first stay the first pool's later stages.
  if (step && !subpools) first->pi_armp->piarm_next = step;
}

int32_t cm_add_new_extended_index_if_needed(cmop deal, int32_t row, char *name) {
  const cmo_indexes_idl *table = cm_indexes_idl_table(deal);
  const char *wanted = table && row >= 0 && row < table->n ? table->names[row] : "";
  // The caller's buffer must hold 30 bytes; a longer name is cut to 29 characters there, while the
  // search below compares the full name.
  std::snprintf(name, 30, "%s", wanted);
  // An index already in the deal's list keeps its number, so pools naming the same index share one
  // entry. Standard indexes, below 26, are not searched.
  for (int32_t k = kFirstExtendedIndex; k <= deal->cmo_nindex_info; ++k)
    if (std::strcmp(cm_env_index_name(deal, k), wanted) == 0) return k;
  return cm_register_indexes_idl_row(deal, row);
}
