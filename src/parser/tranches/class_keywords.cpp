// The class keywords of a CLASS record. A keyword matches when the listed word begins the next
// token (first match in list order, the rest of the token skipped); a word that matches none
// ends the keywords. Value lists begin with "??", which stands for code 0 (not given).
#include "parser/tranches/class_keywords.h"

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/function_args.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_keywords.h"
#include "util/alloc.h"

// The position is the code kept in class_shortfalls_payback, and shortfall_payback tests that code
// for PORTION and AS_INTEREST, so reordering the words changes what stored settings mean.
const char *const short_payback_flags[] = {"??",      "TRUE",        "FALSE",
                                           "PORTION", "AS_INTEREST", nullptr};
// Shared by SHORTFALL_EARN_INT and the optional last word of SHORTFALL_PAYBACK; both write
// class_shortfalls_earn_int, so their codes can be compared directly.
const char *const short_earn_interest[] = {"??",       "TRUE",       "FALSE",
                                           "NO_ACCUM", "AS_BALANCE", nullptr};

namespace {

constexpr const char *kRootlistOthersMsg =
    "ROOTLIST deal may not have other classchar on ROOT. Must use them on each ROOTLIST";
constexpr const char *kRepeatIntshortExpMsg =
    "Can't repeat class keyword PRORATA_INTSHORT_BASE_EXP";
constexpr const char *kAsInterestMsg = "SHORTFALL_PAYBACK AS_INTEREST is not allowed on %s";
constexpr const char *kSecondParamMsg =
    "For deal %.200s class \"%s\" second parameter is not allowed for SHORTFALL_PAYBACK %s %s %s ";
// The arguments are passed untyped, so their order must follow the text: deal, class, kind,
// payback word, new earn word, earlier earn word, and the kind once more.
constexpr const char *kLastParamMsg =
    "For deal %.200s class \"%s\" last parameter of SHORTFALL_PAYBACK %s %s %s conflicts with the "
    "value %s already set by SHORTFALL_EARN_INT %s ";
constexpr const char *kConflictMsg =
    "For deal %.200s class \"%s\" %s %s %s is conflicting with already set value %s ";

// The class keywords; the position is the code.
const char *const kClassKeywords[] = {
    "WRITEDOWN_BAL",               // 0
    "WRITEDOWN_LIMIT",             // 1
    "DISTRIB_INT",                 // 2
    "DISTRIB_PRINC",               // 3
    "DISTRIB_CLASS",               // 4
    "ROOT_LIST",                   // 5
    "WATERFALL",                   // 6
    "DISTRIB_WATERFALL",           // 7
    "SHORTFALL_PAYBACK",           // 8
    "PSEUDO",                      // 9
    "PRORATA_INTSHORT_BASE_EXP",   // 10
    "ALLOCATION",                  // 11
    "WRITEUP_BAL",                 // 12
    "NO_BUILD_TRANCHE",            // 13
    "SHORTFALL_EARN_INT",          // 14
    "PSHORT_ALLOC",                // 15
    "CREDIT_SUPPORT_PCT_ROUNDING", // 16
    "NO_EXCESS_SUB",               // 17
    "PRORATA_INTSHORT_BASE",       // 18
    "CALC_WDBALINT",               // 19
    "WRITEDOWN_TARGET_BALANCE",    // 20
    "NOTIONAL_WITH_RULES",         // 21
    "WRITEDOWN_PRORATA_BASIS",     // 22
    "BALPAY_PRORATA_BASIS",        // 23
    "PROPAGATE_SCHED_UNSCHED",     // 24
    "PROPAGATE_PAYMENT",           // 25
    "NON_MODELING_CLASS_FOR_CS",   // 26
    nullptr,
};
// Must stay the position of ROOT_LIST in the list above: both the switch in keyword and the
// exclusivity check after the loop depend on it.
constexpr int32_t kRootListCode = 5;

// Value lists; the position is the stored code (WRITEDOWN_BAL maps its positions).
const char *const kWritedownBal[] = {"??",    "PRORATA",          "SUBORD",
                                     "ROOTLIST", "RULES",         "PRORATA_BY_GROUP",
                                     "PRORATA_BY_RULES", nullptr};
// Runs parallel to kWritedownBal, entry for entry: PRORATA_BY_GROUP at position 5 picks the sixth
// code here. A word added to one list needs its code at the same place in the other.
const uint8_t kWritedownBalCodes[] = {0, CMO_WDBAL_PRORATA, CMO_WDBAL_SUBORD, CMO_WDBAL_ROOTLIST,
                                      CMO_WDBAL_RULES, CMO_WDBAL_PRORATA_BY_GROUP,
                                      CMO_WDBAL_PRORATA_BY_RULES};
const char *const kWritedownLimit[] = {"??", "NONE", "OPTIMAL", "BALANCE", nullptr};
const char *const kDistrib[] = {"??", "PRORATA", "SUBORD", "RULES", "ROOTLIST", "AUTO", nullptr};
const char *const kWaterfall[] = {"??",    "SUBORD",   "SHARE",   "UP",
                                  "RULES", "ROOTLIST", "PRORATA", nullptr};
constexpr int32_t kWaterfallProrata = 6; // stored as UP
const char *const kDistribWaterfall[] = {"??", "PRINCIPAL", "BALANCE", nullptr};
const char *const kTrueFalse[] = {"??", "TRUE", "FALSE", nullptr};
const char *const kPshortAlloc[] = {"??", "UNSCHED", "PRORATA", nullptr};
const char *const kIntshortBase[] = {"??", "BALANCE", "ACCRUAL", "EXPLICIT", nullptr};
// Serves both WRITEDOWN_PRORATA_BASIS and BALPAY_PRORATA_BASIS, so a change to the order alters
// the codes of both fields.
const char *const kProrataBasis[] = {"??",       "CURBAL",   "BEGBAL", "MIN_CURBAL_ORIGBAL",
                                     "MIN_BEGBAL_ORIGBAL", nullptr};
const char *const kPropagatePayment[] = {"??", "TRUE", "FALSE", "CLASSIC", nullptr};

// The NSINT kind stands for the four NSINT kinds before it as well.
constexpr int32_t kFirstNsintKind = CMO_SHORTFALL_NSINT_FULLPREPAY;

constexpr int32_t kPrefixToken = 1;
constexpr int32_t kWholeWord = 2;

// Reads one value word and returns its position. A negative result becomes 0, not given; cast
// directly, -1 would turn into 255 and run far past the tables that callers index with it.
uint8_t value_of(cmop deal, const char *const *list, int32_t mode = kPrefixToken) {
  const int32_t code = pars_ith_name_from_list2(deal, list, 0, 1, mode, 0);
  return static_cast<uint8_t>(code < 0 ? 0 : code);
}

// The expressions of class keywords are followed by further keywords or by "=", so the
// formula terminator is not asked for.
exprp read_expr(cmop deal, exprp old) {
  // A repeated keyword replaces its formula: the earlier expression is released first, and the
  // caller must overwrite its pointer with the result.
  if (old) free_expr_unlink(old);
  return cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
}

// The kinds a setting of `kind` applies to: NSINT spreads to the four NSINT kinds.
template <class F> void for_kinds(int32_t kind, F set) {
  set(kind);
  // Relies on the NSINT kinds being numbered consecutively, with CMO_SHORTFALL_NSINT directly
  // after them; the general kind itself was already set above.
  if (kind == CMO_SHORTFALL_NSINT)
    for (int32_t k = kFirstNsintKind; k < CMO_SHORTFALL_NSINT; ++k) set(k);
}

// SHORTFALL_PAYBACK kind flag [earn].
void shortfall_payback(cmop deal, classp c) {
  const int32_t kind = pars_ith_name_from_list2(deal, shortfall_name_list, 0, 1, kPrefixToken, -1);
  if (kind < 0) return;
  const uint8_t flag = value_of(deal, short_payback_flags);
  // AS_INTEREST is accepted for the principal loss kind alone. For another kind the function
  // leaves before anything is stored in the class.
  if (flag == CMO_AS_INTEREST_CODE) {
    if (kind != CMO_SHORTFALL_PRINCIPAL_LOSS) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kAsInterestMsg, shortfall_name_list[kind]);
      return;
    }
    // This mark belongs to the deal, not to the class, so one class using AS_INTEREST sets it for
    // the whole deal.
    deal->items.cmo_shortfall_as_interest = 1;
  }
  // Has to run before the new flag is stored, because it compares against the value still held for
  // this kind.
  cm_check_duplicated_class_shortfall(deal, c, c->class_shortfalls_payback[kind],
                                      "SHORTFALL_PAYBACK", shortfall_name_list[kind], flag,
                                      short_payback_flags);
  c->class_shortfalls_payback_set[kind] = 1;
  for_kinds(kind, [&](int32_t k) { c->class_shortfalls_payback[k] = flag; });
  if (flag == CMO_PORTION_CODE) {
    // The formula is read from the text once, and the number returned for it is shared by the
    // kinds it applies to; reading inside the lambda would consume further text for each NSINT
    // kind.
    const int32_t pos = cm_add_arg_expr(deal, cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0));
    for_kinds(kind, [&](int32_t k) { c->class_shortfalls_portion_expr[k] = pos; });
  }
  const int32_t earn =
      pars_ith_name_from_list2(deal, short_earn_interest, 0, 0, kPrefixToken, -1);
  if (earn <= 0) return;
  // Taken before the store at the end of the function, which would otherwise hide a conflict.
  const uint8_t old = c->class_shortfalls_earn_int[kind];
  const char *name = cm_longname(&c->class_name);
  // The two principal kinds take no earn word, so that complaint comes first. For other kinds only
  // a real change is reported: TRUE (1) set earlier and FALSE (2) now conflict, while TRUE twice
  // passes.
  if (kind == CMO_SHORTFALL_PRINCIPAL_LOSS || kind == CMO_SHORTFALL_PRINCIPAL)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kSecondParamMsg, deal->deal_name.c_str(), name,
                      shortfall_name_list[kind], short_payback_flags[flag],
                      short_earn_interest[earn]);
  else if (old != 0 && old != earn)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kLastParamMsg, deal->deal_name.c_str(), name,
                      shortfall_name_list[kind], short_payback_flags[flag],
                      short_earn_interest[earn], short_earn_interest[old],
                      shortfall_name_list[kind]);
  for_kinds(kind, [&](int32_t k) { c->class_shortfalls_earn_int[k] = static_cast<uint8_t>(earn); });
}

