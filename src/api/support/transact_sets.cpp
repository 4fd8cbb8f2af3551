// Applying and undoing collateral transaction sets (see transact_sets.h).
#include "api/support/transact_sets.h"

#include <string>
#include <vector>

#include "api/ocmo_collat_utility.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/transactions.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "parser/transactions/cdx_file.h"
#include "parser/validation/cash_collateral.h"

// Applies a numbered set of collateral transactions to a deal, or undoes sets from the newest back
// to a given number. Both actions share one table indexed by set number, with nsets as the last
// number in use, so sets are added strictly in the order 1, 2, 3. The entry point prepares the
// table and the cash pools, runs one action, then hands the pool list to the handle.
const char CMOI_MSG_TRANSACT_SET_MAX[] =
    "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect parameter: transact_set_num(%d)  exceeds allowed "
    "maximum allowed CMO_MAX_TRANSACT_SETS(%d)";
const char CMOI_MSG_TRANSACT_SET_NEXT[] =
    "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect parameter: transact_set_num(%d). For NEW type it "
    "should be= last processed transact_set(%d)+1=%d ";
const char CMOI_MSG_TRANSACT_SET_UNDO[] =
    "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect parameter: transact_set_num(%d). For "
    "OCMOPROCESS_TRANSACT_UNDO  type it should not exceed last processed transact_set(%d)";
const char CMOI_MSG_TRANSACT_SET_TYPE[] =
    "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect processing type parameter %d ";

namespace {

// Every ground group trades through a cash pool: the groups that have none get theirs.
void give_groups_cash(cmop deal) {
  if (!deal->v_groups) return;
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *g = deal->v_groups[no];
    if (g && cm_group_is_ground(g) && !g->gp_cash) cm_make_cash_pip(deal, g);
  }
}

// The pool list as a NULL-terminated vector, in list order.
std::vector<pool *> pool_vector(cmop deal) {
  std::vector<pool *> pools;
  for (pool *p = deal->run.pools; p; p = p->pi_next) pools.push_back(p);
  pools.push_back(nullptr);
  return pools;
}

int32_t apply_new_set(cmop deal, const char *cdx_fn, const char *cdx_mem, int32_t number) {
  cmo_transact_fields &t = deal->transact;
  if (number > CMO_MAX_TRANSACT_SETS) {
    cm_errdief(deal, 0, CMOI_MSG_TRANSACT_SET_MAX, number, CMO_MAX_TRANSACT_SETS);
    return 0;
  }
  // With nsets at 2 only number 3 is accepted; a gap or a repeat is refused before the table is
  // touched.
  if (number != t.nsets + 1) {
    cm_errdief(deal, 0, CMOI_MSG_TRANSACT_SET_NEXT, number, t.nsets, t.nsets + 1);
    return 0;
  }
  cmo_transact_set *&slot = t.sets[number];
  slot = cmo_alloc_record<cmo_transact_set>(deal);
  if (!slot) return 0;
  // Raised only once the record exists, so a failed allocation leaves the count as it was.
  t.nsets = number;
  slot->number = number;
  if (cdx_fn) slot->file_name = cdx_fn;
  std::vector<pool *> pools = pool_vector(deal);
  // The count leaves out the closing NULL: three pools make a vector of four and a count of 3.
  const int32_t rc = cmo_pars_cdx(deal, cdx_fn, cdx_mem, static_cast<int32_t>(pools.size() - 1),
                                  pools.data(), slot);
  if (rc == CMO_CDX_APPLIED) return rc;
  // The set is withdrawn: the table stands as before the call.
  cm_free_transact_set(deal, slot);
  t.nsets = number - 1;
  if (rc == CMO_CDX_FAILED) {
    // The text is copied out of the thread's message buffer before a new error is raised from it.
    const std::string reason = cm_thread_get_cmoerrp(deal)->msgbuf;
    cm_errdief(deal, 0, "%s", reason.c_str());
  }
  return rc;
}

void undo_sets(cmop deal, int32_t number) {
  cmo_transact_fields &t = deal->transact;
  if (number < 1 || number > t.nsets) {
    cm_errdief(deal, 0, CMOI_MSG_TRANSACT_SET_UNDO, number, t.nsets);
    return;
  }
  // Newest first, because cm_remove_last_transact takes no index: with nsets 5 and number 3, sets
  // 5, 4 and 3 go and nsets becomes 2.
  for (int32_t n = t.nsets; n >= number; --n) {
    cmo_transact_set *&set = t.sets[n];
    if (set && set->last_transact > 0)
      for (int32_t i = set->last_transact; i >= set->first_transact; --i)
        cm_remove_last_transact(deal);
    cm_free_transact_set(deal, set);
  }
  t.nsets = number - 1;
}

} // namespace

int32_t cmoi_apply_collat_transact_set(cmop deal, const char *cdx_fn, const char *cdx_mem,
                                       int32_t process_type, int32_t transact_set_num) {
  cmo_transact_fields &t = deal->transact;
  // One entry more than the maximum, since sets are numbered from 1 and index the table directly.
  if (!t.sets) t.sets = cmo_alloc_vector<cmo_transact_set *>(deal, CMO_MAX_TRANSACT_SETS + 1);
  if (!t.sets) return 0;
  give_groups_cash(deal);
  int32_t result = 0;
  if (process_type == OCMOPROCESS_TRANSACT_NEW)
    result = apply_new_set(deal, cdx_fn, cdx_mem, transact_set_num);
  else if (process_type == OCMOPROCESS_TRANSACT_UNDO)
    undo_sets(deal, transact_set_num);
  else
    cm_errdief(deal, 0, CMOI_MSG_TRANSACT_SET_TYPE, process_type);
  // Reached after a refused or failed request too; an undo returns 0 whether or not it was
  // accepted.
  ocmo_replace_collat_list(deal->ocmop, deal->run.pools, 0, 0);
  return result;
}
