// Accrual, payment-date and currency keywords (see parser/collateral/accrual_keywords.h).
#include "parser/collateral/accrual_keywords.h"

#include <cmath>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/input/temp_buffers.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "parser/features/scenario_vectors.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"
#include "parser/features/loan_dates.h"

const char CMO_MSG_ACCRUAL_COMBINE[] =
    "For deal %.200s loan %s: could not combine \"FIRST_ACCRUAL_DAYS\", \"FIRSTN_ACCRUAL_DAYS\" "
    "and \"ACCRUAL_START_DATE\" is not supported ";
const char CMO_MSG_FIRSTN_DEAL_COMBINE[] =
    "For deal %.200s loan %s: the combination of \"FIRSTN_ACCRUAL_DAYS DEAL\", \"DEFINE "
    "FIRST_COLLAT_ACCRUAL FULL\" and ASSET(\"ACCRUAL_DAYS\" or \"GROSSINT\") is not supported ";
const char CMO_MSG_PAYDATE_TWICE[] = "For deal %.200s loan %s duplicated NEXT_PAYDATE/FIRST_PAYDATE ";
const char CMO_MSG_SWAP_RATE[] = "Currency swap rate must be > 0.";
const char CMO_MSG_ACCRETED_CDO_ONLY[] =
    "ACCRETED_FACTOR can be used on zero coupon CDO collat only - (%s)";
const char CMO_MSG_ACCRETED_REMTERM[] = "ACCRETED_BAL remterm can not be <= 0 (%s)";

namespace {

// Loan-date kinds of the values read here.
constexpr int32_t kOrigBalloonKind = 0;
constexpr int32_t kPaydateKind = 3;
constexpr int32_t kAccretedKind = 5;
constexpr int32_t kBusinessCenterMax = 32768;
constexpr int32_t kFirstCollatAccrualFull = 1;
constexpr int32_t kAssetCln = 19;  // cmo_assetkey_list
constexpr int32_t kAssetCdo = 20;

double given_days(double days) { return days == 0.0 ? CMO_GIVEN_ZERO : days; }

void clear_accrual(loanattr *attr) {
  attr->la_firstn_accrual_days = CMO_ACCRUAL_NONE;
  std::memset(attr->la_first_accrual_days, 0, sizeof attr->la_first_accrual_days);
  attr->la_accrual_start_date = 0;
}

// The accrual section of the loan attributes, cleared when an earlier keyword of the three set
// it (reported on a new pool at MODERATE; an update line replaces the setting silently).
loanattr *fresh_accrual_section(cmop deal, cm_pool_kw_line &l) {
  loanattr *attr = cm_pars_make_loanattrp(deal, l.pip);
  if (!attr || attr->la_firstn_accrual_days == CMO_ACCRUAL_NONE) return attr;
  if (l.c.is_new)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_ACCRUAL_COMBINE, deal->deal_name.c_str(),
                      l.pip->pi_pnum);
  clear_accrual(attr);
  return attr;
}

double accrual_kind_after_deal_word(cmop deal) {
  return pars_maybe_word(deal, "DEAL") ? CMO_ACCRUAL_FIRST_DAYS_DEAL : CMO_ACCRUAL_FIRST_DAYS;
}

// Gives the pool a private internal block with a pricing-accrual record.
pi_pricing_accrual *pricing_accrual(cmop deal, pool *pip) {
  pi_internal *block = cm_pi_private_internal(deal, pip);
  if (!block) return nullptr;
  if (!block->pint_pricing_accrual) {
    block->pint_pricing_accrual = cmo_alloc_record<pi_pricing_accrual>(deal);
    if (block->pint_pricing_accrual) block->pint_pricing_accrual->pa_mark = -CMO_GIVEN_ZERO;
  }
  return block->pint_pricing_accrual;
}

// The servicing record that the currency and accretion keywords write, its derived-record mark
// cleared.
cmpiserv *written_servicing(cmop deal, pool *pip) {
  cm_malloc_piservp(deal, pip);
  cmpiserv *serv = pip->pi_cmpiservp;
  if (serv) serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  return serv;
}

// ACCRETED_FACTOR is for a zero (or negative, or not a number) coupon in an asset-backed deal
// whose first asset type is CDO or CLN. The coupon comes from pi_wac; an unset one is 0 (a pool
// coupon formula is not read into pi_wac yet, see the completion).
bool accretion_allowed(cmop deal, pool *pip) {
  if (pip->pi_wac == CMO_PI_UNSET_DBL) pip->pi_wac = 0.0;
  const double coupon = pip->pi_wac;
  const bool zero_coupon = !(coupon > 0.0);
  const std::vector<int32_t> &types = deal->hdr.asset_types;
  const bool cdo = deal->hdr.asset_types_declared && !types.empty() &&
                   (types.front() == kAssetCdo || types.front() == kAssetCln);
  return zero_coupon && cdo;
}

} // namespace