// SHORTFALL_EARN_INT kind word.
void shortfall_earn_int(cmop deal, classp c) {
  const int32_t kind = pars_ith_name_from_list2(deal, shortfall_name_list, 0, 1, kPrefixToken, -1);
  if (kind < 0) return;
  const uint8_t earn = value_of(deal, short_earn_interest);
  // Compares with the value held so far, which may also come from the last word of
  // SHORTFALL_PAYBACK, so it must precede the store.
  cm_check_duplicated_class_shortfall(deal, c, c->class_shortfalls_earn_int[kind],
                                      "SHORTFALL_EARN_INT", shortfall_name_list[kind], earn,
                                      short_earn_interest);
  for_kinds(kind, [&](int32_t k) {
    c->class_shortfalls_earn_int[k] = earn;
    c->class_shortfalls_earn_int_set[k] = 1;
  });
}

// PSEUDO [INFO |DRF ]: the two words count only with their trailing blank, that is when more
// text follows them.
void pseudo(cmop deal, classp c) {
  c->class_pseudo_kind = CMO_CLASS_PSEUDO_PLAIN;
  if (pars_maybe_len(deal, "INFO ")) c->class_pseudo_kind = CMO_CLASS_PSEUDO_INFO;
  else if (pars_maybe_len(deal, "DRF ")) c->class_pseudo_kind = CMO_CLASS_PSEUDO_DRF;
  // A DRF class keeps only its kind: it gets neither the pseudo role bit nor a place in the deal's
  // pseudo class list.
  if (c->class_pseudo_kind == CMO_CLASS_PSEUDO_DRF) return;
  // class_gets_tranche tests this bit, which lets a class without parent or combined members still
  // receive a pseudo tranche, unless NO_BUILD_TRANCHE is given.
  c->class_role_bits |= CMO_CLASS_PSEUDO;
  cmo_items &it = deal->items;
  // The result goes into a separate pointer so that a null return leaves the deal's vector pointer
  // and count unchanged.
  auto *grown = static_cast<classp *>(orvexsys_extend_vect(
      it.cmo_vpseudo_classes, it.cmo_npseudo_classes, it.cmo_npseudo_classes + 1,
      static_cast<int32_t>(sizeof(classp)), 4, &deal->ctx, nullptr));
  if (!grown) return;
  it.cmo_vpseudo_classes = grown;
  it.cmo_vpseudo_classes[it.cmo_npseudo_classes++] = c;
}

