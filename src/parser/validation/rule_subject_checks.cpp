/*
 * Walks the SUBJECT TO records of one rule block in list order and sends each to the check for its
 * subtype. Schedule and PROPORTION records are checked segment by segment; SUBACCOUNT is tested
 * against the block's FROM rules, and PAYOUT_PCT is judged after the walk because it looks at the
 * PAY and FROM lists. The pass also changes data: it marks schedules as referenced, replaces
 * PROPORTION block lists by one amount, and sets the SUBACCOUNT mark in the walk. Item names must
 * be resolved beforehand, since arguments are read as block numbers. The helpers report against
 * deal->lineno, which the walk moves along with the records.
 */
#include "parser/validation/rule_subject_checks.h"

#include <cstdio>
#include <string>

#include "clock/rule_arg_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/credits.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/rule_check_gates.h"
#include "parser/validation/rule_from_checks.h"
#include "parser/validation/rule_when_checks.h"
#include "parser/validation/schedule_refs.h"
#include "util/date_layouts.h"

const char CMO_MSG_PAYOUT_PCT_TWICE[] = "can't have multiple subject to: PAYOUT_PCT rule";
const char CMO_MSG_SUBACCOUNT_COMBINED[] =
    "Payment rule  \"from:%s\" could not be combined with \"subject to:SUBACCOUNT\" ";
const char CMO_MSG_ZERO_SCHEDULE_FIRST[] =
    "0 schedule number mustn't be in first arg section. Use 0s only after first semi-colon.";
const char CMO_MSG_SCHEDULE_NEEDS_BLOCKS[] =
    "One or more blocks or tranches must follow the schedule argument.";
const char CMO_MSG_SCHEDULE_INCREASES[] =
    "BALANCE/FACTOR schedule must not ever increase over time.\nUse VALUES UPDOWN for PAC-Z. %s %s";
const char CMO_MSG_SCHEDULE_UP_DOWN_UP[] =
    "BALANCE/FACTOR schedule must not ever go up-down-up\nUse VALUES OK for weird. %s %s";
const char CMO_MSG_BALANCE_SCHEDULE_START[] =
    "BALANCE schedule must start with block(s) balance, else use VALUES OK. %s $%.2f != %.2f";
const char CMO_MSG_FACTOR_SCHEDULE_START[] = "FACTOR schedule must start with 100. %s";
const char CMO_MSG_PROPORTION_SEMICOLON[] = "Rule requires at least one semicolon (;).";
const char CMO_MSG_PROPORTION_VAR[] = "#var must be used inside ()";
const char CMO_MSG_PROPORTION_SUM[] = "PROPORTIONs check do not sum to 100%%. Sum is %.8f";
const char CMO_MSG_PAYOUT_PCT_PAY_RULES[] =
    "can't have multiple pay rule in a segment with subject to: PAYOUT_PCT";
const char CMO_MSG_PAYOUT_PCT_CREDIT[] =
    "CREDIT_ENHANCEMENT \"%s\" which is used in from: CREDIT_ENHANCEMENT with subject to: "
    "PAYOUT_PCT at line %d must be COVERS BY RULES";

