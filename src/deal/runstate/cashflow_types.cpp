// Floater clamps, quote stripping and the accrual test (see deal/runstate/cashflow_types.h).
#include "deal/runstate/cashflow_types.h"

#include <cstdio>
#include <cstring>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/record/deal_vectors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/engine_services.h"
#include "util/payday_date.h"
#include "util/text.h"

namespace {

constexpr const char *kKnownCouponMsg = "CM_GET_BLOCK_KNOWN_COUPON: known block coupons are not supported yet";
constexpr int32_t kAccrueAction = 1;

// NUL is left out, so a scan that skips these characters stops at the end of the string.
bool blank_or_quote(char c) { return c == '"' || (c >= 1 && c <= 32) || c == 127; }

// Saves the deal's two index-need dates and puts them back on every way out.
struct clamp_state {
  cmop deal;
  int32_t saved[2];
  explicit clamp_state(cmop d) : deal(d), saved{d->clock.idx_need_date, d->clock.idx_need_date2} {}
  ~clamp_state() {
    deal->clock.idx_need_date = saved[0];
    deal->clock.idx_need_date2 = saved[1];
  }
};

// Values the block at the top deal's next pay date after settlement, moved to the block's own
// payday. The coupon is stored in any case, but the block stops floating only when it depends on
// at least one index.
void clamp_child_block(cmop deal, blkp b) {
  deal->items.cur_blk = b;
  const cmop top = deal->matriarch ? deal->matriarch : deal;
  int32_t d = cm_date_with_payday(cm_next_deal_paydate(top, top->settle_date), b->b_payday);
  // The clamp runs while the deal is read, before any period start has cached INTPAY_WHEN.
  if (b->blk_cur_freq > 1) d = cm_blk_paydate_to_int_paydate_evaluated(deal, b, d);
  // Built before the need dates are set for this block, so it holds the deal's earlier dates, and
  // it lives until after the coupon lookup, which needs the block's dates.
  const clamp_state state(deal);
  cm_set_blk_idx_need_dates(deal, b, d);
  b->blk_known_coupon = cm_get_block_known_coupon(deal, b, d);
  if (b->blk_nindex_deps >= 1) b->blk_float = 0;
}

constexpr const char *kUnknownTypeMsg =
    "Pool# %s in deal %s has an unknown cashflow type (pi_cftype).";
constexpr const char *kNoCheckHint = "The NO_CHECK keyword overrides this error check.";

// Agency ARM pool types. The code lists are reference data that come with the agency pool-data
// connectors; until they are loaded no pool type counts as an ARM type.
const char *const gnma_arm_types[] = {nullptr};
const char *const fnma_arm_types[] = {nullptr};
const char *const fhlmc_arm_types[] = {nullptr};

// ARM index number (0 to 25) to cash-flow type.
constexpr int32_t kArmIndexType[26] = {10, 11, 12, 13, 14, 16, 19, 20, 21, 23, 24, 18, 17,
                                       15, 26, 22, 25, 36, 37, 38, 43, 44, 27, 28, 29, 45};

// Only the first two characters count, so an entry "AB" matches "ABC". The table must end with a
// null pointer, and one holding nothing else matches no code.
bool in_table(const char *const *table, const char *code) {
  for (const char *const *p = table; *p; ++p)
    if (std::strncmp(*p, code, 2) == 0) return true;
  return false;
}

// Agencies 0 and 7 share a table. Agency 2 is matched on the start of pnum, where the others use
// pool_type.
bool agency_arm(const cmo_cftype_pool &p) {
  if (!p.from_agency_data) return false;
  if (p.agency == 0 || p.agency == 7) return in_table(gnma_arm_types, p.pool_type);
  if (p.agency == 1) return in_table(fnma_arm_types, p.pool_type);
  if (p.agency == 2) return in_table(fhlmc_arm_types, p.pnum);
  return false;
}

// Rounds to the nearest year: 54 to 65 months give 5, while 66 months give 6, which has no type of
// its own and becomes CMO_CF_BLN_OTHER.
int32_t balloon_type(int32_t months) {
  switch ((months + 6) / 12) {
  case 5: return CMO_CF_BLN_5YR;
  case 7: return CMO_CF_BLN_7YR;
  case 10: return CMO_CF_BLN_10YR;
  case 15: return CMO_CF_BLN_15YR;
  default: return CMO_CF_BLN_OTHER;
  }
}

// The ARM rules; -1 with the detail filled for an unknown index.
int32_t arm_type(cmop deal, const cmo_cftype_pool &p, char *detail, size_t size) {
  if (!p.has_arm) return CMO_CF_ARM_UNDEFINED;
  const int32_t idx = p.arm_index;
  if (idx >= 0 && idx < 26) return kArmIndexType[idx];
  if (idx == -999) return CMO_CF_ARM_UNDEFINED;
  if (idx == -1) return CMO_CF_STEPUP;
  // The special values -999 and -1 are already handled, so what is left here is an unknown
  // negative index, and the caller gets the detail text.
  if (idx < 0) {
    std::snprintf(detail, size, "ARM index = #%d ", idx);
    return -1;
  }
  // Numbers from 26 up refer to the deal's own index table, where only the name MTA_1YR leads to a
  // specific type.
  if (idx <= deal->cmo_nindex_info && deal->vindex_info && deal->vindex_info[idx] &&
      deal->vindex_info[idx]->cmi_name && std::strcmp(deal->vindex_info[idx]->cmi_name, "MTA_1YR") == 0)
    return CMO_CF_ARM_MTA_1YR;
  return CMO_CF_ARM_UNDEFINED;
}

// The type by the rules in order; -1 (unknown) with the detail filled.
int32_t classify(cmop deal, const cmo_cftype_pool &p, int no_check, char *detail, size_t size) {
  // The first rule that fits decides, so the order matters: a child deal is a REMIC whatever its
  // other fields say, and a balloon loan with ARM data passes on to the ARM rules.
  if (p.child_deal) return CMO_CF_REMIC;
  if (p.bond) return CMO_CF_TREAS_BOND;
  if (p.asset_kind == 9) return CMO_CF_CASH;
  if (p.asset_kind == 8) return CMO_CF_SWAP;
  if (p.student_loan) return CMO_CF_STUDENT_LOAN;
  if (p.whole_business) return CMO_CF_WHOLE_BUSINESS;
  if (p.balloon_months > 0 && !p.has_arm) return balloon_type(p.balloon_months);
  if (p.amort_kind == 1) return CMO_CF_GPM;
  if (p.amort_kind == 2) return CMO_CF_TPM;
  // For amortization kind 4 the term is judged without its non-amortizing months: 360 months with
  // 120 of them count as 240.
  const int32_t t = p.orig_term - (p.amort_kind == 4 ? p.noamort_months : 0);
  if (!p.has_arm && !agency_arm(p)) {
    // With checking on, only multiples of 60 months pass, 60 itself and terms above 480 excepted.
    // With checking off, any term is fitted to a five-year step below.
    if (!no_check && (t % 60 != 0 || t == 60 || t > 480)) {
      std::snprintf(detail, size, "Original term = %d months", p.orig_term);
      return -1;
    }
    // Rounds to whole years, then up to a five-year step: 360 months give 30 years, (30 + 4) / 5 =
    // 6, and type 5, FIX_30YR. The subtraction relies on the fixed types being numbered in order
    // of term.
    const int32_t step = ((t + 6) / 12 + 4) / 5;
    return step <= 2 ? CMO_CF_FIX_10YR : step >= 8 ? CMO_CF_FIX_40YR : step - 1;
  }
  return arm_type(deal, p, detail, size);
}

} // namespace