// Sets the three root list settings together. It runs when the keyword is met and again after the
// last keyword, so it must stay harmless to repeat.
void root_list(classp c) {
  c->class_distrib_class = CMO_DISTRIB_ROOTLIST;
  c->class_writedown_bal = CMO_WDBAL_ROOTLIST;
  c->class_waterfall = CMO_WATERFALL_ROOTLIST;
}

// One keyword of the given code.
void keyword(cmop deal, classp c, int32_t code, cmo_class_keyword_marks *marks) {
  switch (code) {
  case 0: {
    // Needs whole-word matching: by prefix, PRORATA would match first for PRORATA_BY_GROUP and
    // PRORATA_BY_RULES.
    const uint8_t v = value_of(deal, kWritedownBal, kWholeWord);
    c->class_writedown_bal = kWritedownBalCodes[v];
    // EXCEPT is looked for only after PRORATA_BY_GROUP; after another value it stays in the text.
    // The flag later reaches the class's pseudo tranche through t_cs_flags.
    if (c->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP && pars_maybe_word(deal, "EXCEPT"))
      c->class_flags |= CMO_CLF_GROUP_EXCEPT;
    break;
  }
  case 1:
    c->class_writedown_limit = value_of(deal, kWritedownLimit);
    // Only BALANCE is followed by a formula; the other limits leave the cursor at the next
    // keyword.
    if (c->class_writedown_limit == CMO_WDLIMIT_BALANCE)
      c->class_writedown_limit_expr = read_expr(deal, c->class_writedown_limit_expr);
    break;
  case 2: c->class_distrib_int = value_of(deal, kDistrib); break;
  case 3: c->class_distrib_princ = value_of(deal, kDistrib); break;
  case 4: c->class_distrib_class = value_of(deal, kDistrib); break;
  case kRootListCode: root_list(c); break;
  case 6: {
    const uint8_t v = value_of(deal, kWaterfall);
    // PRORATA, position 6, is stored as CMO_WATERFALL_UP; the remaining words are stored as their
    // position, for example SHARE as 2.
    c->class_waterfall = v == kWaterfallProrata ? static_cast<uint8_t>(CMO_WATERFALL_UP) : v;
    break;
  }
  case 7: c->class_distrib_waterfall = value_of(deal, kDistribWaterfall); break;
  case 8: shortfall_payback(deal, c); break;
  case 9: pseudo(deal, c); break;
  case 10:
    // Unlike the other formula keywords, a second one is refused instead of replacing the first,
    // so read_expr below has nothing to release.
    if (c->class_intshort_base_expr) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kRepeatIntshortExpMsg);
      return;
    }
    c->class_intshort_base_expr = read_expr(deal, nullptr);
    break;
  // Leaves the class untouched; the caller learns of it through marks and applies it to the member
  // list.
  case 11: marks->allocation = true; break;
  case 12: c->class_writeup_bal = value_of(deal, kTrueFalse); break;
  case 13: c->class_no_build_tranche = 1; break;
  case 14: shortfall_earn_int(deal, c); break;
  case 15: c->class_princ_short_alloc = value_of(deal, kPshortAlloc); break;
  case 16: c->class_credit_support_pct_rounding = pars_dbl(deal); break;
  case 17: c->class_no_excess_sub = 1; break;
  case 18: c->class_ns_intshort_base = value_of(deal, kIntshortBase); break;
  case 19: c->class_calc_wdbalint = 1; break;
  case 20:
    c->class_writedown_target_bal_expr = read_expr(deal, c->class_writedown_target_bal_expr);
    break;
  case 21: break; // the notional kind is derived from the members
  case 22: c->class_writedown_prorata_basis = value_of(deal, kProrataBasis); break;
  case 23: c->class_balpay_prorata_basis = value_of(deal, kProrataBasis); break;
  case 24: c->class_propagate_sched_unsched = value_of(deal, kTrueFalse); break;
  case 25: c->class_propagate_payment = value_of(deal, kPropagatePayment); break;
  case 26: c->class_non_modeling_for_cs = 1; break;
  default: break;
  }
}

} // namespace

