// The ARM statement and the readers of single ARM terms (see parser/features/arm_fields.h).
#include "parser/features/arm_fields.h"

#include <cstdio>

#include "deal/errors/graded_errors.h"
#include "deal/input/reader_state.h"
#include "deal/input/temp_buffers.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/features/arm_stages.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/features/loan_values.h"
#include "deal/items/group_setup.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"
#include "parser/reference/index_refs.h"
#include "parser/features/loan_dates.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_ARM_INDEX_MULT_ZERO[] = "ARM Index Multiplier 0. is not allowed ";
const char CMO_MSG_ARM_STAGE_RESET_DATE[] =
    "For deal %.200s loan %s ARM NEXTSTAGE NEXT RESETdate %d (month %d) can't be earlier than "
    "NEXTSTAGE start month %d ";
const char CMO_MSG_ARM_NET_LIFECAP[] =
    "Loan %s lifecap %.2f is too high for a deal using COLL_NET_LIFECAP. The limit is 50. Please "
    "check if collateral should have lower lifecaps.";
const char CMO_MSG_ARM_MAX_NEGAM[] =
    "For deal %.200s loan %s ARM's max negam (%.5f) should be a percentage >= 100.";
const char CMO_MSG_ARM_COMBINE_STAGES[] =
    "For deal %.200s loan %s NEXTARM could not be combined with NEXTSTAGE";
const char CMO_MSG_ARM_START_ORDER[] =
    "For deal %.200s loan %s NEXTSTAGE or NEXTARM start month (%d) is not increasing (previous=%d)";
const char CMO_MSG_ARM_START_AGE[] =
    "For deal %.200s loan %s  NEXTSTAGE or NEXTARM start month (%d) should be greater than loan "
    "age(%d) in CDI ";
const char CMO_MSG_ARM_GROSSRATE_FORMULA[] = "Couldn't combine ARM with grossrate formula.";
const char CMO_MSG_ARM_LOOKBACK_CHANGE[] =
    "For deal %.200s loan %s NEXTSTAGE with ARM or NEXTARM lookback (%d) could not change "
    "(previous=%d)";

namespace {

// Loan-date kinds of the month-or-date terms: months from the loan's issue, and the first
// record's rate and payment resets.
constexpr int32_t kDateFromIssue = 0;
constexpr int32_t kDateRateReset = 1;
constexpr int32_t kDatePayReset = 2;
constexpr int32_t kLevelVintage = 999;        // checks made only at the most detailed level
constexpr int32_t kNetLifecapFrom = 20040401; // update files from here check the net life cap
constexpr double kNetLifecapLimit = 50.0;
constexpr int32_t kNegamSilentBefore = 19950801;
constexpr double kNegamLowest = 100.0;
constexpr double kNegamHighest = 9999.0;
constexpr uint32_t kServWalaMark = CMO_SERV_MADE_BY_SEASONED;
constexpr int32_t kMonthsPerYear = 12;

// The once-only rule of the index code, whose unset value is its own.
void set_once_index(cmop deal, int32_t &field, int32_t value, int32_t level) {
  if (field != CMO_ARM_UNSET_INDEX && field != value)
    cm_graded_errdief(deal, level, CMO_MSG_SET_ONCE, "ARM INDEX");
  field = value;
}

// The months till a reset of a later stage, counted from the stage's start when a date was
// written (a date before the start is reported and gives 0).
int32_t stage_relative(cmop deal, const pool *pip, const pi_arm *arm, int32_t months,
                       int32_t date) {
  if (!date) return months;
  if (months < arm->piarm_stage_start) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_ARM_STAGE_RESET_DATE,
                      deal->deal_name.c_str(), pip->pi_pnum, date, months, arm->piarm_stage_start);
    return 0;
  }
  return months - arm->piarm_stage_start;
}

int32_t reset_months(cmop deal, pool *pip, const pi_arm *arm, int32_t first_kind, int32_t *date) {
  const bool first = arm == pip->pi_armp;
  const int32_t months = pars_int_or_loan_date(deal, pip, first ? first_kind : kDateFromIssue, date);
  return first ? months : stage_relative(deal, pip, arm, months, *date);
}

