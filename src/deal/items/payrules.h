// The deal's payment rules as the rule parser leaves them: section holders (`paysect`), each a
// chain of rule blocks (`payrule`, the rules written between two separator records), each block
// one list of payment-rule records (`prp`, one statement) per statement type with its label,
// GOTO target and script; a record's arguments are its argument segments of pay-rule argument
// records (deal/items/rule_args.h). Also the deal-level state that the rule parser keeps and the
// small questions the rule interpreter asks of a block.
//
// Every record is drawn zero-filled from the deal's allocation context and owned by what holds
// it: a holder owns its blocks, a block its records, label and texts, a record its segments,
// expression, calc-variable nodes and shifting-interest clause records.
#pragma once

#include <cstdint>

#include "deal/items/payrule_fields.h"
#include "deal/items/rule_args.h"
#include "expr/parseval.h"

struct cmo_pr_calc; // a shifting-interest clause record (parser/sections/shifting_interest.h)
struct payrule;
struct wtrap;

// Calc-variable node: a variable that a CALCULATE or a PAY hold list names, with the index
// expression of an array element (NULL without one).
struct prcalcvar {
  prcalcvar *next = nullptr;
  int32_t cv_var = 0;
  exprp cv_index = nullptr; // owned
};

// An entry that later set-up adds to a record and that is released with it.
struct prcleanup {
  prcleanup *next = nullptr;
  void *block = nullptr; // drawn from the deal's allocation context; owned
};

// Modifier kinds of a record (`pr_kind`): 9501 + position in `rulekey_list`.
enum : int32_t {
  CMO_PRK_NOT = 9501,
  CMO_PRK_PRINCPMT = 9502,
  CMO_PRK_CURRENT = 9503,
  CMO_PRK_ENFORCE = 9504,
  CMO_PRK_ASIS = 9505,
  CMO_PRK_EXCESS = 9506,
  CMO_PRK_GROUP = 9507,
  CMO_PRK_REIMBURSE = 9508,
  CMO_PRK_NEGATIVE = 9509,
  CMO_PRK_SHORTFALL = 9510,
  CMO_PRK_REIMBURSE_PRO_RATA = 9511,
  CMO_PRK_INCLUDING_PAIDDOWN = 9512,
};

// Payment-rule record: one statement of a rule block.
struct prp {
  prp *pr_next = nullptr;        // next record of the same list
  int32_t pr_kind = 0;           // modifier kind, 0 none
  int32_t pr_nsegs = 0;          // argument segments, at most PRA_MAX_SEGMENTS
  int32_t pr_var = 0;            // CALCULATE target; PAY first hold variable (0 none); -1 SET, PRINT
  prcalcvar *pr_calcvar = nullptr;
  int32_t pr_print_decimals = 0; // PRINT: decimals
  int32_t pr_print_pct = 0;      // PRINT: 1 for a percent format
  int32_t pr_groupno = 0;        // PAY with modifier GROUP: the group
  int8_t pr_print_width = 0;     // PRINT: width 1..30
  char pr_marker = 0;            // '!' ACTION, 'S' SET, '>' PRINT, 'V', 'D'; a shifting-interest
                                 // clause carries its first record's kind ('P', 'F', 'A')
  uint8_t pr_subtype = 0;        // code of the keyword in its statement's table
  uint8_t pr_class = 0;          // CLASS form
  int8_t pr_paywhat = 0;         // PAY: code in paywhat_list
  uint8_t pr_loss_order = 0;     // LOSS shorthand 1; PAY EXPENSE 4 PRO_RATA, 2 SEQUENTIAL
  uint8_t pr_or_next = 0;        // WHEN: OR follows
  uint8_t pr_credit = 0;         // argument names are credit enhancements
  exprp pr_expr = nullptr;       // CALCULATE, SET, PRINT expression; owned
  prcleanup *pr_cleanup = nullptr;
  argsect *pr_segs = nullptr;    // segment heads, pr_nsegs of them; owned
  int32_t pr_lineno = 0;         // line of the rule in the file being read
  char *pr_where = nullptr;      // macro and include positions of the record; owned
  cmo_pr_calc *pr_alloc = nullptr; // CALCULATE shifting-interest clause records; owned
  wtrap *pr_wtrap = nullptr;     // the waterfall-report action of the record; NULL not reported
};

