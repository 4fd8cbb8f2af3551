// The servicing sums of a pool cluster (see collateral/clustering/servicing_sums.h).
#include "collateral/clustering/servicing_sums.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "collateral/clustering/cluster_unbuilt.h"
#include "collateral/clustering/loanval_sums.h"
#include "collateral/clustering/servicing_keys.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/serv_formulas.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/features/payment_stages.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"

namespace {

// A representative's balance smaller than this in absolute value is taken as 0, which switches off
// the averages.
constexpr double kZeroBalance = 0.0005;
// At or below this interest share the fee rates are set to 0 instead of being divided by it.
constexpr double kNoInterestPct = 1e-15;
constexpr int32_t kMonthly = 12;

// The part of a member's record whose sums are not built yet, or NULL.
const char *unbuilt_part(const cmpiserv *s) {
  if (const char *what = cm_cluster_amort_unbuilt(s)) return what;
  if (s->cmpiserv_pistlp) return cm_cluster_stl_unbuilt(s->cmpiserv_pistlp);
  return nullptr;
}

// True when an unbuilt part stopped the member (an error trap took the error and the caller
// goes on without its sums).
bool refuse_unbuilt(cmop deal, const cmpiserv *s) {
  // The true result makes the caller drop the whole member before any sum is touched, so no member
  // is left half added.
  const char *what = unbuilt_part(s);
  if (!what) return false;
  cm_cluster_unbuilt(deal, what);
  return true;
}

// The cluster gets its own object, so handing it to the representative later leaves the member's
// record as it was.
template <typename T> std::unique_ptr<T> copy_of(const std::unique_ptr<T> &from) {
  return from ? std::make_unique<T>(*from) : nullptr;
}

std::unique_ptr<daycount> reduced_copy(const std::unique_ptr<daycount> &from) {
  return cm_cluster_set_pclp_piserv_daycountp(from.get());
}

// Runs once, when the sums are made, so later members never change these values. The first member
// here is the first one with a record that was not refused, which need not be the first pool of
// the cluster.
void first_member_copies(const cmpiserv *s, pcl_servicing *ps) {
  ps->ps_pmts_per_year = s->cmpiserv_pmts_per_year;
  ps->ps_freqmos = s->cmpiserv_freqmos;
  ps->ps_mast_bdconv = s->cmpiserv_mast_bdconv;
  for (int i = 0; i < 3; ++i) ps->ps_deal_words[i] = s->cmpiserv_deal_words[i];
  ps->ps_daycount_mast = reduced_copy(s->cmpiserv_daycount_mast);
  ps->ps_daycount = reduced_copy(s->cmpiserv_daycount);
  ps->ps_daycount_servfee = reduced_copy(s->cmpiserv_daycount_servfee);
  ps->ps_businessday = copy_of(s->cmpiserv_businessday);
  ps->ps_businessday2 = copy_of(s->cmpiserv_businessday2);
  // An empty slot still adds an entry, because hand_over_formulas matches texts to slots by
  // position.
  for (exprp cmpiserv::*slot : cm_serv_formula_slots())
    ps->ps_formula_texts.emplace_back(s->*slot ? s->*slot : "");
}

// The amount formulas that every member pays on its own: a constant one is owed once per member.
bool is_amount_formula(exprp cmpiserv::*slot) {
  return slot == &cmpiserv::cmpiserv_expr_curpmt || slot == &cmpiserv::cmpiserv_expr_addl_pmt ||
         slot == &cmpiserv::cmpiserv_expr_addl_balred;
}

// The representative's formula of the slot, parsed from the first member's text.
exprp cluster_formula(cmop deal, const pcl *acc, exprp cmpiserv::*slot, const std::string &text,
                      pool *rep) {
  // The parsed formula is returned as it is for a single member, for a slot that is not an amount,
  // or when it is not constant; a failed parse returns null.
  exprp expr = cm_pars_expr_str(deal, text.c_str());
  if (!expr || acc->pcl_npools <= 1 || !is_amount_formula(slot) || !expr_is_constant(expr))
    return expr;
  // The value must be read before the expression is freed, and the total is then parsed as a new
  // formula. Three members with a constant 250 give the text "(750.000000);".
  const double value = cm_eval_pool_expr_collatper(deal, rep, nullptr, expr, -1);
  free_expr_unlink(expr);
  char total[64];
  std::snprintf(total, sizeof total, "(%f);", value * acc->pcl_npools);
  return cm_pars_expr_str(deal, total);
}

void hand_over_formulas(cmop deal, const pcl *acc, pool *rep, cmpiserv *s) {
  const auto slots = cm_serv_formula_slots();
  const std::vector<std::string> &texts = acc->pcl_serv->ps_formula_texts;
  for (size_t i = 0; i < slots.size() && i < texts.size(); ++i) {
    // A slot for which the first member had no text keeps whatever formula the representative
    // already has.
    if (texts[i].empty()) continue;
    free_expr_slot(s->*slots[i]);
    s->*slots[i] = cluster_formula(deal, acc, slots[i], texts[i], rep);
  }
}

// A member in arrears (a positive current balance of arrears) adds its three amounts and may
// lengthen the arrears' term.
void arrearage_sums(cmop deal, const cmpiserv_arrearage *a, pcl_servicing *ps) {
  // A member not in arrears returns before the record is made, so a null ps_arrearage at the
  // hand-over means that no member was in arrears.
  if (!a || a->arr_curbal <= 0.0) return;
  if (!ps->ps_arrearage) {
    ps->ps_arrearage = cmo_alloc_record<cmpiserv_arrearage>(deal);
    if (!ps->ps_arrearage) return;
  }
  cmpiserv_arrearage *sum = ps->ps_arrearage;
  sum->arr_curbal += a->arr_curbal;
  sum->arr_curpmt += a->arr_curpmt;
  sum->arr_orig_pi += a->arr_orig_pi;
  // The term is the longest and not a sum: members with 12 and 30 months left give 30.
  sum->arr_remterm = std::max(sum->arr_remterm, a->arr_remterm);
}

void forbearance_sums(const cmpiserv *s, pcl_servicing *ps) {
  // Without a treatment and an amount, the member's loss and non-performing balance fields are not
  // added either.
  if (s->serv_forb_treatment == 0 && s->serv_forb_amount == 0.0) return;
  // Joined bit by bit, so treatments 1 and 2 give 3, and a repeated treatment changes nothing.
  ps->ps_forb_treatment |= s->serv_forb_treatment;
  ps->ps_forb_amount += s->serv_forb_amount;
  ps->ps_forb_loss += s->serv_forb_loss;
  ps->ps_forb_nonpbal += s->serv_forb_nonpbal;
}

// The representative's months to its next payment, n, the rounded mean of its members'. A loan
// paying less often than monthly has its remaining term moved so that its next payment falls n
// months away (not while the weighted-average pools are built: those keep the deal's terms).
void next_payment(cmop deal, const pcl_servicing *ps, double Wb, pool *rep) {
  // The caller must make sure that Wb and the payments per year are above 0, as both are divisors
  // here. Weights of 100 at 1 month and 300 at 3 months give 1000 / 400 = 2.5, which lround takes
  // to 3.
  const int32_t n = static_cast<int32_t>(std::lround(ps->ps_nextpay_sum / Wb));
  const int32_t p = std::max(kMonthly / ps->ps_pmts_per_year, 1);
  // The months are stored only when they go beyond one interval: for a quarterly cluster p is 3,
  // so 5 is stored and 3 is not.
  if (n > p) rep->pi_cmpiservp->cmpiserv_nextpay_mos = n;
  if (ps->ps_pmts_per_year != kMonthly && !deal->clus.wavg_in_progress)
    cmo_adjust_remterm_by_nextpay(deal, rep, nullptr, n, p, 0);
}

void hand_over_forbearance(const pcl_servicing *ps, cmpiserv *s) {
  // The same test as for a member: with nothing collected, the representative's own forbearance
  // fields stay untouched.
  if (ps->ps_forb_treatment == 0 && ps->ps_forb_amount == 0.0) return;
  s->serv_forb_treatment = ps->ps_forb_treatment;
  s->serv_forb_amount = ps->ps_forb_amount;
  s->serv_forb_loss = ps->ps_forb_loss;
  s->serv_forb_nonpbal = ps->ps_forb_nonpbal;
  s->serv_forb_factor = 1.0;
}

} // namespace

