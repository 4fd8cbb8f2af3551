// Tranche and notional balances.
#include "clock/tranche_balances.h"

#include <algorithm>
#include <string>

#include "clock/origbal_schedule.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/block_records.h"
#include "deal/items/record_vectors.h"
#include "deal/runstate/schedule_values.h"
#include "util/calendar.h"

const char CMO_MSG_NOTIONAL_SCHED_START[] =
    "Deal %.200s, schedule %.100s has starting value of %.2f != tranche %.100s block's orig bal "
    "of %.2f";

namespace {

enum : int32_t { NK_NO = 0, NK_TRANCHE = 2, NK_BLOCK = 3, NK_RULES = 4, NK_FORMULA = 5,
                 NK_SCHEDULE = 6 };
constexpr int32_t kWholeNotional = 2;  // t_notional_type: every block NOTIONAL WITH
constexpr int32_t kPartNotional = 1;
constexpr uint8_t kScheduleKind = 6;   // NOTIONAL WITH SCHEDULE

// A referenced balance and its original, the two a prorated share is made of.
struct balance_pair {
  double bal = 0.0;
  double orig = 0.0;
};

balance_pair block_pair(cmop deal, int32_t no) {
  if (no < 1 || no > deal->items.cmo_nblocks) {
    cm_block_errdieno(deal, no);
    return {};
  }
  blkp r = cmo_blockno_p(deal, no);
  return r ? balance_pair{r->blk_curbal, r->blk_origbal} : balance_pair{};
}

balance_pair tranche_pair(cmop deal, int32_t no) {
  if (no < 0 || no > deal->items.cmo_ntranches) {
    cm_tranche_errdieno(deal, no);
    return {};
  }
  trp t = cmo_trancheno_p(deal, no);
  return t ? balance_pair{cm_tr_curbal(deal, t, 1, 1), t->t_origbal} : balance_pair{};
}

// Every block of the tranche follows a schedule.
bool all_blocks_scheduled(cmop deal, tranche *t) {
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b || b->blk_notional != kScheduleKind) return false;
  }
  return true;
}

// The referenced balance prorated to the notional block: its original balance times balance
// over original. Without an original, only a schedule-notional reference (a block, or a wholly
// such tranche) gives its balance as it is.
double prorated(cmop deal, blkp b, int32_t kind, int32_t no) {
  const balance_pair p = kind == NK_BLOCK ? block_pair(deal, no) : tranche_pair(deal, no);
  if (p.orig > 0.0) return b->blk_origbal * p.bal / p.orig;
  if (kind == NK_BLOCK) {
    blkp r = no >= 1 && no <= deal->items.cmo_nblocks ? cmo_blockno_p(deal, no) : nullptr;
    return r && r->blk_notional == kScheduleKind ? p.bal : 0.0;
  }
  trp t = no >= 0 && no <= deal->items.cmo_ntranches ? cmo_trancheno_p(deal, no) : nullptr;
  return t && t->t_notional_type == kWholeNotional && all_blocks_scheduled(deal, t) ? p.bal : 0.0;
}

// NOTIONAL WITH TRANCHE / BLOCK: one reference, or the sums over the list.
double referenced_balance(cmop deal, blkp b, int32_t kind, bool with, bool prorate) {
  auto plain = [&](int32_t no) {
    return (kind == NK_BLOCK ? block_pair(deal, no) : tranche_pair(deal, no)).bal;
  };
  if (b->blk_notional_group >= 0 || !b->blk_notional_list)
    return with ? prorated(deal, b, kind, b->blk_notional_group) : plain(b->blk_notional_group);
  balance_pair sum;
  for (const int32_t *no = b->blk_notional_list; *no >= 0; ++no) {
    const balance_pair p = kind == NK_BLOCK ? block_pair(deal, *no) : tranche_pair(deal, *no);
    sum.bal += p.bal;
    sum.orig += p.orig;
  }
  if (!(with && prorate)) return sum.bal;
  return sum.orig > 0.0 ? b->blk_origbal * sum.bal / sum.orig : 0.0;
}

