// The run-state heads of a deal-state snapshot (see deal/runstate/snapshot_heads.h).
//
// Each kind of record has one visitor that names its run-state fields in order; the same visitor
// freezes (fields to stream) and thaws (stream to fields), so that the two never disagree. A
// field is a plain value or a std::vector of them (its length goes first). References that a
// run moves along the record's own lists (the current stage, the applied schedule entries) are
// kept as they are; owned buffers are not part of a head.
#include "deal/runstate/snapshot_heads.h"

#include <cstring>
#include <type_traits>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "deal/items/hedges.h"
#include "deal/items/optredeem.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/runstate/snapshots.h"

namespace {

template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};

// Copies fields into the stream (Freeze) or back out of it. A thaw that meets the stream's end
// leaves the remaining fields as they are and marks the copier spent.
template <bool Freeze> struct copier {
  cmcpy_stream &s;
  bool spent = false;

  template <class T> void operator()(T &field) {
    if constexpr (is_vector<T>::value) {
      uint64_t n = field.size();
      (*this)(n);
      if constexpr (!Freeze) {
        if (spent) return;
        field.resize(n);
      }
      for (auto &e : field) (*this)(e);
    } else {
      static_assert(std::is_trivially_copyable_v<T>);
      if constexpr (std::is_class_v<T>) {
        // A record goes through a whole copy of its own: a base part may share its tail padding
        // with the fields of the record that derives from it, which its bytes must not touch.
        T whole = field;
        bytes(whole);
        if constexpr (!Freeze)
          if (!spent) field = whole;
      } else {
        bytes(field);
      }
    }
  }

  // The stream keeps its room from one freeze to the next; a freeze grows it only while the
  // deal's heads outgrow it.
  template <class T> void bytes(T &v) {
    if constexpr (Freeze) {
      if (s.used + sizeof v > s.bytes.size()) s.bytes.resize(2 * s.bytes.size() + sizeof v);
      std::memcpy(s.bytes.data() + s.used, &v, sizeof v);
      s.used += sizeof v;
    } else {
      if (spent || s.at + sizeof v > s.used) {
        spent = true;
        return;
      }
      std::memcpy(&v, s.bytes.data() + s.at, sizeof v);
      s.at += sizeof v;
    }
  }
};

// The tranche: the posting's period state, its balance and factor, and the paid-down and
// entitlement markers of the run.
template <class F> void tranche_head(tranche &t, F &f) {
  f(static_cast<cmo_tranche_post &>(t));
  f(t.t_bal), f(t.t_factor), f(t.t_coupon), f(t.t_coupon2), f(t.t_py_basis), f(t.t_py_basis_prev);
  f(t.t_pd_with_bal), f(t.t_pd_with_bal2), f(t.t_pdwhen_per), f(t.t_entitled_per);
  f(t.t_reported_paid_amt), f(t.t_refi_share), f(t.t_sameas_rec);
}

// The block: its pay and interest state, balances, coupons, shortfalls, writedowns, the stage in
// force and the dates that its payments move.
template <class F> void block_head(block &b, F &f) {
  f(static_cast<cmo_block_pay &>(b)), f(static_cast<cmo_block_interest &>(b));
  f(b.blk_curbal), f(b.blk_accrual), f(b.blk_int_paid), f(b.blk_prin_paid);
  f(b.blk_from_accrual), f(b.blk_cash), f(b.blk_accrue_rate), f(b.blk_notional_bal);
  f(b.blk_curcpn), f(b.blk_first_coupon), f(b.blk_prev_cpn), f(b.blk_prev_cpn2);
  f(b.blk_accum_shortfall), f(b.blk_begbal), f(b.blk_wdbal), f(b.blk_writedown);
  f(b.blk_period_int), f(b.blk_cpncap_short), f(b.blk_paid_down), f(b.blk_wdbalint_shortfall);
  f(b.blk_cur_shortfall), f(b.blk_cur_nsints), f(b.blk_has_cur_nsints), f(b.blk_nsis_open);
  f(b.blk_nsint_keep), f(b.blk_int_due), f(b.blk_princ_loss), f(b.blk_princshort_new);
  f(b.blk_princshort_accum), f(b.blk_shortfall_repaid), f(b.blk_shortfall_int);
  f(b.blk_alloc_flags), f(b.blk_alloc_level), f(b.blk_origbal), f(b.blk_factor);
  f(b.blk_known_coupon), f(b.blk_cur_stage), f(b.blk_cur_cpn), f(b.blk_cur_busday);
  f(b.blk_cur_freq), f(b.blk_accrual_busday_cur), f(b.blk_last_intpay_date);
  f(b.blk_cdu_next_paydate), f(b.blk_auw_cur), f(b.blk_auw_change_rep), f(b.blk_paid_by_rule);
  f(b.blk_princ_start_date), f(b.blk_intpay_when_val), f(b.blk_accr_bal), f(b.blk_princpmt_date);
  f(b.b_pbbr_cdu), f(b.b_pbbr_cdu_prev), f(b.b_pbbr_applied), f(b.blk_lagged_bal);
  // The declared stages' scenario states tell which of them have started.
  for (stage *s = &b.blk_base_stage; s; s = s->stage_next)
    f(s->stage_coupon), f(s->stage_fired), f(s->stage_fired_saved), f(s->stage_first_pay_per);
}

