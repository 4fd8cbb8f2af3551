// Tranche and block credit support (see payment/credit/tranche_credit_support.h).
#include "payment/credit/tranche_credit_support.h"

#include <algorithm>
#include <cmath>

#include "deal/items/credits.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_eval.h"
#include "payment/credit/class_support.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/group_overcollat.h"
#include "payment/credit/oc_value_target.h"
#include "payment/credit/referenced_credsupp.h"
#include "payment/credit/ocy_adjustment.h"
#include "payment/credit/scale_factors.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/writedowns/excess_interest.h"
#include "payment/writedowns/unrealized_updates.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kMinAmount = 0.0005;
constexpr uint32_t kGivenRecord = 0x8;
constexpr uint32_t kNotApplicable = 8888888;
constexpr uint16_t kCreatedAfterIssue = 0x0080;
constexpr uint16_t kFromChildDeal = 0x0100;
constexpr int32_t kOcY = -3;
constexpr int32_t kGroupLoss = -4;
constexpr int32_t kRefiExchange = 11;
constexpr uint16_t kLeftOutOfExchange = 0x0001;
constexpr double kRatioTolerance = 1e-12;
constexpr int32_t kCollectionPrincipal = 2;
constexpr double kInsuredTolerance = 0.001; // pro rata shares this close to the balance cover it

bool pays_kind(const tranche *t) {
  return t->t_kind == CMO_TK_ORDINARY || t->t_kind == 2 || t->t_kind == CMO_TK_CLASS ||
         t->t_kind == CMO_TK_EXCHANGE;
}

// The block's credit-support part, the vector grown to the deal's blocks (and to this one).
cmo_blk_credsupp &block_part(cmop deal, const block *b) {
  std::vector<cmo_blk_credsupp> &v = deal->credit_model.blocks;
  const auto n = static_cast<size_t>(std::max(deal->items.cmo_nblocks, b->blk_no)) + 1;
  if (v.size() < n) v.resize(n);
  return v[static_cast<size_t>(b->blk_no)];
}

double subordinate_amount(cmop deal, const cmo_class *c, int32_t mode) {
  const cm_class_support &cs = cm_class_cs(deal, c);
  return cm_cs_orig_mode(mode) ? cs.class_subord_orig : cs.class_subord_cur;
}

// The credit of the deal's position i when it covers the block; NULL otherwise.
const cmo_credit *covering_credit(cmop deal, const block *b, int32_t i) {
  return b->blk_credit_enhanced && b->blk_credit_enhanced[i] ? deal->items.credits[i] : nullptr;
}

// A credit covering several blocks or tranches shares its amount among them.
bool covers_pro_rata(const cmo_credit *cr) {
  return cr->cr_n_on > 0 && cr->cr_on_types &&
         (cr->cr_on_types[0] == CMO_ON_BLOCK || cr->cr_on_types[0] == CMO_ON_TRANCHE);
}

// The credit enhancements covering the block that credit support counts (those named in a
// class's SUPPORT_CREDITS, or not covering the collection's principal): each adds what it can
// pay to the component of its kind, unlimited cover other than a letter of credit insures the
// block fully, and so do the pro rata shares of the block once they reach its balance.
void credit_components(cmop deal, const block *b, int32_t mode, cmo_credsupp &r) {
  double prorata_sum = 0.0;
  bool prorata = false;
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const cmo_credit *cr = covering_credit(deal, b, i);
    if (!cr || (!cr->cred_supports_class && cr->cr_covers_collection[kCollectionPrincipal])) continue;
    const double avail = cm_credit_available_for_credsupp(deal, cr, mode);
    if (avail < kMinAmount) continue;
    if (avail != CMO_CREDIT_UNLIMITED && covers_pro_rata(cr)) {
      prorata_sum += avail * cm_credit_available_pro_rata_share(deal, cr, mode, CMO_ON_BLOCK, b->blk_no);
      prorata = true;
    }
    if (avail == CMO_CREDIT_UNLIMITED && cr->cr_kind != CMO_CRED_LETTER_OF_CREDIT)
      r.cs_fully_insured = 1;
    else if (cr->cr_kind == CMO_CRED_RESERVE_FUND)
      r.cs_reserve_fund += avail;
    else if (cr->cr_kind == CMO_CRED_LETTER_OF_CREDIT)
      r.cs_letter_of_credit += avail;
    else if (cr->cr_kind == CMO_CRED_FINANCIAL_GUARANTY)
      r.cs_financial_guaranty += avail;
  }
  const double balance = cm_cs_orig_mode(mode) ? b->blk_origbal : b->blk_curbal;
  if (prorata && prorata_sum >= kMinAmount && prorata_sum >= balance - kInsuredTolerance)
    r.cs_fully_insured = 1;
}

