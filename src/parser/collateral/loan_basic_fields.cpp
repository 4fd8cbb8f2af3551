// Readers of a loan's basic fields (see parser/collateral/loan_basic_fields.h).
#include "parser/collateral/loan_basic_fields.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/item_name.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/tolerances.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/tolerance_values.h"
#include "parser/collateral/pool_completion.h"
#include "parser/features/loan_dates.h"
#include "parser/features/prefunding.h"
#include "parser/features/loan_values.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

// Turns the text at the deal's read cursor into a loan's basic fields. Most numeric readers parse
// a value, repair or report what is out of range, store it through the shared set-once template
// and mirror it into the copy record if one is given. The order of calls matters: the messages
// print the identifier, the factor reader looks at the agency already stored, and the
// remaining-term reader looks at the factor already stored. Checks reported through the graded
// routine can come back, so the code after them continues with a usable value.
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
const char CMO_MSG_COMPONENT_PV_CLASS[] =
    "Deal with CLASS_FORECAST()/PV_CLASS() can't use COMPONENT loans.";
const char CMO_MSG_COMPONENT_NOT_COMMERCIAL[] = "Component loan only works in commercial deals";
const char CMO_MSG_CUSIP_EXPECTED[] = "CUSIP expected here";
const char CMO_MSG_CUSIP_CATEGORY[] =
    "For deal %.200s pool %s CUSIP allowed only for AGENCY_ADMIN or PRIVATE deals ";
const char CMO_MSG_CUSIP_POOL_LEN[] = "For deal %.200s pool %s CUSIP allowed only for 6 char pool number ";

namespace {

constexpr int32_t kRemtermDateKind = 5;
constexpr int32_t kOrigtermDateKind = 7;
// The zero-term check treats a smaller factor as a paid-off loan: 0.00004 with no months left
// passes, 0.00005 is reported.
constexpr double kLiveFactor = 0.00005;
constexpr int32_t kLoanIdMax = 20;
constexpr int32_t kCusipLen = 9;
constexpr size_t kCusipPoolLen = 6;
constexpr uint8_t kPrivateCategory = 1; // AGENCY 0 and PRIVATE 1 may give a CUSIP
constexpr int32_t kAssetCommercial = 9; // cmo_assetkey_list "COMMERCIAL"
constexpr double kComponentCoupon = 99.0;
constexpr const char *kCommNameLabel = "Loan's comm'l \"name\"";

// Negative months of a term are reported and become 0.
int32_t non_negative_term(cmop deal, const pool *pip, int32_t months, const char *negative_msg) {
  // The caller gets 0 rather than the negative count when the report comes back, so a term of -3
  // is stored as 0.
  if (months < 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, negative_msg, deal->deal_name.c_str(),
                      pip->pi_pnum, months);
    months = 0;
  }
  return months;
}

// COUPON COMPONENT: a component loan of a commercial deal, coupon 99 outside the set-once rule.
void component_coupon(cmop deal, pool *pip) {
  pip->pi_component = 1;
  if (deal->items.uses_pv_class_prepay || deal->items.uses_pv_class_generic)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_COMPONENT_PV_CLASS);
  const std::vector<int32_t> &assets = deal->hdr.asset_types;
  // Only the first asset type counts; a deal that lists commercial second, or has no asset types,
  // is refused.
  const bool commercial = deal->deal_category == CMO_CATEGORY_WL && !assets.empty() &&
                          assets.front() == kAssetCommercial;
  if (!commercial) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_COMPONENT_NOT_COMMERCIAL);
  deal->coll.has_component_loans = 1;
  deal->coll.collat_timing = 1;
  pip->pi_wac = kComponentCoupon;
}

// CUSIP and 9 characters after the identifier: packed behind a 6-character pool number of an
// AGENCY_ADMIN or PRIVATE deal, else reported and dropped.
void pars_cusip(cmop deal, pool *pip) {
  char cusip[kCusipLen + 1] = {};
  // The text is consumed before either check, so a refused CUSIP doesn't stay on the line to be
  // read as the next field.
  pars_skip_blanks(deal);
  pars_name_expand(deal, cusip, ' ', kCusipLen, kCusipLen, CMO_MSG_CUSIP_EXPECTED);
  if (deal->deal_category > kPrivateCategory) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_CUSIP_CATEGORY, deal->deal_name.c_str(),
                      pip->pi_pnum);
    return;
  }
  // A long name, or a short one of another length, is refused because the offsets below are fixed
  // for a pool number of six characters.
  if (pip->pi_pnum_long || std::strlen(pip->pi_pnum) != kCusipPoolLen) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_CUSIP_POOL_LEN, deal->deal_name.c_str(),
                      pip->pi_pnum);
    return;
  }
  // The terminator at index 6 stays, so string functions still see just the pool number. The mark
  // goes to index 7 and the nine characters to 8 through 16, with their own terminator at 17.
  pip->pi_pnum[kCusipPoolLen + 1] = '@';
  std::memcpy(pip->pi_pnum + kCusipPoolLen + 2, cusip, kCusipLen + 1);
}

