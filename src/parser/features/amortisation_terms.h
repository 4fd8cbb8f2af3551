// A loan's AMORT clause: the amortisation type words, the interest-only lead-in, the stage vector
// over the loan's months, the schedule reference and the constant payment, read into the pool
// record, its servicing record and the amortisation record (deal/items/amort_info.h); and the
// amortisation type of a balloon-extension entry.
//
// The per-month amortisation vector holds, at each stage's start month, the stage's code:
// REGULAR its term, MINPMT term + 10000, FULLY_AM term + 20000, LEVEL_PRINC term + 30000,
// PCT_PER_ANNUM percentage + 40000, ZEROPMT 50000, NONE 9999999; the months after a start hold
// the negated code, except after NONE, whose months hold 9999999 as well.
#pragma once

#include <cstdint>

#include "deal/items/amort_info.h"
#include "deal/items/amort_info.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The amortisation type names by code (index = pi_amort_type), NULL-terminated.
extern const char *const pool_amort_namelist[];
// The level-payment and interest-only types under the names the loan model reads.
constexpr uint8_t LOAN_AMORT_REGULAR = CMO_AMORT_REGULAR;
constexpr uint8_t LOAN_AMORT_NONE = CMO_AMORT_NONE;
// The code of an interest-only month in the amortisation vector.
constexpr double CMO_AMORT_VECT_IO = 9999999.0;

extern const char CMO_MSG_AMORT_PCT_NEGATIVE[];    // "PCT_PER_ANNUM pct can't be negative"
extern const char CMO_MSG_AMORT_PCT_NOT_ALLOWED[]; // "amort type PCT_PER_ANNUM not allowed"
extern const char CMO_MSG_AMORT_FORMULA_FIRST[];   // "For deal %.200s loan %s AMORT FORMULA ..."
extern const char CMO_MSG_AMORT_SCHEDULE_FIRST[];  // "For deal %.200s loan %s AMORT SCHEDULE ..."
extern const char CMO_MSG_AMORT_DUPLICATED[];      // "For deal %.200s loan %s has duplicated ..."
extern const char CMO_MSG_AMORT_MIXED[];           // "For deal %.200s loan %s incorrect syntax ..."
extern const char CMO_MSG_AMORT_MINPMT_MIX[]; // "For deal %.200s loan %s AMORT vector with ..."
extern const char CMO_MSG_AMORT_AFTER_NONE[]; // "For deal %.200s loan %s has AMORT vector ..."
extern const char CMO_MSG_AMORT_BAD_FOR[];    // "For loan %s AMORT with mixed types/terms ..."
extern const char CMO_MSG_AMORT_STAGE_TYPE[]; // "For loan %s AMORT with mixed types/terms ..."
extern const char CMO_MSG_AMORT_MATURITY_PENDING[]; // "Internal error CM_PARS_LOAN_AMORT ..."
extern const char CMO_MSG_AMORT_MATURITY_DROPPED[]; // "For loan: %s AMORT TO_MATURITY could ..."
extern const char CMO_MSG_BALLOONEXT_TYPE[];        // "Not a valid keyword %.200s correct is ..."
extern const char CMO_MSG_AMORT_PMT_SCHED_TBA[];    // "For TBA loan/USER# instruments: %s ..."
extern const char CMO_MSG_AMORT_SCHED_TBA[];
extern const char CMO_MSG_AMORT_SCHED_DUPLICATED[];  // "For deal %.200s loan %s has duplicated ..."
extern const char CMO_MSG_AMORT_USER_SCHED_INLINE[]; // "For USER# instruments: actual ..."       //
                                                     // "For TBA loan: %s only AMORT SCHEDULE ..."

// The last loan month a stage vector may reach.
constexpr int32_t CMO_AMORT_MAX_MONTHS = 1200;

// True in a deal of USER# generic debt instruments, whose AMORT SCHEDULE gives its rows inline.
bool cm_user_instrument_deal(const cmo *deal);

// The type word at the cursor: LEVEL_PMT is REGULAR; otherwise the first table entry the text
// begins with (the rest of the word skipped). No match: -1, or with `must` "Not a valid keyword".
// REGULAR and LEVEL_PRINC take "( FREQ f )" into `info` when given; PCT_PER_ANNUM takes its
// percentage into *pct (a negative one is fatal; without a number -1, fatal with `must`).
int32_t cm_pars_amort_type(cmop deal, int must, amort_info *info, double *pct);
// "(" [FREQ f] ")": the frequency in months into info (when given).
void cm_pars_amort_optional_param(cmop deal, amort_info *info);
// "(" amount {NO_NEGAM | CUR_REMTERM months} ")" of CONSTANT_PMT.
void cm_pars_amort_constant_pmt(cmop deal, pool *pip, amort_info *info);
// 1 when stage text follows at the cursor (a digit, "FOR ", LEVEL_PMT or a type word); the
// cursor stays.
int cm_is_amort_mix(cmop deal);
// The defaults of a balloon-extension entry: type DEFAULT (99), percentage 100, no fee, no
// NOLAG, spare -1.
void cmo_set_default_balloonext_flags(cm_balloonext *entry);
// One balloon-extension entry into table[index]: months, extension value, DEFAULT or a type,
// then EXTFEE_PCT p and NOLAG, each optional.
void cm_pars_loan_balloonext(cmop deal, int32_t index, cm_balloonext *table);
// The AMORT clause (the keyword consumed). `strict` turns on the duplicate checks; `keep_text`
// keeps the clause text in the amortisation record.
void cm_pars_loan_amort(cmop deal, pool *pip, int strict, int keep_text);