bool starts_number(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The word DUMMY (no index), which a ';' may end.
bool pars_dummy_index(cmop deal) {
  pars_skip_blanks(deal);
  char *at = deal->rec_cursor;
  if (!pars_maybe_len(deal, "DUMMY")) return false;
  const char next = *deal->rec_cursor;
  if (next == '\0' || next == ';' || cm_is_blank(next)) return true;
  deal->rec_cursor = at;
  return false;
}

} // namespace

void cm_pars_arm_index(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  pars_skip_blanks(deal);
  int32_t code = cm_pars_index_force(deal, arm->piarm_index_name, 0, nullptr);
  if (code < 0) {
    const bool formula = cm_pars_starting_expr(deal) != 0;
    if (formula || starts_number(*deal->rec_cursor)) {
      const double mult = formula ? cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_INDEX_MULTIPLIER)
                                  : pars_dbl(deal);
      if (formula)
        cm_set_once_dbl(deal, arm->piarm_index_mult, mult, level, "ARM INDEX MULTIPLIER");
      else
        arm->piarm_index_mult = mult;
      if (mult == 0.0) cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_ARM_INDEX_MULT_ZERO);
      pars_exact(deal, "*");
    }
    code = cm_pars_index_force(deal, arm->piarm_index_name, 1, nullptr);
  }
  set_once_index(deal, arm->piarm_index_code, code, level);
}

void cm_pars_margin(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  cm_set_once_dbl(deal, arm->piarm_margin,
                  cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_NETMARGIN), level, "ARM MARGIN");
}

void cm_pars_ntillreset(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  int32_t date = 0;
  const int32_t months = reset_months(deal, pip, arm, kDateRateReset, &date);
  cm_set_once_int(deal, arm->piarm_ntill_intreset, months, level, "ARM #MONTHS TILL NEXT RESET");
}

void cm_pars_paym_ntillreset(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  int32_t date = 0;
  const int32_t months = reset_months(deal, pip, arm, kDatePayReset, &date);
  cm_set_once_int(deal, arm->piarm_ntill_pmtreset, months, level,
                  "ARM #MONTHS TILL NEXT PAYMENT RESET");
  if (!date && arm->piarm_ntill_pmtreset == 0) arm->piarm_ntill_pmtreset = arm->piarm_ntill_intreset;
}

void cm_pars_resetper(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  const auto months =
      static_cast<int32_t>(cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_RESETPER));
  cm_set_once_int(deal, arm->piarm_intreset_freq, months, level, "ARM INTEREST RESET FREQ");
}

void cm_pars_paym_resetper(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  const auto months =
      static_cast<int32_t>(cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_PAYM_RESETPER));
  cm_set_once_int(deal, arm->piarm_pmtreset_freq, months, level, "ARM PAYMENT RESET FREQ");
}

// A cap of 0 or below is no cap. A deal that nets the life caps of its collateral
// (COLL_NET_LIFECAP) refuses caps above 50; update files before April 2004 are checked only at
// the most detailed level.
void cm_pars_life_cap(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  double cap = cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_CAPLIFE);
  if (cap <= 0.0) cap = CMO_ARM_NO_LIMIT;
  const int32_t grade = deal->clock.cdu_date < kNetLifecapFrom ? kLevelVintage : CMO_ERRCHK_EXTENDED;
  if ((deal->items.coll_need_flags & CMO_COLL_SYM_NET_LIFECAP) && cap > kNetLifecapLimit)
    cm_graded_errdief(deal, grade, CMO_MSG_ARM_NET_LIFECAP, pip->pi_pnum, cap);
  cm_set_once_dbl(deal, arm->piarm_life_cap, cap, level, "ARM LIFE CAP");
}

void cm_pars_reset_cap(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  cm_set_once_dbl(deal, arm->piarm_reset_cap,
                  cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_CAPRESETPER), level,
                  "ARM RESET CAP");
}