// The schedule's first value must be the block's original balance: a schedule that starts
// elsewhere makes the notional jump at the first period (a check of grade 1).
void check_schedule_start(cmop deal, blkp b, schedp s) {
  if (s->s_values.empty() || !cm_errchk_applies(deal, 1)) return;
  const double first = s->s_values.front();
  if (first <= 0.0 || first == b->blk_origbal) return;
  const trp t = trp_from_blockno(deal, b->blk_no);
  cm_graded_errdief(deal, 1, CMO_MSG_NOTIONAL_SCHED_START, deal->deal_name.c_str(),
                    cm_longname(&s->s_name), first, t ? cm_longname(&t->t_name) : "",
                    b->blk_origbal);
}

// NOTIONAL WITH SCHEDULE: the schedule's value at the current date, a month earlier for the
// beginning of the period and a month later for a schedule of period-start balances (BEGIN).
double schedule_balance(cmop deal, blkp b, bool begin) {
  const int32_t no = b->blk_notional_sched;
  if (no < 1 || no > deal->items.n_schedules) {
    cm_sched_errdieno(deal, no);
    return 0.0;
  }
  const schedp s = cmo_schedno_p(deal, no);
  if (!s) return 0.0;
  const int32_t months = (begin ? -1 : 0) + (b->blk_notional_sched_begin ? 1 : 0);
  const int32_t date = months ? addmo_yyyymmdd(deal->curdate, months) : deal->curdate;
  const double value = cm_schedule_val(deal, s, date, 1);
  check_schedule_start(deal, b, s);
  return value;
}

} // namespace

double cm_tr_curbal(cmop deal, tranche *t, int current, int skip_notional) {
  double sum = 0.0;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b) continue;
    if (skip_notional && b->blk_notional && t->t_notional_type == kPartNotional) continue;
    sum += (current ? b->blk_curbal : b->blk_origbal) * l->prin_share;
  }
  return sum;
}

double cm_get_tr_orig_bal(cmop deal, tranche *t, int32_t, int32_t date, int32_t,
                          double *cur) {
  double orig = 0.0, now = 0.0;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b) continue;
    // Before its first entry a schedule stands at its head's balance, the declared original
    // balance: the block's own original balance may already be a reduced one.
    const pbbrp entry = date > 0 ? cm_get_pbbrp(deal, b, date) : nullptr;
    const pbbrp in_force = entry ? entry : date > 0 ? b->blk_pbbr_list : nullptr;
    orig += (in_force ? in_force->pbbr_balance : b->blk_origbal) * l->prin_share;
    now += b->blk_curbal * l->prin_share;
  }
  if (cur) *cur = now;
  return orig;
}

namespace {

constexpr int32_t kKnownFlags = CMO_BALS_FILL_ORIGBALS | CMO_BALS_DEAL_PAIR | CMO_BALS_PER_TRANCHE;

// The slot of a basis in the totals; -1 for an unknown basis.
int32_t basis_slot(int32_t basis) {
  switch (basis) {
  case CMO_BALS_ISSUE: return 0;
  case CMO_BALS_BASE_CDU: return 1;
  case CMO_BALS_LATEST_CDU: return 2;
  case CMO_BALS_CURRENT: return 3;
  case CMO_BALS_ISSUED_BY_NOW: return 4;
  default: return -1;
  }
}

double block_basis_bal(cmop deal, blkp b, int32_t basis) {
  switch (basis) {
  case CMO_BALS_ISSUE: return b->blk_origbal;
  case CMO_BALS_CURRENT: return b->blk_curbal;
  case CMO_BALS_ISSUED_BY_NOW: return cmo_get_blk_orig_bal(deal, b, 0, 0, deal->curdate);
  default: return b->blk_latest_bal;
  }
}

bool counts_in_deal(const tranche *t) { return t->t_declared == 1 && !t->t_outside_of_deal; }
bool outside_credit_support(const tranche *t) { return (t->t_cs_flags & 3) != 0; }

struct tranche_sums {
  double all = 0.0;       // over every block link: the tranche's balance of the basis
  double principal = 0.0; // over the links of blocks that are not notional
};

tranche_sums tranche_basis_bal(cmop deal, trp t, int32_t basis) {
  tranche_sums s;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b) continue;
    const double bal = block_basis_bal(deal, b, basis) * l->prin_share;
    s.all += bal;
    if (!b->blk_notional) s.principal += bal;
  }
  return s;
}

