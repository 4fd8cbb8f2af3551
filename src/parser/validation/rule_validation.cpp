#include "parser/validation/rule_validation.h"

#include <cstring>
#include <utility>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_records.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/lookups.h"
#include "deal/items/prp_cleanup.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/engine_services.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rule_sections.h"
#include "parser/tranches/block_keywords.h"
#include "parser/validation/rule_check_gates.h"
#include "parser/validation/rule_from_checks.h"
#include "parser/validation/rule_goto_checks.h"
#include "parser/validation/rule_name_expansion.h"
#include "parser/validation/rule_pay_checks.h"
#include "parser/validation/rule_subject_checks.h"
#include "parser/validation/rule_walk.h"
#include "parser/validation/rule_when_checks.h"
#include "parser/validation/schedule_refs.h"
#include "parser/validation/tranche_writedown_marks.h"
#include "parser/validation/waterfall_setup.h"

const char CMO_MSG_PRINCIPAL_NEVER_PAID[] =
    "Block declared, but its principal never paid by rules. %s";
const char CMO_MSG_COUPONCAP_NO_PAYBACK[] =
    "%s has SHORTFALL_PAYBACK COUPONCAP but without payrule to pay it";
const char CMO_MSG_CREDIT_COVERS_UNPAID[] =
    " For deal %.200s Credit enhancement %s on tranche \"%s\" with PAID_DOWN_WHEN  COVERS %s "
    "SHORTFALL with SHORTFALL_PAYBACK = FALSE  ";
const char CMO_MSG_SCHEDULE_NEVER_USED[] =
    "Schedule %s never referenced by any pay rule. If by formula, use DECLARE after !Schedule "
    "line ";

namespace {

constexpr int32_t kRuleTypeWhen = CMO_RS_WHEN, kRuleTypeFrom = CMO_RS_FROM,
                  kRuleTypeSubject = CMO_RS_SUBJECT, kRuleTypePay = CMO_RS_PAY;
constexpr int32_t kCouponcapKind = 4; // shortfall kind COUPONCAP
constexpr uint8_t kPaybackFalse = 2;
constexpr int32_t kFactorSched = 9151;
constexpr int32_t kHold = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD;
constexpr int32_t kPayOriginalRatio = 5;

template <typename Fn> void for_each_block(cmop deal, Fn fn) {
  for (paysect *s = deal->items.rules.main; s; s = s->ps_next)
    for (payrule *b = s->ps_blocks; b; b = b->pb_next) fn(s, b);
}

// The item names of the WHEN, FROM, SUBJECT TO and PAY lists (not CALCULATE).
void expand_names(cmop deal) {
  for_each_block(deal, [&](paysect *, payrule *b) {
    expand_pra_trname(deal, b->pb_when, kRuleTypeWhen);
    expand_pra_trname(deal, b->pb_from, kRuleTypeFrom);
    expand_pra_trname(deal, b->pb_subject, kRuleTypeSubject);
    if (b->pb_writedown_pay) validate_pay_writedown_rules(deal, b);
    expand_pra_trname(deal, b->pb_pay, kRuleTypePay);
  });
}

// A credit deal leaves the writedown of some blocks to its rules: the first class up
// from the block that writes down by rules marks it.
void no_writedown_marks(cmop deal) {
  if (!deal->hdr.credit_deal) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!b->blk_trp || (b->blk_tr_kind != 0 && b->blk_tr_kind != 9) || b->blk_notional ||
        (b->blk_flags & 1))
      continue;
    for (classp c = b->blk_classp; c; c = c->class_parent)
      if (c->class_writedown_bal == CMO_WDBAL_RULES ||
          c->class_writedown_bal == CMO_WDBAL_PRORATA_BY_RULES) {
        if (!b->blk_no_writedown) {
          b->blk_no_writedown = 1;
          deal->blocks.cmo_blk_no_wd_changed = 1;
        }
        break;
      }
  }
}

