// The ARM keywords of collateral lines (see parser/collateral/arm_keywords.h).
#include "parser/collateral/arm_keywords.h"

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/features/arm_fields.h"
#include "parser/features/arm_stages.h"
#include "parser/features/loan_values.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/keyword_checks.h"
#include "parser/features/amortisation_terms.h"

// Each handler reads its keyword's operands at the parse cursor and stores them, mostly in the ARM
// record that the line context holds as current. The opening keywords set that record, so they
// come before the term keywords, which fetch it through one shared guard. Some handlers also leave
// notes in the line context, such as the basis of a rate, the sub-pool fraction or copies of
// terms, for steps that run after the keyword. Two handlers bypass the guard: NEXT_AMORT tests the
// current record itself, and the pre-modification values go to the loan's servicing record.
const char CMO_MSG_ARM_ONLY_AFTER_ARM[] = "For deal %.200s loan %s keyword %s only allowed after ARM";
const char CMO_MSG_ARM_NOT_IN_LIST[] =
    "- internal error: ARM keyword not in allowed_collat_keywords_for_arm_list ";
const char CMO_MSG_ARM_SUBPOOL_FRAC[] = "ARM subpool frac must be > 0.";
const char CMO_MSG_NEXT_AMORT_STAGE[] =
    "For deal %.200s loan %s NEXT_AMORT could be used only for NEXTSTAGE with ARM or NEXTARM ";
const char CMO_MSG_NEXT_AMORT_NONE[] = "For deal %.200s loan %s only NEXT_AMORT NONE is allowed ";

// The order of the words is part of the stored data, because a rule keeps a word's position and
// not its text; inserting a word in the middle would renumber the ones after it.
const char *const arm_rounding_target_list[] = {"INDEX", "NETRATE", "GROSSRATE", nullptr};
const char *const arm_rounding_method_list[] = {"CEIL", "FLOOR", "ROUND", nullptr};
const char *const negam_limit_list[] = {"RECAST", "IO", nullptr};

namespace {

constexpr int32_t kModeWholeWord = 2;
constexpr int32_t kModePrefixToken = 1;
// Every caller of list_word tests for a negative result, so this value must stay below 0, outside
// the range of list positions.
constexpr int32_t kNoWord = -1;
constexpr int32_t kRoundingRules = 4;
// Has to follow the position of NONE in pool_amort_namelist; if that list is reordered, NEXT_AMORT
// would accept the wrong type.
constexpr uint8_t kAmortNone = 2;     // NONE in pool_amort_namelist
constexpr uint32_t kServWalaMark = CMO_SERV_MADE_BY_SEASONED;

bool wl_deal(const cmo *deal) { return deal->run.deal_category == CMO_CATEGORY_WL; }

// The ARM guard: the line's current ARM record, made on a 'U' line that has none; NULL (after
// the fatal report came back) on another line without one.
pi_arm *arm_guard(cmop deal, cm_pool_kw_line &l, int32_t code) {
  const char *name = pi_addl_list[code];
  // A record made here is returned without the allowed-keyword check below; the next term keyword
  // on the line finds it as the current record and does go through that check.
  if (!l.c.cur_arm && l.c.line_kind == 'U') {
    l.c.cur_arm = cm_pars_loan_arm(deal, l.pip, l.c.is_new, CMO_ARM_MODE_PLAIN, l.c.line_kind);
    return l.c.cur_arm;
  }
  if (!l.c.cur_arm) {
    // The report can return, so callers must test for null; they then leave at once, with the
    // keyword's operands still unread at the cursor.
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ARM_ONLY_AFTER_ARM, deal->deal_name.c_str(),
               l.pip->pi_pnum, name);
    return nullptr;
  }
  // The outcome is not tested: if the check returns, the record is handed out whatever it
  // reported.
  cmo_check_keyword_allowed(deal, l.pip, code, name, allowed_collat_keywords_for_arm_list,
                            CMO_ERRCHK_EXTENDED, 1, CMO_MSG_ARM_NOT_IN_LIST);
  return l.c.cur_arm;
}

// A required word of the list (whole word or prefix mode); -1 after a refused word came back.
int32_t list_word(cmop deal, const char *const *list, int32_t mode) {
  return pars_ith_name_from_list2(deal, list, 0, 1, mode, kNoWord);
}

} // namespace

// The whole group is read before either word is judged, so a refused word still leaves the cursor
// behind the closing parenthesis. For example, (NETRATE, ROUND, 0.125) finds positions 1 and 2 and
// stores target 2, method 3 and precision 0.125.
void cm_pars_arm_rounding_method(cmop deal, pool *, pi_arm *arm) {
  pars_exact_char(deal, '(');
  const int32_t target = list_word(deal, arm_rounding_target_list, kModeWholeWord);
  pars_exact_char(deal, ',');
  const int32_t method = list_word(deal, arm_rounding_method_list, kModeWholeWord);
  pars_exact_char(deal, ',');
  const double precision = pars_dbl(deal);
  pars_exact_char(deal, ')');
  if (target < 0 || method < 0) return;
  auto *rule = cmo_alloc_record<pi_arm_rounding>(deal);
  if (!rule) return;
  rule->rnd_precision = precision;
  rule->rnd_target = static_cast<uint8_t>(target + 1);
  rule->rnd_method = static_cast<uint8_t>(method + 1);
  // The slot is the address of a link, so an empty list and the end of a longer one take the same
  // store, and rules stay in the order they were read.
  pi_arm_rounding **slot = &arm->piarm_rounding;
  while (*slot) slot = &(*slot)->rnd_next;
  *slot = rule;
  // Reached only once a rule is attached; a refused word or failed allocation leaves the earlier
  // kind in place.
  arm->piarm_rounding_kind = kRoundingRules;
}