std::unique_ptr<daycount> cm_cluster_set_pclp_piserv_daycountp(const daycount *dc) {
  if (!dc) return nullptr;
  auto copy = std::make_unique<daycount>();
  // The method goes through cm_cluster_daycount_kind, so the copy and that function can't
  // disagree. Only the method and the bond are carried over; the other fields keep their defaults.
  copy->method = cm_cluster_daycount_kind(dc);
  copy->bond = dc->bond;
  return copy;
}

int8_t cm_cluster_daycount_kind(const daycount *dc) {
  if (!dc) return 0;
  if (dc->method == DC_VECTOR) return DC_30360;
  return static_cast<int8_t>(dc->method);
}

bool cm_cluster_top_has_handle(const cmo *deal) {
  // The handle is looked up on the matriarch when there is one, otherwise on the deal itself.
  const cmo *top = deal->matriarch ? deal->matriarch : deal;
  return top->ocmop != nullptr;
}

// A member without a record, or a refused one, adds nothing at all, not even to ps_bal or the loan
// values. The sums stay plain totals until cm_cluster_waccum_piserv divides them by the
// representative's balance.
void cmo_cluster_accum_pclp_piserv(cmop deal, const pool *pip, pclp acc, double w) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s || !cm_cluster_top_has_handle(deal) || refuse_unbuilt(deal, s)) return;
  if (!acc->pcl_serv) {
    acc->pcl_serv = cmo_alloc_record<pcl_servicing>(deal);
    if (!acc->pcl_serv) return;
    first_member_copies(s, acc->pcl_serv);
  }
  pcl_servicing *ps = acc->pcl_serv;
  // The fee rate is weighted by the interest share as well as by w, and both are divided out at
  // the hand-over. Rates 0.2 and 0.4 with shares 1 and 0.5 and weights 100 and 300 sum to 20 + 60
  // = 80; over a balance of 400 and a share of 0.625 that gives 0.32.
  ps->ps_fee_sums[0] += s->cmpiserv_master_serv * pip->pi_int_pct * w;
  ps->ps_fee_sums[1] += s->cmpiserv_trustee * pip->pi_int_pct * w;
  ps->ps_bal += w;
  ps->ps_nextpay_sum += static_cast<float>(w * cm_cluster_months_to_pay(pip));
  ps->ps_flags |= s->cmpiserv_flags;
  cm_cluster_accum_amort(deal, pip, ps->ps_amort, w);
  arrearage_sums(deal, s->cmpiserv_arrearagep, ps);
  forbearance_sums(s, ps);
  if (s->cmpiserv_pistlp) {
    if (!ps->pcl_stl) ps->pcl_stl = std::make_unique<pcl_stl_sums>();
    cm_cluster_accum_pistl(s->cmpiserv_pistlp, w, *ps->pcl_stl);
  }
  if (s->cmpiserv_pirmlp) {
    if (!ps->pcl_rml) ps->pcl_rml = std::make_unique<pcl_rml_sums>();
    cm_cluster_accum_pirml(s->cmpiserv_pirmlp, w, *ps->pcl_rml);
    cm_cluster_accum_pirml_max_claim_amt(s->cmpiserv_pirmlp, w, *ps->pcl_rml);
  }
  cm_cluster_accum_loanvals(deal, pip, w, acc);
}

