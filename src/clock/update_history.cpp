// The update history of a deal (see clock/update_history.h).
#include "clock/update_history.h"

#include <algorithm>
#include <iterator>

#include "clock/deal_clock.h"
#include "clock/reported_history.h"
#include "clock/tranche_balances.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/cdu_shadow.h"
#include "deal/items/pools.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/tranche_store_fields.h"
#include "deal/runstate/engine_services.h"
#include "util/alloc.h"
#include "util/calendar.h"

const char CMO_MSG_PARTIAL_CDU_REFUSED[] =
    "For deal %.200s the PARTIAL update file of %04d leaves out group %d ";

namespace {

// The rating texts of a vector of n slots; empty when the tranche has no such vector.
std::vector<std::string> copy_ratings(char **v, int32_t n) {
  std::vector<std::string> out;
  if (!v) return out;
  for (int32_t i = 0; i < n; ++i) out.emplace_back(v[i] ? v[i] : "");
  return out;
}

// Puts the saved texts back into the tranche's vector: slots beyond the saved ones, and every
// slot when none were saved, hold no rating.
void restore_ratings(cmop deal, char **v, int32_t n, const std::vector<std::string> &saved) {
  if (!v) return;
  for (int32_t i = 0; i < n; ++i) {
    orvexsys_free(v[i], 0, cmo_ctx(deal));
    v[i] = nullptr;
    const size_t k = static_cast<size_t>(i);
    if (k < saved.size() && !saved[k].empty())
      v[i] = orvexsys_cpymalloc(saved[k].c_str(), cmo_ctx(deal));
  }
}

void restore_dates(int32_t *v, int32_t n, const std::vector<int32_t> &saved) {
  if (!v) return;
  for (int32_t i = 0; i < n; ++i) v[i] = static_cast<size_t>(i) < saved.size() ? saved[i] : 0;
}

// The plain update-file values, copied field by field by name: the shadow record gives its
// fields the tranche's names, so one copy serves both ways (tranche to shadow, shadow back).
template <typename From, typename To> void copy_update_values(const From &from, To &to) {
  to.t_bal = from.t_bal;
  to.t_bal_cdu = from.t_bal_cdu;
  to.t_factor = from.t_factor;
  to.t_coupon = from.t_coupon;
  to.t_coupon2 = from.t_coupon2;
  to.t_rep_coupon = from.t_rep_coupon;
  to.t_rep_balance = from.t_rep_balance;
  std::copy(std::begin(from.t_reported), std::end(from.t_reported), to.t_reported);
  to.t_pmt_date = from.t_pmt_date;
  to.t_has_pmt_date = from.t_has_pmt_date;
  std::copy(std::begin(from.t_dist), std::end(from.t_dist), to.t_dist);
  to.t_dist_version = from.t_dist_version;
  to.t_has_dist = from.t_has_dist;
  to.t_factor_date = from.t_factor_date;
  to.t_py_basis_cdu = from.t_py_basis_cdu;
  to.t_py_basis_prev = from.t_py_basis_prev;
  to.t_reported_paid_amt = from.t_reported_paid_amt;
}

void save_shadow(const tranche &t, cmo_cdu_shadow &s) {
  copy_update_values(t, s);
  s.t_cdu_ratings = copy_ratings(t.t_cdu_ratings, t.t_nrating_slots);
  s.t_paydate_ratings = copy_ratings(t.t_paydate_ratings, t.t_nrating_slots);
  s.t_cdu_rating_dates.clear();
  if (t.t_cdu_rating_dates)
    s.t_cdu_rating_dates.assign(t.t_cdu_rating_dates, t.t_cdu_rating_dates + t.t_nrating_slots);
}

void restore_shadow(cmop deal, tranche &t, const cmo_cdu_shadow &s) {
  copy_update_values(s, t);
  restore_ratings(deal, t.t_cdu_ratings, t.t_nrating_slots, s.t_cdu_ratings);
  restore_ratings(deal, t.t_paydate_ratings, t.t_nrating_slots, s.t_paydate_ratings);
  restore_dates(t.t_cdu_rating_dates, t.t_nrating_slots, s.t_cdu_rating_dates);
}

// The services of the deal: its own, else its top deal's, else the engine's.
const cm_history_services *services(cmop deal) {
  if (deal->clock.hist_services) return deal->clock.hist_services;
  if (deal->matriarch && deal->matriarch->clock.hist_services)
    return deal->matriarch->clock.hist_services;
  return cm_engine_services_table().history;
}

// The history entry of the update month: its place among the history months, then the latest
// update; -1 for any other month.
int32_t hist_entry(const cmo_clock &c, int32_t cdu_date) {
  const auto &dates = c.hist_cdu_dates;
  for (size_t i = 0; i < dates.size(); ++i)
    if (dates[i] == cdu_date) return static_cast<int32_t>(i);
  return cdu_date == c.latest_cdu_date ? static_cast<int32_t>(dates.size()) : -1;
}

// The tranche's balance at the update being stepped: its share of its blocks' balances, the
// notional blocks apart (the update files set the blocks, not the tranches); a tranche without
// blocks keeps the balance it was given.
double principal_balance(const tranche &t) {
  if (!t.t_blocks) return t.t_bal;
  double sum = 0.0;
  for (const trblk *link = t.t_blocks; link; link = link->next)
    if (link->blk && !link->blk->blk_notional) sum += link->blk->blk_curbal * link->prin_share;
  return sum;
}

// The tranche's share of the balances of its notional blocks.
double notional_balance(const tranche &t) {
  double sum = 0.0;
  for (const trblk *link = t.t_blocks; link; link = link->next)
    if (link->blk && link->blk->blk_notional) sum += link->blk->blk_curbal * link->prin_share;
  return sum;
}

// Fields of the tranche period record (the store's layout) that a history entry knows.
constexpr size_t kRecPrincipal = 0, kRecInterest = 1, kRecCashflow = 2, kRecBalance = 3,
                 kRecNotionalBal = 11, kRecPyBasisBal = 91;

// The entry's saved period record: the balances and price/yield basis of the update and the
// payments it reported. Other fields are left as they stand, so that a tax present value
// already found for the entry survives a second save of the same update.
void save_hist_record(trp t, int32_t e) {
  const size_t first = static_cast<size_t>(e) * CMO_DSKIO_NFLDS;
  if (t->t_hist_recs.size() < first + CMO_DSKIO_NFLDS) return;
  double *rec = t->t_hist_recs.data() + first;
  rec[kRecBalance] = t->t_hist_bals[3 * e];
  rec[kRecNotionalBal] = t->t_hist_bals[3 * e + 1];
  rec[kRecPyBasisBal] = t->t_hist_bals[3 * e + 2];
  const auto paid = [&](int32_t which) {
    const double v = t->t_reported[which];
    return v == CMO_NOT_REPORTED ? 0.0 : v;
  };
  rec[kRecPrincipal] = paid(1);
  rec[kRecInterest] = paid(0);
  rec[kRecCashflow] = rec[kRecPrincipal] + rec[kRecInterest];
}

bool reported_any(const tranche &t) {
  for (double v : t.t_reported)
    if (v != CMO_NOT_REPORTED) return true;
  return false;
}

} // namespace

