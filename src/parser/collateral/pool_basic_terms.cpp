// Basic pool term keywords (see parser/collateral/pool_basic_terms.h). The values are read by the
// basic loan-field readers, which apply the once-only rule at the line's late-or-twice level.
#include "parser/collateral/pool_basic_terms.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/features/loan_dates.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"

// Reads the basic terms of a pool line at the parse cursor and stores them in the pool record, one
// handler per keyword. The handlers share the line state: the pool being filled, the earlier pool
// of an update line, the late-or-twice level and the line's dates. Some terms are copied back into
// that state once their reader has run.
const char CMO_MSG_WALA_SET_ONCE_NAME[] = "WALA/AGE/ISSUE";
const char CMO_MSG_POOL_TYPE_LABEL[] =
    "Pool type or tranche name is too long.  (Use 00 for generic pool type)";
const char CMO_MSG_MIN_ORIGTERM_NEGATIVE[] = "MIN_ORIGTERM can't be negative";

namespace {

// One less than the name array's size, which leaves room for the terminating zero.
constexpr int32_t kPoolTypeMax = CMO_PI_NAME_SIZE - 1;
constexpr int32_t kIssueDateKind = CMO_LOAN_DATE_WALA;

// The copy of an update line, or NULL.
pool *line_copy(cm_pool_kw_line &l) { return l.c.is_new ? nullptr : l.c.prev_pip; }

} // namespace

void cm_pars_pool_type(cmop deal, pool *pip) {
  pars_skip_blanks(deal);
  pars_name_expand(deal, pip->pi_pooltype, ' ', 1, kPoolTypeMax, CMO_MSG_POOL_TYPE_LABEL);
}

void cm_kw_id(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_loanid(deal, l.pip, l.c.is_new); }

void cm_kw_agency(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_agency(deal, l.pip); }

void cm_kw_type(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_pool_type(deal, l.pip); }

// WAC and COUPON; after UNMODIFIED the coupon goes to the pre-modification record, whose fee
// becomes 0, and the pool itself is left as it was.
void cm_kw_wac(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *target = cm_kw_target(l);
  target->pi_coupon_type = 1;
  if (target != l.pip) {
    cm_pars_wac(deal, target, nullptr, l.c.late_level);
    // A record still at the unset mark after the read gets 0.0, so the mark cannot pass for a
    // rate.
    if (target->pi_wac == CMO_PI_UNSET_DBL) target->pi_wac = 0.0;
    target->pi_servfee = 0.0;
    deal->coll.unmodified_coupon = 1;
    // Leaves before gi_wac is set, so the line's value does not pick up the pre-modification
    // coupon.
    return;
  }
  cm_pars_wac(deal, l.pip, line_copy(l), l.c.late_level);
  l.c.gi_wac = l.pip->pi_wac;
}

void cm_kw_origbal(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_origbal(deal, l.pip, line_copy(l), l.c.late_level);
  l.c.gi_origbal = l.pip->pi_origbal;
}

void cm_kw_factor(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_factor(deal, l.pip, line_copy(l), l.c.late_level);
}

void cm_kw_servfee(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_servfee(deal, l.pip, line_copy(l), l.c.late_level);
}

void cm_kw_remterm(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_remterm(deal, l.pip, line_copy(l), &l.c.maturity_date, l.c.late_level);
  // The reader may fill the line's date through the pointer, so the deal's copy is taken after it.
  deal->coll.maturity_date = l.c.maturity_date;
  l.c.gi_remterm = l.pip->pi_remterm;
}

void cm_kw_wala(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  const int32_t months = pars_int_or_loan_date(deal, pip, kIssueDateKind, &l.c.issue_date);
  cm_set_once_int(deal, pip->pi_pars_wala, months, l.c.late_level, CMO_MSG_WALA_SET_ONCE_NAME);
  // Both other ages are taken from the stored field, not from months, so all three agree on
  // whatever the once-only rule left there.
  pip->pi_bv_wala = pip->pi_wala = pip->pi_pars_wala;
}

void cm_kw_origterm(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_origterm(deal, cm_kw_target(l), &l.c.maturity_date, l.c.late_level);
}

void cm_kw_min_origterm(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_malloc_piservp(deal, l.pip);
  cmpiserv *serv = l.pip->pi_cmpiservp;
  const int32_t months = pars_longint(deal);
  if (months < 0 && cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_MIN_ORIGTERM_NEGATIVE) == 0)
    return;
  // Tested only after the number is read, so the cursor has moved past the value even without a
  // servicing record.
  if (!serv) return;
  serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  serv->cmpiserv_flags |= CMO_SERV_MIN_ORIGTERM;
  serv->serv_min_origterm = months;
}

void cm_kw_cfmax(cmop deal, cm_pool_kw_line &l, int32_t) {
  // Only an exact zero sets the mark: 0 stores it, while 0.5 is read and dropped, leaving the pool
  // unchanged.
  if (pars_dbl(deal) == 0.0) l.pip->pi_cftype32_val = CMO_CFMAX_PAID_DOWN_MARK;
}
