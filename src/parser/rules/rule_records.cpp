// The rule-record parser (see parser/rules/rule_records.h): the choice of the block, the
// statement keywords and modifiers of each rule type, PAY hold lists and pay-what shorthands,
// the CALCULATE, SET and PRINT forms, GOTO targets, LABEL: ACTION texts, script-style blocks,
// and the general argument loop that splits a rule's arguments into segments.
#include "parser/rules/rule_records.h"

#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/input/record_reader.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/rules/cdi_scripts.h"
#include "parser/rules/rule_arg_parsers.h"
#include "parser/rules/rule_sections.h"
#include "parser/rules/rules_pay_interest.h"
#include "parser/rules/rule_syntax_checks.h"
#include "parser/sections/group_refs.h"
#include "parser/sections/shifting_interest.h"
#include "parser/sections/symvar_names.h"

const char CMO_MSG_ILLEGAL_PARS_RULE[] = "Illegal PARS_RULE";
const char CMO_MSG_CALC_BEFORE_FROM[] = "CALCULATE must not precede a FROM";
const char CMO_MSG_RECEIVE_OBSOLETE[] = "RECEIVE: rule no longer used";
const char CMO_MSG_V0_HOLD[] = "V0 not allowed to hold amount paid";
const char CMO_MSG_WRITEDOWN_WHOLE_LOAN[] =
    "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST can only be used in Whole Loan deals";
const char CMO_MSG_TOO_MANY_SEGMENTS[] = "Too many argument segments";
const char CMO_MSG_OVER_CONSTANT_RATIO[] = "OVER valid only in CONSTANT_RATIO";
const char CMO_MSG_CURRENT_CONSTANT_RATIO[] = "pay: CURRENT valid only in CONSTANT_RATIO";
const char CMO_MSG_CALC_EXTRA[] = "Extra info after CALCULATE vx = expr";
const char CMO_MSG_SET_EXTRA[] = "Extra info after SET: SYMBOL := expr";
const char CMO_MSG_PRINT_FORMAT[] =
    "Bad \"print:\" format.  Examples:  \"9\"  \"9 4\"  \"9 4 %\"";
const char CMO_MSG_LABEL_ORDER[] = "label: ACTION must be in the order of FROM,TO,WHAT,AS";
const char CMO_MSG_SCRIPT_ERRORS[] = "payrule script errors";
const char CMO_MSG_CALC_NEEDS_EQUALS[] = "calculate: %s requires \"=\" ";
const char CMO_MSG_CONCURRENT_MODIFIER[] = "pay: CONCURRENT rule must use ENFORCE or ASIS modifier";

// The position of a keyword is what when_rule stores in pr_subtype, so entries must not be moved
// without the CMO_WHEN_ constants. The order also decides prefix matching, where the first fitting
// entry wins: JUMP stands after JUMP_LT and the other longer forms, which it would otherwise hide.
const char *const when_list[] = {
    "IS_THERE",       // 0
    "JUMP_LT",        // 1
    "JUMP_LE",        // 2
    "JUMP_GT",        // 3
    "JUMP_GE",        // 4
    "IS_AFTER",       // 5
    "IS_BEFORE",      // 6
    "JUMP_TRIGGERED", // 7
    "NOT_THERE",      // 8
    "IS_MONTH",       // 9
    "ON_OR_AFTER",    // 10
    "ON_OR_BEFORE",   // 11
    "IS_TRUE",        // 12 its argument stands without parentheses
    "JUMP",           // 13
    "INDEX",          // 14
    "DATE",           // 15
    "TEST_WHEN",      // 16
    nullptr,
};
const char *const from_list[] = {
    "BOND_VALUE",            // 0
    "ACCRUAL",               // 1
    "SPREAD",                // 2
    "REMAINING_CONSTRAINED", // 3
    "SUBACCOUNT",            // 4
    "BLOCK",                 // 5
    "CLASS",                 // 6 CLASS form
    "CREDIT_ENHANCEMENT",    // 7
    "NONSUP_INTSHORT",       // 8
    "CASH_ACCOUNT",          // 9
    "NOWHERE",               // 10
    "HEDGE",                 // 11
    "TEST_FROM",             // 12
    nullptr,
};
const char *const subject_list[] = {
    "AMORT_SCHED",         // 0
    "BALANCE_SCHED",       // 1
    "FACTOR_SCHED",        // 2
    "CEILING",             // 3
    "ORIGINAL_PROPORTION", // 4
    "PROPORTION",          // 5
    "NON_MONTHLY",         // 6
    "SUBACCOUNT",          // 7
    "PAYRULE_OK",          // 8
    "PAYOUT_PCT",          // 9
    "TEST_SUBJTO",         // 10
    nullptr,
};
// Positions are stored in pr_subtype and compared with the CMO_PAY_ constants. PAY, CONCURRENT_PAY
// and RATIO_PAY are missing here because pay_type tests for them before it uses the table.
const char *const pay_list[] = {
    "CONSTANT_RATIO",     // 0
    "ACCRUE",             // 1
    "SEQUENTIAL",         // 2
    "RETURN_ACCRUAL",     // 3
    "PRO_RATA",           // 4
    "ORIGINAL_RATIO",     // 5
    "REDUCE",             // 6
    "COUPON",             // 7
    "CREDIT_ENHANCEMENT", // 8
    "CONCURRENT",         // 9
    "RATIO",              // 10
    "AS_INTEREST",        // 11
    "DECREMENT",          // 12
    "INCREMENT",          // 13
    "SERVFEE",            // 14
    "NONSUP_INTSHORT",    // 15
    "SAMEAS",             // 16
    "CASH_ACCOUNT",       // 17
    "RECOLLAT",           // 18
    "NOWHERE",            // 19
    "BUY_COLLAT",         // 20
    "EXPENSE",            // 21
    "HEDGE",              // 22
    "SELL_COLLAT",        // 23
    "xDRF_ADDLX",         // 24
    "TEST_PAY",           // 25
    nullptr,
};
const char *const action_list[] = {
    "LEDGER_SPLIT",      // 0
    "LEDGER_COMBINE",    // 1
    "LEDGER_TRANSFER",   // 2
    "LEDGER_RESTART",    // 3
    "LEDGER_INITIALIZE", // 4
    nullptr,
};
// The code is 9501 plus the position. when_rule, subject_rule and pay_modifier test their words
// one by one and do not look them up here.
const char *const rulekey_list[] = {
    "NOT",                // 9501
    "PRINCPMT",           // 9502
    "CURRENT",            // 9503
    "ENFORCE",            // 9504
    "ASIS",               // 9505
    "EXCESS",             // 9506
    "GROUP",              // 9507
    "REIMBURSE",          // 9508
    "NEGATIVE",           // 9509
    "SHORTFALL",          // 9510
    "REIMBURSE PRO_RATA", // 9511
    "INCLUDING_PAIDDOWN", // 9512
    nullptr,
};

