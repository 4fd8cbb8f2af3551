// Two checks of a deal's collateral once the post-parse collateral driver has completed it, both
// MODERATE (they run at check level 10 and above and report with code 10, so that skipping
// non-fatal errors lets the parse go on and every offender is reported):
//   - the first-payment truncation dates of DEFINE SETTINGS TRUNCATE_FIRST_PAYMENT fall early
//     enough for every loan: the general date before the loan's first payment date, each
//     student-loan date (ISP, SAP, CONSFEE) before its 12th;
//   - a group whose pass-through rate bands have XRS groups has one for every band.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_TRUNCATE_AFTER_FIRST[];  // "for loan \"%s\" ... is after 1st ..."
extern const char CMO_MSG_TRUNCATE_KIND_AFTER[];   // "for loan \"%s\" ... %s FROM %ld ..."
extern const char CMO_MSG_XRS_GROUPS_INCOMPLETE[]; // "Group %s has %d XRS bands, but only %d ..."

// The truncation dates against every loan of the deal, in list order. Nothing when no date is
// set (a general date of 99999999, TRUNCATE_FIRST_PAYMENT without FROM, counts as none).
void cm_validate_collat_list(cmop deal);

// The XRS groups of every group's bands, from group 0 up: some bands with one and others
// without is reported.
void cm_QA_disallow_incomplete_xrs_groups_setup(cmop deal);