// A floor that follows a reset-floor formula of the loan's own record (the floor a formula reset
// cap gave) replaces the value without the once-only rule.
void cm_pars_reset_floor(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  const bool after_formula = pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_expr_flrresetper;
  const double value = cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_FLRRESETPER);
  if (after_formula) arm->piarm_reset_floor = value;
  else cm_set_once_dbl(deal, arm->piarm_reset_floor, value, level, "ARM RESET FLOOR");
}

void cm_pars_life_floor(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  cm_set_once_dbl(deal, arm->piarm_life_floor,
                  cm_pars_loan_value(deal, pip, arm, CMO_PIEXPR_FLRLIFE), level, "ARM LIFE FLOOR");
}

// The limit is a percentage of the original balance: 0 or below (none), 100 to 9999, or 99999.
// Old update files wrote fractions; theirs become 0.
void cm_pars_negam(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  cm_set_once_dbl(deal, arm->piarm_max_negam, pars_dbl(deal), level, "ARM MAX NEGAM");
  const double v = arm->piarm_max_negam;
  if (v <= 0.0 || (v >= kNegamLowest && v <= kNegamHighest) || v == CMO_ARM_NO_LIMIT) return;
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->clock.cdu_date < kNegamSilentBefore) {
    arm->piarm_max_negam = 0.0;
    return;
  }
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_ARM_MAX_NEGAM, deal->deal_name.c_str(),
                    pip->pi_pnum, v);
}

void cm_pars_lookback(cmop deal, pi_arm *arm, int32_t level) {
  cm_set_once_int(deal, arm->piarm_lookback, pars_longint(deal), level, "ARM LOOKBACK");
}

namespace {

// The terms of a record before the statement reads them.
void reset_terms(pi_arm *arm) {
  arm->piarm_index_code = CMO_ARM_UNSET_INDEX;
  arm->piarm_index_mult = arm->piarm_margin = arm->piarm_life_cap = arm->piarm_reset_cap =
      arm->piarm_reset_floor = arm->piarm_life_floor = arm->piarm_max_negam = CMO_PI_UNSET_DBL;
  arm->piarm_ntill_intreset = arm->piarm_intreset_freq = arm->piarm_ntill_pmtreset =
      arm->piarm_pmtreset_freq = arm->piarm_lookback = arm->piarm_init_resetper = CMO_PI_UNSET_INT;
}

// The stage's start month, with NEXTARM and NEXTSTAGE kept apart on one loan; NEXTSTAGE
// ARM switches the mode to 3.
int32_t stage_start(cmop deal, pool *pip, int32_t &mode) {
  cm_malloc_piservp(deal, pip);
  cmpiserv *serv = pip->pi_cmpiservp;
  if (serv) serv->cmpiserv_flags2 &= ~kServWalaMark;
  const int32_t start = pars_int_or_loan_date(deal, pip, kDateFromIssue, nullptr);
  const bool nextstage = mode == CMO_ARM_MODE_NEXTSTAGE;
  const uint32_t other = nextstage ? CMO_SERV_NEXTARM : CMO_SERV_NEXTSTAGE;
  if (serv && (serv->cmpiserv_flags & other))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ARM_COMBINE_STAGES, deal->deal_name.c_str(),
               pip->pi_pnum);
  else if (serv)
    serv->cmpiserv_flags |= nextstage ? CMO_SERV_NEXTSTAGE : CMO_SERV_NEXTARM;
  if (nextstage && pars_maybe_word(deal, "ARM")) mode = CMO_ARM_MODE_NEXTSTAGE_ARM;
  return start;
}

// ARM terms cannot follow a gross-rate formula of the loan (NEXTSTAGE without ARM
// carries none).
void check_grossrate_formula(cmop deal, const pool *pip, int32_t mode) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (mode != CMO_ARM_MODE_NEXTSTAGE && serv && serv->cmpiserv_expr_grossrate)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_ARM_GROSSRATE_FORMULA);
}

