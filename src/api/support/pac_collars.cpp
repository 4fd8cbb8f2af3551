// Effective collars of a scheduled tranche.
#include "api/support/pac_collars.h"

#include <cmath>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
#include "deal/items/pools.h"
#include "deal/items/record_vectors.h"
#include "deal/runstate/period_run_fields.h"

const char CMO_MSG_COLLAR_SCHED_A[] = "TRANCHE_IN_ARGSECT: (A) building sched#0";
const char CMO_MSG_COLLAR_SCHED_B[] = "TRANCHE_IN_ARGSECT: (B) building sched#0";
const char CMO_MSG_COLLAR_SPEED_TYPE[] = "COLLARS: Illegal prepayment type\n";

namespace {

// Schedule SUBJECT clauses: AMORT_SCHED, BALANCE_SCHED, FACTOR_SCHED.
constexpr uint8_t kLastScheduleSubject = 2;
constexpr int32_t kThen = pra_argkey_code(ARGKEY_THEN);
constexpr int32_t kHoldPlus = pra_argkey_code(ARGKEY_HOLD_PLUS);
constexpr int32_t kHold = pra_argkey_code(ARGKEY_HOLD);
constexpr int32_t kOriginalRatio = pra_argkey_code(ARGKEY_ORIGINAL_RATIO);
constexpr int32_t kProRata = pra_argkey_code(ARGKEY_PRO_RATA);
constexpr int32_t kNotionalOnTranches = 2; // blk_notional: NOTIONAL WITH TRANCHE
constexpr int32_t kNotionalOnBlocks = 3;   // blk_notional: NOTIONAL WITH BLOCK
// The block list's room: four entries a block and this many more.
constexpr int32_t kListExtra = 10000;
// Deepest nesting of child deals the forward speed follows.
constexpr int32_t kMaxDealDepth = 20;
const char kTraverseDepth[] = "Max level of nested TRAVERSE_RECURSION calls exceeded";

cmo_collar_fields &collar(cmop deal) { return cm_period_run(deal).collar; }

// The schedule a part starts with: its number through the deal's lookup; 0 or less none.
int32_t part_schedule(cmop deal, const prap *node) {
  const int32_t no = node ? node->pra_code : 0;
  if (no <= 0) return 0;
  return cmo_schedno_p(deal, no) ? no : 0; // an unknown number is the look-up's fatal error
}

void mark_schedule(cmop deal, int32_t no) {
  std::vector<uint8_t> &marks = collar(deal).sch_collar_mark;
  if (static_cast<size_t>(no) >= marks.size()) marks.resize(static_cast<size_t>(no) + 1, 0);
  marks[static_cast<size_t>(no)] = 1;
}

// The tranche's block of this number with a positive principal share.
bool tranche_block_with_principal(const tranche *t, int32_t blockno) {
  for (const trblk *link = t->t_blocks; link; link = link->next)
    if (link->blk_no == blockno && link->prin_share > 0.0) return true;
  return false;
}

// Every block of the tranche with a positive principal share enters the list.
void push_tranche_blocks(cmop deal, const tranche *t) {
  for (const trblk *link = t->t_blocks; link; link = link->next)
    if (link->prin_share > 0.0) cmcollars_push_blklist(deal, link->blk_no);
}

// The rule walk of a tranche (blockno 0) or a block: every schedule SUBJECT clause whose
// section names it has its own blocks (section 0) watched.
void walk_rules(cmop deal, trp t, int32_t blockno) {
  for (paysect *ps = deal->items.rules.main; ps; ps = ps->ps_next)
    for (payrule *rule = ps->ps_blocks; rule; rule = rule->pb_next)
      for (prp *c = rule->pb_subject; c; c = c->pr_next) {
        if (c->pr_subtype > kLastScheduleSubject || !c->pr_segs) continue;
        for (int32_t i = 0; i < c->pr_nsegs; ++i) {
          int32_t sched = 0;
          if (!tranche_in_argsect(deal, t, c->pr_segs[i], 0, &sched, blockno)) continue;
          if (i > 0) {
            tranche_in_argsect(deal, t, c->pr_segs[0], 1, nullptr, 0);
            continue;
          }
          if (sched <= 0) {
            cm_errdief(deal, 0, "%s", CMO_MSG_COLLAR_SCHED_B);
            return;
          }
          if (blockno > 0) cmcollars_push_blklist(deal, blockno);
          else push_tranche_blocks(deal, t);
          mark_schedule(deal, sched);
        }
      }
}

// Modes 1 and 2 on every number a notional block takes its balance from.
bool follow_notional(cmop deal, const block *b) {
  const int32_t mode = b->blk_notional == kNotionalOnTranches ? CMO_COLLARS_TRANCHE
                                                              : CMO_COLLARS_BLOCK;
  bool failed = false;
  for (const int32_t *n = b->blk_notional_list; n && *n >= 0; ++n)
    failed = cmcollars_build_blklist(deal, *n, mode) != 0 || failed;
  return failed;
}

int build_top(cmop deal, trp t) {
  cmcollars_free_blklist(deal);
  bool failed = false;
  for (trblk *link = t->t_blocks; link; link = link->next) {
    const blkp b = cmo_link_blockp(deal, link);
    if (!b) return 1; // the look-up raised the fatal error
    if (b->blk_notional == kNotionalOnTranches || b->blk_notional == kNotionalOnBlocks) {
      failed = follow_notional(deal, b) || failed;
      continue;
    }
    if (b->blk_notional != 0) return 1;
    walk_rules(deal, t, 0);
    break;
  }
  return failed || collar(deal).collar_nblocks == 0 ? 1 : 0;
}

// One trial speed of the coarse scan: passes, fails, or ends the search.
enum class trial { pass, fail, abort };

trial try_speed(OCMO *h, cmop deal, double speed) {
  if (cmo_pac_collars_check(h, deal, speed)) return trial::pass;
  return collar(deal).collar_abort ? trial::abort : trial::fail;
}

struct speed_range {
  double start, top, limit;
};

// The deal's pricing speed: the first value of its PRICING SPEED record; a deal without one
// prices at 0, so the scan starts from the bottom of the range.
double deal_pricing_speed(cmop deal) {
  const auto &speeds = deal->hdr.pricing_speeds;
  return speeds.empty() || speeds[0].values.empty() ? 0.0 : speeds[0].values[0];
}

bool range_of(cmop deal, int32_t speed_type, speed_range &r) {
  switch (speed_type) {
  case 1:
  case OCMOSPDT_SMM: r = {1.2, 10.0, 100.0}; return true;
  case 2:
  case OCMOSPDT_CPR: r = {12.0, 90.0, 100.0}; return true;
  case 3:
  case OCMOSPDT_PSA: {
    r = {deal_pricing_speed(deal), 1000.0, 1600.0};
    return true;
  }
  default: cm_errdief(deal, 0, "%s", CMO_MSG_COLLAR_SPEED_TYPE); return false;
  }
}

// The coarse scan: the first passing speed in *found; false when none passes or the search is
// stopped.
bool coarse_scan(OCMO *h, cmop deal, const speed_range &r, double *found) {
  const double d1 = r.top / 10.0;
  const double d2 = d1 / 10.0;
  for (int32_t round = 0; round < 10; ++round) {
    double x = r.start + round * d2;
    for (int32_t k = 1; x < r.top; ++k) {
      if (x > 0.0) {
        const trial t = try_speed(h, deal, x);
        if (t == trial::abort) return false;
        if (t == trial::pass) {
          *found = x;
          return true;
        }
      }
      x += (k % 2 ? -1.0 : 1.0) * k * d1;
    }
  }
  return false;
}

// Public speed-type codes of the collar speed types.
int32_t run_speed_type(int32_t speed_type) {
  return speed_type < OCMOSPDT_SMM ? speed_type + OCMOSPDT_SMM - 1 : speed_type;
}

void forward_speed(cmop deal, double speed, int32_t depth, std::vector<cmop> &seen) {
  if (depth > kMaxDealDepth) {
    cm_errdief(deal, 0, "%s", kTraverseDepth);
    return;
  }
  for (cmop d : seen)
    if (d == deal) return;
  seen.push_back(deal);
  cmo_collar_fields &c = collar(deal);
  c.fwd_prepay_speed = speed;
  if (c.fwd_prepay_vect.empty()) c.fwd_prepay_vect.assign(CMO_FWD_PREPAY_VECT_LEN, 0.0);
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_cmop) forward_speed(p->pi_cmop, speed, depth + 1, seen);
}

} // namespace