void cm_save_restore_cdu_info(cmop deal, int32_t slot, int32_t restore) {
  if (slot < 0 || slot >= CMO_N_CDU_SHADOWS) return;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    cmo_cdu_shadow *&shadow = t->t_cdu_shadows[slot];
    if (restore) {
      if (shadow) restore_shadow(deal, *t, *shadow);
      continue;
    }
    if (!shadow) shadow = cmo_alloc_record<cmo_cdu_shadow>(deal);
    if (shadow) save_shadow(*t, *shadow);
  }
}

int32_t cm_save_hist_tr_info(cmop deal, trp t) {
  cmo_clock &c = deal->clock;
  const int32_t first = c.hist_cdu_dates.empty() ? c.latest_cdu_date : c.hist_cdu_dates.front();
  c.cdu_hist_months = first ? modiff_yyyymmdd(c.cdu_date, first) : 0;
  cm_alloc_hist_pmts(deal, t);
  const int32_t e = hist_entry(c, c.cdu_date);
  if (e >= 0 && e < t->t_nhist_entries) {
    t->t_hist_bals[3 * e] = principal_balance(*t);
    t->t_hist_bals[3 * e + 1] = notional_balance(*t);
    t->t_hist_bals[3 * e + 2] = t->t_py_basis;
    t->t_hist_dist[e] = t->t_has_dist;
    save_hist_record(t, e);
  }
  // Reported payments are kept by period, which needs the clock's anchor.
  if (reported_any(*t) && c.curper_anchor_date) {
    const double values[6] = {t->t_reported[0], t->t_reported[1], t->t_reported[2],
                              t->t_reported[3], t->t_reported[4], t->t_pmt_date};
    cm_fill_t_hist_vreported(deal, t, cm_cdu_date_to_curper(deal, c.cdu_date), values, 0);
  }
  return c.cdu_hist_months;
}

