// Payment stages, the next pay date and the default pool category (see
// parser/features/payment_stages.h).
#include "parser/features/payment_stages.h"

#include <algorithm>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/stage_chain.h"
#include "deal/record/deal_alloc.h"
#include "parser/driver/deal_header.h"
#include "parser/features/loan_dates.h"
#include "parser/features/pay_intervals.h"
#include "parser/lexer/keywords.h"

const char CMO_MSG_PAYDATE_TBA[] = "%s is not allowed for TBA loan (%s) ";
const char CMO_MSG_NEXT_PAYDATE_RANGE[] = "NEXT_PAYDATE must be between 1 and %d";
const char CMO_MSG_NEXT_PAYDATE_DATES[] = "NEXT_PAYDATE must be between %d and %d";
const char CMO_MSG_UNKNOWN_ASSETBACK[] = "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown assetback_type";
const char CMO_MSG_UNKNOWN_DEAL_CATEGORY[] = "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown deal_category";

const char *const pool_category_namelist[] = {
    "POOL", "LOAN",   "REMIC",    "LEASE",     "TRUST",  "HIYLD",  "RECEIV", "REF",
    "SWAP", "CASH",   "EQUITY",   "TERMLOAN",  "REVOLVING", "pseudo", "REVENUE", nullptr};

namespace {

constexpr int32_t kMonthsPerYear = 12;

// -999 (unset) counts as 0 and is stored so when read.
int32_t read_term(int32_t &term) {
  if (term == CMO_PI_UNSET_INT) term = 0;
  return term;
}

void raise_terms(cmop deal, const pool *pip) {
  cmo_collat_fields &c = deal->coll;
  c.max_remterm = std::max({c.max_remterm, pip->pi_remterm, pip->pi_bv_remterm});
  c.max_origterm = std::max(c.max_origterm, pip->pi_origterm);
}

// An off-cycle loan keeps the shift its parsed NEXT_PAYDATE applied in its amortisation info
// record (made when missing), so that a run-time shift starts from the term before it.
void record_nextpay_shift(cmop deal, pool *pip, int32_t d) {
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return;
  if (!serv->cmpiserv_amortp) serv->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
  if (serv->cmpiserv_amortp) serv->cmpiserv_amortp->nextpay_shift = d;
}

// The shift a parsed NEXT_PAYDATE already applied to the loan's terms; 0 when none.
int32_t recorded_nextpay_shift(const pool *pip) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  const amort_info *a = serv ? serv->cmpiserv_amortp : nullptr;
  return a && a->nextpay_shift > 0 ? a->nextpay_shift : 0;
}

// Parse time: the pool's own terms move by the shift.
void shift_pool_terms(cmop deal, pool *pip, int32_t d, int first_pay) {
  if (read_term(pip->pi_balloon) == 0 && !first_pay) {
    pip->pi_balloon = read_term(pip->pi_remterm) + read_term(pip->pi_wala);
    pip->pi_balloon_sched = CMO_BALLOON_SCHED_DERIVED;
  }
  if (d <= 0) return;
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (!first_pay && serv && (serv->cmpiserv_flags & CMO_SERV_OFF_CYCLE))
    record_nextpay_shift(deal, pip, d);
  pip->pi_remterm = read_term(pip->pi_remterm) + d;
  pip->pi_bv_remterm = read_term(pip->pi_bv_remterm) + d;
  pip->pi_origterm = read_term(pip->pi_origterm) + d;
  raise_terms(deal, pip);
}

bool is_tba(const pool *pip) { return pip->pi_loanattrp && pip->pi_loanattrp->la_tba != 0; }

// The date of a month count of NEXT_PAYDATE, the inverse of its reading (months from the
// reference date, mapped through the collateral pay dates).
int32_t paydate_of_month(cmop deal, pool *pip, int32_t months) {
  return cm_loan_date_convert(deal, pip, CMO_LOAN_DATE_NO_PREFUND, months, 0, 0, 1,
                              CMO_LOAN_DATE_PARSE);
}

// The NEXT_PAYDATE range check of a loan that is not TBA. A value out of range that the error
// routine lets pass is still brought into the interval by the shift.
void check_next_paydate_range(cmop deal, pool *pip, int32_t n, int32_t date, int32_t f) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  int32_t limit = 2 * f;
  if (deal->hdr.cutoff_date > 0) {
    const int32_t m = cm_pi_nextpay_from_cutoff_date(deal, pip, deal->hdr.cutoff_date, 0);
    if (m > f) limit += m - f;
  }
  if (n >= 1 && n <= limit) return;
  if (date > 0) {
    // A date names the dates of month 1 and of the limit, converted back the way the date was
    // read.
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_NEXT_PAYDATE_DATES,
                      paydate_of_month(deal, pip, 1), paydate_of_month(deal, pip, limit));
    return;
  }
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_NEXT_PAYDATE_RANGE, limit);
}

struct category_pair {
  const char *name;
  int8_t category;
};

constexpr int8_t kLoan = 1, kLease = 3, kTrust = 4, kHiyld = 5, kReceiv = 6, kRef = 7;