namespace {

enum : int32_t {
  kAmortSched = CMO_SUBJ_AMORT_SCHED,
  kBalanceSched = CMO_SUBJ_BALANCE_SCHED,
  kFactorSched = CMO_SUBJ_FACTOR_SCHED,
  kProportion = CMO_SUBJ_PROPORTION,
  kSubaccount = 7,
  kPayoutPct = 9,
};
// FROM keywords that cannot stand beside SUBJECT TO SUBACCOUNT.
enum : int32_t {
  kFromSpread = 2,
  kFromRemaining = 3,
  kFromSubaccount = 4,
  kFromCredit = 7,
  kFromNonsup = 8,
  kFromTest = 12,
};
// Indexed by the record's subtype, so the order must follow the values of the three schedule
// subtypes.
constexpr int32_t kContextOf[] = {9152, 9150, 9151}; // AMORT, BALANCE, FACTOR schedules

bool paid_down(cmop deal) { return deal->paid_down_date != 0; }

// The text goes through "%s", so this suits messages without placeholders; those with arguments
// call cm_rule_check_fail directly, which is why CMO_MSG_PROPORTION_SUM doubles its percent signs.
void fail(cmop deal, int32_t grade, const char *message) {
  cm_rule_check_fail(deal, grade, deal->lineno, "%s", message);
}

std::string date_text(int32_t date) {
  char buf[16];
  return fmt_yyyymmdd(buf, date, 0);
}

// Monotony of a BALANCE or FACTOR schedule's values.
void check_monotony(cmop deal, const cmo_sched *s) {
  const std::string ref = cm_sprintf_sched_name(s);
  bool down = false;
  for (size_t i = 1; i < s->s_values.size(); ++i) {
    // Equal neighbours pass. With 100, 90, 95, 97 the step to 95 gives both messages, as a fall
    // came before it; the flag is then cleared, so the step to 97 gives only the first.
    if (s->s_values[i] < s->s_values[i - 1]) down = true;
    if (s->s_values[i] <= s->s_values[i - 1]) continue;
    // Dates are read one index behind the values, and a date list that is too short gives an empty
    // text.
    const std::string date = i - 1 < s->s_dates.size() ? date_text(s->s_dates[i - 1]) : "";
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, deal->lineno, CMO_MSG_SCHEDULE_INCREASES,
                       ref.c_str(), date.c_str());
    if (down)
      cm_rule_check_fail(deal, CMO_CHECK_FATAL, deal->lineno, CMO_MSG_SCHEDULE_UP_DOWN_UP,
                         ref.c_str(), date.c_str());
    down = false;
  }
}

void check_start(cmop deal, int32_t kind, cmo_sched *s, double sum) {
  // The start is compared only while the deal's all-factors-one flag is set; an empty schedule has
  // no first value to compare.
  if (!deal->blocks.cmo_all_factors_one || s->s_values.empty()) return;
  const double first = s->s_values[0];
  const std::string ref = cm_sprintf_sched_name(s);
  if (kind == kAmortSched) validate_amort_schedule(deal, s->s_no, "sum of blocks", sum, 1);
  // The tolerance is 0.01% either way: for blocks summing to 1,000,000 a start from 999,900 to
  // 1,000,100 passes.
  if (kind == kBalanceSched && (first < sum * 0.9999 || first > sum * 1.0001))
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, deal->lineno, CMO_MSG_BALANCE_SCHEDULE_START,
                       ref.c_str(), first, sum);
  if (kind == kFactorSched && (first < 100 * 0.9999 || first > 100 * 1.0001))
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, deal->lineno, CMO_MSG_FACTOR_SCHEDULE_START,
                       ref.c_str());
}

cmo_sched *schedule_no(cmop deal, int32_t no) {
  for (cmo_sched *s = deal->items.schedules; s; s = s->s_next)
    if (s->s_no == no) return s;
  return nullptr;
}