void cm_kw_arm(cmop deal, cm_pool_kw_line &l, int32_t) {
  l.c.cur_arm = cm_pars_loan_arm(deal, l.pip, l.c.is_new, CMO_ARM_MODE_PLAIN, l.c.line_kind);
}

void cm_kw_arm_stage(cmop deal, cm_pool_kw_line &l, int32_t code) {
  // Any code other than NEXTARM is treated as NEXTSTAGE, so a further keyword routed here needs
  // its own case.
  const int32_t mode = code == CMO_PK_NEXTARM ? CMO_ARM_MODE_NEXTARM : CMO_ARM_MODE_NEXTSTAGE;
  l.c.cur_arm = cm_pars_loan_arm(deal, l.pip, l.c.is_new, mode, l.c.line_kind);
  l.stage_added = true;
}

void cm_kw_arm_flag(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  (code == CMO_PK_CONV ? arm->piarm_convertible : arm->piarm_teaser) = 1;
}

// NEXTRATE is gross in whole-loan deals and ORIGRATE net in the others; the completion brings
// both to its own basis. NEXT_NETRATE and ORIG_GROSSRATE say their basis themselves.
void cm_kw_arm_rate(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  const double rate = pars_dbl(deal);
  const bool next = code == CMO_PK_NEXTRATE || code == CMO_PK_NEXT_NETRATE;
  (next ? arm->piarm_next_rate : arm->piarm_orig_rate) = rate;
  // The basis is kept for the line, not in the step. With a fee of 0.5, the completion turns a
  // gross next rate of 6.5 into 6.0, and a net original rate of 6.0 into 6.5.
  if (code == CMO_PK_NEXTRATE && wl_deal(deal)) l.c.nextrate_gross = true;
  if (code == CMO_PK_NEXT_NETRATE) l.c.nextrate_gross = false;
  if (code == CMO_PK_ORIGRATE && !wl_deal(deal)) l.c.origrate_net = true;
  if (code == CMO_PK_ORIG_GROSSRATE) l.c.origrate_net = false;
}

void cm_kw_arm_number(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  switch (code) {
  case CMO_PK_PMTCAP:
    arm->piarm_pmt_cap = cm_pars_loan_value(deal, l.pip, arm, CMO_PIEXPR_PMTCAP);
    break;
  case CMO_PK_MINPMT_PCT:
    arm->piarm_minpmt_pct = cm_pars_loan_value(deal, l.pip, arm, CMO_PIEXPR_MINPMT_PCT);
    break;
  case CMO_PK_PMTFLOOR: arm->piarm_pmt_floor = pars_dbl(deal); break;
  default: // INIT_PERCAP: the step's and the pool's initial periodic cap
    // One number is read and assigned from right to left, so the pool and the step receive the
    // same value.
    arm->piarm_init_percap = l.pip->pi_init_percap = pars_dbl(deal);
    break;
  }
}

void cm_kw_arm_integer(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  // Read ahead of the switch so that each code consumes exactly one integer. The first three cases
  // overwrite, so the last of several repeated keywords stands.
  const int32_t value = pars_longint(deal);
  switch (code) {
  case CMO_PK_ROUNDRATE: arm->piarm_round_rate = value; break;
  case CMO_PK_RECAST: arm->piarm_recast = value; break;
  case CMO_PK_INIT_RECAST: arm->piarm_init_recast = value; break;
  default: // INIT_RESETPER
    cm_set_once_int(deal, arm->piarm_init_resetper, value, l.c.late_level, "INIT_RESETPER");
    break;
  }
}