// A credit covering the block without limit.
bool insured_without_limit(cmop deal, const block *b, int32_t mode) {
  for (int32_t i = 0; i < deal->items.n_credits; ++i)
    if (const cmo_credit *cr = covering_credit(deal, b, i))
      if (cm_credit_available_for_credsupp(deal, cr, mode) == CMO_CREDIT_UNLIMITED) return true;
  return false;
}

int32_t block_group(cmop deal, const block *b) {
  const cmo_class *c = b->blk_classp;
  int32_t g = b->blk_support_basis_group;
  if (c && c->class_ncombine > 0) {
    g = cm_get_source_groupno(deal, c, CMO_SOURCE_CLASS, 0);
    if (g < 0) g = 0;
  }
  return g;
}

// The unrealized writedowns of the current slot are left as the period made them once the deal's
// promissory-note groups have been rebuilt at the period's end: that rebuild marks the credit
// support as not computed, so a later current pass (a formula or the caller asking for credit
// support) would otherwise start the writedowns' change of the period afresh.
bool writedowns_suppressed(const cmo *deal, int32_t mode) {
  return !(mode & (CMO_CS_MODE_ORIG | CMO_CS_MODE_LATEST)) && deal->grp.cmo_note_group_mode == 1 &&
         deal->syms.pnote_cf_updated;
}

// The credit-support record of one block; with `writedowns` its unrealized writedowns are
// handed on.
void block_record(cmop deal, blkp b, int32_t mode, bool writedowns) {
  cmo_blk_credsupp &part = block_part(deal, b);
  const int32_t slot = cmo_credsupp_slot(mode);
  part.supported = cm_cs_supported_block(b) ? 1 : 0;
  part.orig_bal = b->blk_origbal;
  part.curbal = b->blk_curbal;
  const int32_t g = block_group(deal, b);
  if (!cm_resolve_groupno(deal, g)) return;
  cmo_credsupp &r = part.own[slot];
  set_credit_support(&r, nullptr);
  r.cs_groupno = b->blk_credit_basis_2;
  credit_components(deal, b, mode, r);
  if (!part.supported) return;
  const classp c = b->blk_classp;
  r.cs_oc = get_block_oc_amount(deal, c, g, mode);
  if (c) r.cs_subord = subordinate_amount(deal, c, mode);
  const bool plain_support_balance =
      c && (c->class_flags & CMO_CLF_SUPPORT_BAL) && !c->class_super_support_bal_expr;
  if (plain_support_balance) {
    r.cs_orig = r.cs_subord;
  } else {
    r.cs_orig += r.cs_subord + r.cs_financial_guaranty + r.cs_letter_of_credit + r.cs_reserve_fund +
                 r.cs_excess_int + r.cs_oc;
  }
  if (g < 0 && !c)
    r.cs_basis = 0.0;
  else
    cm_get_credit_basis(deal, g, c, mode, &r);
  if (c && r.cs_basis < kMinAmount && r.cs_orig > -kMinAmount && b->blk_curbal >= kMinAmount)
    r.cs_fully_insured = 1;
  // Only the OC_Y and PRORATA_BY_GROUP_LOSS adjustment fills a group-directed record.
  const bool group_directed = c && (r.cs_groupno == kOcY || r.cs_groupno == kGroupLoss);
  const int32_t ocy_applied =
      group_directed ? cm_ocy_adjust_block(deal, b, g, mode, r, part.grp_directed[slot]) : 0;
  if (!writedowns) return;
  cm_handoff_unrealized_writedown(deal, b, &r, group_directed ? &part.grp_directed[slot] : nullptr,
                                  mode, ocy_applied, 0.0, cm_credsupp(deal).cmo_credsupp_per);
}

// The tranche pass for one tranche and one record set.
void tranche_record(cmop deal, trp t, int32_t mode, int32_t which) {
  cmo_credsupp *rec = cm_tranche_credsupp_rec(t, mode, which);
  if (!rec || ((rec->cs_flags & kGivenRecord) && rec->cs_flags != kNotApplicable)) return;
  const cmo_credsupp *chosen = nullptr;
  int32_t insured = 0;
  const blkp b = cm_get_credsupp_min_blk(deal, t, mode, which, &chosen, &insured);
  if (!b || !chosen) {
    *rec = cmo_credsupp{};
  } else {
    cmo_credsupp pick = *chosen;
    const int32_t g = which == 0 ? b->blk_support_basis_group : b->blk_support_groupno;
    pick.cs_excess_int = cm_cs_orig_mode(mode) ? 0.0 : cm_group_excess_int(deal, g);
    set_credit_support(rec, &pick);
  }
  rec->cs_fully_insured = insured;
}

