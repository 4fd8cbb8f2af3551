// Class setting defaults and class-tree links (see deal/items/class_defaults.h).
#include "deal/items/class_defaults.h"

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"

namespace {

constexpr const char *kAutoNotAllowedMsg = "DISTRIB_CLASS AUTO not allowed on class %s";
constexpr const char *kCombinedNeedsWdbalMsg =
    "Combined class \"%s\" needs explicit WRITEDOWN_BAL setting";

// Notional marks that mean "not notional on one single basis".
constexpr int32_t kNotNotional = 0;
constexpr int32_t kMixedNotional = 99;

template <class P> int every_member_block(const cmo_class *c, P pred) {
  if (c->c_nblocks == 0 && c->c_nsub == 0) return 0;
  for (int16_t i = 0; i < c->c_nblocks; ++i)
    if (!c->c_vblocks[i] || !pred(c->c_vblocks[i])) return 0;
  for (int32_t i = 0; i < c->c_nsub; ++i)
    if (!every_member_block(c->c_vsub[i], pred)) return 0;
  return 1;
}

template <class T> void set_if_unset(T &field, T value) {
  if (!field) field = value;
}

// Whether a sub-class takes part in the writedown-subordination chain of its siblings.
bool qualifies(const cmo_class *c) {
  if (class_is_pure_notional(c) || (c->c_flags & 1)) return false;
  const uint8_t limit = c->c_set.writedown_limit;
  if (limit != CMO_WDLIMIT_OPTIMAL && limit != CMO_WDLIMIT_BALANCE) return true;
  const blkp b = c->c_nblocks > 0 ? c->c_vblocks[0] : nullptr;
  if (!b) return true;
  if (b->blk_xrs_strip == -2 || b->blk_xrs_strip == -1) return false;
  if (b->blk_xrs_strip == 3 && b->blk_notional != 0) return false;
  if (!b->blk_float && b->blk_known_coupon == 0.0 && class_is_pure_po(c)) return false;
  return true;
}

void leaf_defaults(cmo_class_settings &s, const cmo_class *c) {
  const bool single_real = c->c_nblocks == 1 && c->c_vblocks[0] && c->c_vblocks[0]->blk_declared;
  set_if_unset<uint8_t>(s.distrib_class, single_real ? CMO_CS_PRORATA : CMO_CS_RULES);
  set_if_unset<uint8_t>(s.distrib_int, CMO_CS_RULES);
  set_if_unset<uint8_t>(s.distrib_princ, CMO_CS_RULES);
  set_if_unset<uint8_t>(s.writedown_bal, CMO_WDBAL_PRORATA);
  set_if_unset<uint8_t>(s.writedown_limit, CMO_WDLIMIT_NONE);
  set_if_unset<uint8_t>(s.prorata_intshort_base, 2); // ACCRUAL
  s.waterfall = CMO_WATERFALL_RULES;
}

void top_defaults(cmop deal, cmo_class *c) {
  cmo_class_settings &s = c->c_set;
  set_if_unset<uint8_t>(s.distrib_class, CMO_CS_SUBORD);
  set_if_unset<uint8_t>(s.distrib_int, CMO_CS_SUBORD);
  set_if_unset<uint8_t>(s.distrib_princ, CMO_CS_SUBORD);
  if (!s.writedown_bal) {
    if (c->c_is_combined && c->c_combine_kind != CMO_COMBINE_PNOTE)
      cm_QA_combined_class_writedown_bal_type(deal, c, c);
    s.writedown_bal = CMO_WDBAL_SUBORD;
  }
  set_if_unset<uint8_t>(s.writedown_limit, CMO_WDLIMIT_NONE);
  set_if_unset<uint8_t>(s.prorata_intshort_base, 1); // BALANCE
  set_if_unset<uint8_t>(s.waterfall, CMO_WATERFALL_SUBORD);
  set_if_unset<uint8_t>(s.distrib_waterfall, 1);     // PRINCIPAL
  set_if_unset<uint8_t>(s.writeup_bal, CMO_FALSE_CODE);
  set_if_unset<uint8_t>(s.pshort_alloc, 1);          // UNSCHED
  if (s.credit_support_pct_rounding < 0.0) s.credit_support_pct_rounding = 0.0;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    const bool paid_back = k == CMO_SHORTFALL_INTEREST || k == CMO_SHORTFALL_COUPONCAP;
    set_if_unset<uint8_t>(s.shortfall_payback[k], paid_back ? CMO_TRUE_CODE : CMO_FALSE_CODE);
    set_if_unset<uint8_t>(s.shortfall_earn_int[k], CMO_FALSE_CODE);
  }
  set_if_unset<uint8_t>(s.writedown_prorata_basis, 1); // CURBAL
  set_if_unset<uint8_t>(s.balpay_prorata_basis, 1);    // CURBAL
  set_if_unset<uint8_t>(s.propagate_payment, 3);       // CLASSIC
}

