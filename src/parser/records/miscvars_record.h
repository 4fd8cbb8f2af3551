// The MISCVARS record: the deal's miscellaneous state values that deal and update files give
// each month. Account balances of the deal or of its groups, settlement accounts, carried class
// shortfalls, price/yield bases of tranches, values of symbol variables (with the per-period
// values of EXPORT variables) and the recent history of collateral cash-flow vectors. The update
// files' writers write the same forms back, so the forms are also the output syntax.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct definevar;

extern const char CMO_MSG_MISCVAR_DUE_NEGATIVE[];   // "MISCVAR ACCOUNT %s DUE value must be negative"
extern const char CMO_MSG_MISCVAR_POSITIVE[];       // "MISCVAR ACCOUNT %s value must be positive"
extern const char CMO_MSG_MISCVAR_INTSHORT_SYNTAX[]; // "CMOPARS: syntax for interest shortfall has changed"
extern const char CMO_MSG_MISCVAR_CLASS_UNDECLARED[];       // "class undeclared %s"
extern const char CMO_MSG_NOT_DEFINE_COLLAT[];      // "%s must be a define COLLAT #var"
extern const char CMO_MSG_MISCVAR_NOT_MALLOCED[];   // "MISCVAR vector %s not malloced"
extern const char CMO_MSG_EXPORT_PERIOD[];          // "EXPORT value of update date %d ..."

// Positions in a per-period vector: the history area of COLLAT_CF values starts this far past
// the vector's periods, and a vector holds that many more entries than periods.
constexpr int32_t CMO_MISCVAR_HIST_OFFSET = 5;
constexpr int32_t CMO_VECT_EXTRA = 21;
// The most COLLAT_CF history values a look-back can ask for.
constexpr int32_t CMO_MISCVAR_MAX_HIST = 16;

// How many history values a COLLAT_CF record carries and its reader keeps: the pay-rule
// frequency in months, or the deal's look-back plus two when that is more, at most
// CMO_MISCVAR_MAX_HIST. The update writer writes as many as the reader of the next month keeps.
int32_t cm_collat_cf_history_len(const cmo *deal);

// The dispatcher's handler of MISCVARS (cursor past the keyword); returns 0.
int cm_pars_miscvars(cmop deal, int32_t rectype);

// Reads a number and stores it into the deal-file slot while the deal file is read, else into
// the update-file slot; returns the number.
double cm_pars_cdi_cdu_dbl(cmop deal, double *cdi, double *cdu);

// The forms "COLLAT_CF [GROUP g] name [n] x1 ... xn ..." and "STL_ACCOUNT ISP|SAP [GROUP g] x".
void cm_pars_miscvar_collat_cf(cmop deal);
void cm_pars_miscvar_stl_account(cmop deal);

// Records an EXPORT variable's value for the period of the update-file date and returns it: the
// unset marker -1e20 is replaced by the value recorded for that period, any other value is
// recorded (0 as 1e-20). Other records and non-positive dates return the value unchanged. A
// period outside 0 to 1236 has no slot and is refused: "EXPORT value of update date %d falls in
// period %d, outside 0 to 1236".
double cm_fill_export_val_for_cdu(cmop deal, definevar *dv, int32_t cdu_date, double value);