// The schedule steps of segment `seg`, starting at its first argument (a THEN chain repeats).
void check_schedule_segment(cmop deal, const prp *r, int32_t seg) {
  const int32_t kind = r->pr_subtype;
  for (prap *a = r->pr_segs[seg]; a;) {
    const int32_t no = valid_sched_num(deal, a, 1);
    if (no < 1) {
      // A number below 1 in a later segment means that the segment has no schedule to check; in
      // the first segment it is an error.
      if (seg > 0) return;
      fail(deal, CMO_CHECK_FATAL, CMO_MSG_ZERO_SCHEDULE_FIRST);
    }
    cmo_sched *s = no >= 1 ? schedule_no(deal, no) : nullptr;
    if (!s) {
      cm_sched_errdieno(deal, no);
      return;
    }
    // Set before the block test below; schedule_marks later reports the schedules left without
    // this mark.
    s->s_referenced = 1;
    valid_schedtype(deal, s, kContextOf[kind]);
    if (!a->pra_next) {
      fail(deal, CMO_CHECK_FATAL, CMO_MSG_SCHEDULE_NEEDS_BLOCKS);
      return;
    }
    double sum = 0.0, current = 0.0;
    // Adds up the blocks behind the schedule number and returns the argument where they end, which
    // the loop takes as the next schedule number, or null at the end of the chain.
    prap *next = agg_arg_blk_bal(deal, a->pra_next, &sum, &current);
    // The deal language gives schedules no VALUES keyword yet: every schedule is tested.
    if (kind != kAmortSched) check_monotony(deal, s);
    check_start(deal, kind, s, sum);
    a = next;
  }
}

// Running total of one PROPORTION record; `summed` holds only while the first segment and every
// later non-empty one are plain amounts.
struct proportion_sum {
  double sum = 0.0;
  bool summed = false;
};

void check_proportion_segment(cmop deal, prp *r, int32_t seg, proportion_sum &p) {
  if (r->pr_nsegs < 2) fail(deal, CMO_CHECK_FATAL, CMO_MSG_PROPORTION_SEMICOLON);
  const prap *a = r->pr_segs[seg];
  if (!a) return;
  if (a->pra_code == PRA_CODE_AMOUNT) {
    if (seg == 0) {
      p.sum = a->pra_amount;
      p.summed = true;
    } else {
      p.sum += a->pra_amount;
    }
    return;
  }
  const int32_t var = a->pra_code - PRA_CODE_SYMVAR_FIRST;
  if (var >= 0 && var < deal->symtab.n_symvars) fail(deal, CMO_CHECK_FATAL, CMO_MSG_PROPORTION_VAR);
  // An item other than an amount makes the total meaningless, and amounts in later segments do not
  // set the flag again.
  p.summed = false;
  // CURRENT records keep their block lists, since the code below would fix the share at the
  // original balance.
  if (a->pra_code <= 0 || r->pr_kind == CMO_PRK_CURRENT) return;
  // Positive items are blocks; one that is no block leaves the segment as written (its share is
  // not silently read as a balance of 0).
  for (const prap *b = a; b; b = b->pra_next)
    if (b->pra_code > deal->items.cmo_nblocks) {
      cm_block_errdieno(deal, b->pra_code);
      return;
    }
  double orig = 0.0, current = 0.0;
  // The balances must be read before the list is freed. Blocks with original balances of 200 and
  // 300 leave a single amount of 500, the form that rearrange_conc_rules needs in each segment
  // when it runs later.
  agg_arg_blk_bal(deal, r->pr_segs[seg], &orig, &current);
  free_prap_list(deal, r, seg);
  prap *amount = cm_append_prap(deal, r->pr_segs[seg], nullptr);
  if (!amount) return;
  cm_init_prap(deal, amount);
  amount->pra_code = PRA_CODE_AMOUNT;
  amount->pra_amount = orig;
  amount->pra_lineno = deal->lineno;
}

void check_proportion_sum(cmop deal, const proportion_sum &p) {
  // Only totals near 100 are taken as percentages: 60 + 30 = 90 is reported, while 50 + 25 = 75 or
  // 500 + 300 = 800 pass as plain ratios. Three times 33.33333333 falls within the narrow rounding
  // margin.
  if (p.summed && p.sum > 89.9 && p.sum < 111.0 && (p.sum < 99.999999 || p.sum > 100.000001))
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, deal->lineno, CMO_MSG_PROPORTION_SUM, p.sum);
}

// kFromCredit is not in this list; it serves check_payout_pct.
bool against_subaccount(int32_t kind) {
  return kind == kFromSpread || kind == kFromRemaining || kind == kFromSubaccount ||
         kind == kFromNonsup || kind == kFromTest;
}

