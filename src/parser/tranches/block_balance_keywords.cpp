// The block keywords of how a block's balance is defined and how it takes part in the deal:
// NOTIONAL and what its notional balance follows, FACTOR, CDU_STARTBAL, USE, GROUP, SURPLUS,
// INTBAL_DELAY, the interest payment methods, interest on non-paying balance reductions and the
// flags that keep a block out of credit support or out of the deal; and their completion steps
// (INTBAL_DELAY with a coupon-balance notional, the credit-support bits, SUPPLEMENTAL).
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/block_keyword_call.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_use.h"
#include "parser/tranches/notional_lists.h"
#include "parser/tranches/tranche_blocks.h"
#include "parser/validation/schedule_refs.h"

const char CMO_MSG_BLK_MULTIPLE_SURPLUS[] = "Multiple surplus blocks not allowed";
const char CMO_MSG_BLK_INTBAL_DELAY_MAX[] = "INTBALDELAY > 1  is not implemented ";
const char CMO_MSG_BLK_BALANCE_LIMIT[] = "BALANCE_LIMIT allowed only with NOTIONAL with SCHEDULE";
const char CMO_MSG_BLK_SUPPLEMENTAL[] = "SUPPLEMENTAL block must be notional";
const char CMO_MSG_BLK_NOTIONAL_GROUP_MAX[] = "Error: Max notional group number is %d";
const char CMO_MSG_BLK_NONPAY_BALRED[] =
    "ACCRUE_ON_NONPAY_BALRED and PAY_INT_ON_NONPAY_BALRED can't be used on same block";
const char CMO_MSG_BLK_INTBAL_COUPON_BAL[] =
    "For deal %.200s tranche/block %s INTBALDELAY block can't be NOTIONAL COUPON_BAL";

namespace {

// The notional kinds of the WITH word; the position is the kind (a GROUP g is kind 7 + g).
const char *const kNotionalKinds[] = {
    "NO", "DEAL", "TRANCHE", "BLOCK", "RULES", "FORMULA", "SCHEDULE", "GROUP", nullptr,
};
enum : int32_t {
  NK_NO = 0,
  NK_DEAL = 1,
  NK_TRANCHE = 2,
  NK_BLOCK = 3,
  NK_RULES = 4,
  NK_FORMULA = 5,
  NK_SCHEDULE = 6,
  NK_GROUP = 7,
};
constexpr int32_t kMaxNotionalGroupKind = 99;   // kinds from here are reported
constexpr int32_t kMaxNotionalGroup = 91;       // the largest group the report names
constexpr int32_t kNotionalKindLimit = 255;     // the largest kind the block's byte holds
constexpr int32_t kScheduleBalances = 9150;     // rule context of balance schedules
constexpr int32_t kScheduleFactorBalances = 9151;
constexpr int32_t kPrefix = 0;
constexpr uint16_t kCreditSupportBits = 3; // bits 0 and 1 of blk_flags

// A formula at the cursor with its terminator check, into *slot (an earlier one released).
void read_formula(cmop deal, exprp *slot) {
  free_expr_unlink(*slot);
  *slot = nullptr;
  *slot = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
  cm_pars_end_expr(deal);
}

// NOTIONAL WITH SCHEDULE [BEGIN] s.
void read_notional_schedule(blk_keys_call &c) {
  cmop deal = c.deal;
  if (pars_maybe_word(deal, "BEGIN")) c.b->blk_notional_sched_begin = 1;
  const int32_t no = pars_schedno(deal);
  c.b->blk_notional_sched = no;
  if (no < 1 || no > deal->items.n_schedules) {
    cm_sched_errdieno(deal, no);
    return;
  }
  schedp s = cmo_schedno_p(deal, no);
  if (s && s->s_kind != kScheduleBalances && s->s_kind != kScheduleFactorBalances)
    valid_schedtype(deal, s, kScheduleBalances);
}

// NOTIONAL WITH GROUP g [NOTIONAL_BAL]: the kind 7 + g. A kind beyond the block's byte would
// wrap into another kind, so it is refused whatever the check level.
int32_t read_notional_group(blk_keys_call &c) {
  cmop deal = c.deal;
  const int32_t g = cm_pars_group(deal);
  pars_maybe_word(deal, "NOTIONAL_BAL");
  if (g < 0) return NK_NO;
  const int32_t kind = NK_GROUP + g;
  c.b->blk_notional_group = g;
  if (kind > kNotionalKindLimit) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BLK_NOTIONAL_GROUP_MAX, kMaxNotionalGroup);
    return NK_NO;
  }
  if (kind >= kMaxNotionalGroupKind)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_BLK_NOTIONAL_GROUP_MAX,
                      kMaxNotionalGroup);
  return kind;
}

