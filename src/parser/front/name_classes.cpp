// Name classification and old-syntax conversion of formula names.
#include "parser/front/name_classes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deal/items/group_setup.h"
#include "deal/items/definevar.h"
#include "deal/record/environment.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "parser/front/front_state.h"
#include "parser/front/function_args.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/functions/deal_callbacks.h"
#include "parser/sections/symvar_names.h"

// Recognises the name at the cursor of a formula and rewrites older names in the record text.
// cm_set_symbol_flags_and_conv_old_syntax sets the marks, gets a kind and a number from
// cm_pars_old_sym_fcn, takes the new text from a parallel list or builds an INDEX or
// symbol-variable call, and writes it over the name. cm_pars_sym_fcn classifies in the same way
// against lists its caller passes, and both share the index and symbol-variable steps, which move
// deal->rec_cursor as they read. cm_get_fcn_family_type works on function numbers alone and maps
// each to its first argument type.
const char *const old_sym_list[CMO_N_OLD_SYMS + 1] = {
    "AMB_COLLBAL", "AMB_LIQUIDATE", "AMB_PREPAY", "AMB_RECOVER", "AMB_SCHED", "AVG_BAL_1YR",
    "AVG_BAL_3MO", "AVG_BAL_6MO", "AVG_DELINQ_1YR", "AVG_DELINQ_3MO", "AVG_DELINQ_6MO",
    "AVG_PAYMENT_DUE_1YR", "AVG_PAYMENT_DUE_3MO", "AVG_PAYMENT_DUE_6MO", "COLL_BAL", "COLL_CF",
    "COLL_I", "COLL_NS_INTSHORT", "COLL_P", "COLL_PREV_BAL", "COLL_P_PART_FROM_DD",
    "COLL_P_PART_TO_DD", "COLL_P_PREPAY", "COLL_P_SCHED", "COLL_YM", "DELINQ_LIQUIDATE",
    "DELINQ_NET_LOSS", "DELINQ_RECOVER", "RESERVE", "SUB_LOCKOUT_RATIO", "XRS_IO_COLLBAL",
    "XRS_IO_LIQUIDATE", "XRS_IO_PREPAY", "XRS_IO_RECOVER", "XRS_IO_SCHED", "XRS_PO_COLLBAL",
    "XRS_PO_LIQUIDATE", "XRS_PO_PREPAY", "XRS_PO_RECOVER", "XRS_PO_SCHED", nullptr};

// Each text is a complete operand and must keep the position of its old name: AVG_BAL_3MO is entry
// 6 above, and entry 6 here is AVG_COLL("BAL",0,0,3). Adding or moving a name means changing both
// lists and CMO_N_OLD_SYMS together.
const char *const conv_sym_list[CMO_N_OLD_SYMS + 1] = {
    "XRS_FRAC(\"COLL_BAL\",2)", "XRS_FRAC(\"LIQUIDATED\",2)", "XRS_FRAC(\"PREPAID\",2)",
    "XRS_FRAC(\"RECOVERED\",2)", "XRS_FRAC(\"SCHEDULED\",2)", "AVG_COLL(\"BAL\",0,0,12)",
    "AVG_COLL(\"BAL\",0,0,3)", "AVG_COLL(\"BAL\",0,0,6)", "AVG_COLL(\"PMT\",0,2,12)",
    "AVG_COLL(\"BAL\",0,2,3)", "AVG_COLL(\"BAL\",0,2,6)", "AVG_COLL(\"PMT\",0,0,12)",
    "AVG_COLL(\"PMT\",0,0,3)", "AVG_COLL(\"PMT\",0,0,6)", "COLL(\"CURBAL\")", "COLL(\"CF\")",
    "COLL(\"INT\")", "COLL(\"NS_INTSHORT\")", "COLL(\"PRINC\")", "COLL(\"PREV_BAL\")",
    "COLL(\"P_PART_FROM_DD\")", "COLL(\"P_PART_TO_DD\")", "COLL(\"P_PREPAY\")",
    "COLL(\"P_SCHED\")", "COLL(\"PREPAYPENALTY\")", "COLL(\"DELINQ_LIQUIDATE\")",
    "COLL(\"DELINQ_NET_LOSS\")", "COLL(\"DELINQ_RECOVER\")", "CREDIT_ENHANCEMENT", "1.",
    "XRS_FRAC(\"COLL_BAL\",3)", "XRS_FRAC(\"LIQUIDATED\",3)", "XRS_FRAC(\"PREPAID\",3)",
    "XRS_FRAC(\"RECOVERED\",3)", "XRS_FRAC(\"SCHEDULED\",3)", "XRS_FRAC(\"COLL_BAL\",1)",
    "XRS_FRAC(\"LIQUIDATED\",1)", "XRS_FRAC(\"PREPAID\",1)", "XRS_FRAC(\"RECOVERED\",1)",
    "XRS_FRAC(\"SCHEDULED\",1)", nullptr};

