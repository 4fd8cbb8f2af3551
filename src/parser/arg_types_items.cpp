// Argument types of deal items: blocks, tranches, classes, collateral groups, credit
// enhancements, schedules, triggers, expenses, IRRs, class-tree functions, pay-rule controls and
// the items whose records later parts of the engine build (optional redemptions, hedges, OC
// structures, tables, indexes, make-whole definitions, symbol variables, ABS summary items, child
// deals, currencies, CDO tests). Each type is one case of the dispatch table at the end.
#include <cstring>
#include <string>

#include "deal/entity_errors.h"
#include "deal/errdie.h"
#include "deal/graded_errors.h"
#include "deal/lookups.h"
#include "deal/run_fields.h"
#include "deal/thread_access.h"
#include "parser/arg_types.h"
#include "parser/function_args.h"
#include "parser/integers_dates.h"
#include "parser/item_names.h"
#include "parser/keywords.h"
#include "parser/parse_cursor.h"

namespace {

// ---- Messages ----
constexpr const char *kWritedownOnlyLastMsg =
    "IMPLIED_WRITEDOWN and UNREALIZED_WRITEDOWN_ACCUM could be used only within LAST_PAYRULES "
    "section ";
// Takes the tranche name twice, once for the call as written and once for the suggested one.
constexpr const char *kBbalNotionalMsg =
    "BBAL(\"%s\") for a single block notional tranche always returns zero.  Use BBAL(\"%s#1\") "
    "instead.";
constexpr const char *kCreditNotDeclaredMsg = "Credit enhancement: %s not yet declared";
constexpr const char *kBadCreditNoMsg = "Bad credit_enhancement #";
constexpr const char *kBadClaimBucketMsg = "bad CLAIM_BUCKET name: \"%s\"";
constexpr const char *kBadSchedMsg = "bad SCHED name %s";
constexpr const char *kSchExpectedMsg = "SCH_n expected";
constexpr const char *kOptrFlagMsg =
    "Unrecognized additional_flag value in: OPTREDEEM(redemption_name,keyword,additional_flag). "
    "Only supported argument for additional_flag is IGNORE_ADDITIONAL_CONDITION";
constexpr const char *kOptrFlagOnlyMsg =
    "additional_flag in OPTREDEEM(redemption_name,keyword,additional_flag) is only valid when "
    "keyword is set to REDEEMABLE or FIRST_REDEEMABLE_DATE";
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

constexpr int32_t kSerious = 1;
constexpr int32_t kModerate = 10;
constexpr int8_t kNotionalBlock = 3;

// ---- Keyword lists (index = code) ----
const char *const cmo_credit_symnames[] = {"BALANCE_CAP",    "BALANCE",         "REINVEST_INCOME_PAYRULE",
                                           "REINVEST_INCOME", "AVAILABLE",      "DEFERCLAIM_NEW",
                                           "DEFERCLAIM_OLD",  "DEFERCLAIM_INT", nullptr};
// t_optr_keyword tests codes 3 (REDEEMABLE) and 4 (FIRST_REDEEMABLE_DATE) by number, so a new
// keyword belongs at the end.
const char *const cmo_optr_symnames[] = {"EXCDATE",       "PRICE_P",
                                         "PRICE_I",       "REDEEMABLE",
                                         "FIRST_REDEEMABLE_DATE", "FULLY_EXCDATE",
                                         "REDEEMED_PARTIALLY", nullptr};
// t_trigger_item depends on these positions: 8 and 9 are the two miscval keywords, 14 and 15 the
// two period counts. Inserting a name before them would change which arguments are read next.
const char *const trigger_info_list[] = {
    "TRIGGERED", "TRIGVAL",  "TESTVAL",      "TARGETVAL",    "ORIG_TESTVAL", "ORIG_TARGETVAL",
    "HIDIFF",    "LODIFF",   "MISCVAL",      "ORIG_MISCVAL", "EFFECTIVE",    "DELAY_MONTH",
    "HIPASS",    "LOPASS",   "FAIL_PERIODS", "PASS_PERIODS", nullptr};
// MISCVAL must stay at index 3, which t_expense_item tests to ask for a miscval name.
const char *const cmo_expense_symnames[] = {"UNPAID", "CURDUE", "CURPAID", "MISCVAL", nullptr};
const char *const cmo_irr_symnames[] = {"ORIGBAL", "CURBAL", "ACCRUE", nullptr};
const char *const cmo_hedge_info_list[] = {"OPTIMAL_PMT", "ACTUAL_PMT", "TERMINATION_DATE",
                                           nullptr};
const char *const cmo_lookup_symnames[] = {"STEP", "INTERP", nullptr};
// The first entry only holds the place of code 0, so that BULLET_PRINC is 1 and LEVEL_PRINC is 2.
const char *const cmo_mwa_cftype_old_list[] = {"????", "BULLET_PRINC", "LEVEL_PRINC", nullptr};
const char *const cmo_payrule_control_symnames[] = {"AUTO_SURPLUS_OFF", "AUTO_WRITEDOWN_OFF",
                                                    nullptr};
const char *const kRecall[] = {"RECALC", nullptr};

// The comparison is exact, so the percent sign in a name such as "SHIFT%" is an ordinary character
// and not a wildcard.
bool fcn_is(cmop deal, const char *name) { return std::strcmp(cm_arg_fcn(deal), name) == 0; }

// Sets a context field for the length of one child type, also when the child fails or raises.
template <class T> struct scoped_set {
  T &slot;
  T saved;
  // The old value is saved before the slot is overwritten. The destructor puts that value back
  // rather than null, so nested function arguments return to the item of the outer call.
  scoped_set(T &s, T value) : slot(s), saved(s) { slot = value; }
  ~scoped_set() { slot = saved; }
};

// ---- Record look-ups whose owners are the trigger, expense and credit declarations ----

bool name_matches(const cmo_itemname &field, const char *name) {
  // A name that fits in the field with its NUL is compared with the field's own text; a longer one
  // cannot be held there and is compared with what cm_longname gives for the field.
  return std::strlen(name) <= CMO_ITEMNAME_SIZE - 1 ? std::strcmp(field.text, name) == 0
                                                    : std::strcmp(cm_longname(&field), name) == 0;
}
cmo_trigger *trigger_named(cmop deal, const char *name) {
  // Declarations without a name are passed over, and with duplicate names the first one in the
  // list wins.
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next)
    if (t->trig_name && std::strcmp(t->trig_name, name) == 0) return t;
  return nullptr;
}
cmo_trigger *trigger_numbered(cmop deal, int32_t no) {
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next)
    if (t->trig_no == no) return t;
  return nullptr;
}
// The list may be null, which simply finds nothing. Triggers and expenses both keep their miscvals
// in such a list, so the search serves both.
cmo_miscval *miscval_named(cmo_miscval *list, const char *name) {
  for (cmo_miscval *m = list; m; m = m->mv_next)
    if (m->mv_name && std::strcmp(m->mv_name, name) == 0) return m;
  return nullptr;
}
cmo_expense *expense_named(cmop deal, const char *name) {
  // Expense names are item-name fields, not plain pointers as in triggers, so they go through
  // name_matches to have long names compared in full.
  for (cmo_expense *e = deal->items.expenses; e; e = e->exp_next)
    if (name_matches(e->exp_name, name)) return e;
  return nullptr;
}
cmo_expense *expense_numbered(cmop deal, int32_t no) {
  for (cmo_expense *e = deal->items.expenses; e; e = e->exp_next)
    if (e->exp_no == no) return e;
  return nullptr;
}
cmo_irr *irr_named(cmop deal, const char *name) {
  for (cmo_irr *r = deal->items.irrs; r; r = r->irr_next)
    if (name_matches(r->irr_name, name)) return r;
  return nullptr;
}