// NOTIONAL [COUPON_BAL] [WITH kind ...] [FRAC x] [BALANCE_LIMIT formula].
void notional(blk_keys_call &c) {
  cmop deal = c.deal;
  blkp b = c.b;
  const bool coupon_bal = pars_maybe_word(deal, "COUPON_BAL") != 0;
  int32_t kind = NK_DEAL;
  if (pars_maybe_word(deal, "WITH") || coupon_bal) {
    kind = pars_ith_name_from_list2(deal, kNotionalKinds, 0, 1, kPrefix, -1);
    switch (kind) {
    case NK_TRANCHE: cm_pars_notional_list(deal, b, CMO_NOTIONAL_LIST_TRANCHES); break;
    case NK_BLOCK: cm_pars_notional_list(deal, b, CMO_NOTIONAL_LIST_BLOCKS); break;
    case NK_FORMULA: cm_pars_blk_notional_balance_formula(deal, b, coupon_bal ? 0 : 1); break;
    case NK_SCHEDULE: read_notional_schedule(c); break;
    case NK_GROUP: kind = read_notional_group(c); break;
    default: break;
    }
  }
  if (kind < 0) return; // a trap took the unknown kind word
  if (kind == NK_DEAL) deal->blocks.cmo_has_deal_notional = 1;
  b->blk_notional_frac = pars_maybe_word(deal, "FRAC") ? pars_dbl(deal) : 1.0;
  (coupon_bal ? b->blk_cpnbal_notional : b->blk_notional) = static_cast<uint8_t>(kind);
  if (!pars_maybe_word(deal, "BALANCE_LIMIT")) return;
  if (kind != NK_SCHEDULE) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BLK_BALANCE_LIMIT);
    return;
  }
  cm_pars_blk_notional_balance_formula(deal, b, coupon_bal ? 0 : 1);
}

// FACTOR x: the keyword's factor, the current factors, and the deal file's factor while the
// deal file is read.
void factor(blk_keys_call &c) {
  const double x = pars_dbl(c.deal);
  blkp b = c.b;
  b->blk_factor_kw = b->blk_upd_factor = b->blk_factor = x;
  if (c.deal->rec_file_kind == CMO_PARSE_DEAL_FILE) b->blk_cdi_factor = x;
}

// CDU_STARTBAL [OVERRIDE] formula.
void cdu_startbal(blk_keys_call &c) {
  cmop deal = c.deal;
  if (pars_maybe_word(deal, "OVERRIDE")) c.b->blk_cdu_startbal_override = 1;
  read_formula(deal, &c.b->blk_cdu_startbal_expr);
  deal->blocks.cmo_has_cdu_startbal = 1;
}

// USE: the USE clause of the tranche's link of this block (refused on a block without one).
void use(blk_keys_call &c) { cm_pars_blk_keyword_use(c.deal, c.b, c.t); }

// SURPLUS [AT_DEAL_PAYDOWN] and SURPLUS_EXPECTED: the deal's one surplus block.
void surplus(blk_keys_call &c) {
  cmop deal = c.deal;
  cmo_block_fields &f = deal->blocks;
  if (f.cmo_surplus_blkno != 0 && f.cmo_surplus_blkno != c.b->blk_no) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BLK_MULTIPLE_SURPLUS);
    return;
  }
  f.cmo_surplus_blkno = c.b->blk_no;
  if (pars_maybe_word(deal, "AT_DEAL_PAYDOWN")) f.cmo_surplus_at_deal_paydown = 1;
}

void intbal_delay(blk_keys_call &c) {
  const int32_t n = pars_longint(c.deal);
  if (n >= 2) {
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BLK_INTBAL_DELAY_MAX);
    return;
  }
  c.b->blk_intbal_delay = static_cast<int8_t>(n);
}

