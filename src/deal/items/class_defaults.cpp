// Class setting defaults and class-tree links (see deal/items/class_defaults.h).
#include "deal/items/class_defaults.h"

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/class_tree.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"

namespace {

constexpr const char *kAutoNotAllowedMsg = "DISTRIB_CLASS AUTO not allowed on class %s";
constexpr const char *kCombinedNeedsWdbalMsg =
    "Combined class \"%s\" needs explicit WRITEDOWN_BAL setting";

// Notional kinds that mean "not notional on one single basis".
constexpr int8_t kNotNotional = 0;

// Zero counts as unset, so a field that already holds a nonzero code is kept. A second pass over
// the same class therefore leaves in place what the first one filled.
template <class T> void set_if_unset(T &field, T value) {
  if (!field) field = value;
}

// Whether a sub-class takes part in the writedown-subordination chain of its siblings.
bool qualifies(const cmo_class *c) {
  if (class_is_pure_notional(c) || (c->class_flags & 1)) return false;
  // The strip and coupon tests below matter only under the OPTIMAL and BALANCE limits; with
  // another limit the class takes part whatever its first block is.
  const uint8_t limit = c->class_writedown_limit;
  if (limit != CMO_WDLIMIT_OPTIMAL && limit != CMO_WDLIMIT_BALANCE) return true;
  const blkp b = c->class_nblocks > 0 ? c->class_vblocks[0] : nullptr;
  if (!b) return true;
  if (b->blk_xrs_strip == -2 || b->blk_xrs_strip == -1) return false;
  if (b->blk_xrs_strip == 3 && b->blk_notional != 0) return false;
  if (!b->blk_float && b->blk_known_coupon == 0.0 && class_is_pure_po(c)) return false;
  return true;
}

// Runs before the parent's settings are considered, so what it fills here wins over inheritance: a
// leaf below a SUBORD parent still gets PRORATA writedowns unless it has a setting of its own.
void leaf_defaults(cmo_class &s, const cmo_class *c) {
  const bool single_real =
      c->class_nblocks == 1 && c->class_vblocks[0] && c->class_vblocks[0]->blk_declared;
  set_if_unset<uint8_t>(s.class_distrib_class, single_real ? CMO_CS_PRORATA : CMO_CS_RULES);
  set_if_unset<uint8_t>(s.class_distrib_int, CMO_CS_RULES);
  set_if_unset<uint8_t>(s.class_distrib_princ, CMO_CS_RULES);
  set_if_unset<uint8_t>(s.class_writedown_bal, CMO_WDBAL_PRORATA);
  set_if_unset<uint8_t>(s.class_writedown_limit, CMO_WDLIMIT_NONE);
  set_if_unset<uint8_t>(s.class_ns_intshort_base, 2); // ACCRUAL
  // Assigned without testing for unset, so a leaf ends with RULES even if it came in with another
  // waterfall; the later set_if_unset calls then leave it alone.
  s.class_waterfall = CMO_WATERFALL_RULES;
}

// Fixed defaults for a class with no parent to inherit from. In a leaf the distribution, writedown
// and shortfall-base settings are already filled by leaf_defaults, so only the remaining ones take
// effect there.
void top_defaults(cmop deal, cmo_class *c) {
  cmo_class &s = *c;
  set_if_unset<uint8_t>(s.class_distrib_class, CMO_CS_SUBORD);
  set_if_unset<uint8_t>(s.class_distrib_int, CMO_CS_SUBORD);
  set_if_unset<uint8_t>(s.class_distrib_princ, CMO_CS_SUBORD);
  if (!s.class_writedown_bal) {
    // Must come before the SUBORD fallback is stored, because afterwards a missing setting could
    // not be told from an explicit one.
    if (c->class_ncombine > 0 && c->class_combine_type != CMO_COMBINE_PNOTE)
      cm_QA_combined_class_writedown_bal_type(deal, c, c);
    s.class_writedown_bal = CMO_WDBAL_SUBORD;
  }
  set_if_unset<uint8_t>(s.class_writedown_limit, CMO_WDLIMIT_NONE);
  set_if_unset<uint8_t>(s.class_ns_intshort_base, 1); // BALANCE
  set_if_unset<uint8_t>(s.class_waterfall, CMO_WATERFALL_SUBORD);
  set_if_unset<uint8_t>(s.class_distrib_waterfall, 1);     // PRINCIPAL
  set_if_unset<uint8_t>(s.class_writeup_bal, CMO_FALSE_CODE);
  set_if_unset<uint8_t>(s.class_princ_short_alloc, 1);          // UNSCHED
  // A negative value is the unset mark for the rounding, as 0 is a usable setting; set_if_unset
  // would not fit here.
  if (s.class_credit_support_pct_rounding < 0.0) s.class_credit_support_pct_rounding = 0.0;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    const bool paid_back = k == CMO_SHORTFALL_INTEREST || k == CMO_SHORTFALL_COUPONCAP;
    set_if_unset<uint8_t>(s.class_shortfalls_payback[k],
                          paid_back ? CMO_TRUE_CODE : CMO_FALSE_CODE);
    set_if_unset<uint8_t>(s.class_shortfalls_earn_int[k], CMO_FALSE_CODE);
  }
  set_if_unset<uint8_t>(s.class_writedown_prorata_basis, 1); // CURBAL
  set_if_unset<uint8_t>(s.class_balpay_prorata_basis, 1);    // CURBAL
  set_if_unset<uint8_t>(s.class_propagate_payment, 3);       // CLASSIC
}

