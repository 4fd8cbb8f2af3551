// Shifting-interest allocation clauses of payment rules and the REDUCE_WHEN test of a group.
// A clause names the whole-loan class it allocates to, the collateral items (principal items,
// interest items or negative amortisation), the group, the kind of number (percent, fraction,
// amount), an optional calculation variable and the formula, repeated per group or per item
// list; each repetition is one calculation record appended to the rule's list. REDUCE_WHEN (or
// REDUCE_SHIFT%_WHEN) gives a group the test that reduces its shifting percentage.
//
// The payment-rule parser that owns rules and their calculation records is not built yet; the
// records below carry what the clauses fill, and the rule parser's own field that appended
// records copy.
#pragma once

#include <cstdint>

#include "deal/items/section_records.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_NOT_WL_CLASS[];          // "Not a whole loan class %s %s"
extern const char CMO_MSG_DUMMY_PRINCIPAL_RULES[]; // "Dummy class may not have principal ..."
extern const char CMO_MSG_GROUND_INTEREST_RULES[]; // "Only ground class may have INTEREST ..."
extern const char CMO_MSG_GROUND_NEGAM_RULES[];    // "Only ground class may have NEGAM ..."
extern const char CMO_MSG_BAD_SHIFT_NUMBER_KIND[]; // "Bad senior/sub % type"
extern const char CMO_MSG_LIMIT_NEEDS_VAR[];       // "Need explicit calc var for LIMIT"
extern const char CMO_MSG_LIMIT_PRINCIPAL_ONLY[];  // "LIMIT can only work on PRINCIPAL allocation"
extern const char CMO_MSG_BAD_COLLAT_ALLOC[];      // "Bad collat allocation type"
extern const char CMO_MSG_BAD_COLLAT_PRINCIPAL[];  // "Bad collat type of senior/sub principal"
extern const char CMO_MSG_ROOT_LIST_GROUP0[];      // "Root_list deal can't have group 0 REDUCE_WHEN"
extern const char CMO_MSG_REDUCE_WHEN_TWICE[];     // "Already have REDUCE_SHIFT%_WHEN for group"

// States of a calculation record within its clause.
enum : uint8_t {
  CMO_CALC_FIRST = 0,    // the clause's first record
  CMO_CALC_APPENDED = 1, // appended for a further group or item list
  CMO_CALC_LAST = 2,     // the clause's last record
};
// The calculation option of a record that a REDUCE_WHEN (or REDUCE_SHIFT%_WHEN) test ends: its
// allocation switches on the allocation percentages that limit later principal payments.
constexpr uint8_t CMO_CALC_OPT_REDUCE_WHEN = 2;
// Interest items, by code (index of `i_items`).
enum : int32_t {
  CMO_SHIFT_INT_YM = 5, // also PREPAYPENALTY
  CMO_SHIFT_INT_NEGAM = 7,
  CMO_SHIFT_INT_DEFERINT = 8,
  CMO_SHIFT_N_INT_ITEMS = 9,
};
// Principal items (index of `p_items`, `coll_p_list` order).
enum : int32_t {
  CMO_COLL_P_SCHEDULED = 0, CMO_COLL_P_PREPAID = 1, CMO_COLL_P_LIQUIDATED = 3,
  CMO_COLL_P_RECOVERED = 4, CMO_COLL_P_NET_LOSS = 5, CMO_COLL_P_EXCESS_SUB_AMT = 8,
  CMO_COLL_P_CUSTOM = 9,
};

// A calculation record of a payment rule.
struct cmo_pr_calc {
  cmo_pr_calc *next = nullptr;
  int32_t calc_var = -1;  // symbol-variable slot that receives the value; -1 none
  int32_t class_no = 0;
  int32_t group_no = 0;
  uint8_t state = CMO_CALC_FIRST;
  char kind = 0;          // 'P' percent, 'F' fraction, 'A' amount
  uint8_t p_items[CMO_N_COLL_P_ITEMS] = {};
  uint8_t i_items[CMO_SHIFT_N_INT_ITEMS] = {};
  uint8_t negam = 0;
  uint8_t limit = 0;
  uint8_t calc_opt = 0;    // CMO_CALC_OPT_REDUCE_WHEN on the record a REDUCE_WHEN test ends
  char *formula = nullptr; // expression handle
  int32_t rule_field = 0;  // the rule parser's own field, copied to appended records
};

// A payment rule as far as shifting interest reads it: its list of calculation records (the
// first is the rule parser's; the others are appended here and owned by the rule).
struct cmo_pr_rule {
  cmo_pr_calc *calcs = nullptr;
};

// Parses one clause to its end, starting with the rule's first calculation record `first`.
void pars_shiftint_info(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *first);
// The item lists of a clause: principal items ([NO_CHECK] [NEG_OK] item + item ...) and
// interest items (YM, PREPAYPENALTY, NEGAM, DEFERINT) for the class.
void pars_alloc_calc_principal(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *calc);
void pars_alloc_calc_interest(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *calc, classp c);
// Appends a record to the end of the rule's list with the class number, the group number and
// the rule parser's field of `calc`, in state 1; returns it (NULL when the allocation fails).
cmo_pr_calc *duplicate_pr_shiftint(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *calc);
// 1 when MEZZ or MEZZANINE stands for class M (or JUNIOR for B): no tranche bears the word
// itself and a tranche M (B) exists; else 0.
int cm_convert_possible_oldcdi_mezjun_trname(cmop deal, const char *name);
// REDUCE_WHEN | REDUCE_SHIFT%_WHEN [GROUP g] [kind] [fail value] formula: 1 when read, 0 when
// none follows (nothing consumed).
int pars_reduce_shift_when(cmop deal);

// Releases the records appended to the rule (all but `first`) and every record's formula.
void cm_free_pr_calcs(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *first);