// Call this once per accumulator, after the last member: it moves the day counts, conventions and
// arrears out, and a second call would put empty ones into the representative.
void cm_cluster_waccum_piserv(cmop deal, pclp acc, pool *rep) {
  pcl_servicing *ps = acc->pcl_serv;
  if (!ps || !cm_cluster_top_has_handle(deal)) return;
  cm_malloc_piservp(deal, rep);
  cmpiserv *s = rep->pi_cmpiservp;
  if (!s) return;
  // The record now carries the members' terms, so cm_cluster_serv_presence_key must not count it
  // as one made by seasoning alone.
  s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  // A negative balance beyond the limit stays negative, and the tests for Wb > 0 then skip the
  // averages as they do for 0.
  const double Wb = std::fabs(rep->pi_curbal) < kZeroBalance ? 0.0 : rep->pi_curbal;
  if (Wb > 0.0) {
    const double io = rep->pi_int_pct;
    s->cmpiserv_master_serv = io <= kNoInterestPct ? 0.0 : ps->ps_fee_sums[0] / Wb / io;
    s->cmpiserv_trustee = io <= kNoInterestPct ? 0.0 : ps->ps_fee_sums[1] / Wb / io;
  }
  s->cmpiserv_daycount_mast = std::move(ps->ps_daycount_mast);
  s->cmpiserv_daycount = std::move(ps->ps_daycount);
  s->cmpiserv_daycount_servfee = std::move(ps->ps_daycount_servfee);
  s->cmpiserv_businessday = std::move(ps->ps_businessday);
  s->cmpiserv_businessday2 = std::move(ps->ps_businessday2);
  s->cmpiserv_pmts_per_year = ps->ps_pmts_per_year;
  s->cmpiserv_freqmos = ps->ps_freqmos;
  s->cmpiserv_mast_bdconv = ps->ps_mast_bdconv;
  for (int i = 0; i < 3; ++i) s->cmpiserv_deal_words[i] = ps->ps_deal_words[i];
  // Joined to the flags the representative already has, so a mark set on either side survives.
  s->cmpiserv_flags |= ps->ps_flags;
  hand_over_formulas(deal, acc, rep, s);
  // True for a single member, or when no difference in amortisation was noted among several.
  const bool one_type = !acc->pcl_amort_differs || acc->pcl_npools == 1;
  cm_cluster_waccum_amort(deal, ps->ps_amort, rep, s, Wb, one_type);
  if (ps->ps_arrearage) {
    // The representative's earlier arrears are released before the pointer is replaced. Nulling
    // the accumulator's pointer afterwards keeps cm_free_cluster_serv from releasing the same
    // record again.
    cmo_release(deal, s->cmpiserv_arrearagep);
    s->cmpiserv_arrearagep = ps->ps_arrearage;
    ps->ps_arrearage = nullptr;
  }
  hand_over_forbearance(ps, s);
  if (ps->pcl_rml) cm_cluster_waccum_pirml(deal, *ps->pcl_rml, Wb, rep);
  cm_cluster_waccum_loanvals(deal, acc, Wb, rep);
  // These tests protect the two divisions in next_payment; a sum of 0 means there are no months to
  // hand over.
  if (Wb > 0.0 && ps->ps_nextpay_sum != 0.0f && ps->ps_pmts_per_year > 0)
    next_payment(deal, ps, Wb, rep);
  // Last: the student loan's status changes are checked against the remaining term settled above.
  if (ps->pcl_stl) cm_cluster_waccum_pistl(deal, *ps->pcl_stl, Wb, rep);
}

void cm_free_cluster_serv(cmop deal, pcl_servicing *&slot) {
  if (slot) {
    // Whatever was not handed over is released first, because the pointers to it are lost once the
    // record itself is freed.
    cm_cluster_free_amort(deal, slot->ps_amort);
    cmo_release(deal, slot->ps_arrearage);
  }
  cmo_free_record(deal, slot);
}