namespace {

constexpr int32_t kPrefixToken = 1;
constexpr int32_t kWholeWord = 2;
constexpr int32_t kPayrulesScript = 3; // script kind of cm_pars_cdi_script
constexpr int32_t kConcurrentDateRule = 20020331;
constexpr int8_t kPrintWidth = 15;
constexpr int32_t kPrintDecimals = 2;
constexpr int32_t kMaxPrintWidth = 30;

// A whole word at the cursor (after blanks): consumed when no word character follows it.
bool maybe_whole(cmop deal, const char *word) {
  // The check of the following character keeps OR from matching the start of ORDER. On failure
  // only blanks have been consumed, so callers can chain tests for several words at the same
  // place.
  pars_skip_blanks(deal);
  const size_t n = std::strlen(word);
  if (std::strncmp(deal->rec_cursor, word, n) != 0 || cm_is_word_char(deal->rec_cursor[n]))
    return false;
  deal->rec_cursor += n;
  return true;
}

// Table keywords match as whole words at MODERATE level (unless the deal skips every non-fatal
// error), else the first entry that is a prefix of the text, with the rest of the word skipped.
int32_t keyword_mode(cmop deal) {
  return cm_errchk_applies(deal, CMO_ERRCHK_MODERATE) && !cm_skip_non_fatal_error(deal)
             ? kWholeWord
             : kPrefixToken;
}

// With `required` 0 a missing keyword gives a negative result, on which pay_what relies to try its
// shorthands.
int32_t table_keyword(cmop deal, const char *const *table, int32_t mode, int required) {
  pars_skip_blanks(deal);
  return pars_ith_name_from_list2(deal, table, 0, required, mode, -1);
}

// Appends a block at the end of the section's list, so blocks stay in the order in which they were
// read. The block is linked before its fields are filled, and NULL comes back only when it could
// not be allocated.
payrule *new_block(cmop deal, paysect *holder, const char *section, int32_t group,
                   const char *sep_text, uint8_t *carry) {
  payrule *b = cmo_alloc_record<payrule>(deal);
  if (!b) return nullptr;
  payrule **tail = &holder->ps_blocks;
  while (*tail) tail = &(*tail)->pb_next;
  *tail = b;
  if (sep_text && sep_text[0]) {
    b->pb_label = cmo_alloc_record<prlabel>(deal);
    if (b->pb_label) b->pb_label->lb_text = cmo_copy_text(deal, sep_text);
  }
  b->pb_section = cmo_copy_text(deal, section);
  cmo_rule_fields &rf = deal->items.rules;
  // The test for an empty name keeps an unset last-payrules section from matching a section whose
  // name is empty.
  if (section && !rf.payrule_section_last_payrules.empty() && rf.payrule_section_last_payrules == section)
    rf.last_payrules = 1;
  b->pb_groupno = group;
  // goto_rule sets this flag for IGNORE_SCHED. Clearing it here gives the mark to the next new
  // block alone and not to those after it.
  if (*carry) {
    b->pb_after_ignore_sched = 1;
    *carry = 0;
  }
  return b;
}

// Inside a block the rule joins the last block of the section. If the state says so but the
// section has no block yet, one is created all the same.
payrule *choose_block(cmop deal, paysect *holder, int32_t state, const char *section,
                      int32_t group, const char *sep_text, uint8_t *carry) {
  if (state == CMO_BS_IN_BLOCK && holder->ps_blocks) {
    payrule *b = holder->ps_blocks;
    while (b->pb_next) b = b->pb_next;
    return b;
  }
  return new_block(deal, holder, section, group, sep_text, carry);
}

// The segments of a record: opens segment i + 1 (the first call opens segment 0); false when the
// segment count is refused.
bool open_segment(cmop deal, prp *r) {
  // The work vectors are grown right after the segment is added, so that they keep up with
  // pr_nsegs.
  if (cm_add_argsect(deal, r->pr_segs, r->pr_nsegs) < 0) return false;
  cm_grow_segment_work_vectors(deal, r->pr_nsegs);
  return true;
}

// Appends a record at the end of the record's last segment.
prap *append_arg(cmop deal, prp *r) {
  // The record must already have a segment, since pr_nsegs - 1 is used as an index; general_args
  // opens one before segment_args gets here. In an empty segment `last` is NULL, and the head is
  // passed along so that the new record can become the first.
  argsect &head = r->pr_segs[r->pr_nsegs - 1];
  prap *last = head;
  while (last && last->pra_next) last = last->pra_next;
  return cm_append_prap(deal, head, last);
}

// Reads the arguments of one segment; the reader's "argument goes on" results and commas chain
// the records of the segment.
bool segment_args(cmop deal, payrule *b, prp *r, int32_t type) {
  prap *a = append_arg(deal, r);
  if (!a) return false;
  if (maybe_whole(deal, "SUPER")) a->pra_super = 1;
  pars_skip_blanks(deal);
  // NON_MONTHLY may have empty parentheses. The segment then holds one record with the empty code,
  // and the closing parenthesis is only looked at, because general_args consumes it.
  if (type == CMO_RS_SUBJECT && r->pr_subtype == CMO_SUBJ_NON_MONTHLY && pars_peek_char(deal, ')')) {
    cm_init_prap(deal, a);
    a->pra_code = PRA_CODE_EMPTY;
    return true;
  }
  int res = pars_rule_arg(deal, b, r, a, type, PRA_KIND_GENERAL);
  for (;;) {
    // A comma is looked for only after PRA_ARG_DONE; with the other results the reader has already
    // settled that another argument follows. For two plain arguments "a, b" the first ends with
    // DONE and a comma, the second with DONE and no comma, which ends the segment. A result of 13
    // makes the next call read the variable of a HOLD keyword.
    if (res == PRA_ARG_DONE && !pars_maybe_char(deal, ',')) return true;
    prap *next = append_arg(deal, r);
    if (!next) return false;
    // An argument always consumes text; an error that came back may not: then reading stops.
    const char *before = deal->rec_cursor;
    res = pars_rule_arg(deal, b, r, next, type,
                        res == PRA_ARG_HOLDVAR ? PRA_KIND_HOLDVAR : PRA_KIND_GENERAL);
    if (deal->rec_cursor == before) return false;
  }
}

bool over_allowed(int32_t type, const prp *r) {
  return (type == CMO_RS_PAY && r->pr_subtype == CMO_PAY_CONSTANT_RATIO) ||
         (type == CMO_RS_SUBJECT && r->pr_subtype == CMO_SUBJ_ORIGINAL_PROPORTION);
}

// The general argument loop: "(" segments separated by ";" (or OVER where allowed) ")".
void general_args(cmop deal, payrule *b, prp *r, int32_t type) {
  // IS_TRUE takes its argument without parentheses, so neither the opening nor the closing one may
  // be demanded.
  const bool bare = type == CMO_RS_WHEN && r->pr_subtype == CMO_WHEN_IS_TRUE;
  if (!bare) pars_exact_char(deal, '(');
  for (;;) {
    // Each pass opens one segment and fills it: "(a, b; c)" gives two segments, the first with two
    // records and the second with one. When a segment fails, the closing parenthesis is not looked
    // for.
    if (!open_segment(deal, r) || !segment_args(deal, b, r, type)) return;
    if (pars_maybe_char(deal, ';')) continue;
    if (!maybe_whole(deal, "OVER")) break;
    if (!over_allowed(type, r)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_OVER_CONSTANT_RATIO);
      return;
    }
  }
  if (!bare) pars_exact_char(deal, ')');
}