// Label record of a block.
struct prlabel {
  char *lb_text = nullptr; // separator text of the block's first record; owned
  char *lb_from = nullptr; // texts of a LABEL: ACTION record; owned
  char *lb_to = nullptr;
  char *lb_what = nullptr;
  char *lb_as = nullptr;
};

// Rule block: the rules written between two separator records.
struct payrule {
  payrule *pb_next = nullptr;
  char *pb_section = nullptr; // SECTION name in force at its start (upper case); NULL unnamed
  int32_t pb_groupno = 0;     // START_GROUP_RULES group in force at its start; 0 none
  void *pb_script = nullptr;  // script of a script-style block (not owned here: the scripts'
                              // own teardown releases it)
  prp *pb_when = nullptr;
  prp *pb_calc = nullptr;     // CALCULATE, SET, PRINT and ACTION records (pr_marker)
  prp *pb_from = nullptr;
  prp *pb_subject = nullptr;
  prp *pb_pay = nullptr;      // PAY and ALLOCATE records
  prlabel *pb_label = nullptr;
  char *pb_goto = nullptr;    // GOTO target, at most 79 characters
  uint8_t pb_run_state = 0;   // the rule interpreter's; 0 after parsing
  uint8_t pb_hold = 0;        // a PAY argument holds the amount paid in a variable
  uint8_t pb_ignore_sched = 0;
  uint8_t pb_after_ignore_sched = 0;
  uint8_t pb_writedown_pay = 0;
  uint8_t pb_notional_pay = 0;
  uint8_t pb_exchange = 0;    // the rule pays EXCHANGE tranches (set by the rule validation):
                              // its accretions credit no cash
};

// Section holder: a chain of rule blocks.
struct paysect {
  paysect *ps_next = nullptr;  // next holder of the deal's chain
  void *ps_script = nullptr;   // the payrule script holding this section (not owned)
  payrule *ps_blocks = nullptr;
};

// Longest GOTO target and separator text.
constexpr int32_t CMO_MAX_LABEL = 79;

// Grows both per-segment work vectors to at least `nsegs` entries (new entries 0).
void cm_grow_segment_work_vectors(cmo *deal, int32_t nsegs);

// 1 when the block belongs to the named rule section (the same name, or both unnamed), else 0.
int cm_applicable_rule(cmo *deal, const char *section, const payrule *block);
// 1 when the block holds a SUBJECT PAYRULE_OK rule whose first segment lists code n
// (0 BUCKET_TIPPING), else 0.
int cm_is_payrule_ok(cmo *deal, const payrule *block, int32_t n);

// Appends a record to the end of a list and gives it the record reader's line and, for a record
// of a macro expansion, its positions; NULL when the allocation fails and the context returns.
prp *cm_append_prp(cmo *deal, prp **list);
// Appends a calc-variable node and marks a variable of 0 or more as assigned by payment rules.
void cm_addto_prcalcvar_list(cmo *deal, prp *record, int32_t var, exprp index);
// Marks a variable of 0 or more as assigned by payment rules.
void cm_mark_payrule_var(cmo *deal, int32_t var);

// Releases a holder's blocks and everything they own, then the holder; the slot is cleared.
void cm_free_paysect(cmo *deal, paysect **slot);
// Releases one block and what it owns (not the blocks after it).
void cm_free_payrule(cmo *deal, payrule *block);
// Releases the deal's holders and work vectors (deal teardown).
void cm_free_deal_payrules(cmo *deal);