// Copies the parent's settings into the unset fields, so the parent must already have its own
// defaults; cmo_setdef_tree ensures this by filling a class before its subclasses.
void inherited_defaults(cmo_class &s, const cmo_class &p) {
  set_if_unset(s.class_distrib_class, p.class_distrib_class);
  set_if_unset(s.class_distrib_int, p.class_distrib_int);
  set_if_unset(s.class_distrib_princ, p.class_distrib_princ);
  // The by-group split stays on the class that declares it: its subclasses inherit plain PRORATA,
  // while other writedown codes pass down unchanged.
  const uint8_t parent_wdbal = p.class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP
                                   ? static_cast<uint8_t>(CMO_WDBAL_PRORATA)
                                   : p.class_writedown_bal;
  set_if_unset(s.class_writedown_bal, parent_wdbal);
  set_if_unset(s.class_ns_intshort_base, p.class_ns_intshort_base);
  set_if_unset(s.class_waterfall, p.class_waterfall);
  set_if_unset(s.class_distrib_waterfall, p.class_distrib_waterfall);
  set_if_unset(s.class_writeup_bal, p.class_writeup_bal);
  set_if_unset(s.class_princ_short_alloc, p.class_princ_short_alloc);
  if (s.class_credit_support_pct_rounding < 0.0)
    s.class_credit_support_pct_rounding = p.class_credit_support_pct_rounding;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    set_if_unset(s.class_shortfalls_payback[k], p.class_shortfalls_payback[k]);
    // Tested after the code itself may have been inherited, so the parent's portion expression is
    // taken both by a class that inherited PORTION and by one that set PORTION without an
    // expression of its own.
    if (s.class_shortfalls_payback[k] == CMO_PORTION_CODE &&
        s.class_shortfalls_portion_expr[k] == 0)
      s.class_shortfalls_portion_expr[k] = p.class_shortfalls_portion_expr[k];
    set_if_unset(s.class_shortfalls_earn_int[k], p.class_shortfalls_earn_int[k]);
  }
  set_if_unset(s.class_writedown_prorata_basis, p.class_writedown_prorata_basis);
  set_if_unset(s.class_balpay_prorata_basis, p.class_balpay_prorata_basis);
  set_if_unset(s.class_propagate_sched_unsched, p.class_propagate_sched_unsched);
  set_if_unset(s.class_propagate_payment, p.class_propagate_payment);
  // The limit is not inherited: an unset one becomes NONE whatever the parent has.
  set_if_unset<uint8_t>(s.class_writedown_limit, CMO_WDLIMIT_NONE);
  // Here the parent wins: its nonzero value replaces even one the class already holds, the reverse
  // of the other settings.
  if (p.class_calc_wdbalint) s.class_calc_wdbalint = p.class_calc_wdbalint;
}

} // namespace