void check_subaccount(cmop deal, const payrule *block, const prp *r, cmo_rule_walk &walk) {
  deal->lineno = r->pr_lineno;
  if (cm_errchk_applies(deal, CMO_CHECK_SERIOUS)) {
    // check_blocks clears the mark for each block, so a mark found here was set earlier in the
    // same block. A deal with a paid-down date is spared this message but not the FROM clashes
    // below.
    if (walk.one_subacct && !paid_down(deal)) fail(deal, CMO_CHECK_SERIOUS, CMO_MSG_ONE_SUBACCOUNT);
    for (const prp *f = block->pb_from; f; f = f->pr_next)
      if (against_subaccount(f->pr_subtype))
        cm_rule_check_fail(deal, CMO_CHECK_SERIOUS, r->pr_lineno, CMO_MSG_SUBACCOUNT_COMBINED,
                           from_list[f->pr_subtype]);
  }
  // Set even when the grade is not checked, because the mark is state for the rest of the walk.
  walk.one_subacct = true;
}

void check_payout_pct(cmop deal, const payrule *block) {
  const prp *pay = block->pb_pay;
  if (pay && pay->pr_next)
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, pay->pr_lineno, "%s", CMO_MSG_PAYOUT_PCT_PAY_RULES);
  // The PAY rule test above is fatal and stands before this gate; only the credit test depends on
  // the moderate grade.
  if (!cm_errchk_applies(deal, CMO_CHECK_MODERATE)) return;
  for (const prp *f = block->pb_from; f; f = f->pr_next) {
    if (f->pr_subtype != kFromCredit || f->pr_nsegs < 1 || !f->pr_segs[0]) continue;
    // The enhancement is taken from the first argument of the first segment; a record without a
    // resolved object is passed over.
    const prap *a = f->pr_segs[0];
    const credp c = static_cast<credp>(a->pra_objp);
    if (c && !c->cr_covers_rules)
      cm_rule_check_fail(deal, CMO_CHECK_MODERATE, f->pr_lineno, CMO_MSG_PAYOUT_PCT_CREDIT,
                         cm_longname(&c->cr_name), f->pr_lineno);
  }
}

} // namespace

void validate_subjto_rules(cmop deal, payrule *block, cmo_rule_walk &walk) {
  bool payout_pct = false;
  for (prp *r = block->pb_subject; r; r = r->pr_next) {
    deal->lineno = r->pr_lineno;
    const int32_t kind = r->pr_subtype;
    if (kind == kPayoutPct) {
      if (payout_pct) fail(deal, CMO_CHECK_FATAL, CMO_MSG_PAYOUT_PCT_TWICE);
      payout_pct = true;
      continue;
    }
    if (kind == kSubaccount) check_subaccount(deal, block, r, walk);
    // Subtypes up to kFactorSched are schedules and may index kContextOf; of the others only
    // PROPORTION has segments to check.
    if (kind > kFactorSched && kind != kProportion) continue;
    // Created anew for each record, so the shares of two PROPORTION records are never added
    // together.
    proportion_sum p;
    for (int32_t i = 0; i < r->pr_nsegs; ++i) {
      // An empty segment has no argument to take a line from and uses the record's. The amount
      // that replaces a block list also gets its line number from here.
      deal->lineno = r->pr_segs[i] ? r->pr_segs[i]->pra_lineno : r->pr_lineno;
      if (kind == kProportion) check_proportion_segment(deal, r, i, p);
      else check_schedule_segment(deal, r, i);
    }
    if (kind == kProportion) check_proportion_sum(deal, p);
  }
  deal->lineno = 0;
  // Runs once per block, however many PAYOUT_PCT records it has, and passes its own line numbers
  // because the current one is already reset.
  if (payout_pct) check_payout_pct(deal, block);
}
