// The support parts of a CLASS record: the classes and credit enhancements it supports or is
// supported by, explicit support balances, the basis its support is measured against, and the
// classes it combines (exchange classes such as MACR).
#include "parser/tranches/class_support.h"

#include <cstring>
#include <string>

#include "deal/items/credits.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "util/alloc.h"

// The vectors of SUPPORT_CREDITS and COMBINE_CLASSES hold the class vector size; a longer list
// would write past them, so it is refused.
const char CMO_MSG_CLASS_TOO_MANY_CREDITS[] =
    "SUPPORT_CREDITS of class %s names more than %d credit enhancements";
const char CMO_MSG_CLASS_TOO_MANY_COMBINED[] =
    "COMBINE_CLASSES of class %s names more than %d classes";

// The position in this table is the number kept in class_combine_type. The record's word is looked
// up from the second entry on and 1 is added back, so MACR is 1 and the empty first entry stands
// for no type. Reordering entries would change the meaning of stored types.
const char *const exchange_types[] = {"",      "MACR",   "CURRENCY", "CHILD",
                                      "FREQUENCY", "CROSSED_SUBS", "PNOTE", "FIXFLT",
                                      "NEGAM", "MODELING", "UNCAPPING", nullptr};

namespace {

constexpr const char *kXrsPoMsg = "XRS PO class %s can't have SUPPORT_CLASSES keyword ";
constexpr const char *kUndeclaredMsg = "Undeclared tree element for class %s %s";
constexpr const char *kSelfMsg = "Class %s cannot support itself";
constexpr const char *kCreditMsg = "Credit enhancement: %s %s";
constexpr const char *kNotYetDeclared = "not yet declared";
constexpr const char *kBothClassesMsg =
    "Class can't have both SUPPORT_BALANCE and SUPPORT_CLASSES keyword %s";
constexpr const char *kBothCreditsMsg =
    "Class can't have both SUPPORT_BALANCE and SUPPORT_CREDITS keyword %s";
constexpr const char *kZeroOrigMsg = "Nontrivial orig support balance expression evaluates to zero";
constexpr const char *kPctNeedsMacrMsg =
    "EXCHANGE tranche pct are allowed only with COMBINE_CLASSES .. MACR";
constexpr const char *kPctAbove100Msg = "EXCHANGE tranche pct can't exceed 100%";
constexpr const char *kPctNotPositiveMsg = "EXCHANGE tranche pct must be positive";
constexpr const char *kMultipleMsg =
    "class \"%s\" can't be combined into multiple non-MACR classes \"%s\" and \"%s\"";

// The position of the word is what class_wrapped stores: NONE is 0 and CF is 3.
const char *const eg_wrapped_list[] = {"NONE", "INT", "PRINC", "CF", nullptr};

constexpr int32_t kPrefixToken = 1;
constexpr int32_t kWholeWord = 2;
constexpr int32_t kTopDealCheck = CMO_ERRCHK_EXTENDED;

const char *cname(const cmo_class *c) { return cm_longname(&c->class_name); }

// The next item of a blank-separated list: false at a "," or the end of the record.
bool list_goes_on(cmop deal) {
  pars_skip_blanks(deal);
  // The comma is only peeked at, so it stays for the next support part, which takes it as its own
  // optional leading comma.
  return pars_data_remains(deal) && !pars_peek_char(deal, ',');
}

// The next name of a list, in full.
std::string list_name(cmop deal) {
  cmo_itemname f;
  cm_pars_Xtrname(deal, &f);
  // The text is copied before the long name is released, because the returned string must outlive
  // the field.
  std::string name = cm_longname(&f);
  cmo_free_embed_longname(deal, &f);
  return name;
}

// A class named in a list: it must have been declared. NULL (after the error) otherwise.
classp declared_class(cmop deal, classp c) {
  const std::string name = list_name(deal);
  classp named = get_class_classp_choice(deal, name.c_str());
  // A class can exist as an unnamed or unfilled entry, so the block vector is the sign that its
  // declaration was begun. The class now being read already has its vector and passes this test,
  // which is why SUPPORT_CLASSES compares against the class itself separately.
  if (!named || !named->class_vblocks) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kUndeclaredMsg, cname(c), name.c_str());
    return nullptr;
  }
  return named;
}