// Many of these names also stand in old_sym_list at another position; the "(" after the name
// decides which list applies. COLL_BAL is symbol 14 but function 19.
const char *const old_fcn_list[CMO_N_OLD_FCNS + 1] = {
    "AMB_COLLBAL", "AMB_LIQUIDATE", "AMB_PREPAY", "AMB_RECOVER", "AMB_SCHED", "AVG_BALANCE",
    "AVG_BAL_1YR", "AVG_BAL_3MO", "AVG_BAL_6MO", "AVG_DELINQ_1YR", "AVG_DELINQ_3MO",
    "AVG_DELINQ_6MO", "AVG_DELINQ_BAL", "AVG_DELINQ_PMT", "AVG_DELINQ_RATE",
    "AVG_PAYMENT_DUE_1YR", "AVG_PAYMENT_DUE_3MO", "AVG_PAYMENT_DUE_6MO", "AVG_PMTDUE",
    "COLL_BAL", "COLL_CF", "COLL_I", "COLL_NS_INTSHORT", "COLL_P", "COLL_PREV_BAL",
    "COLL_P_PART_FROM_DD", "COLL_P_PART_TO_DD", "COLL_P_PREPAY", "COLL_P_SCHED", "COLL_YM",
    "DELINQ_LIQUIDATE", "DELINQ_NET_LOSS", "DELINQ_RECOVER", "RESERVE", "SUB_LOCKOUT_FRAC",
    "XRS_IO_COLLBAL", "XRS_IO_LIQUIDATE", "XRS_IO_PREPAY", "XRS_IO_RECOVER", "XRS_IO_SCHED",
    "XRS_PO_COLLBAL", "XRS_PO_LIQUIDATE", "XRS_PO_PREPAY", "XRS_PO_RECOVER", "XRS_PO_SCHED",
    nullptr};

// The texts stay open because the arguments and ")" of the old call follow them: AVG_BAL_3MO(x) is
// entry 7 and becomes AVG_COLL("BAL",0,0,3,x). An entry that adds no arguments ends in "(" instead
// of a comma.
const char *const conv_fcn_list[CMO_N_OLD_FCNS + 1] = {
    "XRS_FRAC(\"COLL_BAL\",2,", "XRS_FRAC(\"LIQUIDATED\",2,", "XRS_FRAC(\"PREPAID\",2,",
    "XRS_FRAC(\"RECOVERED\",2,", "XRS_FRAC(\"SCHEDULED\",2,", "AVG_COLL(\"BAL\",0,0,",
    "AVG_COLL(\"BAL\",0,0,12,", "AVG_COLL(\"BAL\",0,0,3,", "AVG_COLL(\"BAL\",0,0,6,",
    "AVG_COLL(\"PMT\",0,2,12,", "AVG_COLL(\"BAL\",0,2,3,", "AVG_COLL(\"BAL\",0,2,6,",
    "AVG_COLL(\"BAL\",0,", "AVG_COLL(\"PMT\",0,", "AVG_COLL(\"RATE\",0,",
    "AVG_COLL(\"PMT\",0,0,12,", "AVG_COLL(\"PMT\",0,0,3,", "AVG_COLL(\"PMT\",0,0,6,",
    "AVG_COLL(\"PMT\",0,0,", "COLL(\"CURBAL\",", "COLL(\"CF\",", "COLL(\"INT\",",
    "COLL(\"NS_INTSHORT\",", "COLL(\"PRINC\",", "COLL(\"PREV_BAL\",", "COLL(\"P_PART_FROM_DD\",",
    "COLL(\"P_PART_TO_DD\",", "COLL(\"P_PREPAY\",", "COLL(\"P_SCHED\",", "COLL(\"YM\",",
    "COLL(\"DELINQ_LIQUIDATE\",", "COLL(\"DELINQ_NET_LOSS\",", "COLL(\"DELINQ_RECOVER\",",
    "CREDIT_ENHANCEMENT(", "SUB_SHARE(", "XRS_FRAC(\"COLL_BAL\",3,", "XRS_FRAC(\"LIQUIDATED\",3,",
    "XRS_FRAC(\"PREPAID\",3,", "XRS_FRAC(\"RECOVERED\",3,", "XRS_FRAC(\"SCHEDULED\",3,",
    "XRS_FRAC(\"COLL_BAL\",1,", "XRS_FRAC(\"LIQUIDATED\",1,", "XRS_FRAC(\"PREPAID\",1,",
    "XRS_FRAC(\"RECOVERED\",1,", "XRS_FRAC(\"SCHEDULED\",1,", nullptr};