void rule_args(cmop deal, payrule *b, prp *r, int32_t type) {
  // The fixed forms must be tried first. They consume nothing when they do not apply, so the
  // general loop still finds its opening parenthesis.
  if (cm_pars_explicit_rule_args(deal, b, r, type)) return;
  general_args(deal, b, r, type);
}

// Reads a chain of conditions, each into its own record on pb_when, and returns the last one, or
// NULL when a record could not be added. For "A AND B OR C" there are three records and only B has
// pr_or_next set, as the flag belongs to the condition before the OR.
prp *when_rule(cmop deal, payrule *b, int32_t mode) {
  prp *r = nullptr;
  for (;;) {
    r = cm_append_prp(deal, &b->pb_when);
    if (!r) return nullptr;
    pars_skip_blanks(deal);
    // The underscore test leaves NOT_THERE whole for the table; otherwise it would be read as NOT
    // followed by an unknown keyword.
    if (std::strncmp(deal->rec_cursor, "NOT", 3) == 0 && deal->rec_cursor[3] != '_') {
      deal->rec_cursor += 3;
      r->pr_kind = CMO_PRK_NOT;
    }
    r->pr_subtype = static_cast<uint8_t>(table_keyword(deal, when_list, mode, 1));
    rule_args(deal, b, r, CMO_RS_WHEN);
    if (maybe_whole(deal, "AND")) continue;
    if (!maybe_whole(deal, "OR")) return r;
    r->pr_or_next = 1;
  }
}

