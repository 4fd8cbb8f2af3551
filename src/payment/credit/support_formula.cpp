// The credit-support formula text (see payment/credit/support_formula.h).
#include "payment/credit/support_formula.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "clock/deal_clock.h"
#include "deal/items/block_records.h"
#include "deal/items/class_relations.h"
#include "deal/items/combine_exchanges.h"
#include "deal/items/exchanges.h"
#include "deal/items/credit_support.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "parser/front/expr_eval.h"
#include "parser/lexer/item_names.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/referenced_credsupp.h"
#include "payment/credit/scale_factors.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/enhancement/credit_availability.h"

const char CMO_MSG_FORMULA_CLASS_OVERFLOW[] =
    "Buffer overflow while expanding class %s in credit support formula";
const char CMO_MSG_FORMULA_TRANCHE_OVERFLOW[] =
    "Buffer overflow while building credit support formula for tranche %s";
const char CMO_MSG_FORMULA_CIRCULAR[] =
    "Circular reference in class_next_junior chain (at class %s)";
const char CMO_MSG_FORMULA_EXPLICIT_SUPPORT[] =
    "Internal error: class incorrectly marked as having explicit support classes";

namespace {

constexpr int32_t kExpandDepth = 1000;
constexpr uint8_t kEarnIntAsBalance = 4;
constexpr int32_t kOcY = -3;
constexpr int32_t kCurrentMode = 16; // the as-of mode of the current computation
constexpr uint16_t kLeftOutOfExchange = 0x0001; // t_cs_flags: not in the exchange's minimum

// The text being built and the room it may take; a piece that would not fit raises the overflow
// message given.
struct formula_text {
  cmop deal;
  size_t room;
  std::string s;
  bool fits(size_t extra) const { return s.size() + extra <= room; }
};

std::string amount(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.0f", std::fabs(v) < 0.5 ? 0.0 : v);
  return b;
}

void put(formula_text &f, const std::string &piece, const char *msg, const char *name) {
  if (!f.fits(piece.size())) {
    cm_errdief(f.deal, 0, msg, name);
    return;
  }
  f.s += piece;
}

const char *class_name(const cmo_class *c) { return cm_longname(&c->class_name); }

bool supported(const block *b) { return cm_cs_supported_block(b); }

double block_amount(const block *b, int32_t orig) {
  if (orig) return b->blk_origbal;
  double v = b->blk_origbal < 0.0005 ? b->blk_latest_factor : b->blk_latest_factor * b->blk_origbal;
  const cmo_class *c = b->blk_classp;
  if (c && c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnIntAsBalance)
    v -= b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST];
  return v;
}

void append_classes(formula_text &f, classp c, int32_t depth, int32_t numeric, int32_t orig) {
  auto w = [&](const std::string &p) { put(f, p, CMO_MSG_FORMULA_CLASS_OVERFLOW, class_name(c)); };
  bool open = false;
  if (c->class_nrelated_po > 0 && depth > 0) {
    w("( ");
    open = true;
  }
  if (depth > 0 && c->class_nsub > 0) {
    std::vector<classp> subs;
    for (int32_t i = 0; i < c->class_nsub; ++i)
      if (c->class_vsub[i] && c->class_vsub[i]->class_notional_kind == 0)
        subs.push_back(c->class_vsub[i]);
    for (size_t i = 0; i < subs.size(); ++i) {
      if (i == 0 && !open && subs.size() > 1) {
        w("( ");
        open = true;
      }
      if (i > 0) w(" + ");
      append_classes(f, subs[i], depth - 1, numeric, orig);
    }
    for (int32_t i = 0; i < c->class_nrelated_po; ++i) {
      if (!subs.empty() || i > 0) w(" + ");
      append_classes(f, c->class_vrelated_po[i], depth - 1, numeric, orig);
    }
  } else if (depth <= 0) {
    w(numeric ? amount(orig ? c->class_support_origbal
                            : c->class_saved_support_curbal - cm_class_pikbal(f.deal, c))
              : std::string(class_name(c)));
  } else {
    std::vector<blkp> blocks;
    for (int32_t i = 0; i < c->class_nblocks; ++i)
      if (c->class_vblocks && supported(c->class_vblocks[i])) blocks.push_back(c->class_vblocks[i]);
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (i == 0 && !open && blocks.size() > 1) {
        w("( ");
        open = true;
      }
      if (i > 0) w(" + ");
      w(numeric ? amount(block_amount(blocks[i], orig))
                : dbgname_from_blockno(f.deal, blocks[i]->blk_no));
    }
  }
  if (open) w(" )");
}