// The order is by index number, not by alphabet, since the position found is used directly as the
// index number: PRIME at position 10 is index 10. Sorting the list would change what the names
// mean.
const char *const index2_list[CMO_N_INDEX2 + 1] = {
    "1MO_LIBOR",    "3MO_LIBOR", "6MO_LIBOR",     "1YR_LIBOR", "3mo_t", "1YR_TREASURY",
    "5yr_t",        "7YR_TREASURY", "10YR_TREASURY", "COFI11", "PRIME", "3yr_t",
    "2yr_t",        "6mo_t",     "yen",           "30yr_t",    "FNMA_30YR", nullptr};

namespace {

constexpr char kBadFcnName[] = "Bad fcn name (%s) in expression";
constexpr char kUseLookupTbl[] =
    "Instead of using LOOKUP, please use LOOKUP_TBL, which has better QA";
constexpr char kConvUndefined[] =
    "Internal error CM_SET_SYMBOL_FLAGS_AND_CONV_OLD_SYNTAX:  NAME_IS_UNDEFINED";
constexpr char kTreasury10yr[] = "TREASURY_10YR";
constexpr char kCmt10yr[] = "CMT_10YR";
// Index numbers above this are indexes that deals define; they count only in a child deal.
constexpr int32_t kLastBuiltinIndex = 25;

// First argument types of the general family, parallel to lcl_fcnnames_exp.
const int32_t lcl_explicit_family_types[CMO_N_FCN_EXP] = {
    32, 4,  28, 32, 5,  50, 103, 23, 18, 27, 4,   4,   45,  48,  47,  20,  43,  6,  6,  7,  34,
    37, 38, 39, 40, 16, 31, 53,  55, 55, 57, 58,  59,  60,  61,  44,  63,  66,  69, 70, 71, 128,
    72, 87, 76, 78, 79, 82, 88,  89, 91, 93, 94,  77,  95,  96,  74,  74,  97,  100, 101, 102,
    104, 105, 106, 107, 108, 109, 111, 112, 113, 114, 31, 116, 31, 119, 119, 22, 123, 124, 126,
    127, 31};

// The hashes of the old names, built once for the process; a value is the name's position.
struct old_name_hashes {
  // All three tables are built with the address of this context, so it has to live as long as they
  // do and the object must not be moved.
  orvexsys heap_ctx{nullptr, nullptr, nullptr};
  orvexsys_hash_table *syms = nullptr;
  orvexsys_hash_table *fcns = nullptr;
  orvexsys_hash_table *index2 = nullptr;
  old_name_hashes() {
    constexpr int32_t kBits = 7;
    orvexsys_make_hash_table(old_sym_list, 0, kBits, &heap_ctx, &syms);
    orvexsys_make_hash_table(old_fcn_list, 0, kBits, &heap_ctx, &fcns);
    orvexsys_make_hash_table(index2_list, 0, kBits, &heap_ctx, &index2);
  }
};
// The static local is built on the first call, and the language makes that happen once even when
// threads arrive together. Afterwards every deal reads the same tables.
const old_name_hashes &old_hashes() {
  static const old_name_hashes hashes;
  return hashes;
}

// The environment's hash of index_list, or NULL while the environment has none.
const orvexsys_hash_table *index_hash(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  return env && env->hash_tables ? env->hash_tables[CMO_ENV_INDEX_HASH_SLOT] : nullptr;
}

const char *index_name(cmop deal, int32_t no) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  // The environment's own names win over the built-in list. Its bound is inclusive, so
  // env_nindexes is itself a usable number, while the built-in count is exclusive; a number
  // outside both gives an empty string.
  if (env && env->env_vindex_names && no >= 0 && no <= env->env_nindexes) return env->env_vindex_names[no];
  return no >= 0 && no < CMO_N_BUILTIN_INDEXES ? index_list[no] : "";
}

