// The payment detail of the statistics block (see payment/interest/payment_detail.h).
#include "payment/interest/payment_detail.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "clock/tranche_dates.h"
#include "deal/errors/errdie.h"
#include "deal/items/lookups.h"
#include "deal/items/tranche_id_records.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_utilmb.h"

const char CMO_MSG_PMTINFO_PBBR_KIND[] =
    "For deal %.200s tranche %s, blocks have different ORIGBAL_REDUCED_TO structure, CDU can't "
    "have tranche level reported info";

namespace {

// Reported values: interest paid and principal paid, cumulative over the period's payments.
constexpr int32_t kInterestPaid = 0;
constexpr int32_t kPrincipalPaid = 1;

bool is_reported(double v) { return v != CMO_NOT_REPORTED; }

// What the entry reported of a value, 0 when it reported nothing (or there is no entry).
double reported_or_zero(const cmo_hist_reported *e, int32_t which) {
  return e && is_reported(e->vals[which]) ? e->vals[which] : 0.0;
}

// One build of a period's detail.
struct detail_build {
  cmop deal;
  trp t;
  int32_t k;
  const double *rec;
  double prin_scale, int_scale;
  double adjustment;
  int32_t adjustment_date;
  bool adjustment_pending;
  double balance;        // the running balance after the payment being looked at
  ocmotpmtp head = nullptr;
  int32_t count = 0;     // records in the list
  bool any_reported = false;
};

// The tranche's own date of the period (unadjusted), for a payment that gives none.
int32_t payment_date(const detail_build &b, double date) {
  if (date != 0.0 && date != CMO_NOT_REPORTED) return static_cast<int32_t>(date);
  return cm_tr_coupdate(b.deal, b.t->t_trno, b.k, 1);
}

void add_entry(ocmotpmt *r, int32_t code, double amount) {
  r->codes[r->count] = code;
  r->amounts[r->count++] = amount;
}

// Puts the record at the front of the period's list: the walk goes from the latest payment back.
void push_front(detail_build &b, ocmotpmtp r) {
  r->next = b.head;
  b.head = r;
  ++b.count;
}

// The balance after a payment, when it is not the period's own end balance.
void add_balance(const detail_build &b, ocmotpmt *r) {
  if (b.balance != b.rec[DSKIOFLD_BALANCE]) add_entry(r, CMO_PMTINFO_BALANCE_AFTER, b.balance);
}

// The reduction's principal as a payment of its own, on its effect date: a principal entry only,
// and the running balance stays the one of the payments reported.
void add_adjustment_record(detail_build &b) {
  ocmotpmtp r = cm_get_ocmotpmtp(b.deal);
  r->date = b.adjustment_date;
  add_entry(r, CMO_PMTINFO_PRINCIPAL, b.adjustment * b.prin_scale);
  b.adjustment_pending = false;
  push_front(b, r);
}

// One reported payment: its interest and principal (the change of the period's cumulative
// amounts since the payment before it), their sum and the balance after it.
void add_payment_record(detail_build &b, const cmo_hist_reported *e) {
  const int32_t date = payment_date(b, e->pmt_date);
  if (b.adjustment_pending && b.adjustment_date > date) add_adjustment_record(b);
  const bool has_interest = is_reported(e->vals[kInterestPaid]);
  const bool adjusted_here = b.adjustment_pending && b.adjustment_date == date;
  const bool has_principal = is_reported(e->vals[kPrincipalPaid]) || adjusted_here;
  if (!has_interest && !has_principal) return;
  b.any_reported = true;
  ocmotpmtp r = cm_get_ocmotpmtp(b.deal);
  r->date = date;
  double interest = 0.0, principal = 0.0;
  if (has_interest) {
    interest = (e->vals[kInterestPaid] - reported_or_zero(e->prev, kInterestPaid)) * b.int_scale;
    add_entry(r, CMO_PMTINFO_INTEREST, interest);
  }
  if (has_principal) {
    const double adj = adjusted_here ? b.adjustment : 0.0;
    principal = (adj + reported_or_zero(e, kPrincipalPaid) -
                 reported_or_zero(e->prev, kPrincipalPaid)) *
                b.prin_scale;
    add_entry(r, CMO_PMTINFO_PRINCIPAL, principal);
    if (adjusted_here) b.adjustment_pending = false;
  }
  add_entry(r, CMO_PMTINFO_PRIN_AND_INT, interest + principal);
  add_balance(b, r);
  b.balance += principal;
  push_front(b, r);
}

// A period with no reported payment but a reduction on a date of its own: the regular payment on
// the period's date beside the reduction's, in date order.
void add_regular_record(detail_build &b, int32_t paydate) {
  ocmotpmtp r = cm_get_ocmotpmtp(b.deal);
  r->date = paydate;
  const double principal = b.rec[DSKIOFLD_PRINCIPAL] - b.adjustment;
  add_entry(r, CMO_PMTINFO_PRINCIPAL, principal * b.prin_scale);
  add_entry(r, CMO_PMTINFO_PRIN_AND_INT, b.rec[DSKIOFLD_INTEREST] + principal);
  add_balance(b, r);
  if (paydate < b.adjustment_date) {
    push_front(b, r);
  } else {
    r->next = b.head->next;
    b.head->next = r;
    ++b.count;
  }
}

// The factor that brings reported amounts, given at the update's reduced original balance, to
// the balance the records stand at; false after the fatal error of a tranche whose blocks reduce
// differently.
bool pbbr_factor(const detail_build &b, double *factor) {
  *factor = 1.0;
  if (b.t->t_pbbr_kind == 0) return true;
  if (b.t->t_pbbr_kind == 2) {
    cmoerrp e = cm_thread_get_cmoerrp(b.deal);
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, CMO_MSG_PMTINFO_PBBR_KIND, b.deal->deal_name.c_str(),
                  cm_longname(&b.t->t_name));
    cm_errdie(b.deal, 0, nullptr, e->msgbuf, "", "");
    return false;
  }
  const block *first = cm_tr_first_block(b.deal, b.t);
  if (!first) return true;
  if (const pbbr *cdu = first->b_pbbr_cdu) {
    const pbbr *prev = first->b_pbbr_cdu_prev;
    if (cdu->pbbr_timing == 0) {
      if (cdu->pbbr_ratio > 0.0) *factor /= cdu->pbbr_ratio;
    } else if (prev && prev->pbbr_ratio > 0.0) {
      *factor /= prev->pbbr_ratio;
    }
  }
  const pbbr *applied = first->b_pbbr_applied;
  if (applied && applied->pbbr_balance > 0.0) *factor *= applied->pbbr_ratio;
  return true;
}