// The loan's commercial name in double quotes, into its loan-attribute record.
void pars_comm_name(cmop deal, pool *pip) {
  // The quoted text still has to be passed over when descriptive information is ignored, or the
  // next reader would start inside it.
  if (deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & 1)) {
    cm_skip_past_end_of_quoted_string(deal);
    return;
  }
  loanattr *attr = cm_pars_make_loanattrp(deal, pip);
  if (attr) cm_pars_quoted_string(deal, &attr->la_comm_name, 1, 1, pip->pi_pnum, kCommNameLabel);
}

} // namespace

namespace {

// The new value is stored also when the report of a different one comes back.
template <class T>
void set_once(cmop deal, T &field, T value, T unset, int32_t level, const char *name) {
  // With a field holding 360, a second 360 passes silently, while 359 is reported and then
  // replaces it. The unset marker itself is never reported as an earlier value.
  if (field != unset && field != value) cm_graded_errdief(deal, level, CMO_MSG_SET_ONCE, name);
  field = value;
}

} // namespace

double cm_coupon_tolerance(cmop deal) {
  const cmo_tolerance *tol = deal->tol.cmo_tolerances[CMO_TOL_COLLAT_WAC];
  return tol ? cm_tolerance_val(deal, tol) : deal->tol.cmo_tolerance_defaults[CMO_TOL_COLLAT_WAC];
}

void cm_set_once_int(cmop deal, int32_t &field, int32_t value, int32_t level, const char *name) {
  set_once(deal, field, value, CMO_PI_UNSET_INT, level, name);
}

void cm_set_once_dbl(cmop deal, double &field, double value, int32_t level, const char *name) {
  set_once(deal, field, value, CMO_PI_UNSET_DBL, level, name);
}

void cm_pars_loanid(cmop deal, pool *pip, int is_new) {
  // An identifier is held either in the fixed text or in a separately allocated long name. A new
  // line takes that allocation over; an update line uses it only for the comparison and must free
  // it.
  cmo_itemname id;
  cm_pars_item_name(deal, &id, kLoanIdMax, 1, id.text);
  if (is_new) {
    std::memcpy(pip->pi_pnum, id.text, sizeof pip->pi_pnum);
    // The record's earlier long name is released before its pointer is overwritten, and the local
    // pointer is cleared so that the record is the sole owner.
    cmo_release(deal, pip->pi_pnum_long);
    pip->pi_pnum_long = id.longname;
    id.longname = nullptr;
  } else {
    // Both sides must agree on having a long name as well as on its text. A CUSIP packed behind
    // the stored number doesn't disturb the comparison, which stops at the first terminator.
    const bool same = std::strcmp(id.text, pip->pi_pnum) == 0 &&
                      ((!id.longname && !pip->pi_pnum_long) ||
                       (id.longname && pip->pi_pnum_long &&
                        std::strcmp(id.longname, pip->pi_pnum_long) == 0));
    if (!same) {
      // The message needs the name after the item has been freed, so it is copied first.
      const std::string given = id.longname ? id.longname : id.text;
      cmo_free_embed_longname(deal, &id);
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOAN_ID_DIFFERS, given.c_str(),
                 pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum);
    }
    cmo_free_embed_longname(deal, &id);
  }
  // The optional parts are looked for in a fixed order, CUSIP first and then the quoted name, on
  // new and update lines alike.
  if (pars_maybe_word(deal, "CUSIP")) pars_cusip(deal, pip);
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) pars_comm_name(deal, pip);
}

void cm_pars_agency(cmop deal, pool *pip) {
  pip->pi_agency = static_cast<int8_t>(pars_agency(deal));
  if (pip->pi_agency != CMO_AGENCY_CASH) return;
  // A category of 0 or one that is already cash is accepted; another one conflicts with the agency
  // word.
  if (pip->pi_category != 0 && pip->pi_category != CMO_POOL_CAT_CASH)
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CONFLICTING_CATEGORY);
  pip->pi_category = CMO_POOL_CAT_CASH;
  // The terms are assigned directly, without the set-once check, but a later term keyword is still
  // compared with this 1.
  pip->pi_origterm = pip->pi_remterm = pip->pi_bv_remterm = 1;
}

void cm_pars_wac(cmop deal, pool *pip, pool *copy, int32_t level) {
  // The component form returns early, so its fixed coupon of 99 is never measured against the
  // coupon tolerance.
  if (pars_maybe_word(deal, "COMPONENT")) {
    component_coupon(deal, pip);
    return;
  }
  // An expression is accepted only when the record already has a nonzero coupon type, which must
  // therefore be set before this call; otherwise a plain number is expected.
  const double value = pip->pi_coupon_type != 0
                           ? pars_dbl_or_piexpr(deal, pip, nullptr, CMO_PIEXPR_WAC, 0, 0)
                           : pars_dbl(deal);
  cm_set_once_dbl(deal, pip->pi_wac, value, level, "COUPON");
  if (copy) copy->pi_wac = pip->pi_wac;
  const double tolerance = cm_coupon_tolerance(deal);
  if (pip->pi_wac > tolerance)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COUPON_TOLERANCE, pip->pi_pnum, pip->pi_wac,
               tolerance);
}