// The index number of the name at the cursor through the index_list hash; indexes that deals
// define count only in a child deal. The cursor stays where it was when nothing counts.
int32_t index_from_hash(cmop deal) {
  const orvexsys_hash_table *hash = index_hash(deal);
  if (!hash) return -1;
  char *const at = deal->rec_cursor;
  const int32_t no = pars_name_from_hash(deal, hash, 0, -1);
  // The lookup has already read past the name, so a refusal must put the cursor back for the next
  // step. Number 25 counts in any deal, 26 only where deal->parent is set.
  if (no > kLastBuiltinIndex && !deal->parent) {
    deal->rec_cursor = at;
    return -1;
  }
  return no;
}

// TREASURY_10YR stands for CMT_10YR of the environment's index-name list.
int32_t treasury_10yr_index(cmop deal) {
  if (!pars_maybe_len(deal, kTreasury10yr)) return -1;
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  // The last number is inclusive in both cases, hence the minus 1 for the built-in count only;
  // this matches the bounds that index_name applies.
  const int32_t last = env && env->env_vindex_names ? env->env_nindexes : CMO_N_BUILTIN_INDEXES - 1;
  for (int32_t i = 0; i <= last; ++i)
    if (std::strcmp(index_name(deal, i), kCmt10yr) == 0) return i;
  return -1;
}

// An index number found: kind 3 with its "(" consumed, else kind 2.
int32_t index_kind(cmop deal, int32_t no, int32_t *kind) {
  *kind = pars_maybe_char(deal, '(') ? CMO_NAME_INDEX_CALL : CMO_NAME_INDEX;
  return no;
}

// The symbol-variable step: a name of the deal's symbol-variable table, read as a reference.
int32_t symvar_step(cmop deal, char *start, int32_t *kind) {
  const int32_t no = cm_pars_varname2(deal, 0, CMO_VARNAME_REFERENCE, 0, 0, 0);
  if (no >= 0) {
    *kind = CMO_NAME_SYMVAR;
    return no;
  }
  // The cursor goes back to the start of the whole name, which also undoes what earlier steps of
  // the classifier consumed.
  deal->rec_cursor = start;
  *kind = CMO_NAME_UNDEFINED;
  return -1;
}

// The current form of a symbol variable written as a name: CONST_SYMVAR for a constant that no
// formula defines, else SYMVAR. A variable that holds a loan identifier and is read while another
// variable's DEFINE record is parsed registers the identifier it is compared with.
std::string symvar_call(cmop deal, int32_t no) {
  const symvar *e = cm_symvar_entry(deal, no);
  const definevar *dv = e ? e->sv_definevar : nullptr;
  // This has to happen before the name is replaced: the cursor still stands just after the name,
  // where the identifier it is compared with follows.
  if (dv && dv->holds_loan_id && deal->items.symvar_in_def) cm_add_to_vref_loan_ids(deal);
  // A variable without an entry or a definition, a standard variable, or a constant that has a
  // formula gets the SYMVAR form.
  const bool constant =
      dv && !dv->is_stdvar && dv->kind == CMO_DEFVAR_CONSTANT && !dv->formula;
  return std::string(constant ? "CONST_SYMVAR(" : "SYMVAR(") + cm_show_varname(deal, no) + ")";
}

