// Bond amortisation rules (see bondam_rules.h).
#include "payment/rules/bondam_rules.h"

#include <cmath>

#include "collateral/groups/coll_queries.h"
#include "collateral/groups/xrs_bands.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/define_fields.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/class_refresh_masks.h"
#include "deal/items/lookups.h"
#include "deal/items/group_fields.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/writedowns/class_writeup.h"

namespace {

constexpr int32_t kRpl = CMO_COLL_P_REC_PREVLOSS;
constexpr int32_t kLpl = CMO_COLL_P_LOSS_PREVLIQ;
constexpr int32_t kFcp = CMO_COLL_P_FC_PROFIT;
constexpr int32_t kAddlLoss = CMO_COLL_P_NET_LOSS_ADD; // traced as ADDL_DELINQ_NET_LOSS

// RPL_METHOD TREAT_AS_x and LPL_METHOD TREAT_AS_x.
enum : int32_t { RPL_NEGLOSS = 1, RPL_PREPAY, RPL_CASH, RPL_SCHED, RPL_INTEREST };
enum : int32_t { LPL_NEG_REC = 1, LPL_NEG_PREP, LPL_NEG_PREP_AND_ADDL_LOSS };

// One phase-2 call: the method record and whether a step changed a group.
struct bondam_call {
  cmop deal;
  const cmo_rpl_method &m;
  bool changed = false;
};

bool traced(cmop deal) { return cm_dbg_window_open(deal) != 0; }

// The group's principal item of the current collateral period, and its setter.
double item(cmop deal, group *g, int32_t code) {
  return cm_coll_p_misc_mb(deal, code, g->gp_no, 0, &g->run.gp_mb);
}
void set_item(cmop deal, group *g, int32_t code, double value) {
  cm_set_coll_p_misc_mb(deal, code, g->gp_no, value, &g->run.gp_mb);
}
void add_item(cmop deal, group *g, int32_t code, double amount) {
  set_item(deal, g, code, item(deal, g, code) + amount);
}
void add_interest(cmop deal, group *g, int32_t code, double amount) {
  const double now = cm_coll_i_misc_mb(deal, code, g->gp_no, 0, &g->run.gp_mb);
  cm_set_coll_i_misc_mb(deal, code, g->gp_no, now + amount, &g->run.gp_mb);
}
double band(cmop deal, group *g, int32_t code, int32_t i) {
  return cm_collat_xrs_val(deal, code, g, i);
}
void set_band(cmop deal, group *g, int32_t code, int32_t i, double value) {
  cm_set_collat_xrs_val(deal, code, g, i, value);
}
void add_band(cmop deal, group *g, int32_t code, int32_t i, double amount) {
  set_band(deal, g, code, i, band(deal, g, code, i) + amount);
}

// The groups that hold collateral, in order of group number.
template <class F> void each_collat_group(cmop deal, F f) {
  for (int32_t n = 0; n <= deal->top_groupno; ++n) {
    group *g = cm_group_at(deal, n);
    if (g && (g->gp_flags & CMO_GP_HOLDS_POOLS)) f(g);
  }
}

// The groups whose item is positive, each traced as re-classified and marked as changed before
// `f` moves the item.
template <class F>
void each_reclassified(bondam_call &c, int32_t code, const char *what, const char *as, F f) {
  each_collat_group(c.deal, [&](group *g) {
    const double x = item(c.deal, g, code);
    if (!(x > 0.0)) return;
    if (traced(c.deal))
      cm_rule_trace(c.deal, "!! BONDAM_RULES: treat %s(%.2f) as %s for group %d\n", what, x, as,
                    g->gp_no);
    c.changed = true;
    f(g, x);
  });
}

// RPL netted against LPL: the smaller goes to 0, the larger keeps the difference; the bands
// follow the side that is left.
void net_rpl_with_lpl(bondam_call &c) {
  each_collat_group(c.deal, [&](group *g) {
    const double rpl = item(c.deal, g, kRpl), lpl = item(c.deal, g, kLpl);
    if (!(rpl > 0.0 && lpl > 0.0)) return;
    if (traced(c.deal))
      cm_rule_trace(c.deal, "!! BONDAM_RULES: netting LPL(%.2f) against RPL(%.2f) for group %d\n",
                    lpl, rpl, g->gp_no);
    c.changed = true;
    const double new_rpl = rpl < lpl ? 0.0 : rpl - lpl;
    const double new_lpl = rpl < lpl ? lpl - rpl : 0.0;
    for (int32_t i = 0; i < cm_group_nbands(g); ++i) {
      const double brpl = band(c.deal, g, kRpl, i), blpl = band(c.deal, g, kLpl, i);
      if (new_rpl > 0.0) set_band(c.deal, g, kRpl, i, brpl - blpl);
      if (new_lpl > 0.0) set_band(c.deal, g, kLpl, i, blpl - brpl);
    }
    set_item(c.deal, g, kRpl, new_rpl);
    set_item(c.deal, g, kLpl, new_lpl);
  });
}

// The groups whose item is positive and that have two bands or more, each traced as turboed for
// `kind` and marked as changed before `f` moves the bands.
template <class F>
void each_turboed(bondam_call &c, int32_t code, const char *what, const char *kind, F f) {
  each_collat_group(c.deal, [&](group *g) {
    const double x = item(c.deal, g, code);
    if (!(x > 0.0) || cm_group_nbands(g) < 2) return;
    if (traced(c.deal))
      cm_rule_trace(c.deal, "!! BONDAM_RULES: turbo %s(%.2f) for %s for group %d\n", what, x,
                    kind, g->gp_no);
    c.changed = true;
    f(g, cm_group_nbands(g));
  });
}

// TURBO_AMB: the whole item goes to band 1.
void turbo_amb(bondam_call &c, int32_t code, const char *name) {
  each_turboed(c, code, name, "AMB", [&](group *g, int32_t n) {
    for (int32_t i = 0; i < n; ++i) cm_set_collat_xrs_frac(c.deal, code, g, i, i == 1 ? 1.0 : 0.0);
  });
}

// TURBO_NON_PO: band 0's share of RPL is spread over the other bands in their proportions, or
// given to band 1 when band 0 held it all.
void turbo_non_po(bondam_call &c) {
  each_turboed(c, kRpl, "RPL", "NON_PO", [&](group *g, int32_t n) {
    const double f0 = cm_collat_xrs_frac(c.deal, kRpl, g, 0);
    cm_set_collat_xrs_frac(c.deal, kRpl, g, 0, 0.0);
    const bool spread = 1.0 - f0 >= 1e-10;
    for (int32_t i = 1; i < n; ++i) {
      const double f = spread ? cm_collat_xrs_frac(c.deal, kRpl, g, i) / (1.0 - f0)
                              : i == 1 ? 1.0 : 0.0;
      cm_set_collat_xrs_frac(c.deal, kRpl, g, i, f);
    }
  });
}

// RPL re-classified as another item: the group's and its bands' RPL move into the target items.
void treat_rpl(bondam_call &c) {
  static const char *const names[] = {"", "NEGLOSS", "PREPAY", "CASH", "SCHED", "INTEREST"};
  const int32_t as = c.m.rpl_treat;
  if (as < RPL_NEGLOSS || as > RPL_INTEREST) return;
  const int32_t target = as == RPL_NEGLOSS ? CMO_COLL_P_RECOVERED
                         : as == RPL_PREPAY ? CMO_COLL_P_PREPAID
                         : as == RPL_SCHED  ? CMO_COLL_P_SCHEDULED
                                            : -1;
  each_reclassified(c, kRpl, "RPL", names[as], [&](group *g, double x) {
    for (int32_t i = 0; i < cm_group_nbands(g); ++i) {
      const double b = band(c.deal, g, kRpl, i);
      if (target >= 0) add_band(c.deal, g, target, i, b);
      if (as == RPL_NEGLOSS) add_band(c.deal, g, CMO_COLL_P_NET_LOSS, i, -b);
      set_band(c.deal, g, kRpl, i, 0.0);
    }
    if (target >= 0) add_item(c.deal, g, target, x);
    if (as == RPL_INTEREST) add_interest(c.deal, g, CMO_COLL_I_TOTAL, x);
    set_item(c.deal, g, kRpl, 0.0);
  });
}

// LPL taken off RECOVERED (also raising the bands' NET_LOSS) or off PREPAID; with `keep` the
// LPL itself stays for a later pass.
void lpl_off(bondam_call &c, int32_t code, const char *name, bool keep) {
  each_reclassified(c, kLpl, "LPL", name, [&](group *g, double x) {
    add_item(c.deal, g, code, -x);
    for (int32_t i = 0; i < cm_group_nbands(g); ++i) {
      const double b = band(c.deal, g, kLpl, i);
      add_band(c.deal, g, code, i, -b);
      if (code == CMO_COLL_P_RECOVERED) add_band(c.deal, g, CMO_COLL_P_NET_LOSS, i, b);
      if (!keep) set_band(c.deal, g, kLpl, i, 0.0);
    }
    if (!keep) set_item(c.deal, g, kLpl, 0.0);
  });
}

// The LPL left becomes the additional delinquency net loss.
void lpl_as_addl_loss(bondam_call &c) {
  each_reclassified(c, kLpl, "LPL", "ADDL_DELINQ_NET_LOSS", [&](group *g, double x) {
    add_item(c.deal, g, kAddlLoss, x);
    for (int32_t i = 0; i < cm_group_nbands(g); ++i) {
      const double b = band(c.deal, g, kLpl, i);
      add_band(c.deal, g, kAddlLoss, i, b);
      add_band(c.deal, g, CMO_COLL_P_NET_LOSS, i, b);
      set_band(c.deal, g, kLpl, i, 0.0);
    }
    set_item(c.deal, g, kLpl, 0.0);
  });
}

void treat_lpl(bondam_call &c) {
  switch (c.m.lpl_treat) {
  case LPL_NEG_REC: lpl_off(c, CMO_COLL_P_RECOVERED, "NEG_REC", false); return;
  case LPL_NEG_PREP: lpl_off(c, CMO_COLL_P_PREPAID, "NEG_PREPAY", false); return;
  case LPL_NEG_PREP_AND_ADDL_LOSS:
    lpl_off(c, CMO_COLL_P_PREPAID, "NEG_PREPAY", true);
    lpl_as_addl_loss(c);
    return;
  default: return;
  }
}

// FCP as miscellaneous interest: it joins the interest and leaves the loss interest.
void fcp_as_interest(bondam_call &c) {
  each_reclassified(c, kFcp, "FCP", "MISC_INTEREST", [&](group *g, double x) {
    add_interest(c.deal, g, CMO_COLL_I_TOTAL, x);
    add_interest(c.deal, g, CMO_COLL_I_LOSSINT, -x);
    for (int32_t i = 0; i < cm_group_nbands(g); ++i) set_band(c.deal, g, kFcp, i, 0.0);
    set_item(c.deal, g, kFcp, 0.0);
  });
}

// The group's accumulated delinquency loss is not kept by the groups yet.
void reduce_loss_accum(bondam_call &c) {
  each_collat_group(c.deal, [&](group *g) {
    if (item(c.deal, g, kRpl) > 0.0)
      cm_not_supported(c.deal, "Reduction of a group's accumulated delinquency loss by RPL",
                       "grp_delinq_loss_accm");
  });
}

void phase2(cmop deal, const cmo_rpl_method &m) {
  bondam_call c{deal, m};
  const uint8_t negative = deal->settings.negloss_as_rpl;
  if (negative) cm_treat_group_negloss_as_rpl(deal, deal->grp.cmo_root_group, negative);
  if (m.rpl_net_with_lpl || m.lpl_net_with_rpl) net_rpl_with_lpl(c);
  if (m.rpl_always_reduce_loss_accum) reduce_loss_accum(c);
  if (m.rpl_turbo_amb) turbo_amb(c, kRpl, "RPL");
  if (m.lpl_turbo_amb) turbo_amb(c, kLpl, "LPL");
  if (m.rpl_turbo_non_po) turbo_non_po(c);
  treat_rpl(c);
  treat_lpl(c);
  if (m.fcp_treat_as_misc_interest) fcp_as_interest(c);
  if (c.changed) cm_refresh_group_tree(deal, 0, deal->clock.collatper, nullptr, nullptr, nullptr);
}

// The root group is handled through its subgroups when a ROOTLIST root class takes them one
// subclass each.
bool split_by_subgroups(cmop deal, const group *g) {
  const group *root = deal->grp.cmo_root_group;
  if (g != root || g->gp_formula || g->gp_nsubgroups < 1) return false;
  const int32_t s = g->gp_vsubgroups[0];
  const cmo_class *rc = deal->items.cmo_root_classp;
  if (s <= 0 || !rc || rc->class_distrib_class != CMO_DISTRIB_ROOTLIST) return false;
  if (deal->grp.cmo_root_kind == CMO_ROOT_KIND_ROOT_LIST) {
    const group *sub = cm_group_at(deal, s);
    return sub && sub->gp_nparents > 0 && sub->gp_vparents[0] == g->gp_no;
  }
  return rc->class_nsub >= s;
}

// The collateral groups inside `g`.
template <class F> void each_collat_group_in(cmop deal, const group *g, F f) {
  each_collat_group(deal, [&](group *x) {
    if (cm_group_is_in_groupX(deal, x->gp_no, g->gp_no, 0)) f(x);
  });
}

// The net negative amount of the item over the groups inside `g` becomes RPL of the groups with
// a negative value, each by its share, and leaves their recovery; the bands follow.
void negative_as_rpl(cmop deal, const group *g, int32_t code, const char *label) {
  double pos = 0.0, neg = 0.0;
  each_collat_group_in(deal, g, [&](group *x) {
    const double v = item(deal, x, code);
    (v > 0.0 ? pos : neg) += std::fabs(v);
  });
  const double net = neg - pos;
  if (net < 0.0005) return;
  if (traced(deal))
    cm_rule_trace(deal, "!! BONDAM_RULES: root group %d has net %s(%.2f), start treating it as RPL",
                  g->gp_no, label, net);
  const double r = net / neg;
  each_collat_group_in(deal, g, [&](group *x) {
    const double v = item(deal, x, code);
    if (!(v < 0.0)) return;
    const double a = -v * r;
    if (traced(deal))
      cm_rule_trace(deal, "!! BONDAM_RULES: treat %s(%.2f of %.2f) as RPL for group %d\n", label,
                    a, -v, x->gp_no);
    add_item(deal, x, kRpl, a);
    add_item(deal, x, CMO_COLL_P_RECOVERED, -a);
    for (int32_t i = 0; i < cm_group_nbands(x); ++i) {
      const double recovered = band(deal, x, CMO_COLL_P_RECOVERED, i);
      const double d = (recovered - band(deal, x, CMO_COLL_P_LIQUIDATED, i)) * r;
      add_band(deal, x, kRpl, i, d);
      add_band(deal, x, CMO_COLL_P_RECOVERED, i, -d);
    }
  });
}

// The RPL of the period of the collateral groups inside group x.
double rpl_inside(cmop deal, int32_t x) {
  double sum = 0.0;
  each_collat_group(deal, [&](group *g) {
    if (cm_group_is_in_groupX(deal, g->gp_no, x, 1)) sum += item(deal, g, kRpl);
  });
  return sum;
}

// The group a ROOTLIST root's i-th subclass stands for.
int32_t rootlist_group(cmop deal, int32_t i) {
  const group *root = deal->grp.cmo_root_group;
  const bool listed = root && deal->grp.cmo_root_kind == CMO_ROOT_KIND_ROOT_LIST && i < root->gp_nsubgroups;
  return listed ? root->gp_vsubgroups[i] : i + 1;
}

// The class trees' refreshes around the writeups of one call.
constexpr int32_t kRefreshBefore = CMO_REFRESH_SHORTFALL;
constexpr int32_t kRefreshAfter = CMO_REFRESH_CUR | CMO_REFRESH_WRITEDOWN;

// Phase 3: the classes are written up by the period's RPL, each ROOTLIST subclass by its own
// group's, else the root class by group 0's; then the MACR combine classes follow.
void phase3(cmop deal, const cmo_rpl_method &m) {
  const classp root = deal->items.cmo_root_classp;
  cm_writeup_options opts;
  opts.flags = m.rpl_writeup;
  opts.group_amounts.assign(deal->top_groupno + 1, 0.0);
  each_collat_group(deal, [&](group *g) { opts.group_amounts[g->gp_no] = item(deal, g, kRpl); });
  bool written = false;
  auto write_up = [&](classp c, int32_t g, double amount) {
    if (!(amount > 0.0)) return;
    if (traced(deal))
      cm_rule_trace(deal, "!! BONDAM_RULES: writing up (group %d) block balances for RPL(%.2f)\n", g,
                    amount);
    if (!written) cm_refresh_class_trees(deal, nullptr, kRefreshBefore);
    written = true;
    double left = amount;
    cm_writeup_class(deal, c, amount, &left, &opts);
  };
  if (root->class_writedown_bal == CMO_WDBAL_ROOTLIST) {
    for (int32_t i = 0; i < root->class_nsub; ++i) {
      const int32_t g = rootlist_group(deal, i);
      write_up(root->class_vsub[i], g, rpl_inside(deal, g));
    }
  } else {
    write_up(root, 0, rpl_inside(deal, 0));
  }
  if (!written) return;
  cm_refresh_class_trees(deal, nullptr, kRefreshAfter);
  cm_writeup_macr_combine_classes(deal, opts);
}

} // namespace