// A credit enhancement covering the block adds its name (or with `numeric` its amount) unless its
// cover is unlimited, or it can pay nothing and its full coverage has ended by the current update
// (an amount of 0 still counts at issue).
std::string credit_term(cmop deal, const cmo_credit *cr, int32_t numeric, int32_t orig) {
  const double avail =
      cm_credit_available_for_credsupp(deal, cr, orig ? CMO_CREDIT_AS_OF_ISSUE : kCurrentMode);
  if (avail == CMO_CREDIT_UNLIMITED) return "";
  const int32_t ended = cr->cr_full_coverage_terminated;
  const bool counts = avail != 0.0 || orig || ended == 0 ||
                      ended > cm_cdu_date_to_deal_paydate(deal, deal->clock.cur_cdu_date);
  if (!counts) return "";
  return " + " + (numeric ? amount(avail) : std::string(cm_longname(&cr->cr_name)));
}

std::string group_term(cmop deal, int32_t g, const cmo_credsupp *rec, int32_t numeric, int32_t orig,
                       bool is_oc) {
  if (numeric) {
    if (is_oc) {
      if (orig) return amount(get_group_oc(deal, g, CMO_CS_MODE_ORIG));
      if (deal->credit_model.cmo_credit_support_method == kOcY)
        return amount(rec ? rec->cs_oc : 0.0);
      return amount(get_group_oc(deal, g, CMO_CS_MODE_LATEST));
    }
    double a = cm_get_credit_basis(deal, g, nullptr, orig ? CMO_CS_MODE_ORIG : CMO_CS_MODE_LATEST,
                                   nullptr);
    if (a < 0.0 && a > -0.5) a = 0.0;
    return amount(a);
  }
  std::string s = is_oc ? "OC" : "COLLAT";
  if (g != 0) {
    const group *gp = cm_resolve_groupno(deal, g);
    const char *name = gp ? cm_longname(&gp->gp_name) : "";
    s += '_';
    s += name[0] ? std::string(name) : std::to_string(g);
  }
  if (!is_oc && deal->settings.exclude_nonperf_from_support_basis) s += "_PERF";
  return s;
}

// The class whose explicit SUPPORT_CLASSES apply at or above the class.
classp explicit_list_class(cmop deal, classp c) {
  for (classp k = c; k; k = k->class_parent)
    if (k->class_nsupport_classes > 0) return k;
  cm_errdief(deal, 0, "%s", CMO_MSG_FORMULA_EXPLICIT_SUPPORT);
  return nullptr;
}

// The class a SUPER_SUPPORT_BALANCE expression is written at: the nearest SUBORD or RULES
// ancestor, moved up toward the class at which pro-rata scaling stops; the class itself when it
// has no such ancestor.
classp super_support_class(cmop deal, classp c, int32_t orig) {
  classp p = c->class_parent;
  while (p && !(p->class_writedown_bal & 2)) p = p->class_parent;
  if (!p) return c;
  const int32_t mode = orig ? CMO_CS_MODE_ORIG : CMO_CS_MODE_LATEST;
  double scale = 1.0;
  classp z =
      cm_get_prorata_credsupp_scale_factor(deal, c, &scale, nullptr, nullptr, 0.0, mode, 1, 0);
  if (!z)
    z = cm_get_prorata_credsupp_scale_factor(deal, c, &scale, nullptr, nullptr, 0.0, mode, 0, 0);
  if (p != z)
    for (classp a = p->class_parent; a && !(a->class_writedown_bal & 2) && p != z;
         a = a->class_parent)
      p = a;
  return p;
}

// Under a crossed basis a class measured against another group than its basis group is scaled
// by the two groups' collateral.
void crossed_term(formula_text &f, const cmo_class *c, int32_t numeric, int32_t orig) {
  if (!(f.deal->credit_model.cmo_credit_support_basis & CMO_CSB_CROSSED)) return;
  if (c->class_flags & (CMO_CLF_BASIS_EXPR | CMO_CLF_BASIS_GROUP)) return;
  const int32_t g1 = c->class_support_basis_group;
  const int32_t g2 = c->class_support_groupno;
  if (g2 == 0 || g2 == g1) return;
  std::string term = "(";
  term.append(group_term(f.deal, g1, nullptr, numeric, orig, false)).append("/");
  term.append(group_term(f.deal, g2, nullptr, numeric, orig, false)).append(")*");
  put(f, term, CMO_MSG_FORMULA_CLASS_OVERFLOW, class_name(c));
}