// Only the prefix is compared, so longer names match too: COLL_REMTERM also matches a name that
// continues after it. Text that ends early simply fails, because strncmp stops at the terminating
// zero.
bool begins(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Marks set by collateral names (unless the debugger evaluates the formula).
void collateral_marks(cmop deal, const char *s) {
  // The caller has already tested the leading C, so the comparison starts at the second character.
  // The marks are only added here, never cleared, so they build up over the formulas of the deal.
  if (deal->items.in_debugger || !begins(s + 1, "OLL_")) return;
  cmo_front_state &marks = cm_front_state(deal);
  if (begins(s, "COLL_GROSS")) marks.uses_coll_gross = 1;
  if (begins(s, "COLL_NETRATE_MTGDUE")) marks.uses_coll_netrate_mtgdue = 1;
  if (begins(s, "COLL_NET_LIFECAP")) deal->items.coll_need_flags |= CMO_COLL_SYM_NET_LIFECAP;
  if (begins(s, "COLL_REMTERM")) deal->items.coll_need_flags |= CMO_COLL_SYM_REMTERM;
  if (begins(s, "COLL_END_NETRATE")) deal->items.coll_need_flags |= CMO_COLL_SYM_END_NETRATE;
}

// A deal file of the newer generation: its control record is dated 20040402 or later, or it
// has no control record and is recent by its settlement date.
bool new_deal_file(cmop deal) { return cm_recent_deal(deal, 20040401); }

// TBAL("SENIOR") before any class exists stands for the senior balance, BBAL(-1). The class
// declarations do not exist in this engine yet, so no class is ever current.
bool tbal_senior(cmop deal, char *s) {
  constexpr char kTbalSenior[] = "TBAL(\"SENIOR\")";
  constexpr char kBbalSenior[] = "BBAL(-1)      ";
  if (std::strncmp(s, kTbalSenior, sizeof kTbalSenior - 1) != 0) return false;
  // Both literals are 14 characters long, the replacement being padded with blanks, so the copy
  // fits exactly and the text behind it does not move. A change to one literal needs the same
  // length in the other.
  std::memcpy(s, kBbalSenior, sizeof kBbalSenior - 1);
  cm_front_state(deal).tbal_senior_converted = 1;
  return true;
}

} // namespace

// The order of the steps settles names that several lists share: symbol, function, alternate index
// name, index_list name, TREASURY_10YR, and last a symbol variable. A leading "#" goes straight to
// the symbol variables.
int32_t cm_pars_sym_fcn(cmop deal, const char *const *syms, int32_t nsyms,
                        const char *const *fcns, int32_t nfcns, int32_t, int32_t, int32_t *kind,
                        int32_t sorted) {
  char *const s = deal->rec_cursor;
  *kind = CMO_NAME_UNDEFINED;
  if (*s == '#') return symvar_step(deal, s, kind);
  const int32_t mode = sorted ? 3 : 2;
  const cmo_deal_names &names = cm_deal_names(deal);
  // When the caller passes the deal's own symbol list, recognised by its pointer, the hash
  // replaces the list search, and nsyms and the sorted flag have no effect on symbols.
  const bool own = syms == names.sym_names && names.sym_hash;
  const int32_t sym = own ? pars_name_from_hash(deal, names.sym_hash, 0, -1)
                          : pars_ith_name_from_list2(deal, syms, nsyms, 0, mode, -1);
  // The mark is made before the result is tested, so cm_mark_symbol_used is also called with a
  // negative number, and for a symbol that the "(" below then turns away.
  if (own) cm_mark_symbol_used(deal, sym);
  if (sym >= 0) {
    if (!pars_maybe_char(deal, '(')) {
      *kind = CMO_NAME_SYMBOL;
      return sym;
    }
    // A symbol followed by "(" is not a symbol. Both the name and the bracket have been read by
    // now, so the cursor returns to the name for the function list.
    deal->rec_cursor = s;
  }
  const int32_t fcn = pars_ith_name_from_list2(deal, fcns, nfcns, 0, mode, -1);
  if (fcn >= 0) {
    *kind = CMO_NAME_FUNCTION;
    return fcn;
  }
  // The mode is fixed at 2 whatever the caller's sorted flag says, because index2_list is not in
  // alphabetical order and a binary search would miss names.
  int32_t index = pars_ith_name_from_list2(deal, index2_list, CMO_N_INDEX2, 0, 2, -1);
  if (index < 0) index = index_from_hash(deal);
  if (index < 0) index = treasury_10yr_index(deal);
  if (index >= 0) return index_kind(deal, index, kind);
  return symvar_step(deal, s, kind);
}

// Follows the same order as cm_pars_sym_fcn but searches the process-wide hashes, whose values are
// positions in the old lists. The number therefore has a meaning only together with the kind: 14
// as a symbol is COLL_BAL, 14 as a function AVG_DELINQ_RATE.
int32_t cm_pars_old_sym_fcn(cmop deal, int32_t, int32_t, int32_t *kind) {
  char *const s = deal->rec_cursor;
  *kind = CMO_NAME_UNDEFINED;
  if (*s == '#') return symvar_step(deal, s, kind);
  const old_name_hashes &h = old_hashes();
  const int32_t sym = pars_name_from_hash(deal, h.syms, 0, -1);
  if (sym >= 0) {
    if (!pars_maybe_char(deal, '(')) {
      *kind = CMO_NAME_SYMBOL;
      return sym;
    }
    deal->rec_cursor = s;
  }
  const int32_t fcn = pars_name_from_hash(deal, h.fcns, 0, -1);
  if (fcn >= 0) {
    *kind = CMO_NAME_FUNCTION;
    return fcn;
  }
  int32_t index = pars_name_from_hash(deal, h.index2, 0, -1);
  if (index < 0) index = index_from_hash(deal);
  if (index < 0) index = treasury_10yr_index(deal);
  if (index >= 0) return index_kind(deal, index, kind);
  return symvar_step(deal, s, kind);
}