// The last stage so far: of the internal block's chain when it has one, else of the
// pool's ARM chain.
pi_arm *last_stage(const pool *pip) {
  pi_arm *last = pip->pi_internalp ? pip->pi_internalp->pint_stages : nullptr;
  if (!last) last = pip->pi_armp;
  while (last && last->piarm_next) last = last->piarm_next;
  return last;
}

// The start of the previous stage; the loan's first ARM record starts at month 1, or after its
// last step-up step.
int32_t previous_start(pool *pip, pi_arm *prev) {
  if (!prev) return 1;
  if (prev != pip->pi_armp) return prev->piarm_stage_start;
  prev->piarm_stage_start = 1;
  return prev->arm_nsteps > 0 && prev->arm_step_months ? prev->arm_step_months[prev->arm_nsteps - 1]
                                                       : 1;
}

// A NEXTSTAGE stage pays on the frequency and the conventions of the stage before it (or of
// the loan): it gets a servicing record of its own with the payments a year, the day count and
// both business-day conventions of that source. A source with a day count or a convention but
// no payments a year leaves the new record's 12 a year (12 / 0 is no interval).
void inherit_frequency(cmop deal, pool *pip, pi_arm *prev, pi_arm *arm) {
  const cmpiserv *source = prev && prev != pip->pi_armp ? prev->piarm_cmpiservp : pip->pi_cmpiservp;
  const cmpiserv *loan = pip->pi_cmpiservp;
  if (!source || !loan || !(loan->cmpiserv_flags & CMO_SERV_NEXTSTAGE)) return;
  const int32_t per_year = source->cmpiserv_pmts_per_year;
  if (per_year <= 0 && !source->cmpiserv_daycount && !source->cmpiserv_businessday &&
      !source->cmpiserv_businessday2)
    return;
  cm_malloc_arm_piservp(deal, arm);
  cmpiserv *own = arm->piarm_cmpiservp;
  if (!own) return;
  if (per_year > 0) {
    own->cmpiserv_pmts_per_year = per_year;
    own->cmpiserv_freqmos = static_cast<uint8_t>(kMonthsPerYear / per_year);
  }
  own->cmpiserv_daycount = cm_cpymalloc_daycount(deal, source->cmpiserv_daycount.get());
  own->cmpiserv_businessday = cm_cpymalloc_businessday(deal, source->cmpiserv_businessday.get());
  own->cmpiserv_businessday2 = cm_cpymalloc_businessday(deal, source->cmpiserv_businessday2.get());
}

// The stage's place among the loan's stages; false for NEXTSTAGE without ARM terms,
// which reads nothing more.
bool place_stage(cmop deal, pool *pip, pi_arm *prev, pi_arm *arm, int32_t start, int32_t mode) {
  arm->piarm_stage_start = start;
  const int32_t before = previous_start(pip, prev);
  inherit_frequency(deal, pip, prev, arm);
  if (start <= before)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ARM_START_ORDER, deal->deal_name.c_str(),
               pip->pi_pnum, start, before);
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && start <= pip->pi_wala)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_ARM_START_AGE, deal->deal_name.c_str(),
                      pip->pi_pnum, start, pip->pi_wala);
  return mode != CMO_ARM_MODE_NEXTSTAGE;
}

// Index, margin, rate resets and payment resets.
void index_and_resets(cmop deal, pool *pip, pi_arm *arm, int32_t level, int32_t mode) {
  if (pars_dummy_index(deal)) {
    arm->piarm_index_code = CMO_ARM_DUMMY_INDEX;
    pars_maybe_char(deal, ';');
  } else {
    cm_pars_arm_index(deal, pip, arm, level);
  }
  cm_pars_margin(deal, pip, arm, level);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "SYNC_PAYDATE")) {
    arm->piarm_ntill_intreset = arm->piarm_intreset_freq = CMO_ARM_SYNC_PAYDATE;
  } else {
    cm_pars_ntillreset(deal, pip, arm, level);
    cm_pars_resetper(deal, pip, arm, level);
    if (mode == CMO_ARM_MODE_PLAIN && arm->piarm_ntill_intreset < 1) arm->piarm_ntill_intreset = 1;
  }
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "SYNC_INT")) {
    arm->piarm_ntill_pmtreset = arm->piarm_ntill_intreset;
    arm->piarm_pmtreset_freq = arm->piarm_intreset_freq;
  } else {
    cm_pars_paym_ntillreset(deal, pip, arm, level);
    cm_pars_paym_resetper(deal, pip, arm, level);
  }
}

