// ARM reset counters and coupons, and the child collateral fix-up.
#include "deal/runstate/arm_coupons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/record/teardown.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/collat_flags_merge.h"
#include "deal/items/deal_pool_views.h"
#include "deal/items/loan_data_merge.h"
#include "collateral/calculator/arm_resets.h"
#include "collateral/calculator/block_defaults.h"
#include "collateral/conversion/arm_conversion.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"
#include "util/restore_on_exit.h"

namespace {

constexpr const char *kWavgMsg = "CM_FIX_TAX_COLLAT: Can't run in SEASONED_WAVG mode for TAX";
constexpr const char *kMismatchFmt =
    "Number of pools in CDP does not match CDU of deal %.200s which backs %.200s";
constexpr const char *kLoanFmt = "FIX_TAX_COLLAT: tax loan #(%s) from deal(%s) does not match cdu loan #(%s)";
constexpr const char *kEarlyMsg = "FIX_TAX_COLLAT: You settled before the deal was issued";
// The coupon projection's block could not be set up for a run (the set-up's result code).
constexpr const char *kArmSetupFmt = "CM_ADJUST_ARM_COUPON: loan #(%s) cannot be projected (set-up result %d)";
constexpr const char *kNoCollatFmt = "Child deal %s group %d has FORBEAR repline in CDU, but no collat in CDP";
constexpr int32_t kNoIndex = -999;
constexpr int32_t kStepSchedule = -1;
constexpr int32_t kAgencyGnma = 0, kAgencyGnm2 = 7;

// The re-parsed child lends its lines to the fix-up and is freed when the call ends, also when
// the fix-up raises: the lines it holds then are those put aside.
class reparsed_child {
public:
  reparsed_child(cmop deal, cmop child) : deal_(deal), child_(child) {}
  ~reparsed_child() { cm_free_pi_cmop(deal_, child_, 1); }
  reparsed_child(const reparsed_child &) = delete;
  reparsed_child &operator=(const reparsed_child &) = delete;
  cmop get() const { return child_; }

private:
  cmop deal_;
  cmop child_;
};

void roll(int32_t &till, int32_t period, int32_t months) {
  if (period <= 0) return;
  while (till < 1) till += period;
  if (months < 0)
    while (till > period) till -= period;
}

double orig_times_factor(const pool *p) { return p->pi_origbal * p->pi_factor; }

// A step schedule rolled forward: increments of the steps passed in the window, and the next
// step turned into a single reset; none left: the pool becomes fixed-rate.
void roll_steps(cmop deal, cmop child, pool *r, int32_t months) {
  pi_arm *arm = r->pi_armp;
  const int32_t age = r->pi_loan_age;
  int32_t next = -1;
  for (int32_t i = 0; i < arm->arm_nsteps; ++i) {
    const int32_t month = arm->arm_step_months[i];
    if (month >= age) {
      next = i;
      break;
    }
    if (month >= age - months) {
      r->pi_wac += arm->arm_step_coupons[i];
      if (arm->arm_step_servs) r->pi_servfee += arm->arm_step_servs[i];
    }
  }
  if (next < 0) {
    cmo_free_pi_armp(deal, r->pi_armp);
    return;
  }
  const double inc = arm->arm_step_coupons[next];
  const int32_t till = arm->arm_step_months[next] - age + 1;
  arm->piarm_index_code = kStepSchedule;
  arm->piarm_margin = 999.0;
  arm->piarm_life_cap = 100000.0;
  arm->piarm_reset_cap = arm->piarm_reset_floor = inc;
  arm->piarm_ntill_intreset = arm->piarm_ntill_pmtreset = till;
  arm->piarm_intreset_freq = arm->piarm_pmtreset_freq = 9999;
  child->run.stepup_flag = 1;
}

// The parent's settings while the child is parsed again as of the top deal's first update
// month (deal mode 1, parse error level 2, as of closing), put back on every way out, an error
// of the re-parse included.
struct reparse_settings {
  explicit reparse_settings(cmop deal)
      : reparse_settings(deal, cm_thread_get_matriarch_cmop(deal)->run) {}
  reparse_settings(cmop deal, const cmo_run_fields &top)
      : mode(deal->open_mode, 1), level(deal->run.parse_error_level, 2),
        flag(deal->run.parse_flag), closing(deal->run.as_of_closing, 1),
        settle(deal->run.settle_date_in_use, top.settle_date),
        base(deal->clock.base_cdu_date, top.first_cdu_month),
        latest(deal->clock.latest_cdu_date, top.first_cdu_month) {}
  cm_restore_on_exit<uint8_t> mode;
  cm_restore_on_exit<int32_t> level;
  cm_restore_on_exit<uint8_t> flag, closing;
  cm_restore_on_exit<int32_t> settle, base, latest;
};

} // namespace