// Searches downward for the first level with two subclasses that count. If exactly one counts and
// it has no writedown setting, the search goes on below it; with none, or one that has a setting,
// it ends without an error.
void cm_QA_combined_class_writedown_bal_type(cmop deal, classp combined, classp c) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  classp only = nullptr;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const classp s = c->class_vsub[i];
    if (s->class_notional_kind != kNotNotional &&
        s->class_notional_kind != CMO_CLASS_MIXED_NOTIONAL)
      continue;
    if (only) {
      // The message names the combined class the search began at, not the level where the second
      // subclass was found, and the return limits it to one report per search.
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kCombinedNeedsWdbalMsg,
                        cm_longname(&combined->class_name));
      return;
    }
    only = s;
  }
  if (only && !only->class_writedown_bal)
    cm_QA_combined_class_writedown_bal_type(deal, combined, only);
}

void cmo_setdef_class(cmop deal, classp c) {
  if (c->class_nsub == 0) leaf_defaults(*c, c);
  const classp root = deal->items.cmo_root_classp;
  const classp parent = c->class_parent;
  // When the root is only a root list, the classes directly below it count as tops and take the
  // fixed defaults instead of inheriting from the root.
  if (!parent || (parent == root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST))
    top_defaults(deal, c);
  else
    inherited_defaults(*c, *parent);
  // Checked after the defaults are filled, so an AUTO inherited from the parent is caught as well
  // as an explicit one.
  if (c->class_distrib_class == CMO_CS_AUTO && !(c->class_ncombine > 0 && c->class_nblocks == 1))
    cm_errdief(deal, 0, kAutoNotAllowedMsg, cm_longname(&c->class_name));
}

void cmo_setdef_tree(cmop deal, classp c) {
  if (!c) return;
  cmo_setdef_class(deal, c);
  // Reads the writedown setting only after cmo_setdef_class has filled it, so a defaulted SUBORD
  // links its subclasses too.
  const bool links = c->class_pseudo_kind != CMO_CLASS_PSEUDO_DRF && (c->class_writedown_bal & 2);
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const classp sub = c->class_vsub[i];
    // Each qualifying subclass is linked to the nearest later one that qualifies. With A, B and C
    // where B does not qualify, A is linked to C, and B and C get no link from this loop.
    if (links && qualifies(sub))
      for (int32_t j = i + 1; j < c->class_nsub; ++j)
        if (qualifies(c->class_vsub[j])) {
          sub->class_next_junior = c->class_vsub[j];
          break;
        }
    cmo_setdef_tree(deal, sub);
  }
}

// The top classes are rebuilt first, so that a combined class takes its defaults after the
// trees it combines.
void cmo_setdef_all_classes(cmop deal) {
  cmo_items &it = deal->items;
  cm_make_vtop_classes(deal);
  for (int32_t i = 0; i < it.cmo_ntop_classes; ++i) cmo_setdef_tree(deal, it.cmo_vtop_classes[i]);
  if (!it.cmo_vclasses) return;
  // The class vector is used from index 1, and the first empty entry ends the walk. Trees already
  // done from the top classes are visited again, which keeps their filled settings.
  for (int32_t i = 1; i <= it.cmo_nclasses && it.cmo_vclasses[i]; ++i) {
    const classp c = it.cmo_vclasses[i];
    if (!c->class_parent || c->class_parent->class_pseudo_kind != CMO_CLASS_PSEUDO_DRF)
      cmo_setdef_tree(deal, c);
  }
}