// Appends "," to the record text (and its as-read copy) so that the expression ends there.
void append_terminator(cmop deal) {
  for (char *text : {deal->rec_buf, deal->rec_asread}) {
    if (!text) continue;
    const size_t n = std::strlen(text);
    // The comma and the new terminating zero need the places n and n + 1. A text too long for both
    // is left as it is.
    if (n + 1 >= static_cast<size_t>(CMO_RDREC_CHARS)) continue;
    text[n] = ',';
    text[n + 1] = '\0';
  }
}

bool maybe_terminator(cmop deal) {
  pars_skip_blanks(deal);
  return pars_maybe_char(deal, ',') || pars_maybe_char(deal, ';');
}

exprp rule_expr(cmop deal) {
  return cm_pars_expr_full(deal, nullptr, nullptr, 1, deal->dont_optimize_rules ? 0 : 1, 1);
}

// Reads the right-hand side of an assignment and an optional clause after it. The comma added at
// the end gives the expression a place to stop. If the text already ended in a semicolon, the
// first maybe_terminator takes that and a later one takes the added comma, which is why there are
// several calls; each takes at most one character.
void calc_expression(cmop deal, prp *r) {
  append_terminator(deal);
  r->pr_expr = rule_expr(deal);
  maybe_terminator(deal);
  pars_reduce_shift_when(deal);
  maybe_terminator(deal);
  maybe_terminator(deal);
  // Once the separators are gone, whatever is left belongs to no part of the statement and is
  // refused.
  if (pars_data_remains(deal)) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CALC_EXTRA);
}

// The first character picks the form: # and V start an assignment, D stands for itself, and other
// text goes to the shifting-interest reader. The record goes on pb_calc, which PRINT, SET and
// ACTION share, so pr_marker is what tells the kinds of record on that list apart.
void calc_rule(cmop deal, payrule *b) {
  prp *r = cm_append_prp(deal, &b->pb_calc);
  if (!r) return;
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  if (c == '#') {
    r->pr_marker = 'V';
    exprp index = nullptr;
    cm_pars_varname_with_array_index(deal, &r->pr_var, &index);
    // An indexed target such as #X[i] is put on the record's variable list together with its index
    // expression; a plain one is only marked as used by the rules.
    if (index) cm_addto_prcalcvar_list(deal, r, r->pr_var, index);
    else cm_mark_payrule_var(deal, r->pr_var);
    pars_skip_blanks(deal);
    // The equals sign is consumed when present. Its absence is reported only from the SERIOUS
    // check level on; below that the expression is read as if it were there.
    if (!pars_maybe_char(deal, '=') && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_CALC_NEEDS_EQUALS,
                        cm_show_varname(deal, r->pr_var));
    calc_expression(deal, r);
  } else if (c == 'V') {
    r->pr_marker = 'V';
    // Below the MODERATE check level an unknown variable is defined on the spot; from that level
    // on it is only looked up.
    const bool create = !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE);
    r->pr_var = cm_pars_varname2(deal, 1, create ? CMO_VARNAME_DEFINE : CMO_VARNAME_REFERENCE, 0,
                                 0, 0);
    cm_mark_payrule_var(deal, r->pr_var);
    pars_skip_blanks(deal);
    pars_maybe_char(deal, '=');
    calc_expression(deal, r);
  } else if (c == 'D') {
    r->pr_marker = 'D';
  } else {
    r->pr_alloc = cmo_alloc_record<cmo_pr_calc>(deal);
    if (!r->pr_alloc) return;
    cmo_pr_rule clause{r->pr_alloc};
    pars_shiftint_info(deal, &clause, r->pr_alloc);
    // The kind is known only after pars_shiftint_info has filled the clause, so the marker must be
    // copied last.
    r->pr_marker = r->pr_alloc->kind;
  }
}