void cm_adjust_arm_tillreset(cmop, pi_arm *arm, int32_t months) {
  if (arm->piarm_ntill_intreset > 0) arm->piarm_ntill_intreset -= months;
  if (arm->piarm_ntill_pmtreset > 0) arm->piarm_ntill_pmtreset -= months;
  if (arm->piarm_pmtreset_freq < 1) {
    arm->piarm_pmtreset_freq = arm->piarm_intreset_freq;
    arm->piarm_ntill_pmtreset = arm->piarm_ntill_intreset;
  }
  roll(arm->piarm_ntill_intreset, arm->piarm_intreset_freq, months);
  roll(arm->piarm_ntill_pmtreset, arm->piarm_pmtreset_freq, months);
}

void cm_adjust_arm_coupon(cmop deal, pool *pip, int32_t months) {
  mb *block = cmo_alloc_record<mb>(deal);
  cm_with_error_frame(
      deal,
      [&] {
        cmbs__init(block);
        const int32_t kept = deal->vect_len;
        deal->vect_len = std::max(deal->vect_len, months + 1);
        try {
          cmomb_alloc_realloc(deal, block, CMO_MB_POOL, 0);
        } catch (const cmo_jump &) {
          deal->vect_len = kept;
          throw;
        }
        deal->vect_len = kept;
        block->hd.mb_ready = 1;
        const pi_arm *arm = pip->pi_armp;
        cm_pi_to_mbs_arm_static(deal, pip, arm, block);
        const double index = arm->piarm_index_code < 0 ? 0.0 : cmoi_tax_index_val(deal, arm->piarm_index_code);
        block->mb_vindexrate[0] = block->mb_vindexrate[1] = index;
        block->hd.mb_arm_nhist = 1;
        block->hd.mb_coupon = pip->pi_wac;
        block->mb_vcoupon[0] = pip->pi_wac;
        block->mb_vservrate[0] = block->hd.mb_serv_rate;
        block->hd.mb_arm_nrates = months;
        if (const int rc = cmbs__indexarm(block)) {
          cm_errdief(deal, 0, kArmSetupFmt, pip->pi_pnum, rc);
          return;
        }
        pip->pi_wac = block->mb_vcoupon[months];
      },
      [&] { cmo_mb_free_record(deal, &block); });
  cmo_mb_free_record(deal, &block);
}