// The terms that the ARM statement reads too; four of them are kept for the generic-instrument
// check of 'U' lines.
void cm_kw_arm_term(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  pool *pip = l.pip;
  const int32_t level = l.c.late_level;
  switch (code) {
  case CMO_PK_INDEX_NAME:
    cm_pars_arm_index(deal, pip, arm, level);
    // This copy and the three below are taken from the record after its reader has run, so they
    // hold what the record ended up with, not the raw operand.
    l.c.gi_index = arm->piarm_index_code;
    break;
  case CMO_PK_GROSS_MARGIN:
    cm_pars_margin(deal, pip, arm, level);
    l.c.gi_margin = arm->piarm_margin;
    break;
  case CMO_PK_NEXT_INTRESET:
    cm_pars_ntillreset(deal, pip, arm, level);
    l.c.gi_next_reset = arm->piarm_ntill_intreset;
    break;
  case CMO_PK_INTRESET_FREQ:
    cm_pars_resetper(deal, pip, arm, level);
    l.c.gi_reset_freq = arm->piarm_intreset_freq;
    break;
  case CMO_PK_NEXT_PMTRESET: cm_pars_paym_ntillreset(deal, pip, arm, level); break;
  case CMO_PK_PMTRESET_FREQ: cm_pars_paym_resetper(deal, pip, arm, level); break;
  case CMO_PK_LIFE_CAP: cm_pars_life_cap(deal, pip, arm, level); break;
  case CMO_PK_LIFE_FLOOR: cm_pars_life_floor(deal, pip, arm, level); break;
  case CMO_PK_INTRESET_CAP: cm_pars_reset_cap(deal, pip, arm, level); break;
  case CMO_PK_MAX_NEGAM: cm_pars_negam(deal, pip, arm, level); break;
  case CMO_PK_LOOKBACK: cm_pars_lookback(deal, arm, level); break;
  default: cm_pars_reset_floor(deal, pip, arm, level); break; // FLRRESET, INTRESET_FLOOR
  }
}

// SUBPOOL fraction, coupon, fee: the pool stands for that part of the loan at that coupon and
// fee (the completion scales its balances by the fraction).
void cm_kw_subpool(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  l.c.subpool_seen = true;
  // The operands have no separating keywords, so the order of these three reads defines the
  // syntax: SUBPOOL 0.25 6.5 0.5 means fraction 0.25, coupon 6.5 and fee 0.5.
  arm->piarm_subpool_frac = pars_dbl(deal);
  arm->piarm_subpool_wac = pars_dbl(deal);
  arm->piarm_subpool_servfee = pars_dbl(deal);
  l.c.subpool_frac = arm->piarm_subpool_frac;
  if (arm->piarm_subpool_frac <= 0.0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ARM_SUBPOOL_FRAC);
  // Replaces the coupon and fee the pool held so far; a later keyword that writes these pool
  // fields would in turn replace them.
  l.pip->pi_wac = arm->piarm_subpool_wac;
  l.pip->pi_servfee = arm->piarm_subpool_servfee;
}

// One number for both index values, or two.
void cm_kw_indexval(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  arm->piarm_index_val1 = arm->piarm_index_val2 = pars_dbl(deal);
  pars_skip_blanks(deal);
  // Only a digit announces a second number; any other character stays at the cursor for the next
  // keyword. Thus 5.25 alone fills both values, while 5.25 5.5 changes the second to 5.5.
  if (*deal->rec_cursor >= '0' && *deal->rec_cursor <= '9') arm->piarm_index_val2 = pars_dbl(deal);
}

void cm_kw_rounding(cmop deal, cm_pool_kw_line &l, int32_t code) {
  if (pi_arm *arm = arm_guard(deal, l, code)) cm_pars_arm_rounding_method(deal, l.pip, arm);
}

void cm_kw_negam_limit_action(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pi_arm *arm = arm_guard(deal, l, code);
  if (!arm) return;
  const int32_t action = list_word(deal, negam_limit_list, kModePrefixToken);
  // Stored as the bare position, RECAST 0 and IO 1, without the 1 that rounding rules add. The
  // test matters because -1 would become 255 in the unsigned byte.
  if (action >= 0) arm->piarm_negam_limit_action = static_cast<uint8_t>(action);
}

// Only a later stage (opened by NEXTSTAGE ARM or NEXTARM) may stop amortising, and only to NONE.
void cm_kw_next_amort(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  pi_arm *arm = l.c.cur_arm;
  // The pool's first record is the loan's own opening step, not a later stage. Since the guard is
  // not used, a 'U' line without a current record is refused here too instead of getting one.
  if (!pip->pi_armp || !arm || arm == pip->pi_armp) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NEXT_AMORT_STAGE, deal->deal_name.c_str(),
               pip->pi_pnum);
    return;
  }
  double pct = 0.0; // a PCT_PER_ANNUM percentage, which NEXT_AMORT does not keep
  const int32_t type = cm_pars_amort_type(deal, 1, nullptr, &pct);
  // A negative type must not reach the cast below, which would wrap it into a large unsigned code.
  if (type < 0) return;
  arm->piarm_stage_amort = static_cast<uint8_t>(type);
  if (type != kAmortNone)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NEXT_AMORT_NONE, deal->deal_name.c_str(),
               pip->pi_pnum);
}

void cm_kw_arm_premod(cmop deal, cm_pool_kw_line &l, int32_t code) {
  cm_malloc_piservp(deal, l.pip);
  cmpiserv *serv = l.pip->pi_cmpiservp;
  // Read before the null test, so the number is consumed even when there is no servicing record to
  // hold it.
  const double value = pars_dbl(deal);
  if (!serv) return;
  // Clears this one mark and keeps the other flag bits, as the record now carries a value given on
  // the line itself.
  serv->cmpiserv_flags2 &= ~kServWalaMark;
  (code == CMO_PK_ARM_PREMOD_WAC ? serv->cmpiserv_arm_premod_wac : serv->cmpiserv_arm_premod_servfee) =
      value;
}