// A group at the cursor: a quoted group name or a number; negative when it is neither. The
// group section's own reader (XRS_ subset names and the rules of quoted and numbered access)
// takes this place once the group declarations provide it.
int32_t read_group(cmop deal) {
  if (pars_peek_char(deal, '"')) {
    return cm_arg_quoted_group(deal);
  }
  const char c = *deal->rec_cursor;
  // A minus sign is let through to the number reader, so a group of -3 is read as a number and
  // then refused by the g < 0 test in t_group. With anything else at the cursor nothing is
  // consumed.
  if ((c >= '0' && c <= '9') || c == '-' || c == '(') return pars_longint(deal);
  return -1;
}

// A credit enhancement at the cursor: a quoted name or a number; an undeclared name is fatal.
int32_t read_credit(cmop deal) {
  if (pars_peek_char(deal, '"')) {
    const char *name = cm_arg_quoted_tmp_name(deal);
    if (credp c = get_credit_credp_choice(deal, name)) return c->cr_no;
    // The comma expression gives -1 if the error call comes back, which t_credit then turns into a
    // failure through its n < 1 test.
    return cm_errdief(deal, 0, kCreditNotDeclaredMsg, name), -1;
  }
  return pars_longint(deal);
}

// ---- Blocks, tranches and classes (1, 2, 74) ----

void type2_writedown_check(cmop deal) {
  // The error needs all the conditions at once: one of the two functions, no callback in progress,
  // the update files open, and a position outside the last pay rules. The same call elsewhere
  // passes without a message.
  if ((fcn_is(deal, "IMPLIED_WRITEDOWN") || fcn_is(deal, "UNREALIZED_WRITEDOWN_ACCUM")) &&
      cm_thread_get_cmoerrp(deal)->callback_depth == 0 && deal->items.update_files_opened &&
      !deal->items.in_last_payrules)
    cm_graded_errdief(deal, kModerate, "%s", kWritedownOnlyLastMsg);
}

