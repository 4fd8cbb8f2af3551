// Argument types of deal items: blocks, tranches, classes, collateral groups, credit
// enhancements, schedules, triggers, expenses, IRRs, optional redemptions, hedges, OC
// structures, lookup tables, make-whole definitions, CDO tests, ABS summary items, indexes,
// currencies, child deals, class-tree functions and pay-rule controls. Each type is one case of
// the dispatch table at the end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "deal/items/credits.h"
#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_records.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/deal_tables.h"
#include "deal/errors/entity_errors.h"
#include "deal/runstate/currencies.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/forex.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/hedges.h"
#include "deal/items/irr_records.h"
#include "deal/items/zone_indrefs.h"
#include "deal/runstate/index_subnames.h"
#include "deal/items/lookups.h"
#include "deal/items/make_whole.h"
#include "deal/items/oc_structures.h"
#include "deal/items/optredeem.h"
#include "deal/items/triggers.h"
#include "deal/runstate/run_fields.h"
#include "deal/threads/thread_access.h"
#include "parser/front/arg_types.h"
#include "parser/front/arg_types_symvars.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/function_args.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/front/make_whole_default.h"
#include "parser/front/name_classes.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/credit_refs.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/expense_records.h"
#include "parser/reference/index_refs.h"
#include "expr/parseval.h"
#include "util/restore_on_exit.h"

namespace {

// ---- Messages ----
constexpr const char *kWritedownOnlyLastMsg =
    "IMPLIED_WRITEDOWN and UNREALIZED_WRITEDOWN_ACCUM could be used only within LAST_PAYRULES "
    "section ";
// Both placeholders take the same class name, so the call passes it twice.
constexpr const char *kBbalNotionalMsg =
    "BBAL(\"%s\") for a single block notional tranche always returns zero.  Use BBAL(\"%s#1\") "
    "instead.";
constexpr const char *kBadCreditNoMsg = "Bad credit_enhancement #";
constexpr const char *kBadClaimBucketMsg = "bad CLAIM_BUCKET name: \"%s\"";
constexpr const char *kBadSchedMsg = "bad SCHED name %s";
constexpr const char *kSchExpectedMsg = "SCH_n expected";
constexpr const char *kLagRangeMsg = "LAGMON_%d: lag out of range (%d to %d)";
// The lags whose codes (9001 + lag, 9500 - lag) the evaluator reads back as lags: 9001 to 9514.
constexpr int32_t kMinLagmonLag = -14;
constexpr int32_t kMaxLagmonLag = 499;
// SCH_n of a discount spread is written as kSchBase + n.
constexpr int32_t kSchBase = 30000;
constexpr const char *kOptrFlagMsg =
    "Unrecognized additional_flag value in: OPTREDEEM(redemption_name,keyword,additional_flag). "
    "Only supported argument for additional_flag is IGNORE_ADDITIONAL_CONDITION";
constexpr const char *kOptrFlagOnlyMsg =
    "additional_flag in OPTREDEEM(redemption_name,keyword,additional_flag) is only valid when "
    "keyword is set to REDEEMABLE or FIRST_REDEEMABLE_DATE";
constexpr const char *kBadOptrMsg = "not a valid OPTREDEEM name %s";
constexpr const char *kBadHedgeMsg = "bad HEDGE name \"%s\"";
constexpr const char *kBadHedgeLegMsg = "bad HEDGE leg name \"%s\" in HEDGE \"%s\"";
constexpr const char *kNoOcStructMsg = "OC structure for group %d not defined";
constexpr const char *kBadOcClassMsg = "bad CLASS name %s";
constexpr const char *kOcClassAbsentMsg = "CLASS %s not part of OC structure for group %d";
constexpr const char *kTableQuoteMsg = "table name with quote expected here";
constexpr const char *kTableUndefinedMsg = "table \"%s\" not defined yet";
constexpr const char *kBadTblNoMsg = "Bad tbl#";
constexpr const char *kColumnQuoteMsg = "table column name with quote expected here";
constexpr const char *kNoCurTableMsg =
    "Unexpected parsing of table column name, notify the programmers";
constexpr const char *kBadColumnMsg = "\"%s\" is not defined as a column name in table \"%s\"";
constexpr const char *kMwaQuoteMsg = "MAKE_WHOLE_AMT name must be in quote";
constexpr const char *kMwaNameMsg = "MAKE_WHOLE_AMT name expected: \"%s\"";
constexpr const char *kRateRequiredMsg =
    "CURR_EXCHANGE_RATE [%s,%s] required before using EXCHANGE_RATE(%s,%s)";
constexpr const char *kChildNotFoundMsg = "child deal %.200s not found";
constexpr const char *kIndexSubnameLabel = "Index subname";
constexpr const char *kNoSubname = "NONAME";
constexpr int32_t kIndexNameMax = 20;
// The rewritten sub-name argument is this base plus the sub-name's number, so number 2 is written
// as 402.
constexpr int32_t kIndexSubnameBase = 400;
constexpr const char *kBadTriggerMsg = "not a valid TRIGGER name - \"%s\"";
constexpr const char *kBadTrigMiscMsg = "not a valid TRIGGER miscval name - \"%s\"";
constexpr const char *kExpenseNameMsg = "EXPENSE name expected: \"%s\"";
constexpr const char *kBadExpenseNoMsg = "bad EXPENSE number: %d";
constexpr const char *kBadExpMiscMsg = "not a valid EXPENSE miscval name - \"%s\"";
constexpr const char *kIrrNameMsg = "IRR name expected: \"%s\"";
constexpr const char *kBadIrrNoMsg = "bad IRR number: %d";
constexpr const char *kNoLongerSupportedMsg = "%s is no longer supported";
constexpr const char *kExpectsClassMsg = "%s() expects class name as args";
constexpr const char *kNonSubordTreeMsg = "%s() not meaningful for non-SUBORD class tree";
constexpr const char *kAutoSurplusRootlistMsg =
    "PAYRULE_CONTROL(\"AUTO_SURPLUS_OFF\") can't be used in ROOTLIST deal";
constexpr const char *kAutoSurplusReinvMsg =
    "For deal %.200s DEFINE SETTINGS CF_REINV_TYPE could not be used for deal with "
    "PAYRULE_CONTROL(\"AUTO_SURPLUS_OFF\") ";
constexpr const char *kPrevTrIntpmtMsg = "2nd arg to PREV_TR_INTPMT() must be >= 1";
constexpr const char *kWk1Text = "\"WK1\"";

// ---- Keyword lists (index = code) ----
const char *const cmo_credit_symnames[] = {"BALANCE_CAP",    "BALANCE",         "REINVEST_INCOME_PAYRULE",
                                           "REINVEST_INCOME", "AVAILABLE",      "DEFERCLAIM_NEW",
                                           "DEFERCLAIM_OLD",  "DEFERCLAIM_INT", nullptr};
// t_optr_keyword tests REDEEMABLE and FIRST_REDEEMABLE_DATE by their positions, 3 and 4. A name
// inserted before them shifts those codes and lets the additional flag through for the wrong
// keywords.
const char *const cmo_optr_symnames[] = {"EXCDATE",       "PRICE_P",
                                         "PRICE_I",       "REDEEMABLE",
                                         "FIRST_REDEEMABLE_DATE", "FULLY_EXCDATE",
                                         "REDEEMED_PARTIALLY", nullptr};
// t_trigger_item depends on four positions: MISCVAL is 8, ORIG_MISCVAL 9, FAIL_PERIODS 14 and
// PASS_PERIODS 15. New names belong at the end, before the null.
const char *const trigger_info_list[] = {
    "TRIGGERED", "TRIGVAL",  "TESTVAL",      "TARGETVAL",    "ORIG_TESTVAL", "ORIG_TARGETVAL",
    "HIDIFF",    "LODIFF",   "MISCVAL",      "ORIG_MISCVAL", "EFFECTIVE",    "DELAY_MONTH",
    "HIPASS",    "LOPASS",   "FAIL_PERIODS", "PASS_PERIODS", nullptr};
// MISCVAL has to stay at 3, the code for which t_expense_item asks for a further name.
const char *const cmo_expense_symnames[] = {"UNPAID", "CURDUE", "CURPAID", "MISCVAL", nullptr};
const char *const cmo_irr_symnames[] = {"ORIGBAL", "CURBAL", "ACCRUE", nullptr};
const char *const cmo_hedge_info_list[] = {"OPTIMAL_PMT", "ACTUAL_PMT", "TERMINATION_DATE",
                                           nullptr};
// Each name needs an entry at the same position in kResults of t_oc_info; position 0 also stands
// in its kClassItems.
const char *const cmo_ocinfo_types[] = {"CLASS_INIT_TARGPCT", "INIT_OCT", "FLOOR_OCT",
                                        "STEPDOWN_MONTH", nullptr};
// The positions are used in t_oc_calc: 4 and 5 are the items that read a class, and kResults there
// holds one entry for each of the six names.
const char *const cmo_occalc_types[] = {"STEPDOWN",   "STEPUP_TRIGGER",   "SPEC_OCT",
                                        "CUR_ENDOC",  "CLASS_TARG_ALLOC", "CLASS_SEQ_ALLOC",
                                        nullptr};
const char *const cmo_lookup_symnames[] = {"STEP", "INTERP", nullptr};
// The first entry takes up code 0, which puts BULLET_PRINC at 1 and LEVEL_PRINC at 2.
const char *const cmo_mwa_cftype_old_list[] = {"????", "BULLET_PRINC", "LEVEL_PRINC", nullptr};
// t_payrule_control runs its conflict checks for code 0, so AUTO_SURPLUS_OFF has to stay first.
const char *const cmo_payrule_control_symnames[] = {"AUTO_SURPLUS_OFF", "AUTO_WRITEDOWN_OFF",
                                                    nullptr};
const char *const kRecall[] = {"RECALC", nullptr};

// The whole name is compared, with case, so a function whose name merely begins with BBAL does not
// count as BBAL.
bool fcn_is(cmop deal, const char *name) { return std::strcmp(cm_arg_fcn(deal), name) == 0; }

// ---- Record look-ups whose owners are the trigger and credit declarations ----

cmo_miscval *miscval_named(cmo_miscval *list, const char *name) {
  // Entries without a name are passed over, a null list gives null, and of two entries with the
  // same name the first one wins.
  for (cmo_miscval *m = list; m; m = m->mv_next)
    if (m->mv_name && std::strcmp(m->mv_name, name) == 0) return m;
  return nullptr;
}

// ---- Blocks, tranches and classes (1, 2, 74) ----

void type2_writedown_check(cmop deal) {
  // The complaint needs all the conditions at once: one of the two functions, no callback in
  // progress, the update files opened and a place outside LAST_PAYRULES. Nothing is returned, so
  // t_item goes on reading the argument whenever the graded error returns.
  if ((fcn_is(deal, "IMPLIED_WRITEDOWN") || fcn_is(deal, "UNREALIZED_WRITEDOWN_ACCUM")) &&
      cm_thread_get_cmoerrp(deal)->callback_depth == 0 && deal->items.update_files_opened &&
      !deal->items.in_last_payrules)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", kWritedownOnlyLastMsg);
}

// Reads a quoted name, a number or, for type 1, a parenthesised form. A quoted name is replaced in
// the text by a number: a class by its negated class number, anything else by what
// trblkname_trno_blockno finds. Types 1 and 74 then record the block reference and try an index
// after a comma; type 2 does neither.
int32_t t_item(cmop deal, int32_t type, int must, char *start) {
  if (type == 2) type2_writedown_check(deal);
  if (pars_peek_char(deal, '"')) {
    const std::string name = cm_arg_quoted_tmp_name(deal);
    int32_t value;
    // The class look-up is made for type 1 alone and comes first, so a name that fits both a class
    // and a block is taken as the class.
    const classp c = type == 1 ? get_class_classp_choice(deal, name.c_str()) : nullptr;
    if (c) {
      // The sign keeps the two kinds apart: class 12 is written as -12, while a block keeps its
      // own number. The tests for value >= 0 further down use this to leave classes out of the
      // block references.
      value = -c->class_no;
      if (c->class_nblocks == 1 && fcn_is(deal, "BBAL") && c->class_vblocks[0] &&
          c->class_vblocks[0]->blk_notional != 0)
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kBbalNotionalMsg, name.c_str(), name.c_str());
    } else {
      std::string buf = name; // the notation cuts the suffix off its own copy
      // Without `must` the type is passed negated and a negative result ends in failure before any
      // text is replaced, so a caller can still try another reading of the same argument.
      value = trblkname_trno_blockno(deal, buf.data(), must ? type : -type);
      if (!must && value < 0) return CMO_ARG_FAIL;
    }
    cm_replace_arg(deal, start, &deal->rec_cursor, value);
    // A tranche argument ends here, before the block references and the optional index are dealt
    // with.
    if (type == 2) return type;
    const blkp cf = deal->items.cmo_pars_blkp;
    // A block that names itself is not recorded as its own reference, and outside a block there is
    // nobody to record the reference for.
    if (value >= 0 && cf && value != cf->blk_no) cm_add_block_ref(deal, cf, value);
    if (value >= 0) cm_add_symvar_ref_block(deal, value);
    char *const saved = deal->rec_cursor;
    // The comma may introduce an index (type 87) or belong to the calling function's next
    // argument. The index is tried without `must`; if a quote follows or no index is found, the
    // cursor returns to before the comma, so the caller finds its separator untouched.
    if (pars_maybe_char(deal, ',')) {
      if (pars_peek_char(deal, '"') || cm_pars_args(deal, 87, 0) == CMO_ARG_FAIL)
        deal->rec_cursor = saved;
    }
    return type;
  }
  if (type == 1 && pars_peek_char(deal, '(')) {
    cm_arg_paren_form(deal, start);
    return type;
  }
  // A plain number already has the form wanted in the text, so it is read just to move the cursor
  // past it.
  pars_longint(deal);
  return type;
}