void cm_set_symbol_flags_and_conv_old_syntax(cmop deal) {
  char *const s = deal->rec_cursor;
  // The marks depend on the name as written, so they are set before the rewriting below can
  // replace it.
  if (*s == 'C') collateral_marks(deal, s);
  if (*s == 'P' && begins(s, "PREPAY_SPEED")) cm_front_state(deal).uses_prepay_speed = 1;
  // The replaced text is already in its current form and the cursor has not moved, so nothing is
  // left to classify.
  if (*s == 'T' && tbal_senior(deal, s)) return;
  // s[6] is read only after the six letters of LOOKUP have matched, so it is at most the
  // terminating zero. The underscore test lets LOOKUP_TBL pass.
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED) &&
      new_deal_file(deal) && begins(s, "LOOKUP") && s[6] != '_')
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", kUseLookupTbl);

  int32_t kind = CMO_NAME_UNDEFINED;
  const int32_t no = cm_pars_old_sym_fcn(deal, 0, 0, &kind);
  if (no < 0) {
    deal->rec_cursor = s;
    return;
  }
  std::string text;
  switch (kind) {
  case CMO_NAME_SYMBOL: text = conv_sym_list[no]; break;
  case CMO_NAME_FUNCTION:
    // The classifier leaves a function's "(" unread. Reading it here brings it into the replaced
    // range, as the new text carries its own bracket.
    pars_exact_char(deal, '(');
    text = conv_fcn_list[no];
    break;
  case CMO_NAME_INDEX:
  case CMO_NAME_INDEX_CALL:
    // For an index call the "(" has already been consumed, so the text ends in a comma and the old
    // arguments follow: 1MO_LIBOR(x) becomes INDEX(name,x), and plain 1MO_LIBOR becomes
    // INDEX(name).
    text = std::string("INDEX(") + index_name(deal, no) + (kind == CMO_NAME_INDEX ? ")" : ",");
    break;
  case CMO_NAME_SYMVAR: text = symvar_call(deal, no); break;
  default: cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kConvUndefined, "", ""); return;
  }
  // The cursor marks the end of the old text, so it may be reset only afterwards. COLL_BAL grows
  // from 8 to 14 characters and moves the tail by 6; SUB_LOCKOUT_RATIO shrinks to "1." and 15
  // blanks.
  cm_pars_replace_tknp(deal, s, deal->rec_cursor, text.data(), static_cast<int32_t>(text.size()));
  deal->rec_cursor = s;
}

int32_t cm_get_fcn_family_type(cmop deal, int32_t fcnno) {
  constexpr int32_t kTranche = 2, kBlock = 1, kGroup = 3;
  const cmo_deal_names &n = cm_deal_names(deal);
  struct range {
    int32_t start, count, type;
  } const ranges[] = {
      {n.fcn_start_num, n.n_fcn_num, CMO_ARGTYPE_AS_WRITTEN},
      {n.fcn_start_tr, n.n_fcn_tr, kTranche},
      {n.fcn_start_blk, n.n_fcn_blk, kBlock},
      {n.fcn_start_grp, n.n_fcn_grp, kGroup},
  };
  // The general family has a type per function, found by its offset: the third function, offset 2,
  // has type 28. The table must therefore keep the order of the names and cover n_fcn_exp entries.
  // The other families share one type each.
  if (fcnno >= n.fcn_start_exp && fcnno < n.fcn_start_exp + n.n_fcn_exp)
    return lcl_explicit_family_types[fcnno - n.fcn_start_exp];
  for (const range &r : ranges)
    if (fcnno >= r.start && fcnno < r.start + r.count) return r.type;
  // The name is looked up only for a number inside the name list; otherwise the message shows an
  // empty name.
  cm_errdief(deal, CMO_ERRCHK_FATAL, kBadFcnName,
             fcnno >= 0 && fcnno < n.n_fcn_names ? n.fcn_names[fcnno] : "");
  return 0;
}