// The class: its allocations, account, aggregates and per-period work, payments and excess
// subordination.
template <class F> void class_head(cmo_class &c, F &f) {
  f(c.class_carried_shortfalls), f(c.class_balance), f(c.class_notional);
  f(c.class_alloc_princ), f(c.class_alloc_int), f(c.class_alloc_negam), f(c.class_negam_avail);
  f(c.class_ppen_paid), f(c.class_deferint_paid), f(c.class_wdbalint_due), f(c.class_princ_loss);
  f(c.class_compound_paid), f(c.class_top_in_progress), f(c.pv_calc_when_state);
  f(c.class_account), f(c.class_begbal), f(c.class_curbal), f(c.class_notional_bal);
  f(c.class_shortfall), f(c.class_support_origbal), f(c.class_support_curbal);
  f(c.class_support_notional_origbal), f(c.class_support_notional_curbal);
  f(c.class_support_shortfall_curbal), f(c.class_nosupp_origbal), f(c.class_nosupp_curbal);
  f(c.class_saved_support_curbal), f(c.class_promoted_support_origbal);
  f(c.class_promoted_support_curbal), f(c.class_writedown), f(c.class_support_basis_val);
  f(c.class_period), f(c.class_pay), f(c.class_excess);
}

template <class F> void optredeem_head(cmo_optredeem &o, F &f) {
  f(o.fst_date), f(o.trig_date), f(o.first_exec_date), f(o.exec_date);
  f(o.price_p_paid), f(o.price_i_paid), f(o.price_fee_paid);
}

template <class F> void schedule_head(cmo_sched &s, F &f) {
  f(s.s_lookup), f(s.s_jump_kind), f(s.sch_triggered), f(s.sch_trigger_kind);
  f(s.sch_shortfall), f(s.sch_subject_clause);
}

template <class F> void credit_head(cmo_credit &c, F &f) {
  f(c.cr_run_work), f(c.cr_ref_balance), f(c.cr_ref_total_payout), f(c.cr_run_more);
}

template <class F> void claim_head(cmo_claim_bucket &c, F &f) {
  f(c.cbt_deferred), f(c.cbt_deferred_int), f(c.cbt_new_claim), f(c.cbt_period_int);
  f(c.cbt_period_work), f(c.cbt_paid_old), f(c.cbt_paid_int), f(c.cbt_int_live);
}

template <class F> void hedge_leg_head(hleg &l, F &f) {
  f(l.hleg_state), f(l.hleg_paid), f(l.hleg_optpmt), f(l.hleg_amt), f(l.hleg_topay);
  f(l.hleg_shortfall), f(l.hleg_term_override);
}

// The trigger: its values with the period they were evaluated in, its effective code and
// sticky failure, and its miscellaneous values with their history.
template <class F> void trigger_head(cmo_trigger &t, F &f) {
  f(t.trig_testval), f(t.trig_targetval), f(t.trig_trigval), f(t.trig_last_per);
  f(t.trig_effective), f(t.trig_sticky_fail);
  for (cmo_miscval *m = t.trig_miscvals; m; m = m->mv_next) f(m->mv_value), f(m->mv_history);
}

template <class F> void expense_head(cmo_expense &e, F &f) {
  f(e.exp_due), f(e.exp_unpaid), f(e.exp_curamt), f(e.exp_paid);
}