// A name's position is its type number: kArmIndexType turns ARM index 0 into 10, which is
// ARM_LIBOR_1MO here. Inserting a name in the middle would shift all those after it.
const char *const ocmocftype_name_list[] = {
    "UNDEFINED", "FIX_10YR", "FIX_15YR", "FIX_20YR", "FIX_25YR", "FIX_30YR", "FIX_35YR",
    "FIX_40YR", "BLN_5YR", "BLN_7YR", "ARM_LIBOR_1MO", "ARM_LIBOR_3MO", "ARM_LIBOR_6MO",
    "ARM_LIBOR_1YR", "ARM_CMT_3MO", "ARM_CMT_6MO", "ARM_CMT_1YR", "ARM_CMT_2YR", "ARM_CMT_3YR",
    "ARM_CMT_5YR", "ARM_CMT_7YR", "ARM_CMT_10YR", "ARM_CMT_30YR", "ARM_COFI_11", "ARM_PRIME",
    "ARM_CONTRACT", "ARM_YEN", "ARM_MISC_1", "ARM_MISC_2", "ARM_MISC_3", "GPM", "TPM", "REMIC",
    "TREAS_BOND", "STEPUP", "MASTERTRUST", "ARM_COF", "ARM_6MO_CD", "ARM_MONEY_MKT", "BLN_10YR",
    "BLN_15YR", "BLN_OTHER", "CASH", "ARM_LIBOR_2YR_SWAP", "ARM_LIBOR_10YR_SWAP", "ARM_UNDEFINED",
    "SWAP", "ARM_MTA_1YR", "STUDENT_LOAN", "WHOLE_BUSINESS", nullptr};