// The checks of every block in order.
void check_blocks(cmop deal, cmo_rule_walk &walk) {
  for_each_block(deal, [&](paysect *, payrule *b) {
    walk.one_subacct = false;
    walk.from_spread = false;
    validate_when_rules(deal, b);
    validate_calc_rules(deal, b, &walk.wl_allocation);
    if (b->pb_section) validate_section_name(deal, b);
    validate_from_rules(deal, b, walk);
    validate_subjto_rules(deal, b, walk);
    validate_pay_rules(deal, b, walk);
    validate_goto_rules(deal, b, deal->items.rules.wtr.report_enabled != 0);
    rearrange_conc_rules(deal, b);
    alter_enforce_conc_rules(deal, b);
  });
}

// Blocks without FROM records get their source.
void default_from_rules(cmop deal) {
  for_each_block(deal, [&](paysect *, payrule *b) {
    if (b->pb_from) return;
    // Only a block without FROM may pay EXCHANGE tranches; its accruals then credit no cash.
    b->pb_exchange = static_cast<uint8_t>(validate_pay_exchange_rules(deal, b));
    cm_build_default_from_rule(deal, b, b->pb_exchange);
  });
}

bool unpaid(cmop deal, const block *b) {
  const double bal = b->blk_origbal;
  return (bal >= 0.0005 || bal != bal) && !b->blk_princ_paid_by_rules && !b->blk_outside_of_deal &&
         b->blk_notional == 0 && !b->blk_classp && !deal->hdr.swap_debenture_deal;
}

// A notional block follows the resurrection of what its balance follows: always for
// the deal's balance, else when a source tranche (2) or source block (3) may resurrect.
bool notional_may_resurrect(cmop deal, const block *b) {
  constexpr uint8_t kDeal = 1, kTranches = 2, kBlocks = 3;
  if (b->blk_notional == kDeal) return true;
  if (b->blk_notional != kTranches && b->blk_notional != kBlocks) return false;
  for (const int32_t *n = b->blk_notional_list; n && *n >= 0; ++n) {
    if (b->blk_notional == kTranches && *n <= deal->items.cmo_ntranches &&
        cm_tranche_may_resurrect_by_rpl(deal, cmo_trancheno_p(deal, *n)))
      return true;
    if (b->blk_notional == kBlocks && *n >= 1 && *n <= deal->items.cmo_nblocks) {
      const blkp src = cmo_blockno_p(deal, *n);
      if (src && src->blk_may_resurrect) return true;
    }
  }
  return false;
}

// Blocks whose principal no rule pays.
void unpaid_principal(cmop deal, const cmo_rule_walk &walk) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (unpaid(deal, b))
      cm_errdief(deal, 0, CMO_MSG_PRINCIPAL_NEVER_PAID,
                 dbgname_from_blockno(deal, b->blk_no).c_str());
    if (walk.writeup_incl_paiddown == 2 && !b->blk_may_resurrect && notional_may_resurrect(deal, b))
      b->blk_may_resurrect = 1;
  }
}

// Coupon-cap shortfalls that a class pays back need a rule paying them.
void couponcap_payback(cmop deal, const cmo_rule_walk &walk) {
  if (!deal->blocks.cmo_has_cpncap || !cm_errchk_applies(deal, CMO_CHECK_LIGHT)) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    const classp c = b->blk_classp;
    const bool capped = b->blk_cpncap_expr != nullptr || b->blk_cdu_couponcap_rate != 0.0;
    if (b->blk_outside_of_deal || !capped || !c ||
        c->class_shortfalls_payback[kCouponcapKind] == kPaybackFalse)
      continue;
    const size_t no = static_cast<size_t>(b->blk_no);
    if (no < walk.cpncap_short_paid.size() && walk.cpncap_short_paid[no]) continue;
    cm_graded_errdief(deal, CMO_CHECK_LIGHT, CMO_MSG_COUPONCAP_NO_PAYBACK,
                      dbgname_from_blockno(deal, b->blk_no).c_str());
  }
}

