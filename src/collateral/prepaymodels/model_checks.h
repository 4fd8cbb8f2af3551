// The entry checks that open nearly every function of the prepayment models, and the two ways a
// model raises an error: the standard error macro (nothing when the error-checking level of the
// calling thread's error record is negative; else the error raised through the deal's error
// routine inside the graded-check bracket) and the fatal stop without a deal.
#pragma once

#include <string>

#include "collateral/prepaymodels/model_record.h"
#include "deal/record/deal.h"

// The standard error macro. Returns when the error was not raised or came back.
void ppmdl_raise(cmop deal, const std::string &message);

// The fatal error without a deal: the process ends.
[[noreturn]] void ppmdl_fatal(const std::string &message);

// The bad-handle check: a NULL handle or one whose magic word is not 13579 is fatal with
// "<tag>: bad ocmop" ("bad ocmop" for an empty tag).
void ppmdl_check_handle(const OCMO *h, const char *tag);

// The bad-handle check and the two model checks: the record of h, or NULL after
// "<tag>: NULL ocmo_ppmdl_infop" or "<tag>: NULL ocmo_ppmdl_infop->ppi_pmdlp" (raised only for
// a non-empty tag).
ppi_pmdl *ppmdl_checked_record(OCMO *h, const char *tag);

// The checks above and the pool's: its model loan record, or NULL after "<tag>: NULL ppmdlloanp".
ppmdl_loan *ppmdl_checked_loan(OCMO *h, const pool *p, const char *tag, ppi_pmdl **record);

// The public handle of the top deal of h's deal tree, or NULL.
OCMO *ppmdl_top_handle(const OCMO *h);

// Whether the calling thread raises errors of the deal (its error-checking level is not negative).
bool ppmdl_raising(cmop deal);