void from_rule(cmop deal, payrule *b, int32_t mode) {
  // PRINT, SET and ACTION also append to pb_calc, so a FROM after one of them in the same block is
  // refused with this message too.
  if (b->pb_calc) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CALC_BEFORE_FROM);
    return;
  }
  prp *r = cm_append_prp(deal, &b->pb_from);
  if (!r) return;
  r->pr_subtype = static_cast<uint8_t>(table_keyword(deal, from_list, mode, 1));
  // The CLASS form of FROM is recorded twice, as the subtype and as the flag that pay_rule sets
  // for its own CLASS word.
  if (r->pr_subtype == CMO_FROM_CLASS) r->pr_class = 1;
  rule_args(deal, b, r, CMO_RS_FROM);
  pars_rule_syntax_check(deal, CMO_RS_FROM, b, r);
}

void subject_rule(cmop deal, payrule *b, int32_t mode) {
  // "TO" and the colon are optional filler. The modifiers come next and must be consumed before
  // the table look-up, which expects the subject keyword at the cursor.
  maybe_whole(deal, "TO");
  pars_skip_blanks(deal);
  pars_maybe_char(deal, ':');
  prp *r = cm_append_prp(deal, &b->pb_subject);
  if (!r) return;
  if (maybe_whole(deal, "PRINCPMT")) r->pr_kind = CMO_PRK_PRINCPMT;
  if (maybe_whole(deal, "CURRENT")) r->pr_kind = CMO_PRK_CURRENT;
  else if (maybe_whole(deal, "ENFORCE")) r->pr_kind = CMO_PRK_ENFORCE;
  else if (maybe_whole(deal, "ASIS")) r->pr_kind = CMO_PRK_ASIS;
  r->pr_subtype = static_cast<uint8_t>(table_keyword(deal, subject_list, mode, 1));
  rule_args(deal, b, r, CMO_RS_SUBJECT);
  pars_rule_syntax_check(deal, CMO_RS_SUBJECT, b, r);
}

// One variable of a hold list (V0..V9 or a #variable, with an optional [index]).
int32_t hold_variable(cmop deal, exprp *index) {
  pars_skip_blanks(deal);
  int32_t var = -1;
  cm_pars_varname_with_array_index(deal, &var, index);
  return var;
}

// "(" variable {"," variable} ")" [":"]; false when a refused first variable ends the record.
bool hold_list(cmop deal, prp *r) {
  pars_skip_blanks(deal);
  // The hold list is optional, so its absence counts as success and pay_rule goes on with the same
  // text.
  if (!pars_maybe_char(deal, '(')) return true;
  struct held {
    int32_t var;
    exprp index;
  };
  std::vector<held> vars;
  bool indexed = false;
  do {
    exprp index = nullptr;
    const int32_t var = hold_variable(deal, &index);
    vars.push_back({var, index});
    indexed = indexed || index;
    pars_skip_blanks(deal);
  } while (pars_maybe_char(deal, ','));
  const size_t n = vars.size();
  r->pr_var = vars[0].var;
  cm_mark_payrule_var(deal, r->pr_var);
  // pr_var gets the first variable in every case. The list is used only when one number is not
  // enough: "(V1)" sets just pr_var, while "(V1,V2)" or a single indexed variable puts every entry
  // on the list, the first included.
  const bool listed = n > 1 || indexed;
  for (size_t i = 0; i < n; ++i) {
    if (listed) cm_addto_prcalcvar_list(deal, r, vars[i].var, vars[i].index);
    else free_expr_unlink(vars[i].index);
  }
  // V0 is variable number 0. The false result makes pay_rule stop before it reads the rest of the
  // record.
  if (vars[0].var == 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_V0_HOLD);
    return false;
  }
  pars_exact_char(deal, ')');
  pars_skip_blanks(deal);
  pars_maybe_char(deal, ':');
  return true;
}

// The pay-what: from paywhat_list, or the LOSS and YM shorthands, else PRINCIPAL.
void pay_what(cmop deal, payrule *b, prp *r, int32_t mode) {
  // The pay-what may be left out, so a miss raises nothing here. When neither shorthand fits, no
  // word is consumed and the rule pays principal.
  int32_t what = table_keyword(deal, paywhat_list, mode, 0);
  if (what < 0) {
    if (maybe_whole(deal, "LOSS")) {
      what = CMO_PW_BALANCE;
      r->pr_loss_order = 1;
    } else if (maybe_whole(deal, "YM")) {
      what = CMO_PW_PREPAYPENALTY;
    } else {
      what = CMO_PW_PRINCIPAL;
    }
  }
  // COMPOUND is looked for only after an interest shortfall; after another pay-what it stays in
  // the text for the next reader.
  if (what == CMO_PW_INTSHORT && maybe_whole(deal, "COMPOUND")) what = CMO_PW_INTSHORT_COMPOUND;
  r->pr_paywhat = static_cast<int8_t>(what);
  if (what == CMO_PW_NOTIONAL_BALANCE) b->pb_notional_pay = 1;
  // This needs pr_class, so pay_rule must look for the CLASS word before it calls this function.
  if (r->pr_class && what == CMO_PW_INTEREST) {
    deal->items.rules.class_interest = 1;
    cm_set_rules_pay_interest(deal);
  }
  if (what == CMO_PW_WRITEDOWN || what == CMO_PW_WRITEUP ||
      what == CMO_PW_WRITEUP_PRINCSHORT_LOSS || what == CMO_PW_LOSS_INTEREST) {
    // The block is marked before the deal type is checked, so the mark stays even when the error
    // returns.
    b->pb_writedown_pay = 1;
    if (!deal->items.cmo_whole_loan)
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_WRITEDOWN_WHOLE_LOAN);
  }
}