// Schedules no rule uses, and the factor form of a schedule starting at 100.
void schedule_marks(cmop deal) {
  for (schedp s = deal->items.schedules; s; s = s->s_next) {
    if (!s->s_referenced && !deal->parent)
      cm_graded_errdief(deal, CMO_CHECK_EXTENDED, CMO_MSG_SCHEDULE_NEVER_USED,
                        cm_sprintf_sched_name(s).c_str());
    if (s->s_kind == 0 && !s->s_values.empty() && s->s_values[0] >= 100 * 0.9999 &&
        s->s_values[0] <= 100 * 1.0001)
      s->s_kind = kFactorSched;
  }
}

bool in_for_list(const credp c, int32_t kind, int32_t blockno) {
  for (int32_t i = 0; i < c->cr_n_shortfall_for[kind]; ++i)
    if (c->cr_shortfall_for[kind][i] == blockno) return true;
  return false;
}

// One block an enhancement is on: a shortfall it covers for a block that can be
// paid down must be paid back by the block's class.
void check_covered_block(cmop deal, const credp c, const block *b) {
  if (!b->blk_paid_down_when_expr || !b->blk_classp) return;
  for (int32_t kind = 0; kind < CMO_N_SHORTFALL_KINDS; ++kind) {
    if (!c->cr_covers_shortfalls[kind]) continue;
    if (c->cr_n_shortfall_for[kind] > 0 && !in_for_list(c, kind, b->blk_no)) continue;
    if (b->blk_classp->class_shortfalls_payback[kind] != kPaybackFalse) continue;
    cm_graded_errdief(deal, CMO_CHECK_EXTENDED, CMO_MSG_CREDIT_COVERS_UNPAID,
                      deal->deal_name.c_str(),
                      cm_longname(&c->cr_name), dbgname_from_blockno(deal, b->blk_no).c_str(),
                      shortfall_name_list[kind]);
  }
}

// Credit enhancements that cover shortfalls of paid-down tranches never paid back.
void credit_paid_down_covers(cmop deal) {
  if (!cm_errchk_applies(deal, CMO_CHECK_EXTENDED)) return;
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const credp c = deal->items.credits[i];
    for (int32_t k = 0; c && k < c->cr_n_on; ++k) {
      const int32_t no = c->cr_on_numbers[k];
      if (c->cr_on_types[k] == CMO_ON_BLOCK) {
        if (const blkp b = no >= 1 && no <= deal->items.cmo_nblocks ? cmo_blockno_p(deal, no)
                                                                     : nullptr)
          check_covered_block(deal, c, b);
      } else if (c->cr_on_types[k] == CMO_ON_TRANCHE) {
        const trp t = cmo_trancheno_p(deal, no);
        for (const trblk *l = t ? t->t_blocks : nullptr; l; l = l->next)
          if (const blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no))
            check_covered_block(deal, c, b);
      }
    }
  }
}

// Forbearance recoveries treated as RPL need the default RPL method record,
// which the deal record does not hold yet.
void rpl_method(cmop deal) {
  if (deal->coll.forb_recovery_rpl && deal->coll.forb_rpl_as_loss)
    cm_not_supported(deal, "Default RPL method of forbearance recoveries", "cm_validate_rules");
}

bool enforce_pay(const prp *r) {
  return (r->pr_subtype == CMO_PAY_CONCURRENT && r->pr_kind == CMO_PRK_ENFORCE) ||
         r->pr_subtype == kPayOriginalRatio || r->pr_subtype == CMO_PAY_RATIO;
}

bool paid_later(cmop deal, const payrule *block, const prp *r, int32_t no) {
  if (block_in_prp_chain(deal, r->pr_next, no)) return true;
  for (const payrule *b = block->pb_next; b; b = b->pb_next)
    if (block_in_prp_chain(deal, b->pb_pay, no)) return true;
  return false;
}