// SUPPORT_CLASSES first checks a principal-only XRS class with a writedown limit.
void check_xrs_po(cmop deal, classp c) {
  if (c->class_writedown_limit != CMO_WDLIMIT_OPTIMAL &&
      c->class_writedown_limit != CMO_WDLIMIT_BALANCE)
    return;
  if (c->class_nblocks < 1) return;
  // Only the first block is examined for the coupon and the strip mark, so a class without blocks
  // has to leave before this point.
  const blkp b = c->class_vblocks[0];
  const bool po = b->blk_origcpn == 0.0 && !b->blk_float && class_is_pure_po(c);
  if (po || b->blk_xrs_strip == -1)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kXrsPoMsg, cname(c));
}

// Support expressions are followed by ORIG, so the formula terminator is not asked for.
// "ORIG" and its number; `literal_zero` tells whether it was written as 0 or (0).
double orig_value(cmop deal, bool *literal_zero) {
  pars_exact(deal, "ORIG");
  pars_skip_blanks(deal);
  const char *p = deal->rec_cursor;
  // The literal is recognised from the raw text before parsing moves the cursor. A lone 0 counts,
  // while 0.25 does not, because a point or a word character after the digit means a longer
  // number.
  const bool plain = p[0] == '0' && !cm_is_word_char(p[1]) && p[1] != '.';
  *literal_zero = plain || std::strncmp(p, "(0)", 3) == 0;
  exprp e = nullptr;
  const double v = cm_pars_dbl_or_expr(deal, &e, 1);
  // Only the value is kept; an expression built while reading the number is released here.
  if (e) free_expr_unlink(e);
  return v;
}

// A percentage in front of a combined class: "number [PCT] [OF]".
void combine_pct(cmop deal, classp c, int32_t pos, int32_t size) {
  if (!c->class_is_macr) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kPctNeedsMacrMsg);
    return;
  }
  // The vector is made by the first percentage in the list, and classes already listed count in
  // full. If the third class is the first with a percentage, pos is 2 and entries 0 and 1 become
  // 1.0.
  if (!c->class_vcombine_pct) {
    c->class_vcombine_pct = cmo_alloc_vector<double>(deal, size);
    if (!c->class_vcombine_pct) return;
    for (int32_t i = 0; i < pos; ++i) c->class_vcombine_pct[i] = 1.0;
  }
  double pct = pars_dbl(deal);
  // The limits below apply to the fraction, so the division has to come first: 50 PCT becomes 0.5
  // and passes, while a bare 50 stays 50 and is refused as above 100%.
  if (pars_maybe_word(deal, "PCT")) pct /= 100.0;
  if (pct > 1.0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kPctAbove100Msg);
  else if (pct <= 0.0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kPctNotPositiveMsg);
  pars_maybe_word(deal, "OF");
  // The caller tests the list length only after the class name is read, so a percentage for an
  // entry beyond the vector must be dropped here.
  if (pos < size) c->class_vcombine_pct[pos] = pct;
}

// Links a combined class to the class that combines it.
void link_combined(cmop deal, classp c, classp combined) {
  // The first class to combine this one becomes its owner. A later class replaces that owner only
  // if it is neither MACR nor pseudo and the earlier owner is MACR; two different non-MACR owners
  // are an error. A later MACR or pseudo class leaves the link as it was.
  classp earlier = combined->class_combined_into;
  if (!earlier) {
    combined->class_combined_into = c;
  } else if (earlier != c && !c->class_is_macr && c->class_pseudo_kind == CMO_CLASS_NOT_PSEUDO) {
    if (!earlier->class_is_macr) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kMultipleMsg, cname(combined), cname(earlier), cname(c));
      return;
    }
    combined->class_combined_into = c;
  }
  // The test uses the combine type, not class_is_macr, so a CURRENCY class that also carries the
  // word MACR still passes its subordinate mark down. The mark was derived from the members before
  // the support parts are read.
  if (c->class_is_subordinate && c->class_combine_type != CMO_COMBINE_MACR &&
      c->class_combine_type != CMO_COMBINE_PNOTE)
    combined->class_is_subordinate = 1;
}

} // namespace

void pars_support_classes(cmop deal, classp c) {
  // The comma is taken even when the keyword does not follow. The parts tried after this one then
  // find their keyword directly at the cursor, and their own comma test simply finds nothing.
  pars_maybe_char(deal, ',');
  if (!pars_maybe_len(deal, "SUPPORT_CLASSES")) return;
  check_xrs_po(deal, c);
  pars_exact_char(deal, '=');
  c->class_flags |= CMO_CLF_SUPPORT_CLASSES;
  c->class_nsupport_classes = 0;
  while (list_goes_on(deal)) {
    classp named = declared_class(deal, c);
    if (!named) return;
    if (named == c) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kSelfMsg, cname(c));
      return;
    }
    // The vector grows by one entry per name, and the count rises only after the growth succeeded,
    // so a failure leaves the old vector and count matching.
    auto *grown = static_cast<classp *>(orvexsys_extend_vect(
        c->class_vsupport_classes, c->class_nsupport_classes, c->class_nsupport_classes + 1,
        static_cast<int32_t>(sizeof(classp)), 1, &deal->ctx, nullptr));
    if (!grown) return;
    c->class_vsupport_classes = grown;
    c->class_vsupport_classes[c->class_nsupport_classes++] = named;
    named->class_is_support_class = 1;
  }
}