bool refuse(cmop deal, int32_t flags, int32_t basis) {
  std::string what;
  if (flags & ~kKnownFlags) what = "flags " + std::to_string(flags);
  else if ((flags & CMO_BALS_FILL_ORIGBALS) && basis != CMO_BALS_ISSUE)
    what = "flags " + std::to_string(flags) + " with basis " + std::to_string(basis);
  else if (basis == CMO_BALS_BASE_CDU && deal->clock.base_cdu_date != deal->clock.latest_cdu_date)
    what = "of a base update before the latest update";
  if (what.empty()) return false;
  cm_not_supported(deal, "Balance totals", what.c_str());
  return true;
}

void clear_lists(cmop deal, int32_t *ints, double *dbls) {
  for (int32_t n = 0; n <= deal->items.cmo_ntranches; ++n) {
    if (ints) ints[n] = 0;
    if (dbls) dbls[n] = 0.0;
  }
}

} // namespace

double cmo_calc_bals(cmop deal, int32_t flags, int32_t basis, int32_t *ints, double *dbls) {
  const int32_t slot = basis_slot(basis);
  if (slot < 0) {
    cm_not_supported(deal, "Balance totals", ("basis " + std::to_string(basis)).c_str());
    return 0.0;
  }
  if (refuse(deal, flags, basis)) return 0.0;
  const bool lists = (flags & CMO_BALS_PER_TRANCHE) != 0;
  if (lists) clear_lists(deal, ints, dbls);
  double total = 0.0, unsupported = 0.0;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const tranche_sums s = tranche_basis_bal(deal, t, basis);
    if (flags & CMO_BALS_FILL_ORIGBALS) t->t_origbal = s.all;
    const bool counts = counts_in_deal(t);
    if (counts) total += s.principal;
    if (counts && outside_credit_support(t)) unsupported += s.principal;
    if (lists && t->t_trno >= 0 && t->t_trno <= deal->items.cmo_ntranches) {
      if (ints) ints[t->t_trno] = counts ? 1 : 0;
      if (dbls) dbls[t->t_trno] = s.all;
    }
  }
  cmo_bal_totals &kept = deal->clock.bal_totals;
  kept.total[slot] = total;
  if (flags & CMO_BALS_DEAL_PAIR) kept.unsupported[slot] = unsupported;
  if (basis == CMO_BALS_ISSUE) kept.deal_orig_bal = total;
  return total;
}

void cm_keep_latest_cdu_bals(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    b->blk_latest_bal = b->blk_curbal;
    b->blk_latest_factor = b->blk_factor;
  }
}

double cm_notional_blkbal2(cmop deal, blkp b, int32_t with, int32_t prorate, int32_t begin,
                           int32_t kind) {
  if (kind < 0) kind = with ? b->blk_notional : b->blk_cpnbal_notional;
  double value = 0.0;
  switch (kind) {
  case NK_NO:
  case NK_RULES: value = b->blk_curbal; break;
  case NK_TRANCHE:
  case NK_BLOCK: value = referenced_balance(deal, b, kind, with != 0, prorate != 0); break;
  case NK_SCHEDULE:
    value = schedule_balance(deal, b, begin != 0);
    // BALANCE_LIMIT: the schedule, but never above its formula.
    if (b->blk_notional_begin || b->blk_notional_end)
      value = std::min(value, cm_notional_blkbal2(deal, b, with, prorate, begin, NK_FORMULA));
    break;
  default: {
    const std::string what = "kind " + std::to_string(kind);
    cm_not_supported(deal, "Notional balance of", what.c_str());
    return 0.0;
  }
  }
  b->blk_accr_bal = value;
  return value;
}

double cm_calc_tranche_py_factor(cmop, tranche *t) {
  constexpr double kLeast = 0.0005;
  double factor = 0.0;
  if (t->t_origbal >= kLeast) factor = t->t_bal / t->t_origbal;
  else if (t->t_orig_py_bal >= kLeast) factor = t->t_bal / t->t_orig_py_bal;
  t->t_factor = factor;
  return factor;
}