bool scale_amounts(const detail_build &b, int32_t flags) {
  if (flags & CMO_UTILMB_WHOLE) return true;
  double factor = 1.0;
  if (!pbbr_factor(b, &factor)) return false;
  if (factor == 1.0) return true;
  for (ocmotpmtp r = b.head; r; r = r->next)
    for (int32_t i = 0; i < r->count; ++i)
      if (r->amounts[i] != 0.0) r->amounts[i] *= factor;
  return true;
}

// The list of the block's entries, made (or its earlier entries cleared) on its first use.
std::vector<ocmotpmtp> &period_lists(cmop deal, int32_t k) {
  cmo_stats_fields &s = deal->stats;
  if (!s.pmtinfo_present) {
    const size_t n = std::max(s.stats_vpaydates.size(), static_cast<size_t>(k) + 1);
    s.util_pmtinfo.assign(n, nullptr);
    s.pmtinfo_present = 1;
  }
  if (static_cast<size_t>(k) >= s.util_pmtinfo.size()) s.util_pmtinfo.resize(k + 1, nullptr);
  return s.util_pmtinfo;
}

} // namespace

ocmotpmtp cm_get_ocmotpmtp(cmop deal) {
  cmo_stats_fields &s = deal->stats;
  ocmotpmtp r = s.ocmotpmt_free;
  if (r) {
    s.ocmotpmt_free = r->pool_next;
    if (s.ocmotpmt_free) s.ocmotpmt_free->pool_tail = r->pool_tail;
    r->next = nullptr;
    r->date = r->count = 0;
  } else {
    s.ocmotpmt_store.push_back(std::make_unique<ocmotpmt>());
    r = s.ocmotpmt_store.back().get();
  }
  r->pool_tail = s.ocmotpmt_active ? s.ocmotpmt_active->pool_tail : r;
  r->pool_next = s.ocmotpmt_active;
  s.ocmotpmt_active = r;
  return r;
}

void cm_free_active_ocmotpmts(cmop deal) {
  cmo_stats_fields &s = deal->stats;
  ocmotpmtp active = s.ocmotpmt_active;
  if (!active) return;
  if (!s.ocmotpmt_free) {
    s.ocmotpmt_free = active;
  } else {
    s.ocmotpmt_free->pool_tail->pool_next = active;
    s.ocmotpmt_free->pool_tail = active->pool_tail;
  }
  s.ocmotpmt_active = nullptr;
}

bool cm_setup_util_vaddl_pmt_info(cmop deal, trp t, int32_t k, int32_t p, const double *rec,
                                  double prin_scale, double int_scale, int32_t flags,
                                  double adjustment, int32_t adjustment_date) {
  cmo_stats_fields &s = deal->stats;
  if (s.pmtinfo_present && k < static_cast<int32_t>(s.util_pmtinfo.size()))
    s.util_pmtinfo[k] = nullptr;
  // The reported store is kept by deal period: an update file's reported payments go in at the
  // period of its date (cm_cdu_date_to_curper), so period p reads entry p, and a period before 0
  // has none. (Counting from the first history month would index it hist_months + (p -
  // init_start_uservect_per); this store does not start there.) Neither present-value sub-run
  // carries detail; of the two only the class one exists here: a pool's present value is computed
  // on its stream, with no nested projection and so no run mode of its own to test.
  if (p < 0 || p >= deal->clock.startper || deal->run.class_pv_mode == CMO_UTILMB_CLASS_PV_MODE)
    return true;
  const cmo_hist_reported *reported =
      p < t->t_nhist_vreported && t->t_hist_vreported ? &t->t_hist_vreported[p] : nullptr;
  const int32_t paydate = k < static_cast<int32_t>(s.stats_vpaydates.size())
                              ? s.stats_vpaydates[k]
                              : cm_tr_coupdate(deal, t->t_trno, k, 1);
  const bool pending = adjustment != 0.0 && adjustment_date != paydate;
  if (!pending && !(reported && reported->prev)) return true;
  std::vector<ocmotpmtp> &lists = period_lists(deal, k);
  detail_build b{deal,    t,       k,      rec, prin_scale, int_scale, adjustment, adjustment_date,
                 pending, rec[DSKIOFLD_BALANCE], nullptr, 0, false};
  for (const cmo_hist_reported *e = reported; e; e = e->prev) add_payment_record(b, e);
  if (b.adjustment_pending) add_adjustment_record(b);
  if (!b.any_reported && b.count == 1) add_regular_record(b, paydate);
  if (!scale_amounts(b, flags)) return false;
  // A period has payment detail only when it was paid in two or more.
  lists[k] = b.count >= 2 ? b.head : nullptr;
  return true;
}