// The support terms and the OC and credit terms; false when a support-balance
// expression ended the walk.
void support_part(formula_text &f, trp t, blkp b, classp c, int32_t g, int32_t expand,
                  int32_t numeric, int32_t orig) {
  const char *tname = cm_longname(&t->t_name);
  auto w = [&](const std::string &p) { put(f, p, CMO_MSG_FORMULA_TRANCHE_OVERFLOW, tname); };
  w("( ");
  int32_t terms = 0;
  classp cur = c;
  classp list_owner = nullptr;
  int32_t list_at = 0;
  bool ended_by_expression = false;
  const int32_t limit = f.deal->items.cmo_nclasses + 10;
  classp anchor = nullptr;   // the class whose SUPER_SUPPORT_BALANCE is pending
  classp super_at = nullptr; // the class the pending expression is written at
  for (;;) {
    classp next = nullptr;
    if (cur->class_super_support_bal_expr && cur != anchor && !super_at) {
      anchor = cur;
      super_at = super_support_class(f.deal, cur, orig);
      next = super_at;
    } else if ((cur->class_flags & CMO_CLF_SUPPORT_BAL) && !cur->class_super_support_bal_expr) {
      double value = 0.0;
      if (const exprp e = get_support_balance_expression(cur, &value)) {
        if (terms > 0) w(" + ");
        w(numeric ? amount(orig ? value : cm_eval_expr(f.deal, e)) : std::string(e));
        ended_by_expression = true;
      }
      break;
    } else {
      if (!list_owner && (cur->class_flags & CMO_CLF_SUPPORT_CLASSES)) {
        list_owner = explicit_list_class(f.deal, cur);
        if (!list_owner) break;
      }
      if (list_owner) {
        if (list_at < list_owner->class_nsupport_classes)
          next = list_owner->class_vsupport_classes[list_at++];
      } else {
        next = cur->class_next_junior;
      }
    }
    if (!next) break;
    cur = next;
    if (cur->class_notional_kind != 0) continue;
    if (++terms > limit) {
      cm_errdief(f.deal, 0, CMO_MSG_FORMULA_CIRCULAR, class_name(cur));
      break;
    }
    // A term that writes nothing takes its " + " back.
    const size_t mark = f.s.size();
    if (terms > 1) w(" + ");
    const size_t before = f.s.size();
    if (super_at && cur == super_at) {
      if (cur != anchor) {
        w("(");
        append_classes(f, cur, expand ? kExpandDepth : 0, numeric, orig);
        w("/");
        append_classes(f, anchor, expand ? kExpandDepth : 0, numeric, orig);
        w(")*");
      }
      const exprp e = anchor->class_super_support_bal_expr;
      w(numeric ? amount(orig ? anchor->class_orig_super_support_bal : cm_eval_expr(f.deal, e))
                : std::string(e));
      super_at = nullptr;
    } else {
      if (!list_owner) crossed_term(f, cur, numeric, orig);
      append_classes(f, cur, expand ? kExpandDepth : 1, numeric, orig);
    }
    if (f.s.size() == before) {
      f.s.erase(mark);
      --terms;
    }
  }
  if (!ended_by_expression) {
    if (terms > 0) w(" + ");
    w(group_term(f.deal, g, cm_tranche_credsupp_rec(t, orig ? 1 : 4, 0), numeric, orig, true));
    if (b && b->blk_credit_enhanced)
      for (int32_t i = 0; i < f.deal->items.n_credits; ++i)
        if (const cmo_credit *cr = b->blk_credit_enhanced[i] ? f.deal->items.credits[i] : nullptr)
          w(credit_term(f.deal, cr, numeric, orig));
  }
  w(" ) / ");
}