// ---- Collateral groups (3) ----

int32_t t_group(cmop deal, int32_t type, int must, char *start) {
  // A parenthesised group is handed to cm_arg_paren_form whole, and the SHIFT% marking below is
  // not reached for it.
  if (pars_peek_char(deal, '(')) {
    cm_arg_paren_form(deal, start);
    return type;
  }
  const int32_t g = cm_pars_group_if_any(deal);
  if (g < 0) return cm_arg_fail(deal, must, "%s", CMO_BAD_GROUP_MSG);
  // SHIFT% leaves a mark on the group it names. A number that resolves to no group is left
  // unmarked here but is still written into the text.
  if (fcn_is(deal, "SHIFT%"))
    if (group *gr = cm_resolve_groupno(deal, g)) gr->shift_used = 1;
  cm_replace_arg(deal, start, &deal->rec_cursor, g);
  return type;
}

// ---- Credit enhancements (21, 22, 23) ----

int32_t t_credit(cmop deal, int32_t type, int, char *start) {
  if (pars_peek_char(deal, '(')) {
    cm_arg_paren_form(deal, start);
    return type;
  }
  // Numbers start at 1, so anything lower is a failure; `must` is not consulted, as no message is
  // raised at this point.
  const int32_t n = cm_pars_creditno(deal);
  if (n < 1) return CMO_ARG_FAIL;
  cm_replace_arg(deal, start, &deal->rec_cursor, n);
  return type;
}