// With bit 16 the tranche pass starts with the period's full computation, at most once a period
// until an optional redemption has been executed in the run: from then on every call
// recomputes, since the redemption changes balances within the period.
bool period_computation(cmop deal, int32_t mode) {
  cm_credsupp_state &s = cm_credsupp(deal);
  if (deal->curper > 0 && deal->curper == s.cmo_credsupp_per &&
      !cm_period_run(deal).optr.optr_first_exec)
    return false;
  for (cm_class_support &c : s.classes) c.class_total_cur = 0.0;
  cm_calc_group_overcollat(deal, mode);
  for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i)
    cm_calc_tree_support_info(deal, deal->items.cmo_vtop_classes[i], mode);
  if (!deal->credit_model.cmo_credit_support_reporting_limited) cm_calc_excess_interest(deal);
  cm_set_block_credit_support(deal, mode);
  return true;
}

// The weakest record among the exchange's component tranches, with the component's
// group-directed record beside it.
struct weakest_component {
  const cmo_credsupp *own = nullptr;
  const cmo_credsupp *grp = nullptr;
};

weakest_component weakest_of(cmop deal, const cmo_exchange *x, int32_t mode) {
  weakest_component best;
  double min = 1.0;
  for (const int32_t no : x->xd_vright) {
    const trp c = cmo_trancheno_p(deal, no);
    if (!c || (c->t_cs_flags & kLeftOutOfExchange)) continue;
    const cmo_credsupp *r = cm_tranche_credsupp_rec(c, mode, 0);
    if (!r) continue;
    if (!best.own) best = {r, cm_tranche_credsupp_rec(c, mode, 1)};
    if (r->cs_basis <= 1.0) continue;
    const double ratio = r->cs_orig / r->cs_basis;
    double d = ratio - min;
    if (std::fabs(d) < std::fabs(ratio) * kRatioTolerance) d = 0.0;
    if (d < 0.0 || r->cs_fully_insured < best.own->cs_fully_insured) {
      best = {r, cm_tranche_credsupp_rec(c, mode, 1)};
      min = ratio;
    }
  }
  return best;
}

// A result tranche's own SUPPORT_BALANCE and SUPPORT_BASIS formulas override what it took.
void result_formulas(cmop deal, const tranche *t, cmo_credsupp *rec, int32_t mode) {
  const blkp b = t->t_blocks ? cm_trblk_block(deal, t->t_blocks) : nullptr;
  const cmo_class *c = b ? b->blk_classp : nullptr;
  if (c && c->class_support_bal_expr) {
    const bool orig = cm_cs_orig_mode(mode);
    if (c->class_flags & CMO_CLF_SUPPORT_BAL)
      rec->cs_subord = rec->cs_orig =
          orig ? c->class_orig_support_bal : cm_eval_expr(deal, c->class_support_bal_expr);
    if ((c->class_flags & CMO_CLF_BASIS_EXPR) && c->class_support_basis_expr)
      rec->cs_basis =
          orig ? c->class_orig_support_basis : cm_eval_expr(deal, c->class_support_basis_expr);
  }
  if (b && insured_without_limit(deal, b, mode)) rec->cs_fully_insured = 1;
}

} // namespace

void propagate_credsupp_through_exchanges(cmop deal, cmo_exchange *x, int32_t mode) {
  const weakest_component best = weakest_of(deal, x, mode);
  if (!best.own) return;
  const int32_t slot = cmo_credsupp_slot(mode);
  const int32_t at = slot == CMO_CS_SLOT_ORIGINAL ? 2 : slot == CMO_CS_SLOT_LATEST ? 1 : 0;
  for (const int32_t no : x->xd_vleft) {
    const trp t = cmo_trancheno_p(deal, no);
    if (!t) continue;
    cmo_credsupp *rec = cm_tranche_credsupp_rec(t, mode, 0);
    if (!rec) continue;
    if (rec != best.own) {
      set_credit_support(rec, best.own);
      rec->cs_fully_insured = 0;
    }
    if (rec->cs_groupno == kOcY || rec->cs_groupno == kGroupLoss) {
      for (int32_t i = 3; i < CMO_N_CS_RECORDS; ++i)
        if (!t->t_cs_records[i]) t->t_cs_records[i] = cmo_alloc_record<cmo_cs_record>(deal);
      cmo_credsupp *grp = t->t_cs_records[at + 3];
      if (grp) {
        set_credit_support(grp, best.grp);
        grp->cs_fully_insured = 0;
      }
    }
    result_formulas(deal, t, rec, mode);
  }
}

bool cm_has_credit_model(const cmo *deal) { return deal->credit_model.cmo_class_relations.n > 0; }

void set_credit_support(cmo_credsupp *dest, const cmo_credsupp *src) {
  if (src) {
    const int32_t info = dest->cs_info_flag;
    *dest = *src;
    dest->cs_info_flag = info;
    return;
  }
  const int32_t method = dest->cs_groupno;
  const int32_t info = dest->cs_info_flag;
  *dest = cmo_credsupp{};
  dest->cs_groupno = method;
  dest->cs_info_flag = info;
}