void cmcollars_push_blklist(cmop deal, int32_t blockno) {
  cmo_collar_fields &c = collar(deal);
  if (c.collar_blocks.empty())
    c.collar_blocks.reserve(static_cast<size_t>(deal->items.cmo_nblocks) * 4 + kListExtra);
  c.collar_blocks.push_back(blockno);
  c.collar_nblocks = static_cast<int32_t>(c.collar_blocks.size());
  c.collar_search_on = 1;
}

void cmcollars_free_blklist(cmop deal) {
  cmo_collar_fields &c = collar(deal);
  c.collar_blocks = {};
  c.collar_nblocks = 0;
  c.collar_search_on = 0;
  c.sch_collar_mark.assign(c.sch_collar_mark.size(), 0);
}

int tranche_in_argsect(cmop deal, trp tranche, prap *section, int push, int32_t *sched,
                       int32_t blockno) {
  int32_t part = part_schedule(deal, section);
  for (prap *a = section ? section->pra_next : nullptr; a; a = a->pra_next) {
    const int32_t code = a->pra_code;
    if (code == kThen || (code >= kHoldPlus && code <= kHold)) {
      if (code != kThen && a->pra_next) a = a->pra_next; // the HOLD amount
      a = a->pra_next;
      if (!a) break;
      part = part_schedule(deal, a);
      continue;
    }
    if (code == kOriginalRatio || code == kProRata) continue;
    if (push) {
      if (part <= 0) {
        cm_errdief(deal, 0, "%s", CMO_MSG_COLLAR_SCHED_A);
        return 0;
      }
      cmcollars_push_blklist(deal, blockno > 0 ? blockno : code);
      mark_schedule(deal, part);
      continue;
    }
    const bool named = blockno > 0 ? code == blockno : tranche_block_with_principal(tranche, code);
    if (named) {
      if (sched) *sched = part;
      return 1;
    }
  }
  return 0;
}