void basis_part(formula_text &f, trp t, classp c, int32_t g, int32_t numeric, int32_t orig) {
  const char *tname = cm_longname(&t->t_name);
  auto w = [&](const std::string &p) { put(f, p, CMO_MSG_FORMULA_TRANCHE_OVERFLOW, tname); };
  const cmo_credit_model &m = f.deal->credit_model;
  exprp formula = nullptr;
  classp source = nullptr;
  if (c->class_flags & CMO_CLF_BASIS_EXPR) {
    source = cmo_get_support_formula_source_class(f.deal, c, 0);
    if (source) formula = source->class_support_basis_expr;
  } else if (m.cmo_credit_support_basis & CMO_CSB_FORMULA) {
    formula = m.cmo_csb_formula;
  }
  if (formula) {
    if (!numeric) {
      w("( " + std::string(formula) + " )");
    } else if (source) {
      w("( " + amount(orig ? source->class_orig_support_basis : source->class_support_basis_val) +
        " )");
    } else {
      w("( " + amount(cm_formula_basis(f.deal, orig ? CMO_CS_MODE_ORIG : CMO_CS_MODE_LATEST)) +
        " )");
    }
    return;
  }
  classp share = nullptr;
  if (m.cmo_credit_support_basis == CMO_CSB_SHARE_COLLBAL)
    get_share_collbal_fraction(f.deal, f.deal->items.cmo_root_classp, c, orig ? 1 : 4, &share);
  if (share) {
    w(" ( ");
    std::string ratio = "(";
    ratio.append(class_name(share)).append("/");
    ratio.append(class_name(f.deal->items.cmo_root_classp)).append(")*");
    w(ratio);
  }
  w(group_term(f.deal, g, nullptr, numeric, orig, false));
  if (share) w(" )");
}

std::string formula_of(cmop deal, trp t, blkp b, size_t room, int32_t expand, int32_t numeric,
                       int32_t orig, int32_t *pbg);

// The weakest of formulas: nothing, one as it stands, several as "MIN( a, b, ... )".
std::string min_of(const std::vector<std::string> &items) {
  if (items.size() <= 1) return items.empty() ? std::string() : items[0];
  std::string s = "MIN( ";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
  return s + " )";
}

// The weakest of several blocks' formulas, each written once.
std::string min_list(cmop deal, trp t, size_t room, int32_t expand, int32_t numeric, int32_t orig,
                     int32_t *pbg) {
  std::vector<std::string> items;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cm_trblk_block(deal, l);
    if (!b || !supported(b)) continue;
    std::string item = formula_of(deal, t, b, room, expand, numeric, orig, pbg);
    if (items.empty() || std::find(items.begin(), items.end(), item) == items.end())
      items.push_back(std::move(item));
  }
  return min_of(items);
}

// The exchange an EXCHANGE block's tranche stands for: the one its class combines, for a class
// that is no pseudo class; else the first exchange (other than REFI) with components that lists
// the tranche among its exchange tranches. NULL when there is none.
const cmo_exchange *exchange_of(cmop deal, const tranche *t, classp c) {
  if (c && !(c->class_role_bits & CMO_CLASS_PSEUDO))
    return cm_get_exchange_from_combine_class(deal, c);
  for (const cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next) {
    if (x->xd_kind == CMO_EXCHANGE_REFI || x->xd_vright.empty()) continue;
    if (std::find(x->xd_vleft.begin(), x->xd_vleft.end(), t->t_trno) != x->xd_vleft.end()) return x;
  }
  return nullptr;
}

// A component that ranks senior to the next component of the exchange stands in that one's
// formula.
bool senior_to_next(cmop deal, const cmo_exchange *x, size_t i) {
  if (i + 1 >= x->xd_vright.size()) return false;
  cmo_relation_matrix &m = deal->credit_model.cmo_tranche_relations;
  const int32_t a = x->xd_vright[i], b = x->xd_vright[i + 1];
  return a >= 0 && b >= 0 && a < m.n && b < m.n && m[a][b] == CMO_REL_SENIOR;
}

// The weakest of the exchange's components' whole-tranche formulas, each written once (an empty
// one only first): the components that have latest records and take part in the exchange's
// minimum, the tranche itself left out.
std::string exchange_formula(cmop deal, const tranche *t, const cmo_exchange *x, size_t room,
                             int32_t expand, int32_t numeric, int32_t orig, int32_t *pbg) {
  std::vector<std::string> items;
  for (size_t i = 0; i < x->xd_vright.size(); ++i) {
    const trp k = cmo_trancheno_p(deal, x->xd_vright[i]);
    if (!k || k == t || (k->t_cs_flags & kLeftOutOfExchange)) continue;
    if (!cm_tranche_credsupp_rec(k, CMO_CS_MODE_LATEST, 0) || senior_to_next(deal, x, i)) continue;
    std::string item = formula_of(deal, k, nullptr, room, expand, numeric, orig, pbg);
    if (!items.empty() &&
        (item.empty() || std::find(items.begin(), items.end(), item) != items.end()))
      continue;
    items.push_back(std::move(item));
  }
  return min_of(items);
}

