// Cash collateral of the groups (see parser/validation/cash_collateral.h).
#include "parser/validation/cash_collateral.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "parser/driver/deal_header.h"
#include "parser/lexer/keywords.h"

const char CMO_MSG_TWO_CASH_ELEMENTS[] =
    "%s couldn't have two CASH collateral elements (loan %s and loan %s)";

namespace {

// The pool-type code of a cash pool, its face and the percentages of a whole pool.
constexpr int32_t kCashPoolType = 42;
constexpr double kWholePct = 100.0;
// Primary asset types whose whole-loan deals give every ground group its cash pool.
constexpr int32_t kAssetCln = 19;
constexpr int32_t kAssetCdo = 20;
// A servicing-record flag that a cash pool never carries.
constexpr uint32_t kCashClearedFlag = 0x80;

// Group 3 without a name gives CASH_3. The cut leaves one byte of the pool's name field for the
// terminator that cm_make_cash_pip copies along.
std::string cash_name(const group *g) {
  if (g->gp_no == 0) return "CASH";
  const char *name = cm_longname(&g->gp_name);
  std::string text = *name ? "CASH_" + std::string(name) : "CASH_" + std::to_string(g->gp_no);
  if (text.size() > static_cast<size_t>(CMO_PI_NAME_SIZE - 1)) text.resize(CMO_PI_NAME_SIZE - 1);
  return text;
}

bool makes_cash_pools(const cmo *deal) {
  const int32_t asset = cm_deal_asset_type(deal);
  return deal->deal_category == CMO_CATEGORY_WL && (asset == kAssetCdo || asset == kAssetCln);
}

} // namespace

pool *cm_make_cash_pip(cmop deal, group *g) {
  pool *pip = cm_new_pip(deal);
  if (!pip) return nullptr;
  // Walks to the last link so that the new pool goes at the end and the order of the existing
  // pools stays as it was.
  pool **tail = &deal->run.pools;
  while (*tail) tail = &(*tail)->pi_next;
  *tail = pip;
  // This replaces any cash record the group already had, so cm_validate_cash_collat calls here
  // only for a group without one.
  g->gp_cash = std::make_shared<cmo_group_cash>();
  g->gp_cash->cash_pip = pip;
  pip->pi_category = CMO_POOL_CAT_CASH;
  pip->pi_agency = CMO_AGENCY_CASH;
  pip->pi_cftype = kCashPoolType;
  pip->pi_groupno = g->gp_no;
  // The pool starts empty: a current balance of 0 on a face of 1 agrees with the factor of 0.
  pip->pi_curbal = 0.0;
  pip->pi_factor = 0.0;
  pip->pi_origbal = 1.0;
  pip->pi_pct = kWholePct;
  pip->pi_int_pct = kWholePct;
  pip->pi_actfactor = 1.0;
  cm_malloc_piservp(deal, pip);
  // The servicing record is tested because the pool may still be without one after the call.
  if (pip->pi_cmpiservp) pip->pi_cmpiservp->cmpiserv_flags &= ~kCashClearedFlag;
  const std::string name = cash_name(g);
  std::memcpy(pip->pi_pnum, name.c_str(), name.size() + 1);
  return pip;
}

void cm_validate_cash_collat(cmop deal) {
  if (!deal->v_groups) return;
  // The bound is inclusive and group 0 takes part, so v_groups must have top_groupno + 1 entries.
  // Unused numbers may be null.
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *g = deal->v_groups[no];
    if (!g || !cm_group_is_ground(g)) continue;
    // Only a missing cash record triggers this; a record that exists is left alone, whatever it
    // holds.
    if (!g->gp_cash && makes_cash_pools(deal)) cm_make_cash_pip(deal, g);
    const cmo_group_cash *cash = g->gp_cash.get();
    // The record is read after the step above, and is still null for deals that make no cash pools
    // or when the allocation failed.
    if (!cash || !cash->cash_pip2) continue;
    const std::string entity = cm_entity_name(deal, CMO_ENTITY_GROUP, no);
    // A second pool can be present without a first, in which case the first name prints as empty.
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TWO_CASH_ELEMENTS, entity.c_str(),
               cash->cash_pip ? cash->cash_pip->pi_pnum : "", cash->cash_pip2->pi_pnum);
  }
}