const category_pair kDealCategories[] = {
    {"AGENCY", CMO_POOL_CAT_POOL}, {"PRIVATE", CMO_POOL_CAT_POOL}, {"MBSPOOL", CMO_POOL_CAT_POOL},
    {"SWAP", CMO_POOL_CAT_SWAP},   {"BOND", kHiyld},               {"DEBENTURE", kRef},
    {"COVERED_BOND", kLoan},       {"AGENCY_CREDIT", kLoan},       {"AGENCY_CREDIT_INSURANCE", kLoan},
    {"AGENCY_REPERFORMING", kLoan},
};

// Asset keys with a category of their own; every other key of the list gives LOAN.
const category_pair kAssetKeys[] = {
    {"CREDITCARD", kTrust}, {"FLOORPLAN", kTrust},     {"EQUIPMENT", kLease},
    {"AUTOLEASE", kLease},  {"AIRPLANE", kLease},      {"RECEIVABLES", kReceiv},
    {"HEALTHRECEIVABLES", kReceiv}, {"AGRICULTURE", CMO_POOL_CAT_POOL}, {"CLN", kRef},
    {"CDO", kHiyld},
};

int32_t list_size(const char *const *list) {
  int32_t n = 0;
  while (list[n]) ++n;
  return n;
}

// A WL deal's category by its first asset type (none: the key WL itself).
int8_t category_of_asset_key(cmop deal) {
  const int32_t key = cm_deal_asset_type(deal);
  if (key < 0) return kLoan;
  if (key >= list_size(cmo_assetkey_list)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_UNKNOWN_ASSETBACK);
    return CMO_POOL_CAT_POOL;
  }
  for (const category_pair &p : kAssetKeys)
    if (std::strcmp(p.name, cmo_assetkey_list[key]) == 0) return p.category;
  return kLoan;
}

} // namespace

int cmo_loan_has_var_freq(cmop, const pool *pip) {
  const cmpiserv *own = pip->pi_cmpiservp;
  if (!own || !(own->cmpiserv_flags & CMO_SERV_VAR_FREQ)) return 0;
  const int32_t own_ppy = own->cmpiserv_pmts_per_year > 0 ? own->cmpiserv_pmts_per_year
                                                           : kMonthsPerYear;
  for (const pi_arm *a = cm_pi_stage_chain(pip); a; a = a->piarm_next) {
    const cmpiserv *s = a->piarm_cmpiservp;
    if (s && s->cmpiserv_pmts_per_year > 0 && s->cmpiserv_pmts_per_year != own_ppy) return 1;
  }
  return 0;
}

void cmo_adjust_remterm_by_nextpay(cmop deal, pool *pip, cm_run_term_state *state,
                                   int32_t wanted, int32_t f, int first_pay) {
  if (f <= 0) return;
  while (wanted < 1) wanted += f;
  while (wanted > f) wanted -= f;
  if (state) state->remterm = static_cast<int16_t>(state->remterm - recorded_nextpay_shift(pip));
  const int32_t current = state ? cm_months_to_nextpay(state->remterm, f)
                                : cm_pi_nextpay(deal, pip, nullptr);
  int32_t d = 0;
  if (current != wanted) {
    d = wanted - current;
    if (d < 0) d += f;
  }
  if (!state) {
    shift_pool_terms(deal, pip, d, first_pay);
    return;
  }
  if (!state->first_saved) {
    state->first_remterm = state->remterm;
    state->first_saved = true;
  }
  state->remterm = static_cast<int16_t>(state->remterm + d);
}

void cm_process_parsed_next_paydate(cmop deal, pool *pip, int32_t months, int32_t date,
                                    int first_pay) {
  const char *name = first_pay ? "FIRST_PAYDATE" : "NEXT_PAYDATE";
  if (deal->coll.reading_reinv)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PAYDATE_TBA, name, pip->pi_pnum);
  const int32_t f = cm_pi_freqmos(deal, pip, nullptr);
  int32_t n = months;
  if (!deal->hdr.generic_instr_desc.empty() && date > 0 && months < 1 &&
      date > deal->hdr.deal_file_settle_date)
    n = 1;
  const bool tba = is_tba(pip);
  if (!first_pay && !tba) check_next_paydate_range(deal, pip, n, date, f);
  if (!first_pay && tba && pip->pi_cmpiservp)
    n = std::max(n, pip->pi_cmpiservp->cmpiserv_nextpay_mos);
  if (n > f) {
    cm_malloc_piservp(deal, pip);
    if (cmpiserv *serv = pip->pi_cmpiservp) {
      serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
      serv->cmpiserv_flags |= CMO_SERV_INFO;
      (first_pay ? serv->cmpiserv_firstpay_mos : serv->cmpiserv_nextpay_mos) = n;
    }
  }
  cmo_adjust_remterm_by_nextpay(deal, pip, nullptr, n, f, first_pay);
}

int8_t cm_assgn_default_pi_category(cmop deal) {
  const int32_t cat = deal->deal_category;
  if (cat == CMO_CATEGORY_WL) return category_of_asset_key(deal);
  if (cat < list_size(cmo_category_list))
    for (const category_pair &p : kDealCategories)
      if (std::strcmp(p.name, cmo_category_list[cat]) == 0) return p.category;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_UNKNOWN_DEAL_CATEGORY);
  return CMO_POOL_CAT_POOL;
}