// One modifier before the pay type, the first that matches.
void pay_modifier(cmop deal, prp *r) {
  // After REIMBURSE the word PRO_RATA belongs to the modifier and is no longer available as the
  // pay type. "REIMBURSE PRO_RATA SEQUENTIAL" therefore has the kind REIMBURSE_PRO_RATA and the
  // subtype SEQUENTIAL. When no modifier matches, pr_kind is left alone.
  if (maybe_whole(deal, "ENFORCE")) r->pr_kind = CMO_PRK_ENFORCE;
  else if (maybe_whole(deal, "ASIS")) r->pr_kind = CMO_PRK_ASIS;
  else if (maybe_whole(deal, "EXCESS")) r->pr_kind = CMO_PRK_EXCESS;
  else if (maybe_whole(deal, "REIMBURSE"))
    r->pr_kind = maybe_whole(deal, "PRO_RATA") ? CMO_PRK_REIMBURSE_PRO_RATA : CMO_PRK_REIMBURSE;
  else if (maybe_whole(deal, "NEGATIVE")) r->pr_kind = CMO_PRK_NEGATIVE;
  else if (maybe_whole(deal, "GROUP")) {
    r->pr_kind = CMO_PRK_GROUP;
    pars_skip_blanks(deal);
    r->pr_groupno = cm_pars_group(deal);
  } else if (maybe_whole(deal, "INCLUDING_PAIDDOWN")) {
    r->pr_kind = CMO_PRK_INCLUDING_PAIDDOWN;
  } else if (maybe_whole(deal, "CURRENT")) {
    // CONSTANT_RATIO CURRENT shares by current balances instead of original ones.
    r->pr_kind = CMO_PRK_CURRENT;
  }
}

int32_t pay_type(cmop deal, int32_t mode) {
  // These spellings are not in pay_list: a bare PAY means SEQUENTIAL, and the other two stand for
  // CONCURRENT and RATIO.
  if (maybe_whole(deal, "PAY")) return CMO_PAY_SEQUENTIAL;
  if (maybe_whole(deal, "CONCURRENT_PAY")) return CMO_PAY_CONCURRENT;
  if (maybe_whole(deal, "RATIO_PAY")) return CMO_PAY_RATIO;
  return table_keyword(deal, pay_list, mode, 1);
}

void pay_type_effects(cmop deal, prp *r) {
  cmo_rule_fields &rf = deal->items.rules;
  // No other pay type reads CURRENT: refused rather than paid as if it were not written.
  if (r->pr_kind == CMO_PRK_CURRENT && r->pr_subtype != CMO_PAY_CONSTANT_RATIO) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CURRENT_CONSTANT_RATIO);
    return;
  }
  // Applies what the pay type implies for the record and for the whole deal. It must run after
  // pay_what and pay_modifier, because it overwrites the pay-what of some types and tests the
  // modifier of others.
  switch (r->pr_subtype) {
  case CMO_PAY_SERVFEE:
    rf.servfee = 1;
    [[fallthrough]];
  case CMO_PAY_COUPON:
  case CMO_PAY_AS_INTEREST:
    // COUPON pays blocks their interest by the rules: each period the end of the rules checks
    // that every coupon left due was reached by one.
    if (r->pr_subtype == CMO_PAY_COUPON) rf.classes.int_by_rules = 1;
    // SERVFEE, COUPON and AS_INTEREST pay interest whatever pay_what stored, even its PRINCIPAL
    // default.
    r->pr_paywhat = CMO_PW_INTEREST;
    break;
  case CMO_PAY_NONSUP_INTSHORT:
    r->pr_paywhat = CMO_PW_NSINTSHORT;
    break;
  case CMO_PAY_RECOLLAT:
    // The trading kinds are bits that are added, so a deal may have both RECOLLAT and BUY_COLLAT
    // rules; selling has a flag of its own.
    rf.collat_trading |= CMO_TRADING_RECOLLAT;
    break;
  case CMO_PAY_BUY_COLLAT:
    rf.collat_trading |= CMO_TRADING_BUY_COLLAT;
    break;
  case CMO_PAY_SELL_COLLAT:
    rf.sells_collat = 1;
    break;
  case CMO_PAY_EXPENSE:
    // For EXPENSE, pr_loss_order holds a pay-type code, while the LOSS shorthand stores 1 in the
    // same field. Read it together with pr_subtype.
    if (maybe_whole(deal, "PRO_RATA")) r->pr_loss_order = CMO_PAY_PRO_RATA;
    else if (maybe_whole(deal, "SEQUENTIAL")) r->pr_loss_order = CMO_PAY_SEQUENTIAL;
    break;
  case CMO_PAY_CONCURRENT:
    // The complaint comes only when the modifier is neither ENFORCE nor ASIS, the pay-what is not
    // the compounded shortfall and the deal passes the date test.
    if (r->pr_kind != CMO_PRK_ENFORCE && r->pr_kind != CMO_PRK_ASIS &&
        r->pr_paywhat != CMO_PW_INTSHORT_COMPOUND && cm_recent_deal(deal, kConcurrentDateRule))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_CONCURRENT_MODIFIER);
    break;
  default:
    break;
  }
}