// Adds block `no` to the front of the record's clean-up list; the node's word holds the number.
void add_cleanup(cmop deal, prp *r, int32_t no) {
  prcleanup *c = cmo_alloc_record<prcleanup>(deal);
  if (!c) return;
  int32_t *word = cmo_alloc_vector<int32_t>(deal, 1);
  if (!word) {
    cmo_free_record(deal, c);
    return;
  }
  *word = no;
  c->block = word;
  c->next = r->pr_cleanup;
  r->pr_cleanup = c;
}

void cleanup_list(cmop deal, const payrule *block, prp *r) {
  for (int32_t i = 0; i < r->pr_nsegs; ++i)
    for (const prap *a = r->pr_segs[i]; a; a = a->pra_next) {
      if (a->pra_code == kHold) {
        free_prp_cleanup(deal, r);
        return;
      }
      const int32_t no = a->pra_code;
      if (no >= 1 && no <= deal->items.cmo_nblocks && !paid_later(deal, block, r, no))
        add_cleanup(deal, r, no);
    }
}

} // namespace

int block_in_prp_chain(cmop, const prp *rule, int32_t number) {
  for (const prp *r = rule; r; r = r->pr_next)
    for (int32_t i = 0; i < r->pr_nsegs; ++i)
      for (const prap *a = r->pr_segs[i]; a; a = a->pra_next)
        if (a->pra_code == number) return 1;
  return 0;
}

void rearrange_conc_rules(cmop deal, payrule *block) {
  if (deal->dont_optimize_rules) return;
  prp *prop = block->pb_subject;
  prp *sched = prop ? prop->pr_next : nullptr;
  prp *pay = block->pb_pay;
  if (!prop || prop->pr_subtype != CMO_SUBJ_PROPORTION || !sched || sched->pr_subtype > 2 ||
      !pay || pay->pr_subtype != CMO_PAY_CONCURRENT || pay->pr_kind != CMO_PRK_ENFORCE)
    return;
  int32_t best = 0;
  double best_amount = 0.0;
  for (int32_t i = 0; i < prop->pr_nsegs; ++i) {
    const prap *a = prop->pr_segs[i];
    if (!a || a->pra_code != PRA_CODE_AMOUNT) return;
    // Of equal amounts the later segment wins.
    if (i == 0 || a->pra_amount + 1e-9 > best_amount) {
      best = i;
      best_amount = a->pra_amount;
    }
  }
  if (best == 0 || best >= sched->pr_nsegs || best >= pay->pr_nsegs) return;
  const prap *s = sched->pr_segs[best];
  if (!s || s->pra_code == 0) return;
  for (prp *r : {prop, sched, pay}) std::swap(r->pr_segs[0], r->pr_segs[best]);
}

void alter_enforce_conc_rules(cmop deal, payrule *block) {
  for (prp *r = block->pb_pay; r; r = r->pr_next)
    if (enforce_pay(r)) cleanup_list(deal, block, r);
}

void cm_validate_rules(cmop deal, int32_t) {
  // The marks that the PAY checks rebuild from the rules start clear (the count of interest
  // rules would otherwise grow with each validation of the same deal).
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    b->blk_princ_paid_by_rules = 0;
    b->blk_explicit_int_rules = 0;
  }
  deal->cmo_no_payrules = deal->items.rules.main ? 0 : 1;
  if (deal->cmo_no_payrules) return;
  cmo_rule_walk walk;
  expand_names(deal);
  no_writedown_marks(deal);
  check_blocks(deal, walk);
  if (deal->blocks.cmo_blk_no_wd_changed) cm_refresh_t_no_writedown(deal);
  default_from_rules(deal);
  if (deal->items.rules.wtr.report_enabled) cm_setup_waterfall_report(deal);
  unpaid_principal(deal, walk);
  couponcap_payback(deal, walk);
  schedule_marks(deal);
  credit_paid_down_covers(deal);
  rpl_method(deal);
}