void cm_fix_tax_collat_1pool(cmop deal, cmop child, pool *, pool *r, pool *c) {
  if (std::strcmp(r->pi_pnum, c->pi_pnum) != 0) {
    cm_errdief(deal, 0, kLoanFmt, r->pi_pnum, r->pi_owner ? r->pi_owner->deal_name.c_str() : "",
               c->pi_pnum);
    return;
  }
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  const int32_t m = modiff_yyyymmdd(top->clock.latest_cdu_date, top->run.first_cdu_month);
  if (m < 0) {
    cm_errdie(deal, 0, nullptr, kEarlyMsg, "", "");
    return;
  }
  r->pi_remterm = std::max(r->pi_remterm - m, 0);
  r->pi_remterm2 = std::max(r->pi_remterm2 - m, 0);
  for (int32_t *age : {&r->pi_age1, &r->pi_age2, &r->pi_loan_age})
    if (*age >= 0) *age += m;
  if (pi_arm *arm = r->pi_armp) {
    if (arm->piarm_index_code != kStepSchedule) {
      cm_adjust_arm_coupon(top, r, m);
      cm_adjust_arm_tillreset(deal, arm, m);
    } else {
      roll_steps(deal, child, r, m);
    }
  }
  r->pi_balance = orig_times_factor(r);
  r->pi_factor = c->pi_factor;
  if (c->pi_agency == kAgencyGnma || c->pi_agency == kAgencyGnm2) r->pi_actual_factor = c->pi_actual_factor;
  r->pi_origbal = c->pi_origbal;
  if (loanfeat *lf = r->pi_featp) {
    const double bal = orig_times_factor(r);
    if (bal > 0 && bal < lf->lf_quantity * lf->lf_multiplier) {
      lf->lf_adjust_total += bal / lf->lf_multiplier - lf->lf_quantity;
      lf->lf_quantity = bal / lf->lf_multiplier;
    }
  }
}

void cm_fix_tax_collat_forbear_1grp(cmop deal, pool *ref, pool *kept, int32_t groupno,
                                    double amount) {
  if (amount < 0.0005) return;
  int32_t count = 0;
  double s1 = 0, s2 = 0;
  auto member = [groupno](const pool *p) { return p->pi_groupno == groupno && !p->pi_cmop; };
  for (pool *p = kept; p; p = p->pi_next)
    if (member(p)) {
      ++count;
      s1 += p->pi_balance;
      s2 += orig_times_factor(p);
    }
  int method = 0;
  double ratio = 0;
  if (s1 >= 0.0005) {
    method = 1;
    ratio = amount / s1;
  } else if (s2 >= 0.0005) {
    method = 2;
    ratio = amount / s2;
  } else if (count > 0) {
    method = 3;
    ratio = amount / count;
  } else {
    cm_errdief(deal, 0, kNoCollatFmt, ref->pi_pnum, groupno);
    return;
  }
  for (pool *p = kept; p; p = p->pi_next) {
    if (!member(p)) continue;
    double b = orig_times_factor(p);
    b += method == 1 ? p->pi_balance * ratio : method == 2 ? b * ratio : ratio;
    if (p->pi_origbal < 1.0) {
      p->pi_origbal = b;
      p->pi_factor = 1.0;
    } else {
      p->pi_factor = b / p->pi_origbal;
    }
  }
}

namespace {

// Links the pools in the order given; returns the first (NULL for none).
pool *link_chain(const std::vector<pool *> &v) {
  for (size_t i = 0; i < v.size(); ++i) v[i]->pi_next = i + 1 < v.size() ? v[i + 1] : nullptr;
  return v.empty() ? nullptr : v[0];
}

// A set-aside loan owns the note pools that stand for it in the pool chain: it goes with the
// deal whose new chain keeps one of its notes, so that freeing the other deal frees no pool that
// this chain links; the rest go to the re-parsed deal, freed with it.
bool keeps_a_note(const pool *loan, const std::unordered_set<const pool *> &kept) {
  for (const cmo_pnote *n = loan->pi_loanattrp ? loan->pi_loanattrp->la_pnote_list : nullptr; n;
       n = n->next)
    if (kept.count(n->pip)) return true;
  return false;
}

void carry_setaside_loans(cmop child, cmop reparsed, const std::vector<pool *> &kept, cmop owner) {
  const std::unordered_set<const pool *> in_chain(kept.begin(), kept.end());
  std::vector<pool *> to_child, to_reparsed;
  for (pool *list : {child->coll.setaside_pools, reparsed->coll.setaside_pools})
    for (pool *p = list; p; p = p->pi_next)
      (keeps_a_note(p, in_chain) ? to_child : to_reparsed).push_back(p);
  // A re-parsed loan that stays with the child takes the child's loan-data numbers and texts.
  for (pool *p = reparsed->coll.setaside_pools; p; p = p->pi_next)
    if (keeps_a_note(p, in_chain)) cm_propagate_pi_loandata_hash_info(reparsed, child, p);
  for (pool *p : to_child) p->pi_owner = owner;
  child->coll.setaside_pools = link_chain(to_child);
  reparsed->coll.setaside_pools = link_chain(to_reparsed);
}

} // namespace