void cm_pars_factor(cmop deal, pool *pip, pool *copy, int32_t level) {
  cm_set_once_dbl(deal, pip->pi_factor, pars_dbl(deal), level, "FACTOR");
  if (copy) copy->pi_factor = pip->pi_factor;
  // A cash pool keeps factor 1 whatever was written. This comes before the next line so that the
  // parsed and previous factors start from 1 too, and the negative flag isn't raised for it.
  if (pip->pi_agency == CMO_AGENCY_CASH) pip->pi_factor = 1.0;
  pip->pi_factor_pars = pip->pi_factor_prev = pip->pi_factor;
  if (pip->pi_factor < 0.0) deal->coll.negative_factor = 1;
}

void cm_pars_origbal(cmop deal, pool *pip, pool *copy, int32_t level) {
  // The parser used here is the variant for non-negative numbers, unlike the one for the factor,
  // which may be negative.
  cm_set_once_dbl(deal, pip->pi_origbal, pars_dbl_noneg(deal), level, "ORIGBAL");
  if (copy) copy->pi_origbal = pip->pi_origbal;
}

namespace {

// The servicing fee's own day count, when one is written: it replaces the record's earlier one
// (a written 30360 leaves none, which counts as 30/360).
void servfee_daycount(cmop deal, pool *pip) {
  int found = 0;
  std::unique_ptr<daycount> dc = cmo_pars_daycount(deal, pip, 0, &found);
  if (!found) return;
  // The old day count is dropped before the new one is examined, so that a written 30360 leaves
  // neither the object nor its method code behind.
  if (pip->pi_cmpiservp) pip->pi_cmpiservp->cmpiserv_daycount_servfee.reset();
  pip->pi_serv_daycount = 0;
  if (!dc) return;
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return;
  serv->cmpiserv_flags |= CMO_SERV_INFO;
  // The method code is copied while the local pointer still owns the object; after the move it
  // would be null.
  pip->pi_serv_daycount = static_cast<int8_t>(dc->method);
  serv->cmpiserv_daycount_servfee = std::move(dc);
}

} // namespace

void cm_pars_servfee(cmop deal, pool *pip, pool *copy, int32_t level) {
  // The day count and the business-day convention, both optional, stand before the fee itself and
  // must be consumed in this order. A missing convention leaves the stored one alone, while one
  // found without an object stores 0.
  servfee_daycount(deal, pip);
  int found = 0;
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, &found);
  if (found) pip->pi_serv_businessday = bd ? bd->convention : 0;
  const double value = pars_dbl_or_piexpr(deal, pip, nullptr, CMO_PIEXPR_SERVFEE, 0, 0);
  cm_set_once_dbl(deal, pip->pi_servfee, value, level, "SERVFEE");
  if (copy) copy->pi_servfee = pip->pi_servfee;
}

void cm_pars_remterm(cmop deal, pool *pip, pool *copy, int32_t *date, int32_t level) {
  int32_t given = 0;
  int32_t months = pars_int_or_loan_date(deal, pip, kRemtermDateKind, &given);
  if (given != 0) {
    // A generic instrument maturing after settlement runs at least one month.
    if (!deal->hdr.generic_instr_desc.empty() && months < 1 &&
        given > deal->hdr.deal_file_settle_date)
      months = 1;
    if (cmpiserv *serv = cm_get_piserv(deal, pip)) {
      serv->cmpiserv_flags |= CMO_SERV_MATURITY_DATE;
      serv->serv_maturity_date = given;
    }
  }
  if (date) *date = given;
  months = non_negative_term(deal, pip, months, CMO_MSG_NEGATIVE_REMTERM);
  cm_get_piserv(deal, pip);
  const double factor = pip->pi_factor;
  // An unset factor can't be judged and is passed over, as are deals that have a parent.
  if (months == 0 && factor != CMO_PI_UNSET_DBL && !(factor < kLiveFactor) && !deal->parent)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_ZERO_REMTERM, pip->pi_pnum, factor);
  cm_set_once_int(deal, pip->pi_remterm, months, level, "REMTERM/MATURITY");
  if (copy) copy->pi_remterm = pip->pi_remterm;
}

void cm_pars_origterm(cmop deal, pool *pip, int32_t *date, int32_t level) {
  int32_t given = 0;
  const int32_t months = non_negative_term(
      deal, pip, pars_int_or_loan_date(deal, pip, kOrigtermDateKind, &given),
      CMO_MSG_NEGATIVE_ORIGTERM);
  if (date) *date = given;
  cm_set_once_int(deal, pip->pi_origterm, months, level, "ORIGTERM");
}

void cm_adjust_gtpm_term(cmop deal, pool *pip) {
  if (pip->pi_gtpm_kind != CMO_LOAN_KIND_PREFUND) return;
  // Without a servicing record the written months count as 0. The sum is measured from the
  // collateral's start: age 5 with 3 months given passes 8 on.
  const int32_t given = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_prefund_nmos : 0;
  pip->pi_prefund_mos = cm_pi_prefund_nmos_pre_exist(deal, pip, cm_collat_deal_age(deal) + given);
}