int cmcollars_build_blklist(cmop deal, int32_t number, int32_t mode) {
  // A bad number is the look-ups' fatal error.
  const bool by_block = mode == CMO_COLLARS_BLOCK;
  if (by_block && !cmo_blockno_p(deal, number)) return 1;
  trp t = by_block ? nullptr : cmo_trancheno_p(deal, number);
  if (!by_block && !t) return 1;
  if (mode == CMO_COLLARS_TOP) return build_top(deal, t);
  const int32_t before = collar(deal).collar_nblocks;
  walk_rules(deal, t, by_block ? number : 0);
  return collar(deal).collar_nblocks == before ? 1 : 0;
}

void set_forward_preprate(cmop deal, double speed) {
  std::vector<cmop> seen;
  forward_speed(deal, speed, 0, seen);
}

void cmo_psa_gencf(OCMO *handle, int32_t speed_type, double speed) {
  double speeds[2] = {0.0, speed};
  ocmo_cashflows(handle, 0, run_speed_type(speed_type), 1, speeds, nullptr, nullptr,
                 OCMOCFS_NOWHERE, nullptr);
}

int cmo_pac_collars_check(OCMO *handle, cmop deal, double speed) {
  const bool forward = deal->clock.cdu_months_after_base < 0;
  if (forward) set_forward_preprate(deal, speed);
  collar(deal).sched_missed = 0;
  const cmo_collar_fields &c = collar(deal);
  if (c.collar_trial) c.collar_trial(handle, deal, speed);
  else cmo_psa_gencf(handle, c.collar_speed_type, speed);
  if (forward) set_forward_preprate(deal, CMO_NO_COLLAR);
  return collar(deal).sched_missed ? 0 : 1;
}

double cmo_pac_collars_bsearch(OCMO *handle, cmop deal, int32_t, double low, double high,
                               double step, int lower) {
  int32_t a = static_cast<int32_t>(low / step + 0.5);
  int32_t b = static_cast<int32_t>(high / step + 0.5);
  int32_t m = 0;
  bool passed = false;
  while (a <= b) {
    m = (a + b) / 2;
    passed = cmo_pac_collars_check(handle, deal, m * step) != 0;
    if (passed == (lower != 0)) b = m - 1;
    else a = m + 1;
  }
  if (passed) return m * step;
  return (lower ? m + 1 : m - 1) * step;
}

int cmcollars_calc(OCMO *handle, cmop deal, int32_t speed_type, int32_t trno, double *lower,
                   double *upper) {
  *lower = *upper = CMO_NO_COLLAR;
  speed_range r{};
  if (!range_of(deal, speed_type, r)) return 0;
  // The caller may have built the tranche's block list already; else it is built here.
  const bool built = collar(deal).collar_nblocks > 0;
  if (!built && cmcollars_build_blklist(deal, trno, CMO_COLLARS_TOP) != 0) {
    cmcollars_free_blklist(deal);
    return 1;
  }
  const double bottom = 0.0;
  const double step = r.top / 1000.0;
  cmo_collar_fields &c = collar(deal);
  c.collar_trno = trno;
  c.collar_speed_type = speed_type;
  c.collar_abort = 0;
  const int8_t saved_where = deal->store.pay_tranches_where;
  const int32_t saved_single = deal->store.single_trno;
  deal->store.single_trno = trno;
  double found = 0.0;
  if (coarse_scan(handle, deal, r, &found)) {
    *lower = cmo_pac_collars_check(handle, deal, bottom)
                 ? bottom
                 : cmo_pac_collars_bsearch(handle, deal, trno, bottom, found, step, 1);
    *upper = cmo_pac_collars_check(handle, deal, r.limit)
                 ? CMO_NO_COLLAR
                 : cmo_pac_collars_bsearch(handle, deal, trno, found, r.limit, step, 0);
  }
  cmcollars_free_blklist(deal);
  deal->store.pay_tranches_where = saved_where;
  deal->store.single_trno = saved_single;
  return 0;
}
