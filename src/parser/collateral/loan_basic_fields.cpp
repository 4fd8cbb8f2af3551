// Readers of a loan's basic fields (see parser/collateral/loan_basic_fields.h).
#include "parser/collateral/loan_basic_fields.h"

#include <cmath>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/item_name.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/tolerances.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/tolerance_values.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"

const char CMO_MSG_SET_ONCE[] =
    "%s set too late or twice. If referred in the preceding formula, use INIT there";
const char CMO_MSG_COUPON_TOLERANCE[] =
    "Pool %s's coupon (%f) exceeds tolerance (%f).  To override this error message, set "
    "TOLERANCE COLLAT_WAC value";
const char CMO_MSG_LOAN_ID_DIFFERS[] = "CDU loan id %s is not the same as CDI loan id %s";
const char CMO_MSG_NEGATIVE_REMTERM[] = "For deal %.200s loan %s has negative remterm %d";
const char CMO_MSG_NEGATIVE_ORIGTERM[] = "For deal %.200s loan %s has negative origterm %d";
const char CMO_MSG_ZERO_REMTERM[] = "Loan %s has zero remterm and non-zero factor %f";
const char CMO_MSG_CONFLICTING_CATEGORY[] = "conflicting Asset Category";

namespace {

constexpr int32_t kRemtermDateKind = 5;
constexpr int32_t kOrigtermDateKind = 7;
constexpr double kLiveFactor = 0.00005;
constexpr int32_t kLoanIdMax = 20;

// A number, or a pool formula where the field takes one (not built yet).
double pars_number_or_formula(cmop deal, bool formula_allowed, const char *field) {
  pars_skip_blanks(deal);
  if (formula_allowed && cm_pars_starting_expr(deal)) {
    cm_not_supported(deal, "Pool formula for", field);
    return 0.0;
  }
  return pars_dbl(deal);
}

double coupon_tolerance(cmop deal) {
  const cmo_tolerance *tol = deal->tol.cmo_tolerances[CMO_TOL_COLLAT_WAC];
  return tol ? cm_tolerance_val(deal, tol) : deal->tol.cmo_tolerance_defaults[CMO_TOL_COLLAT_WAC];
}

// Months of a term (a date is converted by the loan-date reader); negative months are reported
// and become 0.
int32_t pars_term(cmop deal, pool *pip, int32_t kind, const char *negative_msg) {
  int32_t months = 0;
  pars_int_or_loan_date(deal, pip, kind, &months);
  if (months < 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, negative_msg, deal->deal_name.c_str(),
                      pip->pi_pnum, months);
    months = 0;
  }
  return months;
}

} // namespace

namespace {

// The new value is stored also when the report of a different one comes back.
template <class T>
void set_once(cmop deal, T &field, T value, T unset, int32_t level, const char *name) {
  if (field != unset && field != value) cm_graded_errdief(deal, level, CMO_MSG_SET_ONCE, name);
  field = value;
}

} // namespace

void cm_set_once_int(cmop deal, int32_t &field, int32_t value, int32_t level, const char *name) {
  set_once(deal, field, value, CMO_PI_UNSET_INT, level, name);
}

void cm_set_once_dbl(cmop deal, double &field, double value, int32_t level, const char *name) {
  set_once(deal, field, value, CMO_PI_UNSET_DBL, level, name);
}

void cm_pars_loanid(cmop deal, pool *pip, int is_new) {
  cmo_itemname id;
  cm_pars_item_name(deal, &id, kLoanIdMax, 1, id.text);
  if (is_new) {
    std::memcpy(pip->pi_pnum, id.text, sizeof pip->pi_pnum);
    cmo_release(deal, pip->pi_pnum_long);
    pip->pi_pnum_long = id.longname;
    id.longname = nullptr;
  } else {
    const bool same = std::strcmp(id.text, pip->pi_pnum) == 0 &&
                      ((!id.longname && !pip->pi_pnum_long) ||
                       (id.longname && pip->pi_pnum_long &&
                        std::strcmp(id.longname, pip->pi_pnum_long) == 0));
    if (!same) {
      const std::string given = id.longname ? id.longname : id.text;
      cmo_free_embed_longname(deal, &id);
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOAN_ID_DIFFERS, given.c_str(),
                 pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum);
    }
    cmo_free_embed_longname(deal, &id);
  }
  if (pars_maybe_word(deal, "CUSIP")) cm_not_supported(deal, "CUSIP of loan", pip->pi_pnum);
  if (pars_peek_char(deal, '"')) cm_not_supported(deal, "Commercial name of loan", pip->pi_pnum);
}