// ACCRUE_ON_NONPAY_BALRED (1) and PAY_INT_ON_NONPAY_BALRED (2); the later one wins when the
// report of both is passed over.
void nonpay_balred(blk_keys_call &c, int8_t mode) {
  const int8_t other = mode == 1 ? 2 : 1;
  if (c.b->blk_nonpay_balred == other)
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_BLK_NONPAY_BALRED);
  c.b->blk_nonpay_balred = mode;
}

void may_resurrect(blk_keys_call &c) {
  c.b->blk_may_resurrect = 1;
  int8_t &rpl = c.deal->blocks.cmo_resurrect_by_rpl;
  if (rpl != 1) rpl = 2;
}

void outside_of_deal(blkp b) {
  b->blk_outside_of_deal = 1;
  b->blk_flags |= kCreditSupportBits;
  b->blk_declared = 0;
}

} // namespace

void blk_balance_keyword(blk_keys_call &c, int32_t code) {
  blkp b = c.b;
  switch (code) {
  case BLK_KW_NOTIONAL: notional(c); return;
  case BLK_KW_FACTOR: factor(c); return;
  case BLK_KW_CDU_STARTBAL: cdu_startbal(c); return;
  case BLK_KW_USE: use(c); return;
  case BLK_KW_GROUP: b->blk_groupno = static_cast<int16_t>(cm_pars_group(c.deal)); return;
  case BLK_KW_SURPLUS:
  case BLK_KW_SURPLUS_EXPECTED: surplus(c); return;
  case BLK_KW_INTBAL_DELAY: intbal_delay(c); return;
  case BLK_KW_COLLECTION: b->blk_collection = 1; return;
  case BLK_KW_FUNGIBLE: b->blk_fungible = 1; return;
  case BLK_KW_NONFUNGIBLE: b->blk_nonfungible = 1; return;
  case BLK_KW_ACCRUE_ON_NONPAY_BALRED: nonpay_balred(c, 1); return;
  case BLK_KW_PAY_INT_ON_NONPAY_BALRED: nonpay_balred(c, 2); return;
  case BLK_KW_WAC_IO: b->blk_wac_io = 1; return;
  case BLK_KW_SUPPLEMENTAL: b->blk_supplemental = 1; return;
  case BLK_KW_NO_SUPPORT_COUPON: b->blk_no_support_cpn = 1; return;
  case BLK_KW_NO_SUPPORT_BALANCE:
    b->blk_no_support_bal = 1;
    b->blk_flags |= kCreditSupportBits;
    return;
  case BLK_KW_EXCLUDE_FROM_CREDSUPP: b->blk_flags |= kCreditSupportBits; return;
  case BLK_KW_INCLUDE_IN_CREDSUPP: c.include_in_credsupp = true; return;
  case BLK_KW_OUTSIDE_OF_DEAL: outside_of_deal(b); return;
  case BLK_KW_NO_BUILD_TRANCHE: b->blk_no_build_tranche = 1; return;
  case BLK_KW_NO_CLEANUP: b->blk_no_cleanup = 1; return;
  case BLK_KW_MAY_RESURRECT_BY_RPL: may_resurrect(c); return;
  case BLK_KW_INTRINSIC_BALANCE_RATIO: cm_pars_intrinsic_balratio(c.deal, b); return;
  default:
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, CMO_MSG_BLK_KEYWORD_NOT_SUPPORTED,
               blk_keyword_list[code]);
    return;
  }
}

void blk_intbal_delay_check(blk_keys_call &c) {
  if (c.b->blk_intbal_delay == 1 && c.b->blk_cpnbal_notional)
    cm_graded_errdief(c.deal, CMO_ERRCHK_SERIOUS, CMO_MSG_BLK_INTBAL_COUPON_BAL, c.dealname(),
                      c.blockname().c_str());
}

void blk_credit_support_bits(blk_keys_call &c) {
  if (c.include_in_credsupp) c.b->blk_flags &= static_cast<uint16_t>(~kCreditSupportBits);
  else if (c.b->blk_notional) c.b->blk_flags |= 1;
}

void blk_supplemental_check(blk_keys_call &c) {
  if (c.b->blk_supplemental && !c.b->blk_notional)
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BLK_SUPPLEMENTAL);
}