// Serves types 1, 2 and 74. A quoted name is replaced in the expression text by a number: minus
// the class number when type 1 finds a class, otherwise the number that trblkname_trno_blockno
// gives. Only type 1 looks for a class, and it does so first, so a class hides a block of the same
// name.
int32_t t_item(cmop deal, int32_t type, int must, char *start) {
  if (type == 2) type2_writedown_check(deal);
  if (pars_peek_char(deal, '"')) {
    // The name is copied because it is still needed for the look-ups and messages below, after
    // other parser calls that could reuse the temporary buffer.
    const std::string name = cm_arg_quoted_tmp_name(deal);
    int32_t value;
    const classp c = type == 1 ? get_class_classp_choice(deal, name.c_str()) : nullptr;
    if (c) {
      // The sign separates classes from blocks: class 5 is written as -5. The value >= 0 test
      // further down relies on this to leave classes out of the block references.
      value = -c->c_no;
      // This is a graded error without a return: if the call comes back, the class number is still
      // written and parsing goes on.
      if (c->c_nblocks == 1 && fcn_is(deal, "BBAL") && c->c_vblocks[0] &&
          c->c_vblocks[0]->blk_kind == kNotionalBlock)
        cm_graded_errdief(deal, kModerate, kBbalNotionalMsg, name.c_str(), name.c_str());
    } else {
      std::string buf = name; // the notation cuts the suffix off its own copy
      // In a quiet try the type is passed negated, and a negative result returns before
      // cm_replace_arg. The argument text then stays as written and can still be tried as another
      // type.
      value = trblkname_trno_blockno(deal, buf.data(), must ? type : -type);
      if (!must && value < 0) return CMO_ARG_FAIL;
    }
    cm_replace_arg(deal, start, &deal->rec_cursor, value);
    // A tranche argument ends here, with any following comma left for the caller; t_prev_tr_intpmt
    // depends on that to read its own second argument.
    if (type == 2) return type;
    const blkp cf = deal->items.coupon_formula_blk;
    // While a coupon formula is being read, the block it belongs to gets a reference to each other
    // block named in it. A block naming itself adds none.
    if (value >= 0 && cf && value != cf->blk_no) cm_add_block_ref(deal, cf, value);
    // A second argument is optional here. If a quoted text follows the comma, or the quiet try of
    // type 87 fails, the cursor goes back to before the comma, so whoever reads the next argument
    // still finds the comma in place.
    char *const saved = deal->rec_cursor;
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
  // A plain number stays in the text as it is. The call only moves the cursor past it, so its
  // value is not needed.
  pars_longint(deal);
  return type;
}

// ---- Collateral groups (3) ----

int32_t t_group(cmop deal, int32_t type, int must, char *start) {
  if (pars_peek_char(deal, '(')) {
    cm_arg_paren_form(deal, start);
    return type;
  }
  const int32_t g = read_group(deal);
  if (g < 0) return cm_arg_fail(deal, must, "%s", CMO_BAD_GROUP_MSG);
  // Using a group in SHIFT% marks that group's record; a number that resolves to no group is
  // passed over here without an error.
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
  const int32_t n = read_credit(deal);
  // Credit enhancements are numbered from 1, so zero and negative numbers fail, and do so without
  // a message of their own.
  if (n < 1) return CMO_ARG_FAIL;
  cm_replace_arg(deal, start, &deal->rec_cursor, n);
  return type;
}

// Reads the enhancement, then an optional keyword, and for the three DEFERCLAIM keywords also a
// claim bucket name, which is replaced by the bucket's number. The bucket is searched for in the
// enhancement given by the first argument, so the order of the steps matters.
int32_t t_credit_fcn(cmop deal, int32_t, int must, char *start) {
  if (cm_pars_args(deal, 21, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  if (!pars_maybe_char(deal, ',')) return 0;
  const int32_t code = cm_arg_quoted_keyword(deal, must, deal->rec_cursor, cmo_credit_symnames,
                                             CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // Codes 5 to 7 are DEFERCLAIM_NEW, DEFERCLAIM_OLD and DEFERCLAIM_INT; the other keywords take no
  // further argument.
  if (code < 5 || code > 7) return 0;
  pars_exact_char(deal, ',');
  // Type 21 has already replaced a quoted name by its number at start, so the enhancement's number
  // can be read back from the text itself.
  const int32_t n = cm_arg_number_at(deal, start);
  // The range test protects the index n - 1 into the credits array below. It also catches a first
  // argument that does not give a usable number.
  if (n < 1 || n > deal->items.n_credits) {
    cm_errdieno(deal, kBadCreditNoMsg, n);
    return CMO_ARG_FAIL;
  }
  pars_skip_blanks(deal);
  // The bucket name's own start is kept, so that the replacement covers that name only and leaves
  // the enhancement and keyword before it alone.
  char *const name_start = deal->rec_cursor;
  cmo_itemname f;
  cm_pars_Xtrname(deal, &f);
  const char *name = cm_longname(&f);
  for (cmo_claim_bucket *b = deal->items.credits[n - 1]->cr_buckets; b; b = b->cb_next)
    if (std::strcmp(b->cb_name, name) == 0) {
      cm_replace_arg(deal, name_start, &deal->rec_cursor, b->cb_no);
      return 0;
    }
  return cm_arg_fail(deal, must, kBadClaimBucketMsg, name);
}

// ---- Schedules (12, 29, 103) ----

int32_t t_sched(cmop deal, int32_t type, int must, char *start) {
  if (!pars_peek_char(deal, '"')) {
    pars_longint(deal);
    return type;
  }
  cmo_itemname f;
  cm_pars_Xtrname(deal, &f);
  const char *name = cm_longname(&f);
  const int32_t s = get_sched_int_choice(deal, name);
  // Only -1002 means that the name is unknown. Other results, negative ones included, are accepted
  // and written into the text.
  if (s == -1002) return cm_arg_fail(deal, must, kBadSchedMsg, name);
  // The closing quote, if the name reader left it, must be consumed before the replacement;
  // otherwise it would remain in the text behind the number.
  pars_maybe_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, s);
  return type;
}

// The LAGMON code of a lag (the collateral symbols' encoding): 9001 + lag, or 9500 - lag.
int32_t encode_lagmon(int32_t lag) { return lag >= 0 ? 9001 + lag : 9500 - lag; }

// Reads a schedule with an optional lag in front of it. A quoted LAGMON_ argument becomes its code
// and must be followed by a comma and the schedule; the result is 0 after a lag and 103 without
// one.
int32_t t_sched_amount(cmop deal, int32_t, int must, char *start) {
  bool lagmon = false;
  if (pars_maybe_char(deal, '"')) {
    if (pars_maybe_len(deal, "LAGMON_")) {
      const int32_t n = pars_longint(deal);
      pars_exact_char(deal, '"');
      // For example, LAGMON_2 becomes 9003, and a lag of -2 becomes 9502.
      cm_replace_arg(deal, start, &deal->rec_cursor, encode_lagmon(n));
      pars_exact_char(deal, ',');
      lagmon = true;
    } else {
      // The quote belonged to a schedule name, so the cursor goes back to let t_sched read the
      // argument from its beginning.
      deal->rec_cursor = start;
    }
  }
  // The start passed on is the present cursor, not this method's start: after a lag they differ,
  // and using the old one would overwrite the lag code just written.
  if (t_sched(deal, 29, must, deal->rec_cursor) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  return lagmon ? 0 : 103;
}

int32_t t_sched_spread(cmop deal, int32_t type, int must, char *start) {
  if (!pars_peek_char(deal, '"')) {
    // An unquoted spread is skipped as a single token and stays in the text unchanged.
    pars_skip_blanks(deal);
    skip_past_end_of_tkn(deal);
    return type;
  }
  pars_exact_char(deal, '"');
  if (!pars_maybe_len(deal, "SCH_")) return cm_arg_fail(deal, must, "%s", kSchExpectedMsg);
  const int32_t n = pars_longint(deal);
  pars_exact_char(deal, '"');
  // Adding 30000 turns the schedule reference into a plain number: SCH_5 becomes 30005.
  cm_replace_arg(deal, start, &deal->rec_cursor, 30000 + n);
  return type;
}

// ---- Optional redemptions (36; 35 and 37 need the redemption records) ----

int32_t t_optr_keyword(cmop deal, int32_t type, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, cmo_optr_symnames, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  if (!pars_maybe_char(deal, ',')) return type;
  // The flag is refused for the other keywords before its text is even looked at, so a misplaced
  // flag gets the message about the keyword, not the one about its spelling.
  if (code != 3 && code != 4) return cm_arg_fail(deal, must, "%s", kOptrFlagOnlyMsg);
  char *const flag_start = deal->rec_cursor;
  // The matched text includes both quotes, so the replacement by 1 removes the whole quoted
  // argument.
  if (!pars_maybe_len(deal, "\"IGNORE_ADDITIONAL_CONDITION\""))
    return cm_arg_fail(deal, must, "%s", kOptrFlagMsg);
  cm_replace_arg(deal, flag_start, &deal->rec_cursor, 1);
  return type;
}

// ---- Triggers (50, 51, 52, 86) ----

void add_trigger_dep(cmop deal, cmo_trigger *cur, cmo_trigger *named) {
  const int32_t slots = deal->items.n_triggers + 4;
  // The array is allocated when a trigger gets its first dependency. The loop below takes a null
  // entry as the end of the list, so the memory has to start out zeroed.
  if (!cur->trig_deps)
    cur->trig_deps = static_cast<cmo_trigger **>(
        orvexsys_sizemalloc_exact(slots * static_cast<int32_t>(sizeof(cmo_trigger *)), &deal->ctx,
                                  nullptr));
  for (int32_t i = 0; i < slots; ++i) {
    // A trigger named several times in the same definition is recorded once.
    if (cur->trig_deps[i] == named) return;
    if (!cur->trig_deps[i]) {
      cur->trig_deps[i] = named;
      return;
    }
  }
}

// Replaces a trigger name by its number and returns that number instead of a type, so that
// t_trigger_fcn can find the record again. The result 9999 stands for the argument -1, which names
// no trigger.
int32_t t_trigger(cmop deal, int32_t, int must, char *start) {
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, "-1")) {
    cm_replace_arg(deal, start, &deal->rec_cursor, -1);
    return 9999;
  }
  const std::string name = cm_arg_quoted_tmp_name(deal);
  cmo_trigger *t = trigger_named(deal, name.c_str());
  bool record_dep = true;
  // A leading star is dropped only when no trigger has the full name, star included. A reference
  // found this way counts as a dependency only in closing schedule cases 1 and 2.
  if (!t && name[0] == '*') {
    t = trigger_named(deal, name.c_str() + 1);
    record_dep = deal->closing_sched_case == 1 || deal->closing_sched_case == 2;
  }
  if (!t) return cm_arg_fail(deal, must, kBadTriggerMsg, name.c_str());
  t->trig_used = 1;
  cm_replace_arg(deal, start, &deal->rec_cursor, t->trig_no);
  cmo_trigger *cur = deal->items.cur_trigger;
  // Dependencies are recorded only while a trigger is current, and a trigger that names itself
  // does not depend on itself.
  if (record_dep && cur && cur != t) add_trigger_dep(deal, cur, t);
  return t->trig_no;
}

int32_t t_trigger_item(cmop deal, int32_t, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, trigger_info_list, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // FAIL_PERIODS and PASS_PERIODS take a number of their own, which is consumed here and left in
  // the text. The result 0 then tells t_trigger_fcn that no further item argument has to be read.
  if (code == 14 || code == 15) {
    pars_exact_char(deal, ',');
    pars_longint(deal);
    return 0;
  }
  // The result is the type of the next argument: MISCVAL and ORIG_MISCVAL ask for a miscval name
  // through type 86, the rest for nothing.
  return code == 8 || code == 9 ? 86 : 0;
}

// A quoted miscval name of the item being read (`list`: its miscvals; NULL when no item is
// current), replaced by the miscval's number; an unknown name fails with `message`.
int32_t miscval_arg(cmop deal, int32_t type, int must, char *start, cmo_miscval *list,
                    const char *message) {
  const std::string name = cm_arg_quoted_tmp_name(deal);
  // With no current item the list is null and the name fails just as an unknown one does, with the
  // same message.
  cmo_miscval *m = list ? miscval_named(list, name.c_str()) : nullptr;
  if (!m) return cm_arg_fail(deal, must, message, name.c_str());
  cm_replace_arg(deal, start, &deal->rec_cursor, m->mv_no);
  return type;
}

int32_t t_trigger_miscval(cmop deal, int32_t type, int must, char *start) {
  // The current trigger is the one named in the first argument of TRIGGER, which t_trigger_fcn
  // sets for the length of this argument.
  cmo_trigger *cur = deal->items.cur_trigger;
  return miscval_arg(deal, type, must, start, cur ? cur->trig_miscvals : nullptr, kBadTrigMiscMsg);
}

// Reads a trigger, then optionally an item, the item's miscval name, RECALC and a number. It
// brings the arguments to fixed positions, so that what follows the miscval stands in the same
// place whether or not the item has one.
int32_t t_trigger_fcn(cmop deal, int32_t, int must, char *start) {
  const int32_t r = t_trigger(deal, 51, must, start);
  if (r == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // For the trigger -1 no record is looked up, so a miscval name after it cannot be found and
  // fails.
  cmo_trigger *trig = r == 9999 ? nullptr : trigger_numbered(deal, r);
  if (!pars_maybe_char(deal, ',')) return 0;
  const int32_t t = cm_pars_args(deal, 52, must);
  if (t == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  if (t == 0) {
    if (pars_peek_char(deal, ',')) {
      // When more arguments follow an item without a miscval, a zero is inserted in its place. In
      // TRIGGER("A","TESTVAL",RECALC) the text ",0" goes in before ",RECALC", which makes RECALC
      // the fourth argument, as it is after a miscval name. The cursor then steps over the two
      // inserted characters.
      cm_pars_replace_tknp(deal, deal->rec_cursor, deal->rec_cursor, ",0", 2);
      deal->rec_cursor += 2;
    }
  } else {
    pars_exact_char(deal, ',');
    // The named trigger becomes current only now, after t_trigger has run: that call needs
    // cur_trigger to be still the trigger under definition in order to record the dependency.
    scoped_set<cmo_trigger *> in(deal->items.cur_trigger, trig);
    if (cm_pars_args(deal, t, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  }
  if (pars_maybe_char(deal, ',')) {
    pars_skip_blanks(deal);
    static const int32_t kRecallCode[] = {1};
    // The keyword is asked for with 1 instead of `must`, since after the comma nothing but RECALC
    // can stand here. It is given the code 1 from kRecallCode, not its list index 0.
    if (cm_arg_bare_keyword(deal, 1, deal->rec_cursor, kRecall, CMO_KW_PREFIX, kRecallCode) < 0)
      return CMO_ARG_FAIL;
  }
  // The last number can only follow RECALC: without the comma before RECALC there is none to find
  // here either.
  if (pars_maybe_char(deal, ',')) pars_longint(deal);
  return 0;
}

// ---- Expenses and IRRs (64 to 69, 117) ----

int32_t t_expense(cmop deal, int32_t, int must, char *start) {
  // Takes a quoted name, a parenthesised form or a number, and returns the expense's number for
  // t_expense_fcn. A parenthesised form has no number known while parsing, which the result 9999
  // expresses.
  if (pars_peek_char(deal, '"')) {
    const std::string name = cm_arg_quoted_tmp_name(deal);
    const cmo_expense *e = expense_named(deal, name.c_str());
    if (!e) return cm_arg_fail(deal, must, kExpenseNameMsg, name.c_str());
    cm_replace_arg(deal, start, &deal->rec_cursor, e->exp_no);
    return e->exp_no;
  }
  if (pars_peek_char(deal, '(')) {
    cm_arg_paren_form(deal, start);
    return 9999;
  }
  const int32_t n = pars_longint(deal);
  // The number only has to be at least 1 here; whether such an expense is declared is not checked
  // at this point.
  if (n < 1) return cm_arg_fail(deal, must, kBadExpenseNoMsg, n);
  cm_replace_arg(deal, start, &deal->rec_cursor, n);
  return n;
}

int32_t t_expense_item(cmop deal, int32_t, int must, char *start) {
  const int32_t code =
      cm_arg_quoted_keyword(deal, must, start, cmo_expense_symnames, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // MISCVAL asks t_expense_fcn to read a miscval name as type 117; the other three keywords end
  // the item.
  return code == 3 ? 117 : 0;
}

int32_t t_expense_miscval(cmop deal, int32_t type, int must, char *start) {
  cmo_expense *cur = deal->items.cur_expense;
  return miscval_arg(deal, type, must, start, cur ? cur->exp_miscvals : nullptr, kBadExpMiscMsg);
}

int32_t t_expense_fcn(cmop deal, int32_t, int must, char *start) {
  const int32_t r = t_expense(deal, 64, must, start);
  if (r == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // The record is missing for a parenthesised expense, and also for a number that no declared
  // expense has.
  cmo_expense *e = r == 9999 ? nullptr : expense_numbered(deal, r);
  if (!pars_maybe_char(deal, ',')) return 0;
  const int32_t t = cm_pars_args(deal, 65, must);
  if (t == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  if (t != 0 && e) {
    pars_exact_char(deal, ',');
    // t_expense_miscval searches the miscvals of the current expense, so the one named in the
    // first argument must be current during the child call; it is put back afterwards, also on
    // failure.
    scoped_set<cmo_expense *> in(deal->items.cur_expense, e);
    if (cm_pars_args(deal, t, must) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  }
  return 0;
}

// Both forms end as a number in the text. A name must belong to a declared IRR, whereas a number
// is only required to be 1 or more.
int32_t t_irr(cmop deal, int32_t type, int must, char *start) {
  int32_t n;
  if (pars_peek_char(deal, '"')) {
    const std::string name = cm_arg_quoted_tmp_name(deal);
    const cmo_irr *r = irr_named(deal, name.c_str());
    if (!r) return cm_arg_fail(deal, must, kIrrNameMsg, name.c_str());
    n = r->irr_no;
  } else {
    n = pars_longint(deal);
    if (n < 1) return cm_arg_fail(deal, must, kBadIrrNoMsg, n);
  }
  cm_replace_arg(deal, start, &deal->rec_cursor, n);
  return type;
}

int32_t t_irr_fcn(cmop deal, int32_t, int must, char *start) {
  if (t_irr(deal, 67, must, start) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // The item after the IRR may be left out; a failure is passed on, and any other result becomes
  // 0.
  return cm_arg_optional(deal, 68, must) == CMO_ARG_FAIL ? CMO_ARG_FAIL : 0;
}

// ---- Keyword-only types ----

constexpr cmo_keyword_type kKeywordTypes[] = {
    {16, cmo_lookup_symnames, CMO_KW_PREFIX, nullptr, CMO_ARGS_STOP},
    {68, cmo_irr_symnames, CMO_KW_PREFIX, nullptr, -1},
    {73, cmo_mwa_cftype_old_list, CMO_KW_PREFIX, nullptr, -1},
    {84, cmo_hedge_info_list, CMO_KW_PREFIX, nullptr, -1},
};

// The list and the result come from the type's row in kKeywordTypes, so a new keyword-only type
// needs a row there as well as a case in the dispatch table.
int32_t t_keyword(cmop deal, int32_t type, int must, char *start) {
  return cm_arg_keyword_type(deal, type, must, start, kKeywordTypes);
}

// ---- ABS summary WK1 option (33) ----

int32_t t_wk1(cmop deal, int32_t type, int must, char *start) {
  if (pars_maybe_len(deal, kWk1Text)) {
    cm_replace_arg(deal, start, &deal->rec_cursor, -888);
    return type;
  }
  // The text has just failed to match, so asking for it as required serves to raise the parser's
  // own error; a quiet try fails without one.
  if (must) pars_exact(deal, kWk1Text);
  return CMO_ARG_FAIL;
}

// ---- Class-tree functions (57 to 60) ----

bool deal_being_parsed(cmop deal) {
  // An interface expression counts as parsing in any case; otherwise there must be a file name and
  // a file kind that is not yet CMO_PARSED.
  return deal->rec_file_kind == CMO_PARSE_INTERFACE_EXPR ||
         (deal->rec_fname && deal->rec_file_kind != CMO_PARSED);
}

// Reads a class name, checks the tree above that class and replaces the name by minus the class
// number. While the deal is being parsed, it also marks the ancestors it visits and the deal
// itself as using these functions.
int32_t t_class_tree(cmop deal, int32_t type, int must, char *start) {
  const char *fcn = cm_arg_fcn(deal);
  // Only types 59 and 60 are limited by date: by the settlement date when the control number is 0,
  // otherwise by the control number's date. Dates are integers in year, month, day order, so a
  // greater one is later, and the limit day itself still passes. A quiet try skips the test.
  if ((type == 59 || type == 60) && must &&
      (deal->ctrlno == 0 ? deal->settle_date > 19980430 : deal->ctrlno_date > 20060901))
    cm_graded_errdief(deal, kSerious, kNoLongerSupportedMsg, fcn);
  if (!pars_peek_char(deal, '"')) return cm_arg_fail(deal, must, kExpectsClassMsg, fcn);
  cmo_itemname f;
  cm_pars_trname(deal, &f);
  const classp c = get_class_classp_choice(deal, f.text);
  if (!c) return cm_arg_fail(deal, must, kExpectsClassMsg, fcn);
  const bool parsing = deal_being_parsed(deal);
  const classp root = deal->items.root_class;
  // The climb starts at the parent, so the class itself is not marked. It goes up through nodes of
  // tree kind 0 and ends at the first other kind, which must be 2 to avoid the error, or at the
  // top of the tree.
  for (classp a = c->c_parent; a;) {
    if (parsing) a->support_fn_used = 1;
    if (a->c_tree_kind == 0) {
      // In a ROOTLIST deal the climb ends at the child of the root, so the root is neither marked
      // nor tested. Reading the root's settings needs no null test of its own, because a non-null
      // parent has just been found equal to it.
      if (!a->c_parent ||
          (a->c_parent == root && root->c_set.distrib_class == CMO_DISTRIB_ROOTLIST))
        break;
      a = a->c_parent;
    } else {
      if (a->c_tree_kind != 2) cm_graded_errdief(deal, kModerate, kNonSubordTreeMsg, fcn);
      break;
    }
  }
  cm_replace_arg(deal, start, &deal->rec_cursor, -c->c_no);
  if (parsing) deal->items.uses_class_support_fn = 1;
  return type;
}

// ---- Pay-rule control (61) and previous tranche interest (116) ----

int32_t t_payrule_control(cmop deal, int32_t type, int must, char *start) {
  pars_exact_char(deal, '"');
  // The opening quote is already consumed, so the name is matched bare; the closing quote is
  // required only after the checks below.
  const int32_t code =
      pars_ith_name_from_list2(deal, cmo_payrule_control_symnames, 0, must, CMO_KW_PREFIX, -1);
  if (code < 0) return CMO_ARG_FAIL;
  // Code 0 is AUTO_SURPLUS_OFF, the only keyword with restrictions; AUTO_WRITEDOWN_OFF goes
  // straight to the replacement.
  if (code == 0) {
    const classp root = deal->items.root_class;
    // A ROOTLIST deal ends the argument with a failure, while the reinvestment conflict below is a
    // graded error after which parsing can go on.
    if (root && root->c_set.distrib_class == CMO_DISTRIB_ROOTLIST)
      return cm_errdief(deal, 0, "%s", kAutoSurplusRootlistMsg), CMO_ARG_FAIL;
    if (deal->items.cf_reinv_type_set)
      cm_graded_errdief(deal, kModerate, kAutoSurplusReinvMsg, deal->deal_name.c_str());
  }
  // Reading the closing quote before the replacement makes it cover the whole quoted name, so that
  // only the bare code 0 or 1 remains.
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, code);
  return type;
}

int32_t t_prev_tr_intpmt(cmop deal, int32_t, int must, char *start) {
  // The tranche is read as type 2, so the check for write-down functions applies here too, and the
  // comma after it is left unread.
  if (t_item(deal, 2, must, start) == CMO_ARG_FAIL) return CMO_ARG_FAIL;
  // The second argument may be left out. When given it must be at least 1, so 0 fails, and a valid
  // number stays in the text.
  if (pars_maybe_char(deal, ',') && pars_longint(deal) < 1)
    return cm_arg_fail(deal, must, "%s", kPrevTrIntpmtMsg);
  return 0;
}

// ---- Types whose records later parts of the engine build ----

int32_t t_needs_optredeem(cmop deal, int32_t type, int, char *) {
  // `must` is not passed on by this handler, so a quiet try takes the same path as a required
  // argument. The text names what the type needs.
  return cm_arg_unavailable(deal, type, "the optional-redemption records");
}
int32_t t_needs_hedges(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the hedge records");
}
int32_t t_needs_oc(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the OC structures");
}
int32_t t_needs_tables(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the deal tables");
}
// The index reader is tried quietly after block names: without it that try simply fails.
int32_t t_needs_index(cmop deal, int32_t type, int must, char *) {
  return must ? cm_arg_unavailable(deal, type, "the index reader") : CMO_ARG_FAIL;
}
int32_t t_needs_mwa(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the make-whole records");
}
int32_t t_needs_symvars(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the symbol-variable table");
}
int32_t t_needs_abssum(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the ABS summary identifiers");
}
int32_t t_needs_child_deals(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the expression front end of child deals");
}
int32_t t_needs_currencies(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the currency reader");
}
int32_t t_needs_cdotests(cmop deal, int32_t type, int, char *) {
  return cm_arg_unavailable(deal, type, "the CDO test list");
}

} // namespace

// Pairs each type number with its handler. The number is passed to the handler, which is how
// shared ones such as t_item and t_class_tree tell their types apart. Some handlers also call each
// other directly with literal type numbers, so renumbering a type means changing those calls too.
// The row with type 0 and no handler closes the table, so new rows go before it.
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
    {32, t_needs_symvars},   // SYMVAR, CONST_SYMVAR
    {33, t_wk1},             // WK1 option
    {34, t_needs_abssum},    // ABS_SUMMARY_INFO
    {35, t_needs_optredeem}, // optional-redemption name
    {36, t_optr_keyword},    // optional-redemption keyword
    {37, t_needs_optredeem}, // OPTREDEEM
    {40, t_needs_tables},    // LOOKUP_TBL
    {41, t_needs_tables},    // table
    {42, t_needs_tables},    // value column
    {45, t_needs_symvars},   // PHASEVAL
    {49, t_needs_tables},    // key column
    {50, t_trigger_fcn},     // TRIGGER
    {51, t_trigger},         // trigger
    {52, t_trigger_item},    // trigger item
    {53, t_needs_cdotests},  // CDOTEST
    {54, t_needs_cdotests},  // CDO test name
    {55, t_needs_symvars},   // LAGVAR, LAGVAR_ACCUM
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
    {72, t_needs_mwa},       // MAKE_WHOLE_AMT
    {73, t_keyword},         // make-whole cash-flow type
    {74, t_item},            // BLOCKNO, IS_PAYMONTH
    {78, t_needs_oc},        // OC_INFO
    {79, t_needs_oc},        // OC_CALC
    {80, t_needs_oc},        // OC structure
    {81, t_needs_oc},        // class of an OC structure
    {82, t_needs_hedges},    // HEDGE
    {83, t_needs_hedges},    // hedge
    {84, t_keyword},         // hedge item
    {85, t_needs_hedges},    // hedge leg
    {86, t_trigger_miscval}, // trigger miscellaneous value
    {87, t_needs_index},     // INDEX
    {91, t_needs_child_deals}, // DEAL_EVAL
    {103, t_sched_amount},   // SCHED_AMOUNT
    {104, t_needs_currencies}, // EXCHANGE_RATE
    {116, t_prev_tr_intpmt}, // PREV_TR_INTPMT
    {117, t_expense_miscval}, // expense miscellaneous value
    {128, t_needs_mwa},      // MAKE_WHOLE_AMT_CALC
    {0, nullptr},
};