void cm_save_hist_deal_info(cmop deal) {
  cmo_clock &c = deal->clock;
  if (!c.latest_cdu_date || c.cdu_date != c.latest_cdu_date) return;
  cm_keep_latest_cdu_bals(deal);
  const cm_history_services *s = services(deal);
  if (!s || !s->calc_excess_interest) {
    cm_not_supported(deal, "Service", "cm_calc_excess_interest");
    return;
  }
  s->calc_excess_interest(deal);
  if (!s->set_tranche_credit_support) {
    cm_not_supported(deal, "Service", "cm_set_tranche_credit_support");
    return;
  }
  s->set_tranche_credit_support(deal, 4);
  if (deal->parent || !deal->altu || !deal->altu->altu_run_taxable_cf) return;
  if (!s->calc_missing_cdu_taxpv) {
    cm_not_supported(deal, "Service", "cm_calc_missing_cdu_taxpv");
    return;
  }
  for (size_t i = 0; i <= c.hist_cdu_dates.size(); ++i) {
    const int32_t date = i < c.hist_cdu_dates.size() ? c.hist_cdu_dates[i] : c.latest_cdu_date;
    s->calc_missing_cdu_taxpv(deal, date, static_cast<int32_t>(i));
  }
}

void cm_accept_partial_latest_cdu(cmop deal) {
  cmo_clock &c = deal->clock;
  const cmo_cdu_frame &f = deal->hdr.cdu;
  c.latest_cdu_partial = f.partial;
  c.partial_cdu_groups.assign(f.partial_groups, f.partial_groups + f.n_partial_groups);
  c.partial_cdu_state = CMO_PARTIAL_CDU_NONE;
  if (!f.partial) return;
  for (int32_t g = 1; g <= deal->top_groupno; ++g) {
    if (!deal->v_groups || !deal->v_groups[g]) continue;
    bool carried = false;
    for (int32_t p : c.partial_cdu_groups) carried = carried || p == g;
    if (carried) continue;
    c.partial_cdu_state = CMO_PARTIAL_CDU_REFUSED;
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PARTIAL_CDU_REFUSED, deal->deal_name.c_str(),
               conv_yyyymmdd_to_yymm(c.latest_cdu_date), g);
    return;
  }
  c.partial_cdu_state = CMO_PARTIAL_CDU_ACCEPTED;
}

int32_t cm_determine_settle_date(cmop deal) {
  if (deal->clock.settle_from_request && deal->bond_settle_date)
    deal->settle_date = deal->bond_settle_date;
  else if (deal->hdr.deal_file_settle_date)
    deal->settle_date = deal->hdr.deal_file_settle_date;
  return deal->settle_date;
}

void cm_alter_pi_origbal(cmop deal, pool *pip, double origbal) {
  auto &altered = deal->coll.altered_origbals;
  bool kept = false;
  for (const auto &entry : altered) kept = kept || entry.first == pip;
  if (!kept) altered.emplace_back(pip, pip->pi_origbal);
  pip->pi_origbal = origbal;
  deal->coll.origbals_altered = 1;
}

void cm_reset_altered_pi_origbals(cmop deal) {
  for (const auto &[pip, origbal] : deal->coll.altered_origbals) pip->pi_origbal = origbal;
  deal->coll.altered_origbals.clear();
  deal->coll.origbals_altered = 0;
}

void cm_reset_collat_to_step_parse(cmop deal, int32_t) {
  for (cmop d = deal->matriarch ? deal->matriarch : deal; d; d = d->next_in_tree)
    cm_reset_altered_pi_origbals(d);
}

int32_t cm_latest_update_date(const cmo *deal) {
  return deal->clock.latest_cdu_date ? deal->clock.latest_cdu_date : deal->clock.base_cdu_date;
}