void cm_kw_first_accrual_days(cmop deal, cm_pool_kw_line &l, int32_t) {
  loanattr *attr = fresh_accrual_section(deal, l);
  const double kind = accrual_kind_after_deal_word(deal);
  const double days = pars_dbl(deal);
  if (!attr) return;
  attr->la_firstn_accrual_days = kind;
  attr->la_first_accrual_days[0] = given_days(days);
}

void cm_kw_firstn_accrual_days(cmop deal, cm_pool_kw_line &l, int32_t) {
  loanattr *attr = fresh_accrual_section(deal, l);
  const double kind = accrual_kind_after_deal_word(deal);
  if (kind == CMO_ACCRUAL_FIRST_DAYS_DEAL &&
      deal->run.first_collat_accrual == kFirstCollatAccrualFull && deal->coll.uses_asset_accrual)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_FIRSTN_DEAL_COMBINE,
                      deal->deal_name.c_str(), l.pip->pi_pnum);
  pars_skip_blanks(deal);
  // The vector reader fills elements 1 to n of room for max + 1: read into room of its own.
  double days[CMO_ACCRUAL_NDAYS + 1] = {};
  const int32_t n = cm_pars_scen_vect_full(deal, CMO_ACCRUAL_NDAYS, days, 0, nullptr, nullptr,
                                           nullptr, 0);
  if (!attr) return;
  for (int32_t i = 0; i < n && i < CMO_ACCRUAL_NDAYS; ++i)
    attr->la_first_accrual_days[i] = given_days(days[i + 1]);
  attr->la_firstn_accrual_days = kind;
}

void cm_kw_accrual_start_date(cmop deal, cm_pool_kw_line &l, int32_t) {
  const int32_t date = pars_date_chk_errlevel(deal, 0);
  loanattr *attr = fresh_accrual_section(deal, l);
  if (!attr) return;
  attr->la_firstn_accrual_days = CMO_ACCRUAL_START_DATE;
  attr->la_accrual_start_date = date;
}

// Only a top deal whose dates are set at pricing keeps the value.
void cm_kw_first_accruedint_days_at_pricing(cmop deal, cm_pool_kw_line &l, int32_t) {
  const double days = pars_dbl(deal);
  if (deal->parent || !deal->coll.update_dates_at_pricing) return;
  if (pi_pricing_accrual *pa = pricing_accrual(deal, l.pip)) pa->pa_first_accrued_days = given_days(days);
}

// NEXT_PAYDATE and FIRST_PAYDATE: the months are kept on the line; the completion applies them.
void cm_kw_next_paydate(cmop deal, cm_pool_kw_line &l, int32_t code) {
  if (l.c.paydate_flag != CMO_PAYDATE_NONE)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PAYDATE_TWICE, deal->deal_name.c_str(),
                      l.pip->pi_pnum);
  l.c.paydate_value = pars_int_or_loan_date(deal, l.pip, kPaydateKind, &l.c.first_pay_date);
  l.c.paydate_flag = code == CMO_PK_FIRST_PAYDATE ? CMO_PAYDATE_FIRST : CMO_PAYDATE_NEXT;
}

void cm_kw_orig_balloon(cmop deal, cm_pool_kw_line &l, int32_t) {
  loanattr *attr = cm_pars_make_loanattrp(deal, l.pip);
  int32_t months = 0;
  months = pars_int_or_loan_date(deal, l.pip, kOrigBalloonKind, nullptr);
  if (attr) attr->la_orig_balloon = months;
}

// A second BUSINESS_CENTER on the line writes over the first one's buffer.
void cm_kw_business_center(cmop deal, cm_pool_kw_line &l, int32_t) {
  if (!l.c.business_center) l.c.business_center = cm_alloc_tmpbuff(deal);
  pars_skip_blanks(deal);
  pars_name_expand(deal, l.c.business_center, ' ', 1, kBusinessCenterMax, "BUSINESS_CENTER");
}

// CURRENCY <code> AT <rate>. A rate that is not a number is refused with the non-positive ones.
void cm_kw_currency(cmop deal, cm_pool_kw_line &l, int32_t) {
  cmpiserv *serv = written_servicing(deal, l.pip);
  pars_skip_blanks(deal);
  const currency_rec *currency = cm_pars_currency(deal);
  pars_exact(deal, "AT");
  const double rate = pars_dbl(deal);
  if (!(rate > 0.0)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SWAP_RATE);
    return;
  }
  if (serv) {
    serv->cmpiserv_swap_currency = currency ? currency->index : -1;
    serv->cmpiserv_swap_rate = rate;
  }
  deal->coll.collat_adjust = 1;
}

void cm_kw_accreted_factor(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  if (cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS) && !accretion_allowed(deal, pip))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_ACCRETED_CDO_ONLY, pip->pi_pnum);
  cmpiserv *serv = written_servicing(deal, pip);
  const double factor = pars_dbl(deal);
  int32_t remterm = 0;
  remterm = pars_int_or_loan_date(deal, pip, kAccretedKind, nullptr);
  if (serv) {
    serv->cmpiserv_accreted_factor = factor;
    serv->cmpiserv_accreted_remterm = remterm;
  }
  if (remterm <= 0) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ACCRETED_REMTERM, pip->pi_pnum);
}
