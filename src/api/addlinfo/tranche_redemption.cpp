// The tranche redemption, pay-in-kind and parse-status requests (see
// api/addlinfo/tranche_redemption.h).
#include "api/addlinfo/tranche_redemption.h"

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/record_vectors.h"
#include "payment/writedowns/unrealized_writedowns.h"

namespace {

// Answers three kinds of tranche request, chosen by type code in the handler that closes the code.
// The redemption date comes from a walk over the deal's redemption records that keeps the smallest
// date whose target covers the tranche; the group shared by the tranche's blocks is worked out
// once before that walk. The pay-in-kind answer depends on the first linked block alone.
constexpr int32_t kCashflowsRun = 4; // ocmo_run_stage once a cash-flow run has completed
// Start value of the minimum search, above any yyyymmdd date, so the first record that applies
// replaces it.
constexpr int32_t kNoDate = 99999999;

const char kNeedsRun[] =
    "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD";
const char kNegativeTranche[] = "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD:  tranche number < 0";
const char kNoResidual[] =
    "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD:  cannot get tranche number 0;  deal has no residual";
const char kBeyondTranches[] = "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD:  tranche number > ntranches";
const char kBadTargetType[] =
    "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD: invalid OPTREDEEM target type, %d";

// The handle's refusal of the tranche number, or NULL.
const char *tranche_fault(const OCMO &h, int32_t trno) {
  if (trno < 0) return kNegativeTranche;
  if (trno == 0 && !h.ocmo_has_residual) return kNoResidual;
  if (trno > h.ocmo_max_trancheno) return kBeyondTranches;
  return nullptr;
}

// The one group all the tranche's blocks lie in; -1 for a tranche without blocks or with blocks
// in several groups.
int32_t common_group(cmop deal, trp t) {
  // Here -1 also means no block seen yet: blocks in groups 2 and 2 give 2, while 2 and 3 end at
  // the second link with -1.
  int32_t g = -1;
  for (trblk *l = t ? t->t_blocks : nullptr; l; l = l->next) {
    const blkp b = cmo_link_blockp(deal, l);
    if (!b) return -1;
    if (g >= 0 && b->blk_groupno != g) return -1;
    g = b->blk_groupno;
  }
  return g;
}

bool among_targets(const cmo_optredeem &r, int32_t value, cmop deal, bool groups) {
  // A negative slot ends the list, so targets 3, 5, -1 compare only 3 and 5.
  for (int32_t k = 0; k < OPTR_TARGET_SLOTS && r.targets[k] >= 0; ++k) {
    if (groups ? cm_group_is_in_groupX(deal, value, r.targets[k], 0) != 0 : r.targets[k] == value)
      return true;
  }
  return false;
}

// Whether the redemption applies to the tranche; -1 for a target type no redemption has.
int applies(cmop deal, const cmo_optredeem &r, int32_t trno, int32_t group) {
  switch (r.target_type) {
  case CMO_OPTR_TARGET_DEAL: return 1;
  case CMO_OPTR_TARGET_GROUP: return group >= 0 && among_targets(r, group, deal, true) ? 1 : 0;
  case CMO_OPTR_TARGET_TRANCHE: return among_targets(r, trno, deal, false) ? 1 : 0;
  default: return -1;
  }
}

int first_redeem_date(const cm_addlinfo_request &c) {
  // Only checks the number against the deal; the date function below applies the handle's own
  // limits.
  if (!cm_addlinfo_tranche(c.deal, c.info, c.no)) return 1;
  c.info->retval_long = cmo_get_first_redeemdate_yyyymmdd(c.ocmop, c.no);
  return 0;
}

int can_pik(const cm_addlinfo_request &c) {
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  c.info->retval_int = cm_tranche_can_pik(c.deal, t);
  return 0;
}

// An outsourced handle reports every tranche as parsed; the deal keeps no partial parse yet.
int parsed_info(const cm_addlinfo_request &c) {
  // Decided before the tranche lookup, so an outsourced handle answers 0 for any tranche number.
  if (c.ocmop->ocmo_outsrc) {
    c.info->retval_int = 0;
    return 0;
  }
  if (!cm_addlinfo_tranche(c.deal, c.info, c.no)) return 1;
  return cm_addlinfo_not_supported(c.deal, c.info, "Tranche request", "OCMOADDLINFO_TR_PARSED_INFO");
}

} // namespace

int32_t cmo_get_first_redeemdate_yyyymmdd(OCMO *ocmop, int32_t trno) {
  cmop deal = ocmop->ocmo_cmop;
  // Tested first, so a handle with optional redemptions off gets 0 without an error, even before
  // any run.
  if (!ocmop->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL]) return 0;
  if (ocmop->ocmo_run_stage < kCashflowsRun) return cm_errdief(deal, 0, "%s", kNeedsRun), 0;
  if (const char *fault = tranche_fault(*ocmop, trno)) return cm_errdief(deal, 0, "%s", fault), 0;
  // A number the handle accepts but the deal's count does not reach leaves t null and the group
  // -1; only whole-deal and tranche-number targets can then match.
  const trp t = trno <= deal->items.cmo_ntranches ? cmo_trancheno_p(deal, trno) : nullptr;
  const int32_t group = common_group(deal, t);
  int32_t best = kNoDate;
  for (const cmo_optredeem *r = deal->items.records.optredeems; r; r = r->optr_next) {
    const int hit = applies(deal, *r, trno, group);
    // One record with an unknown target type drops the whole search, including a date already
    // found.
    if (hit < 0) return cm_errdief(deal, 0, kBadTargetType, r->target_type), 0;
    if (hit && r->date < best) best = r->date;
  }
  return best == kNoDate ? 0 : best;
}

int32_t cm_tranche_can_pik(cmop deal, trp t) {
  if (!t->t_blocks) return 0;
  const blkp b = cmo_link_blockp(deal, t->t_blocks);
  return b && cm_class_is_pik(b->blk_classp) ? 1 : 0;
}

int cm_addlinfo_tranche_redemption(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                   int32_t no) {
  const cm_addlinfo_request c{ocmop, deal, info, type, no};
  switch (type) {
  case OCMOADDLINFO_TR_FIRST_REDEEM_DATE: return first_redeem_date(c);
  case OCMOADDLINFO_TR_CAN_PIK: return can_pik(c);
  case OCMOADDLINFO_TR_PARSED_INFO: return parsed_info(c);
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
