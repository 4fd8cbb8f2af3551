// The ABS_SUMMARY_INFO record of deal and update files: ABS summary values by info type, for
// the deal or one of its items (tranche, group, credit enhancement, class, symbol variable,
// trigger, currency pair), each with optional footnotes and a SAME_AS deal. The deal file
// declares the section once (REMOVE drops types again); update files bring new values, dated
// with the file, into the records the deal file made or into ADVANCED lists of the latest file.
#pragma once

#include <cstdint>

#include "deal/items/abssum_records.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_ABSI_ADVANCED_RANGE[];   // "ADVANCED # must be between 1 and %d"
extern const char CMO_MSG_ABSI_MULTIPLE[];         // "multiple sections of ABS_SUMMARY_INFO ..."
extern const char CMO_MSG_ABSI_UNKNOWN_TYPE[];     // "ABS_SUMMARY_INFO \"%s\" not found in ..."
extern const char CMO_MSG_ABSI_NO_SYMVAR[];        // "ABS_SUMMARY_INFO #symvar not in CDI - %s"
extern const char CMO_MSG_ABSI_NO_TRIGGER[];       // "ABS_SUMMARY_INFO trigger name not in ..."
extern const char CMO_MSG_ABSI_NO_FOREX[];         // "ABS_SUMMARY_INFO forex combo not in CDI - %s"
extern const char CMO_MSG_ABSI_VALUE_NOT_ALLOWED[]; // "ABS_SUMMARY_INFO data val not allowed here"
extern const char CMO_MSG_ABSI_REMOVE_EARLY[];     // "Can't remove ABS_SUMMARY_INFO before ..."

// The six info types whose update-file values a group keeps as reported collateral values
// (`collat_pi_reported`), in slot order.
extern const int32_t abs_info_collat_pi_reported_list[6];

// The footnote keywords of an info type (NULL-terminated), or NULL when the type has none.
const char *const *cm_absi_footnote_keywords(int32_t type);

// The record handler: parses the rest of the ABS_SUMMARY_INFO record at the cursor. Returns 0.
int cm_pars_abs_summary_info(cmop deal, int32_t rectype);
// Reads one value at the cursor into the record: a PRINC_PHASE keyword code, NA (unset), or a
// number or parenthesised expression.
void cm_pars_abs_summary_info_data(cmop deal, absip *rec);
// REMOVE: every record of each named type leaves the per-type store.
void cm_pars_remove_abs_summary_info(cmop deal);