// The calls follow the order of the text: hold list, CLASS, pay-what, modifier, pay type,
// arguments. "(V1): CLASS ENFORCE PRO_RATA(...)" holds in V1, sets pr_class, falls back to
// PRINCIPAL, takes ENFORCE as the kind and stores 4 as the subtype. Swapping calls would leave
// words for a reader that does not know them.
void pay_rule(cmop deal, payrule *b, int32_t mode) {
  prp *r = cm_append_prp(deal, &b->pb_pay);
  if (!r || !hold_list(deal, r)) return;
  if (maybe_whole(deal, "CLASS")) r->pr_class = 1;
  pay_what(deal, b, r, mode);
  pay_modifier(deal, r);
  r->pr_subtype = static_cast<uint8_t>(pay_type(deal, mode));
  pay_type_effects(deal, r);
  rule_args(deal, b, r, CMO_RS_PAY);
  pars_rule_syntax_check(deal, CMO_RS_PAY, b, r);
}

void goto_rule(cmop deal, payrule *b, uint8_t *carry) {
  pars_skip_blanks(deal);
  // RESPECT_SCHED is accepted but sets nothing. IGNORE_SCHED marks this block and, through
  // `carry`, the next one that new_block creates.
  if (pars_maybe_len(deal, "RESPECT_SCHED")) {
    skip_past_end_of_tkn(deal);
  } else if (pars_maybe_len(deal, "IGNORE_SCHED")) {
    b->pb_ignore_sched = 1;
    *carry = 1;
  }
  char label[CMO_MAX_LABEL + 1];
  pars_name_expand(deal, label, ' ', 1, CMO_MAX_LABEL, "label");
  // A second GOTO in the same block replaces the first, whose text is released here. The label
  // must be copied because the buffer is local.
  cmo_release(deal, b->pb_goto);
  b->pb_goto = cmo_copy_text(deal, label);
}

// "F" or "%" and w.d: width w (whole part, 1 to 30) and decimals d (the digit after the point,
// 0 without one, at most the width).
void print_format(cmop deal, prp *r) {
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  // Without F or % directly before a digit nothing is consumed, so print_rule keeps its default
  // format and reads the text as the expression.
  if ((c != '%' && c != 'F') || !std::isdigit(static_cast<unsigned char>(deal->rec_cursor[1])))
    return;
  if (c == '%') r->pr_print_pct = 1;
  ++deal->rec_cursor;
  char *end = nullptr;
  const double wd = std::strtod(deal->rec_cursor, &end);
  const char *point = std::strchr(deal->rec_cursor, '.');
  // The search for a point runs over all the remaining text, so a point beyond the end of the
  // number is ignored: in "F8 1.5" it belongs to the expression and the format has no decimals.
  const bool has_decimals = point && point < end && std::isdigit(static_cast<unsigned char>(point[1]));
  deal->rec_cursor = end;
  // "F8.2" parses as 8.2, which gives width 8 and, from the character after the point, 2 decimals.
  // Only one digit is used, so "F8.25" also has 2.
  const int32_t width = static_cast<int32_t>(std::floor(wd + 0.0001));
  const int32_t decimals = has_decimals ? point[1] - '0' : 0;
  if (width < 1 || width > kMaxPrintWidth || decimals > width) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PRINT_FORMAT);
    return;
  }
  r->pr_print_width = static_cast<int8_t>(width);
  r->pr_print_decimals = decimals;
}

void print_rule(cmop deal, payrule *b) {
  prp *r = cm_append_prp(deal, &b->pb_calc);
  if (!r) return;
  r->pr_marker = '>';
  r->pr_var = -1;
  // The defaults must be set before print_format, which overwrites them only when it finds a valid
  // format.
  r->pr_print_width = kPrintWidth;
  r->pr_print_decimals = kPrintDecimals;
  print_format(deal, r);
  r->pr_expr = rule_expr(deal);
}

void set_rule(cmop deal, payrule *b) {
  prp *r = cm_append_prp(deal, &b->pb_calc);
  if (!r) return;
  r->pr_marker = 'S';
  // There is no separate target variable here, hence -1; the assignment is part of the expression
  // itself.
  r->pr_var = -1;
  r->pr_expr = rule_expr(deal);
  // No comma is appended as calc_expression does, so one written separator is enough to skip
  // before the check for leftover text.
  maybe_terminator(deal);
  if (pars_data_remains(deal)) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SET_EXTRA);
}

