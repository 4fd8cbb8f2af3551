// The expenses of a deal (trustee, servicing, management and other fees paid out of the deal's
// cash): the expense record with its named miscellaneous values, the look-ups by number and of
// a value by name, and their teardown.
//
// Expenses are numbered from 1 in order of creation, and the list keeps that order. The
// declarations (EXPENSE and EXPENSES records, DEFINE EXPENSE, references by name) create them
// through the deal's allocation context; the deal teardown releases them with everything they
// own.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/items/item_name.h"
#include "expr/parseval.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

struct cmo;
struct block;

// Message text of cm_expno_expp: "bad EXPENSE no: %d".
extern const char CMO_MSG_BAD_EXPENSE_NO[];

// Formula kinds of an expense (exp_formula_kind): kinds 1 to 4 pay the named amount of the
// reference tranche, kind 5 the value of an expression.
enum : int32_t {
  CMO_EXP_NO_FORMULA = 0,
  CMO_EXP_OPTIMAL_INTPMT = 1,
  CMO_EXP_INTPMT = 2,
  CMO_EXP_PRINCPMT = 3,
  CMO_EXP_CASHFLOW = 4,
  CMO_EXP_FORMULA = 5,
};

// Pay-by codes (exp_pay_by).
enum : int8_t {
  CMO_EXP_PAY_RULES = 0,
  CMO_EXP_PAY_COLLECTION = 1,
  CMO_EXP_PAY_MONTHLY_RULES = 2,
  CMO_EXP_PAY_MONTHLY_COLLECTION = 3,
  CMO_EXP_PAY_FIRST = 92, // paid before any block interest (the old syntax's FIRST)
};

// Unpaid-interest rate kinds (exp_unpaid_rate_kind).
enum : uint8_t {
  CMO_EXP_NO_UNPAID_RATE = 0,
  CMO_EXP_UNPAID_RATE = 1,
  CMO_EXP_UNPAID_RATE_AS_REF_TRANCHE = 2, // AS_REFERENCE_TRANCHE_INTSHORT
};

// The unset marker of a miscellaneous value's stored values.
constexpr double CMO_EMV_UNSET = -1e20;

// A named miscellaneous value of an expense, which rules and symbols read.
struct cmo_exp_miscval {
  cmo_exp_miscval *emv_next = nullptr;
  char *emv_name = nullptr;      // as written, case kept (owned)
  char *emv_full_name = nullptr; // FULLNAME text (owned); NULL if none
  exprp emv_formula = nullptr;   // MISCVAL formula (owned)
  int32_t emv_no = 0;            // 1 for the first value of the expense
  double emv_value = 0.0;        // run time: the current value
  double emv_start = CMO_EMV_UNSET;        // START_MISCVAL of the deal file
  double emv_base_value = CMO_EMV_UNSET;   // given by the base update file
  double emv_latest_value = CMO_EMV_UNSET; // given by the latest update file
};

// The full unpaid-interest rate as read with its conventions: the number (the expression goes
// to exp_unpaid_rate, so `expr` stays NULL), the day count and the business-day convention.
struct cmo_exp_rate_spec {
  double value = 0.0;
  exprp expr = nullptr;
  std::unique_ptr<::daycount> daycount;
  std::unique_ptr<::businessday> businessday;
};

// An expense.
struct cmo_expense {
  cmo_expense *exp_next = nullptr;
  cmo_itemname exp_name;        // a name longer than 20 characters in the long-name form
  int32_t exp_no = 0;           // 1 for the first expense, then the last one's number plus 1
  int32_t exp_groupno = 0;      // collateral group; 0 at deal level
  char *exp_full_name = nullptr;   // FULL_NAME (owned)
  char *exp_description = nullptr; // DESCRIPTION (owned)
  char *exp_type = nullptr;        // TYPE word (owned)
  int32_t exp_formula_kind = CMO_EXP_NO_FORMULA;
  int32_t exp_ref_trancheno = 0;   // reference tranche of kinds 1 to 4; 0 none
  exprp exp_formula = nullptr;     // the expression of kind 5 (owned)
  double exp_unpaid_amt_given = 0.0; // UNPAID_AMT as last given
  cmo_exp_miscval *exp_miscvals = nullptr;
  int32_t exp_nmiscvals = 0;       // highest miscellaneous-value number
  uint8_t exp_no_build_tranche = 0;
  int8_t exp_pay_by = CMO_EXP_PAY_RULES;
  uint8_t exp_old_syntax = 0;      // declared by an EXPENSES record
  uint8_t exp_defined = 0;         // an EXPENSE or EXPENSES record of the deal file defined it
  uint8_t exp_created_after_parsing = 0; // added by a caller (DRF_SUB): takes forecast payments
  uint8_t exp_unpaid_rate_kind = CMO_EXP_NO_UNPAID_RATE;
  exprp exp_unpaid_rate = nullptr; // the rate's expression (owned); NULL for a plain number
  cmo_exp_rate_spec exp_unpaid_rate_spec;
  double exp_due = 0.0;            // run time: due in the current period
  double exp_reported_paid = 0.0;  // REPORTED_PAID_AMT of the update file
  double exp_unpaid = 0.0;         // running unpaid amount
  double exp_curamt = -9999999.0;  // the period's amount; -9999999.0 not set yet
  double exp_paid = 0.0;           // paid this period
  block *exp_blkp = nullptr;       // the expense's block, built on first use; a deal block
};
using expp = cmo_expense *;

// The expense with that number, walking the list from its head. When none has it: NULL when
// `must` is 0, else the fatal "bad EXPENSE no: %d" (NULL if the error routine comes back).
expp cm_expno_expp(cmo *deal, int32_t number, int must);

// The miscellaneous value of that name in the expense (exact, case-sensitive comparison). When
// none matches: NULL when `create` is 0; else a new value holding a copy of the name, appended
// and numbered after the last one, its three stored values unset; the expense's exp_nmiscvals
// is raised to its number. NULL for a NULL expense, and when the record could not be made.
cmo_exp_miscval *cm_expmiscvalp(cmo *deal, expp expense, const char *name, int create);

// Releases the expense's miscellaneous values with their names and formulas; nulls the list.
void cm_free_exp_miscval_list(cmo *deal, expp expense);
// Releases every expense of the list with everything it owns (miscellaneous values, formulas,
// texts, rate conventions, long name), reading the next link first; nulls the head.
void cm_free_expenses(cmo *deal, expp *head);