cmo_credsupp *cm_tranche_credsupp_rec(trp t, int32_t mode, int32_t which) {
  const int32_t slot = cmo_credsupp_slot(mode);
  // The tranche's records: current, latest, original; then the group-directed three.
  const int32_t at = slot == CMO_CS_SLOT_ORIGINAL ? 2 : slot == CMO_CS_SLOT_LATEST ? 1 : 0;
  return t->t_cs_records[at + (which == 1 ? 3 : 0)];
}

double get_block_oc_amount(cmop deal, classp c, int32_t groupno, int32_t mode) {
  if (groupno < 0) return 0.0;
  if (deal->credit_model.cmo_credit_support_basis != CMO_CSB_SHARE_COLLBAL)
    return get_group_oc(deal, groupno, mode);
  if (!c) return 0.0;
  const bool orig = cm_cs_orig_mode(mode);
  classp share = nullptr;
  const double frac =
      get_share_collbal_fraction(deal, deal->items.cmo_root_classp, c, mode, &share);
  double oc = 0.0;
  if (!(c->class_flags & CMO_CLF_BASIS_EXPR)) {
    oc = get_group_oc(deal, groupno, mode) * frac;
  } else if (const classp src = cmo_get_support_formula_source_class(deal, c, 1)) {
    const double basis =
        orig ? src->class_orig_support_basis : cm_eval_expr(deal, src->class_support_basis_expr);
    const classp k = share ? share : c;
    oc = basis - (orig ? k->class_origbal : k->class_curbal);
  }
  // Credit enhancements covering collection principal of the share class alone add to its OC.
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const cmo_credit *cr = deal->items.credits[i];
    if (cr && cr->cr_covers_collection[kCollectionPrincipal] && cr->cr_n_on == 1 &&
        cr->cr_on_types && cr->cr_on_types[0] == CMO_ON_CLASS && share && cr->cr_on_numbers &&
        cr->cr_on_numbers[0] == share->class_no)
      oc += cm_credit_available_for_credsupp(deal, cr, mode);
  }
  return std::fabs(oc) < kMinAmount ? 0.0 : oc;
}

void cm_set_block_credit_support(cmop deal, int32_t mode) {
  if (!cm_has_credit_model(deal)) return;
  const bool writedowns = !writedowns_suppressed(deal, mode);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (cm_cs_orig_mode(mode) && (b->blk_flags & kCreatedAfterIssue)) continue;
    block_record(deal, b, mode, writedowns);
  }
  if (writedowns) cm_finish_unrealized_writedowns(deal, mode);
}

void cm_set_tranche_credit_support(cmop deal, int32_t mode) {
  if (!cm_has_credit_model(deal)) return;
  if ((mode & CMO_CS_MODE_CURRENT) && !period_computation(deal, mode)) return;
  bool referenced = false;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (!pays_kind(t) || !t->t_blocks) continue;
    if (t->t_cs_flags & kFromChildDeal) {
      get_credsupp_from_referenced_tranche(deal, t, mode);
      continue;
    }
    // A tranche that takes another tranche's support waits until every tranche of the deal
    // has its own records.
    if (t->t_ref_trno) {
      referenced = true;
      continue;
    }
    tranche_record(deal, t, mode, 0);
    tranche_record(deal, t, mode, 1);
  }
  if (referenced)
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      if (t->t_ref_trno && !(t->t_cs_flags & kFromChildDeal))
        get_credsupp_from_referenced_tranche(deal, t, mode);
  if (cmo_exchange *const *v = deal->pseudo.cmo_vexchanges)
    for (; *v; ++v)
      if ((*v)->xd_kind != kRefiExchange) propagate_credsupp_through_exchanges(deal, *v, mode);
  if (mode == CMO_CS_MODE_CURRENT) cm_credsupp(deal).cmo_credsupp_per = deal->curper;
}

void cm_credit_support_at_open(cmop deal) {
  if (!cm_has_credit_model(deal)) return;
  cm_calc_group_overcollat(deal, CMO_CS_MODE_ORIG | CMO_CS_MODE_LATEST);
  cm_build_oc_val_and_target_info(deal);
  for (const int32_t mode : {CMO_CS_MODE_ORIG, CMO_CS_MODE_LATEST}) {
    for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i)
      cm_calc_tree_support_info(deal, deal->items.cmo_vtop_classes[i], mode);
    cm_set_block_credit_support(deal, mode);
  }
  cm_set_tranche_credit_support(deal, CMO_CS_MODE_ORIG);
  cm_set_tranche_credit_support(deal, CMO_CS_MODE_LATEST);
}