int cm_bondam_rules_on(cmop deal) {
  if (!deal->define.rpl_method) return 0;
  return deal->closing_sched_flag || deal->coll.forb_recovery_rpl || deal->settings.negloss_as_rpl;
}

void cm_handle_bondam_rules(cmop deal, int32_t phase) {
  if (!cm_bondam_rules_on(deal)) return;
  const cmo_rpl_method &m = *deal->define.rpl_method;
  if (phase == 2) phase2(deal, m);
  if (phase == 3 && m.rpl_writeup && deal->items.cmo_root_classp) phase3(deal, m);
}

void cm_treat_group_negloss_as_rpl(cmop deal, group *g, int32_t mode) {
  if (!g || (mode != 1 && mode != 2)) return;
  if (split_by_subgroups(deal, g)) {
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
      cm_treat_group_negloss_as_rpl(deal, cm_group_at(deal, g->gp_vsubgroups[i]), mode);
  } else if (mode == 1) {
    negative_as_rpl(deal, g, CMO_COLL_P_NET_LOSS, "NEGLOSS");
  } else {
    negative_as_rpl(deal, g, CMO_COLL_P_LIQUIDATED, "NEGLIQ");
  }
  if (g == deal->grp.cmo_root_group)
    cm_refresh_group_tree(deal, 0, deal->clock.collatper, nullptr, nullptr, nullptr);
}

void cm_writeup_macr_combine_classes(cmop deal, const cm_writeup_options &opts) {
  const cmo_items &it = deal->items;
  bool written = false;
  for (int32_t t = 1; t < it.cmo_ntop_classes; ++t) {
    classp c = it.cmo_vtop_classes[t];
    if (!c || !c->class_is_macr) continue;
    cm_refresh_class_trees(deal, c, kRefreshAfter);
    double members = 0.0;
    for (int32_t i = 0; i < c->class_ncombine; ++i) {
      classp m = c->class_vcombine[i];
      cm_refresh_class_trees(deal, m, kRefreshAfter);
      members += m->class_writedown * (c->class_vcombine_pct ? c->class_vcombine_pct[i] : 1.0);
    }
    if (c->class_balance_ratio > 0.0) members *= c->class_balance_ratio;
    // The members are written down by less than the combine class: it is written up by the rest.
    double excess = c->class_writedown - members;
    if (members > 0.0 && excess > 0.0) {
      cm_writeup_class(deal, c, 0.0, &excess, &opts);
      written = true;
    }
  }
  if (written) cm_refresh_class_trees(deal, nullptr, kRefreshAfter);
}
