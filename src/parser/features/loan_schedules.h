// The SCHEDULE blocks after a loan line: an amortisation schedule (SCHEDULE AMORT) or an
// interest schedule (SCHEDULE INTEREST) by loan month, read from the rows that follow the
// header record, as outstanding balances (BALANCE), fractions of the balance at closing
// (FRACTION) or amounts, with the checks of their dates, lengths and totals. Rows are
// positional (one pay month after the other from the loan's first pay month) or dated.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Schedule kinds by code, NULL-terminated (the third is only ever reached through SCENARIO).
extern const char *const cmo_loan_sched_kinds[];
enum : int32_t {
  CMO_LOAN_SCHED_AMORT = 0,
  CMO_LOAN_SCHED_INTEREST = 1,
  CMO_LOAN_SCHED_CONTR_CF = 2,
  CMO_LOAN_SCHED_DEFERINT_REPAY = 3,
};

extern const char CMO_MSG_SCHED_NO_LOAN[];      // "Loan SCHEDULE start before M loan record"
extern const char CMO_MSG_SCHED_REMTERM_MAX[];  // "For pool %s remaining term %d exceeds ..."
extern const char CMO_MSG_SCHED_MIXED_TYPES[];  // "For deal %.200s loan %s AMORT SCHEDULE ..."
extern const char CMO_MSG_SCHED_NOT_EXPECTED[]; // "amort SCHEDULE is not expected for loan (%s)"
extern const char CMO_MSG_SCHED_PMT_BALANCE[];  // "For loan %s SCHEDULE AMORT BALANCE is ..."
extern const char CMO_MSG_SCHED_INTEREST_BAL[]; // "interest SCHEDULE can not be BALANCE schedule"
extern const char CMO_MSG_SCHED_DEFERINT[];     // "DEFERINT_REPAY SCHEDULE only allowed on ..."
extern const char CMO_MSG_SCHED_TBA_FRACTION[]; // "For TBA loan %s only FRACTION SCHEDULE allowed"
extern const char CMO_MSG_SCHED_TWICE[];        // "%s SCHEDULE defined twice for loan (%s)"
extern const char CMO_MSG_SCHED_NO_VALUES[];  // "Asset %s, schedule \"%s\" has no schedule values"
extern const char CMO_MSG_SCHED_TOO_LONG[];   // "%s SCHEDULE too long, (%d) passed remterm ..."
extern const char CMO_MSG_SCHED_UNEXPECTED[]; // "unexpected info in %s SCHEDULE for loan (%s)"
extern const char CMO_MSG_SCHED_TBA_DATED[];      // "Asset %s, schedule \"%s\" has date based ..."
extern const char CMO_MSG_SCHED_TBA_POSITIONAL[]; // "Asset %s, schedule \"%s\" has loan age ..."
extern const char CMO_MSG_SCHED_PAY_DD[];         // "date in %s SCHEDULE does not match pay_dd ..."
extern const char CMO_MSG_SCHED_BEFORE_FIRST[];   // "%s SCHEDULE date (%ld) earlier than next ..."
extern const char CMO_MSG_SCHED_IN_PREFUND[];     // "amort SCHEDULE date (%ld) earlier than prefund ..."
extern const char CMO_MSG_SCHED_NOT_INCREASING[]; // "%s SCHEDULE date (%ld) must increase from ..."
extern const char CMO_MSG_SCHED_AFTER_LAST[];     // "%s SCHEDULE date (%ld) after last paydate ..."
extern const char CMO_MSG_SCHED_NOT_PAYDATE[];    // "%s SCHEDULE date (%ld) is not a paydate ..."
extern const char CMO_MSG_SCHED_MONTH_ORDER[];    // "%s SCHEDULE month (%d) must increase ..."
extern const char CMO_MSG_SCHED_TBA_REINV_END[];  // "For TBA loan (%s) last date in amort SCHEDULE ..."
extern const char CMO_MSG_SCHED_FRACTION_TOTAL[]; // "amort FRACTION SCHEDULE total fractions ..."
extern const char CMO_MSG_SCHED_TOTAL[];          // "amort SCHEDULE total $%.2f does not match ..."

// The longest remaining term a schedule may give a loan.
constexpr int32_t CMO_SCHED_MAX_REMTERM = 1200;


// Multiplies `count` entries of the vector by the factor (nothing for a count below 1).
void cm_scale_vector(cmop deal, int32_t count, double *vect, double factor);
// Reads the loan's next record (cm_rdrec_v3): 0 when one was read, 1 at the end of the input.
// A record read joins the loan's raw collateral text (parser/collateral/raw_collat_text.h).
int cm_pip_rdrec(cmop deal, pool *pip);

// For each month from `length` down to 1, the entry divided by the sum of the entries from it to
// the end (1.0 where that sum is not positive): the fraction of the then outstanding amount.
void cm_convert_to_curbal_frac_sched(cmop deal, int32_t length, double *vect);

// One schedule block: the header at the cursor ("SCHEDULE kind [BALANCE] [FRACTION] [REMTERM+ n]
// [BALLOON+ n] [EXCESS_TO target]") and its rows, read record by record up to the end of the
// input, a record without data or a record that holds no row. `pip` is the loan of the last
// loan line (NULL: none). Returns 1 when the record that ended the rows is the current record
// (the caller reads it next), else 0. In a deal of USER# instruments the block is the inline
// AMORT SCHEDULE of the line: an AMORT schedule whose kind is not written (the options may
// follow) and whose rows ("month value" or "date value", separated by ";") follow on the same
// record; it returns 0.
int cm_pars_loan_schedule(cmop deal, pool *pip, int strict);