void cm_fix_tax_collat(cmop deal, cmop child, pool *ref, const cm_child_fixup_hooks &hooks) {
  const int32_t csc = deal->closing_sched_flag ? 1 : 0;
  if (csc || !child->run.collat_needs_fix) return;
  if (child->run.first_pay_cdu_date && child->clock.latest_cdu_date >= child->run.first_pay_cdu_date)
    return;
  if (deal->open_mode == 3 || deal->open_mode == 7) {
    cm_errdie(deal, 0, nullptr, kWavgMsg, "", "");
    return;
  }
  const char *name = child->deal_name.c_str();
  if (!hooks.reparse) {
    cm_not_supported(deal, "Re-parse of child deal", name);
    return;
  }
  cmop parsed = nullptr;
  {
    const reparse_settings as_of_first_update(deal);
    parsed = hooks.reparse(deal, child);
  }
  if (!parsed) return;
  const reparsed_child reparsed(deal, parsed);
  if (!hooks.setup) {
    cm_not_supported(deal, "Collateral set-up after the fix-up of child deal", name);
    return;
  }
  // The child's weighted-average pool and its vector of child-backed pools name lines that are
  // put aside: they go, to be made again from the new lines.
  const bool had_balloons = child->run.cmo_coll_has_balloons != 0;
  for (cmop version : {child, reparsed.get()}) {
    cm_free_wavg_mpip(version);
    cm_free_v_picmop(version);
  }
  cm_propagate_collat_flags(reparsed.get(), child);
  // The re-parsed lines' loan data are numbered by the re-parsed child's register and point into
  // its text table, freed with it: the child learns the names before the lines change hands.
  cm_propagate_loandata_hash_table(reparsed.get(), child);
  cm_fix_tax_collat_chains(deal, child, reparsed.get(), ref);
  hooks.setup(deal, child, had_balloons);
}

void cm_fix_tax_collat_chains(cmop deal, cmop child, cmop reparsed, pool *ref) {
  // Walk both chains in step.
  std::vector<pool *> kept, aside;
  pool *r = reparsed->run.pools, *c = child->run.pools;
  cmop owner = c ? c->pi_owner : nullptr;
  while (r && c) {
    pool *rn = r->pi_next, *cn = c->pi_next;
    cm_propagate_pi_loandata_hash_info(reparsed, child, r);
    if (!r->pi_cmop) {
      cm_fix_tax_collat_1pool(deal, child, ref, r, c);
      kept.push_back(r);
      aside.push_back(c);
    } else {
      kept.push_back(c);
      aside.push_back(r);
    }
    r = rn;
    c = cn;
  }
  // Forbearance lines of the present are spread over the kept lines of their group.
  while (c && std::strncmp(c->pi_pnum, "FORBEAR_", 8) == 0) {
    pool *cn = c->pi_next;
    cm_fix_tax_collat_forbear_1grp(deal, ref, link_chain(kept), c->pi_groupno, orig_times_factor(c));
    aside.push_back(c);
    c = cn;
  }
  const bool mismatch = r || c;
  for (; r; r = r->pi_next) aside.push_back(r);
  for (; c; c = c->pi_next) kept.push_back(c);
  for (pool *p : kept) p->pi_owner = owner;
  child->run.pools = link_chain(kept);
  reparsed->run.pools = link_chain(aside);
  carry_setaside_loans(child, reparsed, kept, owner);
  if (mismatch) cm_errdief(deal, 0, kMismatchFmt, ref->pi_pnum, deal->deal_name.c_str());
}
