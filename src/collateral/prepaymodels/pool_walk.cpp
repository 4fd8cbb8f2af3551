// The pool walk and the model loan records.
#include "collateral/prepaymodels/pool_walk.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "collateral/prepaymodels/demo_model.h"
#include "collateral/prepaymodels/espiel_model.h"
#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/orvexppf_model.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal.h"
#include "util/calendar.h"

// Walks the pools of a handle chain and keeps one model loan record for each served pool, keyed by
// the pool's address in the top handle's model record. The insert hook passes the loan set-up to
// the walk as its callback, then has the records of pools no longer reached dropped. Both passes
// use the same test for a served pool, so they agree on which records stay. The model record must
// exist before the set-up runs, or the set-up raises one of the two messages below.
const char CMO_MSG_PPMDL_NO_INFO[] =
    "OCMO_CASHFLOWS (OCMO_PPMDL): to use OCMO's built-in prepay models, your application must "
    "call ocmo_deal() with ocmomisc_alteruse to init Prepay model and its index dependencies";
const char CMO_MSG_PPMDL_NO_RECORD[] =
    "OCMO_CASHFLOWS (PPMDL): to use OCMO's built-in prepay models, your application must call "
    "ocmo_deal() with ocmomisc_alteruse to init Prepay model and its index dependencies";

namespace {

constexpr int32_t kTermClass = 30;
constexpr uint8_t kTbaLoan = 1;
constexpr const char kUserDealPrefix[] = "USER#";

// A pool the models serve: not a cash pool, not a child deal's stand-in, not a TBA loan.
bool served(const pool *p) {
  if (p->pi_category == CMO_POOL_CAT_CASH || p->pi_cmop || p->pi_ocmop_child) return false;
  return !(p->pi_loanattrp && p->pi_loanattrp->la_tba == kTbaLoan);
}

// The date of the deal's latest update file; a deal read without update files stands at its
// deal date.
int32_t latest_update_date(const OCMO *h) {
  // A date of 0 or less means that no update file has set it.
  const int32_t cdu = h->ocmo_cmop->clock.latest_cdu_date;
  return cdu > 0 ? cdu : static_cast<int32_t>(h->ocmo_deal_date);
}

// The model's loan-type step for the pool.
bool loan_type_step(OCMO *h, int32_t type, pool *p, int32_t &loan_type, int32_t &loan_class) {
  switch (type) {
  case OCMOSPDT_PPMDL_DEMO:
    wrap_demo_pip_to_loan_type(h, p, &loan_type, &loan_class);
    return true;
  case OCMOSPDT_PPMDL_ORVEXPPF:
    wrap_orvexppf_pip_to_loan_type(h, p, &loan_type, &loan_class);
    return true;
  case OCMOSPDT_PPMDL_ADCO_MBS:
  case OCMOSPDT_PPMDL_ADCO_ABS:
  case OCMOSPDT_PPMDL_ADCO_MBS_ABS:
  case OCMOSPDT_PPMDL_ADCO_50:
    cm_not_supported(h->ocmo_cmop, "ADCO loan type", "wrap_adco_pip_to_loan_type");
    return false;
  case OCMOSPDT_PPMDL_ESPIEL:
  case OCMOSPDT_PPMDL_AFT_DEFAULT:
    wrap_espiel_pip_to_loan_type(h, p, &loan_type, &loan_class);
    return true;
  default:
    ppmdl_raise(h->ocmo_cmop, "OCMO_PPMDL_3RD_PARTY_LOAN_SETUP: prepay model not yet programmed");
    return false;
  }
}

} // namespace

int32_t ppmdl_count_npools(OCMO *h, ppmdl_pool_fcn fn) {
  int32_t count = 0;
  for (OCMO *g = h; g; g = g->ocmo_next_ocmop) {
    int32_t position = 0;
    const cmop deal = g->ocmo_cmop;
    if (!deal) continue;
    for (pool *p = deal->run.pools; p; p = p->pi_next) {
      if (!served(p)) continue;
      // The callback gets the walk's handle h, not g, so g's deal shows only in the name. With 3
      // and 2 served pools in two deals, the positions are 1 to 3 and 1 to 2, and the walk returns
      // 5.
      if (fn) fn(h, g->ocmo_dealname, p, ++position, 0, 0);
      ++count;
    }
  }
  return count;
}

void ppmdl_drop_unvisited_loans(OCMO *h, ppi_pmdl &r) {
  // The reachable pools are collected first. The record keys are then only compared as addresses
  // and not read through, so a record can go after its pool has been freed.
  std::unordered_set<const pool *> keep;
  for (OCMO *g = h; g; g = g->ocmo_next_ocmop)
    for (const pool *p = g->ocmo_cmop ? g->ocmo_cmop->run.pools : nullptr; p; p = p->pi_next)
      if (served(p)) keep.insert(p);
  std::erase_if(r.loans, [&](const auto &entry) { return !keep.contains(entry.first); });
}

void ppmdl_get_start_dates(OCMO *h, int32_t *year, int32_t *month) {
  const cmop deal = h->ocmo_cmop;
  int32_t date = 0;
  if (deal->deal_name.rfind(kUserDealPrefix, 0) == 0) {
    date = h->ocmo_latest_mb_date > 0
               ? static_cast<int32_t>(h->ocmo_latest_mb_date)
               : conv_yymm_to_yyyymmdd(static_cast<int32_t>(h->ocmo_latest_mb_yymm));
  } else {
    // The day is replaced by 01: 20240517 becomes 20240501, which splits below into year 2024 and
    // month 501 / 100 = 5.
    date = latest_update_date(h) / 100 * 100 + 1;
  }
  *year = date / 10000;
  *month = date % 10000 / 100;
}

void ppmdl_3rd_party_loan_setup(OCMO *h, const char *, pool *p, int32_t, int32_t, int32_t) {
  ppmdl_check_handle(h, "OCMO_PPMDL_3RD_PARTY_LOAN_SETUP");
  const OCMO *t = ppmdl_top_handle(h);
  const ppmdl_info *info = t ? ppmdl_info_of(t) : nullptr;
  if (!info || !info->ppi_pmdlp) {
    ppmdl_raise(h->ocmo_cmop, info ? CMO_MSG_PPMDL_NO_RECORD : CMO_MSG_PPMDL_NO_INFO);
    return;
  }
  ppi_pmdl &r = *info->ppi_pmdlp;
  // A pool met before keeps its record object and has its fields rewritten; a new pool gets an
  // empty record.
  std::unique_ptr<ppmdl_loan> &slot = r.loans[p];
  if (!slot) slot = std::make_unique<ppmdl_loan>();
  ppmdl_loan &loan = *slot;
  // The dates come from h, so every pool of one walk gets the same prepay start, whichever deal of
  // the chain holds it.
  ppmdl_get_start_dates(h, &loan.prepay_start_year, &loan.prepay_start_month);
  // The credit model has no loan-type step, so its records get the start dates only; going on
  // would end in the "not yet programmed" error.
  if (r.model_type == OCMOSPDT_PPMDL_ADCO_CREDIT) return;
  int32_t loan_type = 0, loan_class = 0;
  if (!loan_type_step(h, r.model_type, p, loan_type, loan_class)) return;
  loan.loan_type = loan_type;
  loan.loan_class = loan_class;
  loan.term_class = kTermClass;
}

// A pool can have an ARM chain and still give 0, when every step's index code is negative.
int ppmdl_is_ever_true_arm(const pool *p) {
  for (const pi_arm *a = p->pi_armp; a; a = a->piarm_next)
    if (a->piarm_index_code >= 0) return 1;
  return 0;
}