void cm_check_duplicated_class_shortfall(cmop deal, classp c, uint8_t old_code,
                                         const char *keyword, const char *kind_word,
                                         uint8_t new_code, const char *const *values) {
  if (old_code == 0 || old_code == new_code) return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kConflictMsg, deal->deal_name.c_str(),
                    cm_longname(&c->class_name), keyword, kind_word, values[new_code],
                    values[old_code]);
}

void cm_pars_class_keywords(cmop deal, classp c, cmo_class_keyword_marks *marks) {
  bool root_list_given = false;
  bool others_given = false;
  for (;;) {
    // Since the first listed prefix wins, PRORATA_INTSHORT_BASE_EXP must stay ahead of
    // PRORATA_INTSHORT_BASE in the list, or the longer keyword would be taken for the shorter.
    const int32_t code = pars_ith_name_from_list2(deal, kClassKeywords, 0, 0, kPrefixToken, -1);
    if (code < 0) break;
    (code == kRootListCode ? root_list_given : others_given) = true;
    keyword(deal, c, code, marks);
  }
  // Decided only after the last keyword, so the order of writing does not matter. With ROOT_LIST
  // WATERFALL UP, the loop leaves the waterfall at UP; this reports the mix and, if the report
  // returns, puts ROOTLIST back.
  if (root_list_given) {
    if (others_given) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", kRootlistOthersMsg);
    root_list(c);
  }
  pars_exact_char(deal, '=');
}