// A reset cap written as a formula without ":" is also the reset floor: the copied text is read
// once more as the floor (a formula of the loan's own, no stage), stored without the once-only
// rule. The cursor is put back on the record afterwards, also when the reading raises.
void floor_from_cap_text(cmop deal, pool *pip, pi_arm *arm, char *copy) {
  const cm_restore_on_exit<char *> back(deal->rec_cursor, copy);
  arm->piarm_reset_floor = cm_pars_loan_value(deal, pip, nullptr, CMO_PIEXPR_FLRRESETPER);
}

// The copy of the rest of the record that a formula reset cap leaves for the floor, given back
// on every way out.
struct cap_text {
  cmop deal;
  char *copy = nullptr;
  ~cap_text() { cm_free_tmpbuff(deal, &copy); }
};

// Caps and floors.
void caps_and_floors(cmop deal, pool *pip, pi_arm *arm, int32_t level) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NO_CAPFLRS")) {
    arm->piarm_life_cap = arm->piarm_reset_cap = arm->piarm_reset_floor = CMO_ARM_NO_LIMIT;
    arm->piarm_life_floor = arm->piarm_max_negam = arm->piarm_init_percap = 0.0;
    return;
  }
  cm_pars_life_cap(deal, pip, arm, level);
  pars_skip_blanks(deal);
  cap_text text{deal};
  if (cm_pars_starting_expr(deal) && (text.copy = cm_alloc_tmpbuff(deal)))
    std::snprintf(text.copy, CMO_TMPBUFF_SIZE, "%s", deal->rec_cursor);
  cm_pars_reset_cap(deal, pip, arm, level);
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, ':'))
    cm_pars_reset_floor(deal, pip, arm, level);
  else if (text.copy)
    floor_from_cap_text(deal, pip, arm, text.copy);
  cm_pars_life_floor(deal, pip, arm, level);
  cm_pars_negam(deal, pip, arm, level);
}

} // namespace

pi_arm *cm_pars_loan_arm(cmop deal, pool *pip, int section_flag, int32_t mode, int32_t line_kind) {
  const bool staged = mode == CMO_ARM_MODE_NEXTARM || mode == CMO_ARM_MODE_NEXTSTAGE;
  const int32_t start = staged ? stage_start(deal, pip, mode) : 0;
  pi_arm *prev = staged ? last_stage(pip) : nullptr;
  const int32_t prev_lookback = prev ? prev->piarm_lookback : CMO_PI_UNSET_INT;
  check_grossrate_formula(deal, pip, mode);
  pi_arm *arm = cm_malloc_pi_armp(deal, pip, section_flag, mode);
  // A refused record: the terms are read into a scratch record so that the line goes on after
  // them, and nothing is kept.
  pi_arm scratch{};
  pi_arm *target = arm ? arm : &scratch;
  reset_terms(target);
  if (line_kind == 'U') return arm;
  if (staged && arm && !place_stage(deal, pip, prev, arm, start, mode)) return arm;
  if (mode == CMO_ARM_MODE_NEXTSTAGE) return arm;
  const int32_t level = cm_pool_line_late_level(deal);
  index_and_resets(deal, pip, target, level, mode);
  caps_and_floors(deal, pip, target, level);
  cm_pars_lookback(deal, target, level);
  if (mode == CMO_ARM_MODE_NEXTARM && prev && arm && prev_lookback != arm->piarm_lookback)
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ARM_LOOKBACK_CHANGE, deal->deal_name.c_str(),
                      pip->pi_pnum, arm->piarm_lookback, prev_lookback);
  return arm;
}