void pars_support_credits(cmop deal, classp c) {
  pars_maybe_char(deal, ',');
  if (!pars_maybe_len(deal, "SUPPORT_CREDITS")) return;
  pars_exact_char(deal, '=');
  const int32_t size = cm_get_max_class_vectsize(deal);
  if (!c->class_vsupport_credits &&
      !(c->class_vsupport_credits = cmo_alloc_vector<credp>(deal, size)))
    return;
  while (list_goes_on(deal)) {
    const std::string name = list_name(deal);
    credp cr = get_credit_credp_choice(deal, name.c_str());
    if (!cr) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kCreditMsg, name.c_str(), kNotYetDeclared);
      return;
    }
    // The limit is tested before the credit enhancement is marked, so a refused entry does not get
    // cred_supports_class.
    if (c->class_nsupport_credits >= size) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_TOO_MANY_CREDITS, cname(c), size);
      return;
    }
    cr->cred_supports_class = 1;
    c->class_vsupport_credits[c->class_nsupport_credits++] = cr;
  }
}

// Reads either balance, chosen by `super`: a formula, then ORIG and the original amount. Both
// forms share the checks and differ in the keyword, the flag and the fields they fill.
void pars_support_balance(cmop deal, classp c, int super) {
  pars_maybe_char(deal, ',');
  if (!pars_maybe_len(deal, super ? "SUPER_SUPPORT_BALANCE" : "SUPPORT_BALANCE")) return;
  if (!super) {
    // The keyword match stops before a suffix, so _OVERRIDE is stepped over by hand. With it the
    // class does not get the plain-balance flag.
    if (std::strncmp(deal->rec_cursor, "_OVERRIDE", 9) == 0) deal->rec_cursor += 9;
    else c->class_flags |= CMO_CLF_PLAIN_SUPPORT_BAL;
  }
  // These counts are filled by the SUPPORT_CLASSES and SUPPORT_CREDITS parts, so the exclusion
  // works only because those are read first. It holds for the super balance too.
  if (c->class_nsupport_classes > 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kBothClassesMsg, cname(c));
    return;
  }
  if (c->class_nsupport_credits > 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kBothCreditsMsg, cname(c));
    return;
  }
  pars_exact_char(deal, '=');
  exprp &slot = super ? c->class_super_support_bal_expr : c->class_support_bal_expr;
  // A formula already in the slot is released before the new one replaces it, since the slot is
  // the reference being overwritten.
  if (slot) free_expr_unlink(slot);
  slot = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  cm_expr_force_eval_float_sticky(deal, &slot);
  c->class_flags |=
      (super ? CMO_CLF_SUPER_SUPPORT_BAL : CMO_CLF_SUPPORT_BAL) | CMO_CLF_GROUP_EXCEPT;
  bool literal_zero = false;
  const double orig = orig_value(deal, &literal_zero);
  (super ? c->class_orig_super_support_bal : c->class_orig_support_bal) = orig;
  // A written ORIG 0 is accepted as intended; an expression that works out to zero is reported. A
  // deal with a parent skips the check.
  if (!deal->parent && orig == 0.0 && !literal_zero)
    cm_graded_errdief(deal, kTopDealCheck, "%s", kZeroOrigMsg);
}