// The internal -1 does not reach the caller: an unclassified pool keeps `previous`, also when the
// error call returns.
int32_t cm_fill_cftype(cmop deal, const cmo_cftype_pool &pool, int no_check, int detail,
                       int32_t previous) {
  char why[64] = "";
  const int32_t type = classify(deal, pool, no_check, why, sizeof why);
  if (type >= 0) return type;
  // A pool with no balance left is not worth an error, so it keeps its earlier type without a
  // message.
  if (pool.cur_balance <= 0.0) return previous;
  char head[600];
  std::snprintf(head, sizeof head, kUnknownTypeMsg, pool.pnum, deal->deal_name.c_str());
  if (detail)
    cm_errdief(deal, 0, "%s %s %s", head, why, kNoCheckHint);
  else
    cm_errdief(deal, 0, "%s", head);
  return previous;
}

double cm_get_block_known_coupon(cmop deal, blkp block, int32_t paydate) {
  const auto known = cm_engine_services_table().block_known_coupon;
  if (known) return known(deal, block, paydate);
  cm_errdie(deal, 0, nullptr, kKnownCouponMsg, "", "");
  return 0.0;
}

// Phase 1 acts on the top deal and just clears the float flag of index-dependent blocks; phase 0
// acts on child deals and also looks up each block's coupon. Blocks marked t_no_clamp keep
// floating in both.
void cm_clamp_floaters(cmop deal, int32_t phase) {
  if (!deal->clamp_floaters) return;
  const bool top = deal->parent == nullptr;
  if (phase == 1 && top) {
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
      if (b->blk_float && !(b->blk_trp && b->blk_trp->t_no_clamp) && b->blk_nindex_deps >= 1)
        b->blk_float = 0;
  } else if (phase == 0 && !top) {
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
      if (b->blk_float && !(b->blk_trp && b->blk_trp->t_no_clamp)) clamp_child_block(deal, b);
    // clamp_child_block leaves the current block set, so it is cleared once the list is done.
    deal->items.cur_blk = nullptr;
  }
}

void strcpy_except_quotes(char *target, const char *source) {
  while (*source && blank_or_quote(*source)) ++source;
  size_t len = std::strlen(source);
  while (len > 0 && blank_or_quote(source[len - 1])) --len;
  // A source of only blanks and quotes leaves the target as it was, not emptied, so a caller can
  // preset a default.
  if (len == 0) return;
  // The regions may overlap, so a string can be stripped in place. The target needs room for len +
  // 1 characters.
  std::memmove(target, source, len);
  target[len] = '\0';
}

int cm_pra_accrues(const prp *action) { return action->pr_subtype == kAccrueAction ? 1 : 0; }