void inherited_defaults(cmo_class_settings &s, const cmo_class_settings &p) {
  set_if_unset(s.distrib_class, p.distrib_class);
  set_if_unset(s.distrib_int, p.distrib_int);
  set_if_unset(s.distrib_princ, p.distrib_princ);
  const uint8_t parent_wdbal = p.writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP
                                   ? static_cast<uint8_t>(CMO_WDBAL_PRORATA)
                                   : p.writedown_bal;
  set_if_unset(s.writedown_bal, parent_wdbal);
  set_if_unset(s.prorata_intshort_base, p.prorata_intshort_base);
  set_if_unset(s.waterfall, p.waterfall);
  set_if_unset(s.distrib_waterfall, p.distrib_waterfall);
  set_if_unset(s.writeup_bal, p.writeup_bal);
  set_if_unset(s.pshort_alloc, p.pshort_alloc);
  if (s.credit_support_pct_rounding < 0.0)
    s.credit_support_pct_rounding = p.credit_support_pct_rounding;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    set_if_unset(s.shortfall_payback[k], p.shortfall_payback[k]);
    if (s.shortfall_payback[k] == CMO_PORTION_CODE && s.shortfall_payback_portion[k] == 0.0)
      s.shortfall_payback_portion[k] = p.shortfall_payback_portion[k];
    set_if_unset(s.shortfall_earn_int[k], p.shortfall_earn_int[k]);
  }
  set_if_unset(s.writedown_prorata_basis, p.writedown_prorata_basis);
  set_if_unset(s.balpay_prorata_basis, p.balpay_prorata_basis);
  set_if_unset(s.propagate_sched_unsched, p.propagate_sched_unsched);
  set_if_unset(s.propagate_payment, p.propagate_payment);
  set_if_unset<uint8_t>(s.writedown_limit, CMO_WDLIMIT_NONE);
  if (p.calc_wdbalint) s.calc_wdbalint = p.calc_wdbalint;
}

} // namespace

int class_is_pure_notional(const cmo_class *c) {
  return every_member_block(c, [](const block *b) { return b->blk_notional != 0; });
}

int class_is_pure_po(const cmo_class *c) {
  return every_member_block(c, [](const block *b) { return b->blk_origcpn == 0.0 && !b->blk_float; });
}

void cm_QA_combined_class_writedown_bal_type(cmop deal, classp combined, classp c) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  classp only = nullptr;
  for (int32_t i = 0; i < c->c_nsub; ++i) {
    const classp s = c->c_vsub[i];
    if (s->c_notional_mark != kNotNotional && s->c_notional_mark != kMixedNotional) continue;
    if (only) {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kCombinedNeedsWdbalMsg,
                        cm_longname(&combined->c_name));
      return;
    }
    only = s;
  }
  if (only && !only->c_set.writedown_bal) cm_QA_combined_class_writedown_bal_type(deal, combined, only);
}

void cmo_setdef_class(cmop deal, classp c) {
  if (c->c_nsub == 0) leaf_defaults(c->c_set, c);
  const classp root = deal->items.root_class;
  const classp parent = c->c_parent;
  if (!parent || (parent == root && root->c_set.distrib_class == CMO_DISTRIB_ROOTLIST))
    top_defaults(deal, c);
  else
    inherited_defaults(c->c_set, parent->c_set);
  if (c->c_set.distrib_class == CMO_CS_AUTO && !(c->c_is_combined && c->c_nblocks == 1))
    cm_errdief(deal, 0, kAutoNotAllowedMsg, cm_longname(&c->c_name));
}

void cmo_setdef_tree(cmop deal, classp c) {
  if (!c) return;
  cmo_setdef_class(deal, c);
  const bool links = !c->c_drf && (c->c_set.writedown_bal & 2);
  for (int32_t i = 0; i < c->c_nsub; ++i) {
    const classp sub = c->c_vsub[i];
    if (links && qualifies(sub))
      for (int32_t j = i + 1; j < c->c_nsub; ++j)
        if (qualifies(c->c_vsub[j])) {
          sub->c_next_subord = c->c_vsub[j];
          break;
        }
    cmo_setdef_tree(deal, sub);
  }
}

// Without a vector of top classes the classes without a parent are the top classes, taken in
// list order (the order the vector would hold them).
void cmo_setdef_all_classes(cmop deal) {
  cmo_items &it = deal->items;
  if (it.vtop_classes) {
    for (int32_t i = 0; i < it.n_top_classes; ++i) cmo_setdef_tree(deal, it.vtop_classes[i]);
  } else {
    for (classp c = it.classes; c; c = c->c_next)
      if (!c->c_parent) cmo_setdef_tree(deal, c);
  }
  if (!it.vclasses) return;
  for (int32_t i = 1; i <= it.n_classes && it.vclasses[i]; ++i) {
    const classp c = it.vclasses[i];
    if (!c->c_parent || !c->c_parent->c_drf) cmo_setdef_tree(deal, c);
  }
}