void pars_support_basis(cmop deal, classp c) {
  pars_maybe_char(deal, ',');
  if (!pars_maybe_len(deal, "SUPPORT_BASIS")) return;
  pars_exact_char(deal, '=');
  // Without the word GROUP the basis is a formula with its ORIG value, and no zero check is made
  // on that value.
  if (!pars_maybe_word(deal, "GROUP")) {
    if (c->class_support_basis_expr) free_expr_unlink(c->class_support_basis_expr);
    c->class_support_basis_expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
    c->class_flags |= CMO_CLF_BASIS_EXPR;
    bool literal_zero = false;
    c->class_orig_support_basis = orig_value(deal, &literal_zero);
    return;
  }
  const int32_t g = cm_pars_group(deal);
  // A failed group number leaves before the class, its blocks or the deal's list are touched.
  if (g < 0) return;
  c->class_flags |= CMO_CLF_BASIS_GROUP;
  c->class_support_basis_group = static_cast<int16_t>(g);
  // class_vblocks holds the blocks of every level below, so blocks under subclasses get the group
  // as well. In whole-loan deals a class declared later over these blocks derives its flags from
  // theirs, so the flag set here can reach it.
  for (int16_t i = 0; i < c->class_nblocks; ++i) {
    c->class_vblocks[i]->blk_support_basis_group = static_cast<int16_t>(g);
    c->class_vblocks[i]->blk_flags |= CMO_CLF_BASIS_GROUP;
  }
  cmo_items &it = deal->items;
  // The deal's list holds each basis group once, however many classes name it.
  for (int16_t i = 0; i < it.cmo_nsupport_basis_groups; ++i)
    if (it.cmo_support_basis_groups[i] == g) return;
  auto *grown = static_cast<int16_t *>(orvexsys_extend_vect(
      it.cmo_support_basis_groups, it.cmo_nsupport_basis_groups, it.cmo_nsupport_basis_groups + 1,
      static_cast<int32_t>(sizeof(int16_t)), 4, &deal->ctx, nullptr));
  if (!grown) return;
  it.cmo_support_basis_groups = grown;
  it.cmo_support_basis_groups[it.cmo_nsupport_basis_groups++] = static_cast<int16_t>(g);
}

void pars_combine_classes(cmop deal, classp c) {
  pars_maybe_char(deal, ',');
  if (!pars_maybe_len(deal, "COMBINE_CLASSES")) return;
  // When no type word is found the result is taken as -1, which becomes 0, the empty entry of the
  // table.
  const int32_t type =
      pars_ith_name_from_list2(deal, exchange_types + 1, 0, 0, kPrefixToken, -1) + 1;
  c->class_combine_type = static_cast<uint8_t>(type);
  // A class is MACR either by its type or by the extra word MACR after another type; in the second
  // case class_combine_type keeps the other type.
  if (type == CMO_COMBINE_MACR || (type > 0 && pars_maybe_word(deal, "MACR"))) c->class_is_macr = 1;
  if (pars_maybe_word(deal, "BALANCE_RATIO")) c->class_balance_ratio = pars_dbl(deal);
  pars_exact_char(deal, '=');
  const int32_t size = cm_get_max_class_vectsize(deal);
  if (!c->class_vcombine) {
    c->class_vcombine = cmo_alloc_vector<classp>(deal, size);
    if (!c->class_vcombine) return;
    c->class_ncombine = 0;
  }
  for (;;) {
    pars_skip_blanks(deal);
    // Unlike the other lists, this one consumes the comma that ends it, as no support part
    // follows. Text left after it is reported by the caller as an unknown keyword.
    if (!pars_data_remains(deal) || pars_maybe_char(deal, ',')) return;
    if (pars_maybe_word(deal, "WRAPPED")) {
      const int32_t w = pars_ith_name_from_list2(deal, eg_wrapped_list, 0, 1, kWholeWord, -1);
      if (w < 0) return;
      c->class_wrapped = w;
      continue;
    }
    const int32_t pos = c->class_ncombine;
    // An entry that does not open with a double quote is read as starting with a percentage. For
    // 50 PCT OF "A" "B" the vector gets 0.5 and then 1.0.
    if (!pars_peek_char(deal, '"')) combine_pct(deal, c, pos, size);
    else if (c->class_vcombine_pct && pos < size) c->class_vcombine_pct[pos] = 1.0;
    classp named = declared_class(deal, c);
    if (!named) return;
    if (pos >= size) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_TOO_MANY_COMBINED, cname(c), size);
      return;
    }
    c->class_vcombine[c->class_ncombine++] = named;
    link_combined(deal, c, named);
  }
}

// Each part is tried once, so the record must give them in this order; one written out of turn
// stays unread and the caller reports it. The caller runs this after the members, because the
// parts use the class's blocks and subordinate mark, and because the whole-loan flag merge would
// otherwise overwrite flags set here.
void cm_pars_class_support_parts(cmop deal, classp c) {
  pars_support_classes(deal, c);
  pars_support_credits(deal, c);
  pars_support_balance(deal, c, 0);
  pars_support_balance(deal, c, 1);
  pars_support_basis(deal, c);
  pars_combine_classes(deal, c);
}