void action_rule(cmop deal, payrule *b) {
  prp *r = cm_append_prp(deal, &b->pb_calc);
  if (!r) return;
  r->pr_marker = '!';
  // Action keywords must match as whole words at every check level, unlike the tables that take
  // the mode from keyword_mode.
  r->pr_subtype = static_cast<uint8_t>(table_keyword(deal, action_list, kWholeWord, 1));
  rule_args(deal, b, r, CMO_RS_ACTION);
  pars_rule_syntax_check(deal, CMO_RS_ACTION, b, r);
}

} // namespace

// Picks or creates the block first and then hands the record to the reader for its code. An
// illegal code therefore still leaves a block behind, and the block is returned even when a reader
// reported an error; NULL means that no block could be had. The caller must pass the same `carry`
// byte from one record to the next, since goto_rule sets it and a later new_block uses it up.
payrule *pars_rule(cmop deal, paysect *holder, int32_t code, const char *section, int32_t group,
                   int32_t block_state, const char *sep_text, uint8_t *carry) {
  pars_skip_blanks(deal);
  pars_maybe_char(deal, ':');
  payrule *b = choose_block(deal, holder, block_state, section, group, sep_text, carry);
  if (!b) return nullptr;
  const int32_t mode = keyword_mode(deal);
  switch (code) {
  case CMO_RS_WHEN: {
    prp *last = when_rule(deal, b, mode);
    // Only the last record of the chain is passed to the syntax check, and none when the chain
    // broke off.
    if (last) pars_rule_syntax_check(deal, CMO_RS_WHEN, b, last);
    break;
  }
  case CMO_RS_CALCULATE: calc_rule(deal, b); break;
  case CMO_RS_FROM: from_rule(deal, b, mode); break;
  case CMO_RS_SUBJECT: subject_rule(deal, b, mode); break;
  case CMO_RS_PAY: pay_rule(deal, b, mode); break;
  case CMO_RS_GOTO: goto_rule(deal, b, carry); break;
  case CMO_RS_RECEIVE: cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RECEIVE_OBSOLETE); break;
  case CMO_RS_PRINT: print_rule(deal, b); break;
  case CMO_RS_SET: set_rule(deal, b); break;
  case CMO_RS_SCRIPT: cm_pars_script_payrules(deal, b, holder); break;
  case CMO_RS_ACTION: action_rule(deal, b); break;
  case CMO_RS_LABEL: cm_pars_label_rule(deal, b); break;
  default: cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ILLEGAL_PARS_RULE); break;
  }
  return b;
}

void cm_pars_label_rule(cmop deal, payrule *b) {
  pars_skip_blanks(deal);
  pars_exact(deal, "ACTION");
  pars_skip_blanks(deal);
  pars_exact_char(deal, '(');
  // new_block may already have made the label for the separator text. It is reused so that lb_text
  // survives.
  if (!b->pb_label) b->pb_label = cmo_alloc_record<prlabel>(deal);
  prlabel *l = b->pb_label;
  if (!l) return;
  if (maybe_whole(deal, "NO_RECORD")) {
    // NO_RECORD replaces only the FROM and TO texts, releasing the earlier ones; WHAT and AS stay
    // as they were.
    for (char **text : {&l->lb_from, &l->lb_to}) {
      cmo_release(deal, *text);
      *text = cmo_copy_text(deal, "");
    }
    pars_skip_blanks(deal);
    pars_exact_char(deal, ')');
    return;
  }
  const struct {
    const char *word;
    char **text;
  } steps[] = {{"FROM", &l->lb_from}, {"TO", &l->lb_to}, {"WHAT", &l->lb_what}, {"AS", &l->lb_as}};
  // The table is walked once, so steps may be left out but not swapped. With FROM and WHAT alone,
  // TO is passed over and the closing parenthesis returns. With TO before FROM, the FROM step has
  // gone by when its word turns up, nothing else matches and the loop ends in the order error.
  for (const auto &step : steps) {
    if (!maybe_whole(deal, step.word)) continue;
    pars_skip_blanks(deal);
    cm_pars_quoted_string(deal, step.text, 1, 1, "label: ACTION", step.word);
    pars_skip_blanks(deal);
    if (pars_maybe_char(deal, ')')) return;
    // AS is the last step, so a closing parenthesis is demanded after it rather than a comma.
    if (step.text == &l->lb_as) {
      pars_exact_char(deal, ')');
      return;
    }
    pars_exact_char(deal, ',');
  }
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_LABEL_ORDER);
}

void cm_pars_script_payrules(cmop deal, payrule *b, paysect *holder) {
  // The script reader needs the record from its first character, including what was already
  // consumed to recognise it as a script.
  deal->rec_cursor = deal->rec_buf;
  // The section's own script handle becomes the parent of the block's script, so the section must
  // have been set up before this call.
  auto *parent = static_cast<scrhdlp>(holder->ps_script);
  b->pb_script = cm_pars_cdi_script(deal, kPayrulesScript, parent);
  if (!b->pb_script) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SCRIPT_ERRORS);
}