// Reads the credit enhancement and an optional item keyword. The three DEFERCLAIM items need a
// third argument, a claim bucket name, which is looked up in the credit enhancement named first
// and replaced by the bucket's number. Every success returns 0.
int32_t t_credit_fcn(cmop deal, int32_t, int must, char *start) {
  if (cm_pars_args(deal, 21, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  if (!pars_maybe_char(deal, ',')) return 0;
  const int32_t code = cm_arg_quoted_keyword(deal, must, deal->rec_cursor, cmo_credit_symnames,
                                             CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // Codes 5 to 7 are DEFERCLAIM_NEW, DEFERCLAIM_OLD and DEFERCLAIM_INT; the other items are
  // complete without a bucket.
  if (code < 5 || code > 7) return 0;
  pars_exact_char(deal, ',');
  // The first argument was rewritten as a number when type 21 was read, so it can be read back
  // from `start`. cm_arg_number_at puts the cursor back, which leaves it just after the comma for
  // the bucket name.
  const int32_t n = cm_arg_number_at(deal, start);
  // The number is about to index an array that starts at 0: with 3 credit enhancements, 1 to 3
  // pass and select entries 0 to 2.
  if (n < 1 || n > deal->items.n_credits) {
    cm_errdieno(deal, kBadCreditNoMsg, n);
    return CMO_ARG_FAIL;
  }
  // Blanks are skipped before the position is kept, so the replacement begins at the name itself.
  pars_skip_blanks(deal);
  char *const name_start = deal->rec_cursor;
  cmo_itemname f;
  cm_pars_Xtrname(deal, &f);
  const char *name = cm_longname(&f);
  if (cbtp b = cm_get_cred_cbtp(deal, deal->items.credits[n - 1], name, 0)) {
    cm_replace_arg(deal, name_start, &deal->rec_cursor, b->cbt_number);
    return 0;
  }
  return cm_arg_fail(deal, must, kBadClaimBucketMsg, name);
}

// ---- Schedules (12, 29, 103) ----

int32_t t_sched(cmop deal, int32_t type, int must, char *start) {
  // An unquoted schedule is a number and stays in the text as written; a name is replaced by the
  // number found for it.
  if (!pars_peek_char(deal, '"')) {
    pars_longint(deal);
    return type;
  }
  cmo_itemname f;
  cm_pars_Xtrname(deal, &f);
  const char *name = cm_longname(&f);
  const int32_t s = get_sched_int_choice(deal, name);
  // The look-up's one failure value is -1002. Any other result, negative ones included, is taken
  // as a schedule number and written into the text.
  if (s == -1002) return cm_arg_fail(deal, must, kBadSchedMsg, name);
  // If the name reader left the closing quote behind, it has to be consumed before the
  // replacement, which cuts out the text from `start` to the cursor.
  pars_maybe_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, s);
  return type;
}

// The LAGMON code of a lag (the collateral symbols' encoding): 9001 + lag, or 9500 - lag.
int32_t encode_lagmon(int32_t lag) { return lag >= 0 ? 9001 + lag : 9500 - lag; }

// Reads an optional "LAGMON_n" argument and then a schedule. The lag is replaced by its code; the
// result is 0 when a lag was given and 103, the type itself, when it was not.
int32_t t_sched_amount(cmop deal, int32_t, int must, char *start) {
  bool lagmon = false;
  if (pars_maybe_char(deal, '"')) {
    if (pars_maybe_len(deal, "LAGMON_")) {
      const int32_t n = pars_longint(deal);
      // The bounds keep the two halves of the encoding apart: 499 gives 9500, -1 gives 9501 and
      // -14 gives 9514. A lag of 500 would also give 9501 and could not be told from -1.
      if (n < kMinLagmonLag || n > kMaxLagmonLag)
        return cm_arg_fail(deal, must, kLagRangeMsg, n, kMinLagmonLag, kMaxLagmonLag);
      pars_exact_char(deal, '"');
      cm_replace_arg(deal, start, &deal->rec_cursor, encode_lagmon(n));
      pars_exact_char(deal, ',');
      lagmon = true;
    } else {
      // A quoted text that does not begin with LAGMON_ is the schedule's own name, so the cursor
      // goes back in front of the quote for t_sched to read it from the beginning.
      deal->rec_cursor = start;
    }
  }
  // The current cursor, not `start`, marks the beginning of the schedule: after a LAGMON argument
  // `start` still points at the lag's code, which must not be overwritten.
  if (t_sched(deal, 29, must, deal->rec_cursor) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  return lagmon ? 0 : 103;
}

int32_t t_sched_spread(cmop deal, int32_t type, int must, char *start) {
  // A spread without quotes is not read as a value here; its token is skipped and left in the
  // text.
  if (!pars_peek_char(deal, '"')) {
    pars_skip_blanks(deal);
    skip_past_end_of_tkn(deal);
    return type;
  }
  pars_exact_char(deal, '"');
  if (!pars_maybe_len(deal, "SCH_")) return cm_arg_fail(deal, must, "%s", kSchExpectedMsg);
  const int32_t n = pars_longint(deal);
  // Tested before the addition, which would overflow for n above 2147453647. An ordinary SCH_5
  // becomes 30005.
  if (n > INT32_MAX - kSchBase) return cm_arg_fail(deal, must, "%s", kSchExpectedMsg);
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, kSchBase + n);
  return type;
}

// ---- Optional redemptions (35, 36, 37) ----

int32_t t_optr(cmop deal, int32_t type, int must, char *start) {
  const std::string name = cm_arg_quoted_tmp_name(deal);
  const optrp o = cm_name_to_optrp(deal, name.c_str());
  if (!o) return cm_arg_fail(deal, must, kBadOptrMsg, name.c_str());
  cm_replace_arg(deal, start, &deal->rec_cursor, o->optr_no);
  return type;
}

// Reads the redemption name and the keyword, both required. The deal is marked as using OPTREDEEM
// once both have been read, so a failed attempt leaves the mark as it was.
int32_t t_optredeem(cmop deal, int32_t, int must, char *) {
  if (cm_pars_args(deal, 35, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  if (cm_pars_args(deal, 36, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  deal->items.uses_optredeem = 1;
  return 0;
}

// Reads the quoted keyword and, after a comma, the additional flag. The comma commits the reader:
// from there on, a wrong keyword or an unknown flag is a failure, not a reason to stop early.
int32_t t_optr_keyword(cmop deal, int32_t type, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, cmo_optr_symnames, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  if (!pars_maybe_char(deal, ',')) return type;
  if (code != 3 && code != 4) return cm_arg_fail(deal, must, "%s", kOptrFlagOnlyMsg);
  // The flag has its own starting position because the keyword before it has been replaced
  // already; `start` would overwrite both.
  char *const flag_start = deal->rec_cursor;
  if (!pars_maybe_len(deal, "\"IGNORE_ADDITIONAL_CONDITION\""))
    return cm_arg_fail(deal, must, "%s", kOptrFlagMsg);
  cm_replace_arg(deal, flag_start, &deal->rec_cursor, 1);
  return type;
}

// ---- Triggers (50, 51, 52, 86) ----

// The list is made with (number of triggers + 4) slots; triggers declared after it was made can
// fill it, so a full list grows by that many slots again instead of being written past its end.
void add_trigger_dep(cmop deal, cmo_trigger *cur, cmo_trigger *named) {
  constexpr int32_t kSlot = static_cast<int32_t>(sizeof(cmo_trigger *));
  int32_t i = 0;
  // The used entries come first and a null ends them, so the scan stops at the first null or at
  // the end of the slots. A trigger found on the way is not added twice.
  for (; i < cur->trig_dep_slots && cur->trig_deps[i]; ++i)
    if (cur->trig_deps[i] == named) return;
  if (i == cur->trig_dep_slots) {
    // With 6 slots all in use and 5 triggers declared, the list grows to 6 + 5 + 4 = 15 slots.
    const int32_t slots = i + deal->items.n_triggers + 4;
    cur->trig_deps = static_cast<cmo_trigger **>(
        orvexsys_realloc(cur->trig_deps, i * kSlot, slots * kSlot, &deal->ctx, nullptr));
    // The added slots must be cleared, since the scan above takes the first null as the end of the
    // used entries.
    std::fill(cur->trig_deps + i, cur->trig_deps + slots, nullptr);
    cur->trig_dep_slots = slots;
  }
  // Here `i` is either the first empty slot or, after growing, the first of the added ones.
  cur->trig_deps[i] = named;
}

// Reads a trigger name or a literal -1. Unlike most readers here it returns the trigger's number
// instead of the type, so that t_trigger_fcn can find the record; 9999 is returned for -1. Naming
// a trigger marks it used and, while another trigger is current, enters it in that trigger's
// dependency list.
int32_t t_trigger(cmop deal, int32_t, int must, char *start) {
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, "-1")) {
    cm_replace_arg(deal, start, &deal->rec_cursor, -1);
    return 9999;
  }
  const std::string name = cm_arg_quoted_tmp_name(deal);
  cmo_trigger *t = cm_trigname_p(deal, name.c_str());
  bool record_dep = true;
  // The name is tried as written first, so a trigger whose own name begins with an asterisk is
  // found directly. Otherwise the asterisk is dropped, and the dependency is then recorded just
  // for closing_sched_case 1 or 2.
  if (!t && name[0] == '*') {
    t = cm_trigname_p(deal, name.c_str() + 1);
    record_dep = deal->closing_sched_case == 1 || deal->closing_sched_case == 2;
  }
  if (!t) return cm_arg_fail(deal, must, kBadTriggerMsg, name.c_str());
  t->trig_used = 1;
  cm_replace_arg(deal, start, &deal->rec_cursor, t->trig_no);
  cmo_trigger *cur = deal->items.cur_trigger;
  // A trigger that names itself gets no dependency on itself.
  if (record_dep && cur && cur != t) add_trigger_dep(deal, cur, t);
  return t->trig_no;
}

// The result tells t_trigger_fcn what to read next: 86 asks for a miscval name, 0 for nothing more
// belonging to the item.
int32_t t_trigger_item(cmop deal, int32_t, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, trigger_info_list, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // FAIL_PERIODS and PASS_PERIODS require a number after a comma. It is consumed here and stays in
  // the text as written.
  if (code == 14 || code == 15) {
    pars_exact_char(deal, ',');
    pars_longint(deal);
    return 0;
  }
  return code == 8 || code == 9 ? 86 : 0;
}

// A quoted miscval name of the item being read (`list`: its miscvals; NULL when no item is
// current), replaced by the miscval's number; an unknown name fails with `message`.
int32_t miscval_arg(cmop deal, int32_t type, int must, char *start, cmo_miscval *list,
                    const char *message) {
  const std::string name = cm_arg_quoted_tmp_name(deal);
  // With no current item the name has still been read, so the failure message can quote it.
  cmo_miscval *m = list ? miscval_named(list, name.c_str()) : nullptr;
  if (!m) return cm_arg_fail(deal, must, message, name.c_str());
  cm_replace_arg(deal, start, &deal->rec_cursor, m->mv_no);
  return type;
}

// The name is looked up in cur_trigger, which t_trigger_fcn points at the trigger named in the
// first argument just before this type is read.
int32_t t_trigger_miscval(cmop deal, int32_t type, int must, char *start) {
  cmo_trigger *cur = deal->items.cur_trigger;
  return miscval_arg(deal, type, must, start, cur ? cur->trig_miscvals : nullptr, kBadTrigMiscMsg);
}

// Reads the trigger, then optionally its item, the item's miscval, RECALC and a number. The text
// is rewritten along the way, and a placeholder is put in where an item without a miscval is
// followed by more arguments. Every success returns 0.
int32_t t_trigger_fcn(cmop deal, int32_t, int must, char *start) {
  const int32_t r = t_trigger(deal, 51, must, start);
  if (r == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // For 9999 there is no record to look up. A miscval item after it then finds no list in
  // t_trigger_miscval and fails.
  cmo_trigger *trig = r == 9999 ? nullptr : cm_trigno_p(deal, r);
  if (!pars_maybe_char(deal, ',')) return 0;
  const int32_t t = cm_pars_args(deal, 52, must);
  if (t == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  if (t == 0) {
    // Replacing an empty stretch at the cursor inserts text. For trigger 5 with TRIGVAL, the
    // arguments 5,1,RECALC become 5,1,0,RECALC, so a 0 stands where a miscval number would.
    // Nothing is inserted when no argument follows.
    if (pars_peek_char(deal, ',')) {
      cm_pars_replace_tknp(deal, deal->rec_cursor, deal->rec_cursor, ",0", 2);
      // Steps over the inserted comma and zero, so the cursor is again at the comma in front of
      // the next argument.
      deal->rec_cursor += 2;
    }
  } else {
    pars_exact_char(deal, ',');
    // The named trigger is current just while its miscval is read. The previous one comes back on
    // the failure path too; otherwise later trigger references would be entered in the wrong
    // dependency list.
    const cm_restore_on_exit<cmo_trigger *> in(deal->items.cur_trigger, trig);
    if (cm_pars_args(deal, t, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  }
  if (pars_maybe_char(deal, ',')) {
    pars_skip_blanks(deal);
    static const int32_t kRecallCode[] = {1};
    // `must` is passed as 1 whatever the caller gave: once the comma has been consumed, RECALC is
    // the one word accepted here.
    if (cm_arg_bare_keyword(deal, 1, deal->rec_cursor, kRecall, CMO_KW_PREFIX, kRecallCode) < 0)
      return CMO_ARG_FAIL;
  }
  if (pars_maybe_char(deal, ',')) pars_longint(deal);
  return 0;
}

// ---- Expenses and IRRs (64 to 69, 117) ----

int32_t t_expense(cmop deal, int32_t, int must, char *start) {
  // Accepts a quoted name, a parenthesised form or a number from 1 up. The result is the expense
  // number, not the type, because t_expense_fcn needs it to find the record.
  if (pars_peek_char(deal, '"')) {
    const std::string name = cm_arg_quoted_tmp_name(deal);
    const cmo_expense *e = cm_name_expp(deal, name.c_str(), 0, nullptr);
    if (!e) return cm_arg_fail(deal, must, kExpenseNameMsg, name.c_str());
    cm_replace_arg(deal, start, &deal->rec_cursor, e->exp_no);
    return e->exp_no;
  }
  if (pars_peek_char(deal, '(')) {
    cm_arg_paren_form(deal, start);
    // The parenthesised form yields no number here, and 9999 tells t_expense_fcn that there is no
    // record to look up.
    return 9999;
  }
  const int32_t n = pars_longint(deal);
  if (n < 1) return cm_arg_fail(deal, must, kBadExpenseNoMsg, n);
  cm_replace_arg(deal, start, &deal->rec_cursor, n);
  return n;
}

int32_t t_expense_item(cmop deal, int32_t, int must, char *start) {
  const int32_t code =
      cm_arg_quoted_keyword(deal, must, start, cmo_expense_symnames, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // MISCVAL makes t_expense_fcn read type 117, the name of the miscval; the other items end with
  // 0.
  return code == 3 ? 117 : 0;
}

int32_t t_expense_miscval(cmop deal, int32_t type, int must, char *start) {
  const std::string name = cm_arg_quoted_tmp_name(deal);
  // The name belongs to cur_expense, so this type depends on t_expense_fcn having set it.
  const cmo_exp_miscval *m = cm_expmiscvalp(deal, deal->items.cur_expense, name.c_str(), 0);
  if (!m) return cm_arg_fail(deal, must, kBadExpMiscMsg, name.c_str());
  cm_replace_arg(deal, start, &deal->rec_cursor, m->emv_no);
  return type;
}

// Reads the expense, an optional item and, for MISCVAL, the miscval name. The number returned by
// t_expense links the steps: it finds the record whose miscvals are searched.
int32_t t_expense_fcn(cmop deal, int32_t, int must, char *start) {
  const int32_t r = t_expense(deal, 64, must, start);
  if (r == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  cmo_expense *e = r == 9999 ? nullptr : cm_expno_expp(deal, r, 0);
  if (!pars_maybe_char(deal, ',')) return 0;
  const int32_t t = cm_pars_args(deal, 65, must);
  if (t == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  if (t != 0 && e) {
    pars_exact_char(deal, ',');
    // The expense is current just for the one argument that needs it, and the previous value
    // returns on success and failure alike.
    const cm_restore_on_exit<cmo_expense *> in(deal->items.cur_expense, e);
    if (cm_pars_args(deal, t, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  }
  return 0;
}

// Both forms end up as a number in the text: a name as the number of its record, a number as read
// once it is known to be at least 1.
int32_t t_irr(cmop deal, int32_t type, int must, char *start) {
  int32_t n;
  if (pars_peek_char(deal, '"')) {
    const std::string name = cm_arg_quoted_tmp_name(deal);
    const cmo_irr *r = cm_name_irrp(deal, name.c_str(), 0, nullptr);
    if (!r) return cm_arg_fail(deal, must, kIrrNameMsg, name.c_str());
    n = r->irr_no;
  } else {
    n = pars_longint(deal);
    if (n < 1) return cm_arg_fail(deal, must, kBadIrrNoMsg, n);
  }
  cm_replace_arg(deal, start, &deal->rec_cursor, n);
  return type;
}

// The item keyword (type 68) may be left out; only an item that is present but wrong makes the
// function fail.
int32_t t_irr_fcn(cmop deal, int32_t, int must, char *start) {
  if (t_irr(deal, 67, must, start) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  return cm_arg_optional(deal, 68, must) == CMO_ARG_FAIL ? CMO_ARG_FAIL : 0;
}

// ---- Hedges (82, 83, 85) ----

// A hedge name must be quoted: without the quote it is a syntax error with `must`, else a failure.
bool hedge_quote(cmop deal, int must) {
  if (pars_peek_char(deal, '"')) return true;
  if (must) pars_exact_char(deal, '"');
  return false;
}

int32_t t_hedge(cmop deal, int32_t type, int must, char *start) {
  if (!hedge_quote(deal, must)) return CMO_ARG_FAIL;
  const std::string name = cm_arg_quoted_tmp_name(deal);
  const hedgep h = cm_hedge_namep(deal, name.c_str());
  if (!h) return cm_arg_fail(deal, must, kBadHedgeMsg, name.c_str());
  cm_replace_arg(deal, start, &deal->rec_cursor, h->hg_number);
  // The hedge stays current after this function returns, because t_hedge_leg looks up its names in
  // it.
  deal->items.records.cur_hedge = h;
  return type;
}

// Has to be read after a hedge: the leg is searched for in cur_hedge, which t_hedge sets.
int32_t t_hedge_leg(cmop deal, int32_t type, int must, char *start) {
  if (!hedge_quote(deal, must)) return CMO_ARG_FAIL;
  const std::string name = cm_arg_quoted_tmp_name(deal);
  const hedgep h = deal->items.records.cur_hedge;
  const hleg *leg = cm_hedge_leg_namep(deal, h, name.c_str());
  // The message shows an empty hedge name when no hedge is current or the current one has no name.
  if (!leg)
    return cm_arg_fail(deal, must, kBadHedgeLegMsg, name.c_str(),
                       h && h->hg_name ? h->hg_name : "");
  cm_replace_arg(deal, start, &deal->rec_cursor, leg->hl_number);
  return type;
}

// Reads the hedge, an item and then any number of leg names. The hedge comes first because the
// legs are looked up in it.
int32_t t_hedge_fcn(cmop deal, int32_t type, int must, char *) {
  if (cm_pars_args(deal, 83, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  if (cm_pars_args(deal, 84, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  while (pars_maybe_char(deal, ','))
    if (cm_pars_args(deal, 85, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // The legs have all been read, so the hedge stops being current and a later leg name cannot be
  // matched against it.
  deal->items.records.cur_hedge = nullptr;
  return type;
}

// ---- OC structures (78 to 81) ----

// The bare word at the cursor, as a whole word: the cursor moves past it when it is there.
bool maybe_bare_word(cmop deal, const char *word) {
  pars_skip_blanks(deal);
  const size_t len = std::strlen(word);
  const char next = deal->rec_cursor[len];
  // The character after the word decides whether it is whole: GROUP followed by a blank or a
  // digit's separator counts, GROUPS and GROUP_1 do not. Leading blanks stay skipped even when the
  // word is absent.
  if (std::strncmp(deal->rec_cursor, word, len) != 0 || next == '_' ||
      (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || (next >= '0' && next <= '9'))
    return false;
  deal->rec_cursor += len;
  return true;
}

// Reads an optional GROUP prefix with its comma; without it the group is 0. The group must exist
// and have an OC structure, which becomes the current one for t_oc_class.
int32_t t_oc_struct(cmop deal, int32_t type, int, char *start) {
  int32_t g = 0;
  if (maybe_bare_word(deal, "GROUP")) {
    g = cm_pars_group_if_any(deal);
    pars_exact_char(deal, ',');
  }
  group *gr = cm_resolve_groupno(deal, g);
  if (!gr) return CMO_ARG_FAIL;
  if (!gr->g_oc) return cm_errdief(deal, 0, kNoOcStructMsg, g), CMO_ARG_FAIL;
  // Large enough for any 32-bit number: 11 characters with the sign, the comma and the terminator
  // make 13.
  char text[16];
  const int32_t len = std::snprintf(text, sizeof text, "%d,", g);
  // The group number is written in both cases. With GROUP 2 the prefix and its comma become "2,";
  // without a prefix "0," is inserted before the item. The comma is part of the replacement, so
  // oc_item reads the item straight away.
  cm_pars_replace_tknp(deal, start, deal->rec_cursor, text, len);
  deal->rec_cursor = start + len;
  deal->items.records.cur_oc_struct = gr->g_oc;
  return type;
}

// The class is replaced by its position in the current OC structure, not by its class number, so
// the same class can get different numbers under different groups.
int32_t t_oc_class(cmop deal, int32_t type, int must, char *start) {
  const std::string name = cm_arg_quoted_tmp_name(deal);
  const classp c = get_class_classp_choice(deal, name.c_str());
  if (!c) return cm_arg_fail(deal, must, kBadOcClassMsg, name.c_str());
  const cmo_oc_struct *oc = deal->items.records.cur_oc_struct;
  // Without a current structure the position is -1, and the failure below then reports group 0.
  const int32_t pos = oc ? cm_oc_struct_classpos(oc, c) : -1;
  if (pos < 0)
    return cm_arg_fail(deal, must, kOcClassAbsentMsg, name.c_str(), oc ? oc->oc_groupno : 0);
  cm_replace_arg(deal, start, &deal->rec_cursor, pos);
  return type;
}

// OC_INFO and OC_CALC: the structure, then an item of `items`. The items that name a class
// (`class_items`, -1 terminated) read it after a comma; the result of each item is in `results`.
int32_t oc_item(cmop deal, int must, const char *const *items, const int32_t *class_items,
                const int32_t *results) {
  if (cm_pars_args(deal, 80, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // No comma is expected before the item, as t_oc_struct has already consumed or written it.
  const int32_t code = cm_arg_quoted_keyword(deal, must, deal->rec_cursor, items, CMO_KW_WHOLE);
  if (code < 0) return CMO_ARG_FAIL;
  for (const int32_t *c = class_items; *c >= 0; ++c)
    if (*c == code) {
      pars_exact_char(deal, ',');
      if (cm_pars_args(deal, 81, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
    }
  // The code is the item's index, so `results` must have an entry for every name in `items`.
  return results[code];
}

int32_t t_oc_info(cmop deal, int32_t, int must, char *) {
  // Code 0, CLASS_INIT_TARGPCT, is the one item here that reads a class.
  static const int32_t kClassItems[] = {0, -1};
  static const int32_t kResults[] = {0, 0, 0, 0};
  return oc_item(deal, must, cmo_ocinfo_types, kClassItems, kResults);
}

int32_t t_oc_calc(cmop deal, int32_t, int must, char *) {
  static const int32_t kClassItems[] = {4, 5, -1};
  // SPEC_OCT and the two class items end with CMO_ARGS_STOP, the other three with 0.
  static const int32_t kResults[] = {0, 0, CMO_ARGS_STOP, 0, CMO_ARGS_STOP, CMO_ARGS_STOP};
  return oc_item(deal, must, cmo_occalc_types, kClassItems, kResults);
}

// ---- Tables (40, 41, 42, 49) ----

// The double-quoted text at the cursor into `out`; false (cursor unmoved) when none follows.
bool quoted_text(cmop deal, std::string &out) {
  char *text = pars_maybe_string(deal);
  if (!text) return false;
  // The text is copied so that the original can be released at once in the deal's context; callers
  // have nothing to free on their failure paths.
  out = text;
  orvexsys_free(text, 0, &deal->ctx);
  return true;
}

// Replaces a quoted table name by its number and makes that table current, so that the column
// types read afterwards know where to look.
int32_t t_table(cmop deal, int32_t type, int must, char *start) {
  std::string name;
  if (!quoted_text(deal, name)) return cm_arg_fail(deal, must, "%s", kTableQuoteMsg);
  const int32_t no = cm_tblname_to_tblno(deal, name.c_str());
  if (no < 0) return cm_arg_fail(deal, must, kTableUndefinedMsg, name.c_str());
  cm_replace_arg(deal, start, &deal->rec_cursor, no);
  cmo_item_records &r = deal->items.records;
  // The number is checked against the table count before it is used as an index into the table
  // array.
  if (no >= r.n_tables) return cm_errdieno(deal, kBadTblNoMsg, no), CMO_ARG_FAIL;
  r.cur_table = r.tables[no];
  return type;
}

// Serves both column types. The name is looked up in cur_table, so a table argument must have been
// read before; without one the type fails.
int32_t t_table_column(cmop deal, int32_t type, int must, char *start) {
  std::string name;
  if (!quoted_text(deal, name)) return cm_arg_fail(deal, must, "%s", kColumnQuoteMsg);
  cmo_table *t = deal->items.records.cur_table;
  if (!t) return cm_arg_fail(deal, must, "%s", kNoCurTableMsg);
  const int32_t col = cm_colname_to_colno(deal, t, name.c_str());
  if (col < 0) return cm_arg_fail(deal, must, kBadColumnMsg, name.c_str(), t->tbl_name);
  cm_replace_arg(deal, start, &deal->rec_cursor, col);
  // Type 49, the key column, must also pass the monotone check; the value column, type 42, is not
  // checked.
  if (type == 49) validate_monotone_tbl_col(deal, t, col);
  return type;
}

// LOOKUP_TBL: method, key expression, table, key column, value column.
int32_t t_lookup_tbl(cmop deal, int32_t, int must, char *) {
  // The order matters beyond the syntax: type 41 makes the table current, and the key and value
  // columns that follow are looked up in it.
  static const int32_t kParts[] = {16, 31, 41, 49, 42};
  bool first = true;
  for (int32_t part : kParts) {
    if (!first) pars_exact_char(deal, ',');
    first = false;
    if (cm_pars_args(deal, part, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  }
  return 0;
}

// ---- Make-whole definitions (72, 128) ----

int32_t t_mwa(cmop deal, int32_t, int must, char *start) {
  // The parts are a block (type 74), the cash-flow type keyword (73) and two arguments of type 31,
  // separated by commas.
  static const int32_t kParts[] = {74, 73, 31, 31};
  bool first = true;
  for (int32_t part : kParts) {
    if (!first) pars_exact_char(deal, ',');
    first = false;
    if (cm_pars_args(deal, part, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  }
  // Called after all four parts have been read, with `start` at the first of them, so the names of
  // the block and the cash-flow type are numbers in the text by then.
  cm_derive_info_mwap(deal, start);
  return 0;
}

// Replaces the quoted name of a make-whole definition by its number. The index of that definition
// is marked as used with its sub-name, since the name itself hides the index from the text.
int32_t t_mwa_calc(cmop deal, int32_t, int must, char *start) {
  if (!pars_peek_char(deal, '"')) return cm_arg_fail(deal, must, "%s", kMwaQuoteMsg);
  const std::string name = cm_arg_quoted_tmp_name(deal);
  const mwap m = cm_name_mwap(deal, name.c_str(), 0, nullptr);
  if (!m) return cm_arg_fail(deal, must, kMwaNameMsg, name.c_str());
  // A negative index number means that there is no index to mark.
  if (m->mwa_index >= 0)
    cm_set_index_used2(deal, m->mwa_index,
                       cmo_index_no_to_subname(deal, m->mwa_index, m->mwa_subname_no), nullptr,
                       CMI_USE_DEAL, nullptr);
  cm_replace_arg(deal, start, &deal->rec_cursor, m->mwa_no);
  return 0;
}

// ---- CDO tests (53, 54) ----

int32_t t_cdotest_name(cmop deal, int32_t type, int must, char *start) {
  // The list is prepared before it is fetched. If it is still null afterwards the type fails
  // without a message from here.
  cm_init_cdotest_names(deal);
  const char *const *names = deal->items.records.cdotest_names;
  if (!names || cm_arg_quoted_keyword(deal, must, start, names, CMO_KW_WHOLE) < 0)
    return CMO_ARG_FAIL;
  return type;
}

// CDOTEST: the test and an optional group, read back as numbers once rewritten; the test is
// referenced for the group, and the deal keeps the one trigger that references it (-1 for a
// reference outside triggers or from a second place).
int32_t t_cdotest(cmop deal, int32_t, int must, char *start) {
  // The test name and the group are read first, which rewrites them in the text; reading the
  // result again from `start` gives both as numbers.
  if (cm_pars_args(deal, 54, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  if (cm_arg_optional(deal, 3, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  char *const end = deal->rec_cursor;
  deal->rec_cursor = start;
  const int32_t code = pars_longint(deal);
  // A group that is left out counts as group 0.
  const int32_t g = pars_maybe_char(deal, ',') ? pars_longint(deal) : 0;
  deal->rec_cursor = end;
  if (!cm_resolve_groupno(deal, g)) return CMO_ARG_FAIL;
  cm_set_cdotest_ref(deal, g, code);
  if (deal->cdotest_triggers) {
    int32_t &ref = deal->cdotest_triggers[code];
    const int32_t trigger = deal->items.cur_trigger_no;
    // Starting from 0, a reference from trigger 4 stores 4. A further reference stores -1, even
    // one from trigger 4 again, and -1 then stays, because the entry is no longer 0.
    ref = ref == 0 && trigger >= 1 ? trigger : -1;
  }
  return 0;
}

// ---- Indexes (87) ----

// The index at the cursor, read as an index reference without subname or lag (the argument
// reads those itself): -1 with the cursor back where it was for a name that is no index.
int32_t pars_index_name(cmop deal) { return cm_pars_index_force(deal, nullptr, 0, nullptr); }

// The sub-name the coupon formula being parsed has set, else "NONAME".
const char *coupon_formula_subname(cmop deal) {
  // A coupon formula set on the deal's items comes before the one of the block being parsed. When
  // neither gives a sub-name the result is NONAME, so callers never get a null.
  const cmo_items &it = deal->items;
  const cmo_coupon_formula *cf = it.coupon_formula;
  if (!cf && it.cmo_pars_blkp) cf = &it.cmo_pars_blkp->blk_coupon_formula;
  return cf && cf->cf_subname ? cf->cf_subname : kNoSubname;
}

// INDEX (index, optional sub-name, optional lag), and the index after a block name.
int32_t t_index(cmop deal, int32_t, int, char *start) {
  const int32_t index = pars_index_name(deal);
  // No text has been replaced at this point, so t_item can still put the cursor back and treat the
  // argument as something else.
  if (index < 0) return CMO_ARG_FAIL;
  cm_replace_arg(deal, start, &deal->rec_cursor, index);
  cmo_items &it = deal->items;
  // This is the default; a quoted sub-name in the argument replaces it below.
  std::string subname = coupon_formula_subname(deal);
  // The comma is taken if present, and what follows decides the reading: a quote starts a
  // sub-name, a closing parenthesis ends the argument, and anything else is read as a lag.
  pars_maybe_char(deal, ',');
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) {
    char *const sub_start = deal->rec_cursor;
    cmo_itemname field;
    cm_pars_item_name(deal, &field, kIndexNameMax, CMO_KEEP_COPY, kIndexSubnameLabel);
    // Copied before the item name's own storage is released on the next line.
    subname = cm_longname(&field);
    cmo_free_embed_longname(deal, &field);
    it.uses_index_subnames = 1;
    const int32_t no = cmo_index_subname_to_no(deal, index, subname.c_str());
    cm_replace_arg(deal, sub_start, &deal->rec_cursor, kIndexSubnameBase + no);
    pars_maybe_char(deal, ',');
    if (deal->cmo_collect_indrefs) cm_set_zone_indref(deal, index, 1, 0);
  }
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, ')')) {
    const int32_t lag = pars_longint(deal);
    // An index beyond the known ones is refused before its largest lag is raised.
    if (index > deal->cmo_nindex_info) return cm_index_errdieno(deal, index), CMO_ARG_FAIL;
    cm_raise_index_max_lag(deal, index, lag);
    it.uses_index_lags = 1;
    if (lag < CMO_INDEX_MIN_LAG)
      return cm_errdief(deal, 0, CMO_MSG_INDEX_NEGATIVE_LAG, lag, CMO_INDEX_MIN_LAG), CMO_ARG_FAIL;
    if (deal->cmo_collect_indrefs) cm_set_zone_indref(deal, index, 0, lag + CMO_INDEX_LAG_BASE);
  }
  // Done after the optional parts, when it is settled whether the sub-name is the given one or the
  // default.
  cm_set_index_used2(deal, index, subname.c_str(), deal->run.cur_coupon_item, CMI_USE_DEAL,
                     nullptr);
  it.uses_expr_index = 1;
  // The block's coupon formula gets the index type with the same sub-name; outside a block there
  // is no formula to update.
  if (it.cmo_pars_blkp)
    cm_set_block_coupon_formula_indextype(deal, it.cmo_pars_blkp, index, subname.c_str());
  return 0;
}

// ---- Currencies (104) ----

// A currency, replaced by its index in the environment's list (the key of the currency
// look-ups at run time).
currency_rec *currency_arg(cmop deal) {
  // Blanks are skipped before the position is kept, so the replacement covers the currency alone.
  // If no currency is found, nothing is replaced and the result is null.
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  currency_rec *c = cm_pars_currency(deal);
  if (c) cm_replace_arg(deal, start, &deal->rec_cursor, c->index);
  return c;
}

int32_t t_exchange_rate(cmop deal, int32_t, int, char *) {
  currency_rec *from = currency_arg(deal);
  if (!from) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  currency_rec *to = currency_arg(deal);
  if (!to) return CMO_ARG_FAIL;
  // A third argument is consumed and waives the test for a known rate. Without it two different
  // currencies need one, and 0.0 means that none is known; a currency against itself passes.
  if (pars_maybe_char(deal, ',')) {
    pars_dbl(deal);
  } else if (from != to && cm_deal_forex_exchange_rate_known(deal, to, from, 4) == 0.0) {
    cm_errdief(deal, 0, kRateRequiredMsg, from->code, to->code, from->code, to->code);
    return CMO_ARG_FAIL;
  }
  return 0;
}

// ---- Child deals (91) ----

// A text of the deal's allocation context, released on every way out.
struct owned_text {
  cmop deal;
  char *text;
  ~owned_text() { orvexsys_free(text, 0, &deal->ctx); }
};

// DEAL_EVAL: a child deal's name and an expression that is parsed with the child's names and
// evaluated with the child as its host, but kept in this deal's argument-expression table.
int32_t t_deal_eval(cmop deal, int32_t, int must, char *start) {
  char *name = pars_string2(deal, '"');
  // Copied so that the original can be released at once, before any of the returns below.
  const std::string child_name = name;
  orvexsys_free(name, 0, &deal->ctx);
  pars_exact_char(deal, ',');
  // The search starts at the matriarch, or at this deal when there is none, and follows
  // next_in_tree. The first deal with exactly this name is taken, which may be the calling deal
  // itself.
  cmop child = deal->matriarch ? deal->matriarch : deal;
  while (child && child->deal_name != child_name) child = child->next_in_tree;
  if (!child) return cm_arg_fail(deal, must, kChildNotFoundMsg, child_name.c_str());
  // The expression is taken as text from this deal's cursor, because it has to be parsed again
  // with the child's names and not with those of the calling deal.
  const owned_text text{deal, cm_pars_expr_as_str(deal)};
  const exprp expr = cm_pars_expr_str(child, text.text);
  const int32_t index = cm_add_arg_expr(deal, expr);
  // The child is the host; the calling deal's table keeps the expression and releases it,
  // possibly after the child is gone, so the release goes through the calling deal's hooks.
  parseval_set_sysp(expr, child, &deal->ctx);
  // The name and the expression both disappear from the text; the index into the calling deal's
  // table stands for them.
  cm_replace_arg(deal, start, &deal->rec_cursor, index);
  return 0;
}

// ---- Keyword-only types ----

constexpr cmo_keyword_type kKeywordTypes[] = {
    {16, cmo_lookup_symnames, CMO_KW_PREFIX, nullptr, CMO_ARGS_STOP},
    {68, cmo_irr_symnames, CMO_KW_PREFIX, nullptr, -1},
    {73, cmo_mwa_cftype_old_list, CMO_KW_PREFIX, nullptr, -1},
    {84, cmo_hedge_info_list, CMO_KW_PREFIX, nullptr, -1},
};

// The row for the type in kKeywordTypes supplies the list. A result of -1 there returns the type
// itself, while type 16 returns CMO_ARGS_STOP. A type without a row fails, so a new keyword type
// needs an entry here and in the dispatch table.
int32_t t_keyword(cmop deal, int32_t type, int must, char *start) {
  return cm_arg_keyword_type(deal, type, must, start, kKeywordTypes);
}

// ---- ABS summary WK1 option (33) ----

int32_t t_wk1(cmop deal, int32_t type, int must, char *start) {
  if (pars_maybe_len(deal, kWk1Text)) {
    cm_replace_arg(deal, start, &deal->rec_cursor, -888);
    return type;
  }
  // With `must` the missing text is a syntax error. Without it the failure is silent, which
  // t_abs_summary uses to go on and read a target instead.
  if (must) pars_exact(deal, kWk1Text);
  return CMO_ARG_FAIL;
}

// ---- Class-tree functions (57 to 60) ----

bool deal_being_parsed(cmop deal) {
  // True for an interface expression, and for a deal that has a file name and is not yet marked
  // CMO_PARSED.
  return deal->rec_file_kind == CMO_PARSE_INTERFACE_EXPR ||
         (deal->rec_fname && deal->rec_file_kind != CMO_PARSED);
}

// Replaces a quoted class name by its negated class number and walks up the class tree from the
// parent to check that the function makes sense there. While the deal is being parsed, the
// ancestors visited are marked as used by a support function.
int32_t t_class_tree(cmop deal, int32_t type, int must, char *start) {
  const char *fcn = cm_arg_fcn(deal);
  if ((type == 59 || type == 60) && must &&
      cm_recent_deal(deal, 20060901))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kNoLongerSupportedMsg, fcn);
  if (!pars_peek_char(deal, '"')) return cm_arg_fail(deal, must, kExpectsClassMsg, fcn);
  cmo_itemname f;
  cm_pars_trname(deal, &f);
  const classp c = get_class_classp_choice(deal, f.text);
  if (!c) return cm_arg_fail(deal, must, kExpectsClassMsg, fcn);
  const bool parsing = deal_being_parsed(deal);
  const classp root = deal->items.cmo_root_classp;
  // The walk climbs through ancestors of kind 0 and stops at the first other kind, which raises a
  // graded error unless it is 2. With a parent of kind 0 and a grandparent of kind 2, both are
  // visited and nothing is reported. A class without a parent skips the loop.
  for (classp a = c->class_parent; a;) {
    // Marked before the stopping tests, so the ancestor at which the walk ends is included.
    if (parsing) a->support_fn_used = 1;
    if (a->class_tree_kind == 0) {
      // The top is reached when there is no parent or when the parent is a ROOTLIST root, which is
      // itself not visited. The null test comes first, so `root` is read just when it equals a
      // parent that is not null.
      if (!a->class_parent ||
          (a->class_parent == root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST))
        break;
      a = a->class_parent;
    } else {
      if (a->class_tree_kind != 2)
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kNonSubordTreeMsg, fcn);
      break;
    }
  }
  cm_replace_arg(deal, start, &deal->rec_cursor, -c->class_no);
  if (parsing) deal->items.uses_class_support_fn = 1;
  return type;
}

// ---- Pay-rule control (61) and previous tranche interest (116) ----

int32_t t_payrule_control(cmop deal, int32_t type, int must, char *start) {
  // Both quotes are consumed here, around the name, so the replacement at the end removes them
  // together with it.
  pars_exact_char(deal, '"');
  const int32_t code =
      pars_ith_name_from_list2(deal, cmo_payrule_control_symnames, 0, must, CMO_KW_PREFIX, -1);
  if (code < 0) return CMO_ARG_FAIL;
  // Only AUTO_SURPLUS_OFF has conflicts to check. A ROOTLIST root makes the argument fail, whereas
  // a CF_REINV_TYPE setting raises a graded error, after which the code is still written if that
  // call returns.
  if (code == 0) {
    const classp root = deal->items.cmo_root_classp;
    if (root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST)
      return cm_errdief(deal, 0, "%s", kAutoSurplusRootlistMsg), CMO_ARG_FAIL;
    if (deal->items.cf_reinv_type_set)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kAutoSurplusReinvMsg, deal->deal_name.c_str());
  }
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, code);
  return type;
}

// The tranche is read by t_item as type 2, so its write-down check and name replacement apply here
// too.
int32_t t_prev_tr_intpmt(cmop deal, int32_t, int must, char *start) {
  if (t_item(deal, 2, must, start) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // The second argument may be left out; when the comma is there, 0 and negative numbers are
  // refused.
  if (pars_maybe_char(deal, ',') && pars_longint(deal) < 1)
    return cm_arg_fail(deal, must, "%s", kPrevTrIntpmtMsg);
  return 0;
}

// ---- ABS summary items (34) ----

constexpr const char *kUnknownAbsTargetMsg = "CM_PARS_ARGS: unknown OCMOABSITRTYP_xxx";
// The argument type of the target of an item, by the item kind of its info type (TRANCHE,
// GROUP, CREDIT, CLASS, SYMVAR); the other kinds take no target.
constexpr int32_t kAbsTargetTypes[] = {2, 3, 21, 1, 32};

// ABS_SUMMARY_INFO (item, optional target, optional WK1): the quoted info type name becomes its
// type number; a second argument is WK1 or the target of the type's item kind.
int32_t t_abs_summary(cmop deal, int32_t, int must, char *start) {
  pars_exact_char(deal, '"');
  // The reference storage is set up once, at the first item met while a deal file is being parsed.
  if (!deal->cmo_v_absi_refs && deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
    cm_alloc_absi_refs(deal);
  const cmo_abssumid_table *ids = cm_abssumid_ids(deal);
  // The id table is loaded on first use and then fetched again, since the earlier pointer may be
  // null or refer to the empty table.
  if (!ids || ids->n_abssumid_idl == 0) {
    cm_load_abssumid_idl(nullptr, deal, 0);
    ids = cm_abssumid_ids(deal);
  }
  const int32_t type = pars_name_from_hash(deal, ids->abssumid_names_hash, must, -1);
  if (type < 0) return CMO_ARG_FAIL;
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, type);
  // WK1 is tried first and without `must`, so its failure passes silently and the argument is then
  // read as a target.
  if (pars_maybe_char(deal, ',') && cm_pars_args(deal, 33, 0) == CMO_ARG_FAIL) {
    // The type number found by name is also the index of the item's entry, whose kind selects the
    // target type: kind 0 reads a tranche (type 2), kind 3 a class (type 1).
    const int32_t kind = ids->v_abssumid_idl[type].abssumid_applicable_to;
    // Kinds beyond the table take no target, so an argument given for one of them is an error.
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kAbsTargetTypes)))
      return cm_arg_fail(deal, must, "%s", kUnknownAbsTargetMsg);
    if (cm_pars_args(deal, kAbsTargetTypes[kind], must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  }
  if (pars_maybe_char(deal, ',') && cm_pars_args(deal, 33, must) == CMO_ARG_FAIL)
    return CMO_ARG_FAIL;
  return 0;
}

} // namespace

// The entry with type 0 and a null function ends the table, so new rows go before it. The type
// numbers also appear as literals in the cm_pars_args calls above and in results such as 86 and
// 117, so renumbering a row means changing those as well. Functions listed under several types
// tell them apart by their `type` argument.
const cmo_arg_case cmo_arg_cases_items[] = {
    {1, t_item},             // block or class
    {2, t_item},             // tranche
    {3, t_group},            // collateral group
    {12, t_sched_spread},    // PV_CLASS spread as SCH_n
    {16, t_keyword},         // LOOKUP method
    {21, t_credit},          // credit enhancement
    {22, t_credit_fcn},      // PREV_CREDIT_ENHANCEMENT
    {23, t_credit_fcn},      // CREDIT_ENHANCEMENT
    {29, t_sched},           // schedule
    {33, t_wk1},             // WK1 option
    {34, t_abs_summary},     // ABS_SUMMARY_INFO
    {35, t_optr},           // optional-redemption name
    {36, t_optr_keyword},    // optional-redemption keyword
    {37, t_optredeem},      // OPTREDEEM
    {40, t_lookup_tbl},     // LOOKUP_TBL
    {41, t_table},          // table
    {42, t_table_column},   // value column
    {49, t_table_column},   // key column
    {50, t_trigger_fcn},     // TRIGGER
    {51, t_trigger},         // trigger
    {52, t_trigger_item},    // trigger item
    {53, t_cdotest},        // CDOTEST
    {54, t_cdotest_name},   // CDO test name
    {57, t_class_tree},      // SUB_SHARE
    {58, t_class_tree},      // ENTITLED_PRINCPMT
    {59, t_class_tree},      // SUPPORT_PCT
    {60, t_class_tree},      // ORIG_SUPPORT_PCT
    {61, t_payrule_control}, // PAYRULE_CONTROL
    {64, t_expense},         // expense
    {65, t_expense_item},    // expense item
    {66, t_expense_fcn},     // EXPENSE
    {67, t_irr},             // IRR
    {68, t_keyword},         // IRR item
    {69, t_irr_fcn},         // IRR function
    {72, t_mwa},            // MAKE_WHOLE_AMT
    {73, t_keyword},         // make-whole cash-flow type
    {74, t_item},            // BLOCKNO, IS_PAYMONTH
    {78, t_oc_info},        // OC_INFO
    {79, t_oc_calc},        // OC_CALC
    {80, t_oc_struct},      // OC structure
    {81, t_oc_class},       // class of an OC structure
    {82, t_hedge_fcn},      // HEDGE
    {83, t_hedge},          // hedge
    {84, t_keyword},         // hedge item
    {85, t_hedge_leg},      // hedge leg
    {86, t_trigger_miscval}, // trigger miscellaneous value
    {87, t_index},          // INDEX
    {91, t_deal_eval},      // DEAL_EVAL
    {103, t_sched_amount},   // SCHED_AMOUNT
    {104, t_exchange_rate}, // EXCHANGE_RATE
    {116, t_prev_tr_intpmt}, // PREV_TR_INTPMT
    {117, t_expense_miscval}, // expense miscellaneous value
    {128, t_mwa_calc},      // MAKE_WHOLE_AMT_CALC
    {0, nullptr},
};