// The deal head: the clock of the run, the month counter, calendar month and run flags of a
// payment-by-payment run, the period's collateral and reinvestment figures, the
// period run's state (markers, writedowns, expenses, reinvestment, triggers, redemptions), the
// rule interpreter's state (a JUMP test that held, the crossover date) and the class payments'
// state of the deal.
template <class F> void deal_head(cmop deal, F &f) {
  f(deal->curper), f(deal->curdate), f(deal->run.index_date);
  f(deal->pmt2pmt_month), f(deal->pmt2pmt_cal_month), f(deal->pmt2pmt_run_flags);
  f(deal->keep_paying_mark);
  f(deal->coll_cash_total), f(deal->reinv_income), f(deal->reinv_rates);
  cmo_clock &c = deal->clock;
  f(c.startper), f(c.endper), f(c.settle_per), f(c.collatper), f(c.run_per), f(c.indexper);
  f(c.cur_cdu_date), f(c.terminate_date), f(c.terminate_per), f(c.terminate_bal_flag);
  f(c.terminate_from_callback), f(c.optredeem_per), f(c.optredeem_flags), f(c.reinv_end_date);
  f(c.idx_need_date), f(c.idx_need_date2), f(c.idx_curper), f(c.cmih_vals), f(c.bal_totals);
  cmo_period_run &pr = cm_period_run(deal);
  f(pr.lastpay_curper), f(pr.int_paid_phase), f(pr.cash_after_collection);
  f(pr.optr_saved_terminate), f(pr.balred_last_x), f(pr.tranche_marks);
  f(pr.posting.deal_blk_bal), f(pr.posting.deal_blk_bal2);
  f(pr.writedowns.blocks), f(pr.writedowns.classes), f(pr.writedowns.class_prin_paid);
  f(pr.writedowns.group_excess_int), f(pr.writedowns.uwd_update_per);
  f(pr.expenses.cmo_exp_paid), f(pr.expenses.cmo_exp_paid_v), f(pr.expenses.grp_exp_paid);
  f(pr.expenses.grp_exp_paid2);
  f(pr.reinvest.cf_reinv_rate), f(pr.reinvest.cf_reinv_to_alloc);
  f(pr.reinvest.grp_coll_acct_bal), f(pr.reinvest.grp_coll_acct_int);
  f(pr.triggers.delay_history), f(pr.optr);
  f(deal->items.rules.run);
  cmo_class_run &cr = deal->items.rules.classes;
  f(cr.bucket_phase), f(cr.writedowns_paid), f(cr.excess_sub_total), f(cr.alloc_pct_high);
  f(cr.calc_slots), f(cr.calc_slot_set), f(cr.coll_buy_cash), f(cr.surplus_hold);
  f(cr.ds_cash_left);
}

// Visits every record of the slot's kind, in chain order, while `go` says the stream lasts.
template <class F> void visit_slot(cmop deal, int32_t slot, F &f) {
  cmo_items &it = deal->items;
  switch (slot) {
  case CMCPY_TRANCHES:
    for (trp t = it.cmo_trp_list; t && !f.spent; t = t->t_next) tranche_head(*t, f);
    break;
  case CMCPY_BLOCKS:
    for (blkp b = it.cmo_blkp_list; b && !f.spent; b = b->blk_next) block_head(*b, f);
    break;
  case CMCPY_CLASSES:
    for (classp c = it.cmo_classp_list; c && !f.spent; c = c->class_next) class_head(*c, f);
    for (int32_t i = 0; i < it.cmo_npseudo_classes && !f.spent; ++i)
      if (it.cmo_vpseudo_classes[i]) class_head(*it.cmo_vpseudo_classes[i], f);
    break;
  case CMCPY_SYMVARS:
    for (int32_t i = 0; i < deal->symtab.n_symvars && !f.spent; ++i)
      if (symvar *v = deal->symtab.entries[i].get()) f(v->sv_value);
    break;
  case CMCPY_OPTREDEEMS:
    for (cmo_optredeem *o = it.records.optredeems; o && !f.spent; o = o->optr_next)
      optredeem_head(*o, f);
    break;
  case CMCPY_SCHEDULES:
    for (schedp s = it.schedules; s && !f.spent; s = s->s_next) schedule_head(*s, f);
    break;
  case CMCPY_CREDIT_VECTS:
    for (int32_t i = 0; i < it.n_credits && !f.spent; ++i) {
      if (it.credit.cmo_vcred_balances) f(it.credit.cmo_vcred_balances[i]);
      if (it.credit.cmo_vcred_payouts) f(it.credit.cmo_vcred_payouts[i]);
      if (it.credits[i]) credit_head(*it.credits[i], f);
    }
    break;
  case CMCPY_CLAIMS:
    for (int32_t i = 0; i < it.n_credits && !f.spent; ++i)
      for (cmo_claim_bucket *c = it.credits[i] ? it.credits[i]->cr_claim_buckets : nullptr;
           c && !f.spent; c = c->cbt_next)
        claim_head(*c, f);
    break;
  case CMCPY_DEAL_HEAD: deal_head(deal, f); break;
  case CMCPY_HEDGE_LEGS:
    for (hedge *h = it.records.hedges; h && !f.spent; h = h->hg_next)
      for (hleg *l = h->hg_legs; l && !f.spent; l = l->hl_next) hedge_leg_head(*l, f);
    break;
  case CMCPY_TRIGGERS:
    for (cmo_trigger *t = it.triggers; t && !f.spent; t = t->trig_next) trigger_head(*t, f);
    break;
  case CMCPY_EXPENSES:
    for (cmo_expense *e = it.cmo_expenses; e && !f.spent; e = e->exp_next) expense_head(*e, f);
    break;
  default: break;
  }
}