// The tranche numbered `no` in the deal, or NULL.
const tranche *numbered_tranche(cmop deal, int32_t no) {
  for (trp k = deal->items.cmo_trp_list; k; k = k->t_next)
    if (k->t_trno == no) return k;
  return nullptr;
}

// Whether the references from t (through child deals too) come back to a tranche they passed.
bool reference_loops(cmop deal, const tranche *t) {
  std::vector<const tranche *> passed;
  while (t && t->t_ref_trno) {
    if (std::find(passed.begin(), passed.end(), t) != passed.end()) return true;
    passed.push_back(t);
    if (t->t_ref_child) deal = t->t_ref_child;
    t = numbered_tranche(deal, t->t_ref_trno);
  }
  return false;
}

// The whole-tranche formula of the tranche that t takes its support from (in t's referenced
// child deal, or in the deal itself).
std::string referenced_formula(cmop deal, trp t, size_t room, int32_t expand, int32_t numeric,
                               int32_t orig, int32_t *pbg) {
  if (reference_loops(deal, t)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CREDSUPP_REFERENCE_CYCLE, cm_longname(&t->t_name));
    return std::string();
  }
  const cmop from = t->t_ref_child ? t->t_ref_child : deal;
  const trp r = cmo_trancheno_p(from, t->t_ref_trno);
  return r ? formula_of(from, r, nullptr, room, expand, numeric, orig, pbg) : std::string();
}

std::string formula_of(cmop deal, trp t, blkp b, size_t room, int32_t expand, int32_t numeric,
                       int32_t orig, int32_t *pbg) {
  classp c = nullptr;
  int32_t g = 0;
  if (t->t_kind == CMO_TK_CLASS) {
    b = t->t_blocks ? cm_trblk_block(deal, t->t_blocks) : nullptr;
    c = cm_get_class_of_tranche(deal, t, 0);
    if (c) g = c->class_support_basis_group;
  } else if (!b) {
    return min_list(deal, t, room, expand, numeric, orig, pbg);
  } else {
    c = b->blk_classp;
    g = b->blk_support_basis_group;
  }
  if (b && b->blk_classp && cm_class_find_prorata_by_group_class(deal, b->blk_classp) && pbg)
    *pbg = 1;
  // No class marks itself a pay class here, so every class of an EXCHANGE block without support
  // balance or junior class takes the formula of its exchange's components.
  if (b && b->blk_tr_kind == CMO_TK_EXCHANGE &&
      (!c || (!(c->class_flags & CMO_CLF_SUPPORT_BAL) && !c->class_next_junior)))
    if (const cmo_exchange *x = exchange_of(deal, t, c))
      return exchange_formula(deal, t, x, room, expand, numeric, orig, pbg);
  if (!c) return std::string();
  // A tranche that takes another tranche's support has that tranche's formula, unless its class
  // gives a support balance expression or a support basis formula of its own.
  if (t->t_ref_trno && !c->class_support_bal_expr && !(c->class_flags & CMO_CLF_BASIS_EXPR))
    return referenced_formula(deal, t, room, expand, numeric, orig, pbg);
  formula_text f{deal, room, {}};
  support_part(f, t, b, c, g, expand, numeric, orig);
  basis_part(f, t, c, g, numeric, orig);
  return f.s;
}

} // namespace

exprp get_support_balance_expression(classp c, double *value) {
  if (value) *value = 0.0;
  if (!c) return nullptr;
  if (c->class_support_bal_expr) {
    if (value) *value = c->class_orig_support_bal;
    return c->class_support_bal_expr;
  }
  const classp p = c->class_parent;
  if (!p || !(c->class_flags & CMO_CLF_SUPPORT_BAL) || !(p->class_flags & CMO_CLF_SUPPORT_BAL))
    return nullptr;
  const bool last = p->class_nsub > 0 && p->class_vsub[p->class_nsub - 1] == c;
  if (!(p->class_writedown_bal & 1) && !last) return nullptr;
  return get_support_balance_expression(p, value);
}

int32_t cm_get_credit_support_formula(cmop deal, trp t, blkp b, char *buf, const char *end,
                                      int32_t expand, int32_t numeric, int32_t orig, int32_t *pbg) {
  if (pbg) *pbg = 0;
  if (!buf || end <= buf) return 0;
  const auto room = static_cast<size_t>(end - buf) - 1;
  const std::string s = formula_of(deal, t, b, room, expand, numeric, orig, pbg);
  const size_t n = std::min(s.size(), room);
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return static_cast<int32_t>(n);
}
