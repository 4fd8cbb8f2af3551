#include "payment/writedowns/writedown_0loss.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/ocmo_deal.h"
#include "collateral/groups/group_associations.h"
#include "deal/errors/error_checking.h"
#include "deal/items/block_records.h"
#include "deal/items/payrules.h"
#include "deal/items/tolerances.h"
#include "parser/driver/deal_header.h"
#include "parser/front/tolerance_values.h"
#include "parser/lexer/keywords.h"
#include "payment/period/bond_value.h"

namespace {

// Asset types (positions in the asset-type list) and deal categories the check reads.
constexpr int32_t kAssetWl = 0, kAssetAutoloan = 2, kAssetHomeequity = 3, kAssetManuhouse = 4,
                  kAssetCommercial = 9, kAssetAutolease = 15, kAssetCln = 19, kAssetCdo = 20,
                  kAssetReverseMortgage = 28;
constexpr int32_t kCategoryAgencyCredit = 8, kCategoryAgencyCreditInsurance = 9,
                  kCategoryAgencyReperforming = 10;

constexpr double kSeasonedTolerance = 10.0;
constexpr double kNoWarning = 1e20;
constexpr double kOpeningMargin = 10.0;
constexpr int32_t kOldWholeLoanUpdate = 20030402;
constexpr int32_t kRevisedAfter = 20030602;
constexpr int32_t kSettledAfter = 19980430, kColonSettledAfter = 20000430;

bool whole_loan_deal(cmop deal) { return deal->run.deal_category == CMO_CATEGORY_WL; }

// An INFO_ONLY deal is checked only when it is dated as a deal the check was made for.
bool info_only_exempt(cmop deal) {
  if (deal->info_only != CMO_INFO_ONLY_YES) return false;
  const int32_t after = deal->hdr.cmo_colon_deal_file ? kColonSettledAfter : kSettledAfter;
  const bool settled_late = deal->ctrlno == 0 && deal->settle_date > after;
  const bool revised_late = deal->ctrlno != 0 && deal->hdr.revised_date >= kRevisedAfter;
  return !settled_late && !revised_late;
}

bool exempt(cmop deal, const block *b) {
  if (cm_group_not_in_single_tranche_assoc_group(deal, b->blk_groupno)) return true;
  if (info_only_exempt(deal) || deal->paid_down_date != 0) return true;
  const int32_t asset = cm_deal_asset_type(deal);
  return (asset == kAssetCdo || asset == kAssetCln) && whole_loan_deal(deal);
}

// An overcollateralisation tranche: named "OC", or with "_OC" or "OC_" in its name.
bool oc_tranche(const block *b) {
  if (!b->blk_trp) return false;
  const char *name = b->blk_trp->t_name.text;
  return std::strcmp(name, "OC") == 0 || std::strstr(name, "_OC") || std::strstr(name, "OC_");
}

// With the period-0 index vector outside the first-period run, the first payment period of a
// block paying every two months or less often (or by stages) may write down before its accrual
// days are carried in.
bool first_long_period(cmop deal, const block *b) {
  if (!deal->use_vindex0 || deal->store.first_period_run) return false;
  const bool long_period = b->blk_cur_freq >= 2 || b->blk_base_stage.stage_next != nullptr;
  return long_period && deal->curper == b->b_first_pay_per;
}

// Level 2 for the deal kinds whose writedowns without losses are suspicious, 3 for the others.
int32_t report_level(cmop deal) {
  const int32_t cat = deal->run.deal_category;
  if (cat == kCategoryAgencyCredit || cat == kCategoryAgencyCreditInsurance ||
      cat == kCategoryAgencyReperforming)
    return 2;
  if (!whole_loan_deal(deal)) return 3;
  switch (cm_deal_asset_type(deal)) {
  case kAssetHomeequity:
  case kAssetManuhouse:
  case kAssetCommercial:
  case kAssetAutoloan:
  case kAssetAutolease:
  case kAssetReverseMortgage: return 2;
  case kAssetWl: return deal->closing_sched_case == 8 ? 3 : 2;
  default: return 3;
  }
}

} // namespace

double cm_writedown_0loss_tolerance(cmop deal, const block *b) {
  double t = cm_deal_tolerance(deal, CMO_TOL_WRITEDOWN_0LOSS);
  if (b->blk_trp && b->blk_trp->t_writedown_0loss_tol)
    t = std::max(t, cm_tolerance_val(deal, b->blk_trp->t_writedown_0loss_tol));
  const int32_t mode = deal->open_mode;
  if (mode != OCMODEAL_NEW && mode != OCMODEAL_SEASONED_SCHED) t = std::max(t, kSeasonedTolerance);
  if (mode != OCMODEAL_NEW && cm_deal_asset_type(deal) == kAssetWl && whole_loan_deal(deal) &&
      deal->clock.latest_cdu_date < kOldWholeLoanUpdate)
    t = kNoWarning;
  // The block's unrealized writedown at the start of the run may be written off at any time.
  if (b->blk_auw > t) t = b->blk_auw + kOpeningMargin;
  return t;
}

void cm_check_writedown_0loss(cmop deal, const block *b, const prp *rule, double amount,
                              int32_t from_writedown, const char *label) {
  if (exempt(deal, b)) return;
  const double t = cm_writedown_0loss_tolerance(deal, b);
  if (std::fabs(amount) <= t || (from_writedown && oc_tranche(b)) || first_long_period(deal, b))
    return;
  std::string text = label;
  char buf[400];
  if (rule && rule->pr_lineno > 0) {
    std::snprintf(buf, sizeof buf, " at line #%d", rule->pr_lineno);
    text += buf;
  }
  std::snprintf(buf, sizeof buf, " of $%.2f to %s occurs with no losses.  Tolerance set was %.2f.",
                amount, dbgname_from_blockno(deal, b->blk_no).c_str(), t);
  text += buf;
  const cmo_error_checking_scope nested(deal);
  test_whole_loan_if_xxxx(deal, text.c_str(), report_level(deal), 0);
}