void cm_pars_agency(cmop deal, pool *pip) {
  pip->pi_agency = static_cast<int8_t>(pars_agency(deal));
  if (pip->pi_agency != CMO_AGENCY_CASH) return;
  if (pip->pi_category != 0 && pip->pi_category != CMO_POOL_CAT_CASH)
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CONFLICTING_CATEGORY);
  pip->pi_category = CMO_POOL_CAT_CASH;
  pip->pi_origterm = pip->pi_remterm = pip->pi_bv_remterm = 1;
}

void cm_pars_wac(cmop deal, pool *pip, pool *copy, int32_t level) {
  if (pars_maybe_word(deal, "COMPONENT")) {
    cm_not_supported(deal, "COMPONENT coupon of loan", pip->pi_pnum);
    return;
  }
  const double value = pars_number_or_formula(deal, pip->pi_coupon_type != 0, "COUPON");
  cm_set_once_dbl(deal, pip->pi_wac, value, level, "COUPON");
  if (copy) copy->pi_wac = pip->pi_wac;
  const double tolerance = coupon_tolerance(deal);
  if (pip->pi_wac > tolerance)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COUPON_TOLERANCE, pip->pi_pnum, pip->pi_wac,
               tolerance);
}

void cm_pars_factor(cmop deal, pool *pip, pool *copy, int32_t level) {
  cm_set_once_dbl(deal, pip->pi_factor, pars_dbl(deal), level, "FACTOR");
  if (copy) copy->pi_factor = pip->pi_factor;
  if (pip->pi_agency == CMO_AGENCY_CASH) pip->pi_factor = 1.0;
  pip->pi_factor_pars = pip->pi_factor_prev = pip->pi_factor;
  if (pip->pi_factor < 0.0) deal->coll.negative_factor = 1;
}

void cm_pars_origbal(cmop deal, pool *pip, pool *copy, int32_t level) {
  cm_set_once_dbl(deal, pip->pi_origbal, pars_dbl_noneg(deal), level, "ORIGBAL");
  if (copy) copy->pi_origbal = pip->pi_origbal;
}

void cm_pars_servfee(cmop deal, pool *pip, pool *copy, int32_t level) {
  int found = 0;
  std::unique_ptr<daycount> dc = cmo_pars_daycount(deal, pip, 0, &found);
  if (found) cm_not_supported(deal, "Day count of the servicing fee of loan", pip->pi_pnum);
  found = 0;
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, &found);
  if (found) pip->pi_serv_businessday = bd ? bd->convention : 0;
  const double value = pars_number_or_formula(deal, true, "SERVFEE");
  cm_set_once_dbl(deal, pip->pi_servfee, value, level, "SERVFEE");
  if (copy) copy->pi_servfee = pip->pi_servfee;
}

void cm_pars_remterm(cmop deal, pool *pip, pool *copy, int32_t *date, int32_t level) {
  const int32_t months = pars_term(deal, pip, kRemtermDateKind, CMO_MSG_NEGATIVE_REMTERM);
  cm_get_piserv(deal, pip);
  if (date) *date = 0;
  const double factor = pip->pi_factor;
  if (months == 0 && factor != CMO_PI_UNSET_DBL && !(factor < kLiveFactor) && !deal->parent)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_ZERO_REMTERM, pip->pi_pnum, factor);
  cm_set_once_int(deal, pip->pi_remterm, months, level, "REMTERM/MATURITY");
  if (copy) copy->pi_remterm = pip->pi_remterm;
}

void cm_pars_origterm(cmop deal, pool *pip, int32_t *date, int32_t level) {
  const int32_t months = pars_term(deal, pip, kOrigtermDateKind, CMO_MSG_NEGATIVE_ORIGTERM);
  if (date) *date = 0;
  cm_set_once_int(deal, pip->pi_origterm, months, level, "ORIGTERM");
}