// Whether the deal has records of the slot's kind (the deal head always).
bool has_records(cmop deal, int32_t slot) {
  const cmo_items &it = deal->items;
  switch (slot) {
  case CMCPY_TRANCHES: return it.cmo_trp_list;
  case CMCPY_BLOCKS: return it.cmo_blkp_list;
  case CMCPY_CLASSES: return it.cmo_classp_list || it.cmo_npseudo_classes > 0;
  case CMCPY_SYMVARS: return deal->symtab.n_symvars > 0;
  case CMCPY_OPTREDEEMS: return it.records.optredeems;
  case CMCPY_SCHEDULES: return it.schedules;
  case CMCPY_CREDIT_VECTS: return it.n_credits > 0;
  case CMCPY_CLAIMS: return it.credit.cmo_n_claim_buckets > 0;
  case CMCPY_DEAL_HEAD: return true;
  case CMCPY_HEDGE_LEGS: return it.records.n_hedge_legs > 0;
  case CMCPY_TRIGGERS: return it.triggers;
  case CMCPY_EXPENSES: return it.cmo_expenses;
  default: return false;
  }
}

constexpr int32_t kStreamSlots[] = {
    CMCPY_TRANCHES,     CMCPY_BLOCKS, CMCPY_CLASSES,    CMCPY_SYMVARS,
    CMCPY_OPTREDEEMS,   CMCPY_SCHEDULES, CMCPY_CREDIT_VECTS, CMCPY_CLAIMS,
    CMCPY_DEAL_HEAD,    CMCPY_HEDGE_LEGS, CMCPY_TRIGGERS,  CMCPY_EXPENSES,
};

cmcpy_stream *stream_of(cmcpy_mod *h, int32_t slot) {
  return static_cast<cmcpy_stream *>(h->slot[slot]);
}

// A freeze fills the stream from its start, a thaw reads it from its start.
template <bool Freeze> void copy_slot(cmop deal, cmcpy_mod *h, int32_t slot) {
  cmcpy_stream *s = stream_of(h, slot);
  if (!s) return;
  (Freeze ? s->used : s->at) = 0;
  copier<Freeze> f{*s};
  visit_slot(deal, slot, f);
}

} // namespace

bool cmcpy_is_stream_slot(int32_t slot) {
  for (int32_t s : kStreamSlots)
    if (s == slot) return true;
  return false;
}

void cmcpy_alloc_streams(cmop deal, cmcpy_mod *h) {
  for (int32_t s : kStreamSlots)
    if (has_records(deal, s)) h->slot[s] = cmo_alloc_record<cmcpy_stream>(deal);
}

void cmcpy_freeze_slot(cmop deal, cmcpy_mod *h, int32_t slot) { copy_slot<true>(deal, h, slot); }

void cmcpy_thaw_slot(cmop deal, cmcpy_mod *h, int32_t slot) { copy_slot<false>(deal, h, slot); }
