// DEAL_AMENDED_ON sections and DEAL_RELATED_TO records, and the application of the amendments in
// force after the deal has been parsed. A section is its header record (amendment date and
// CDU_DATE) and the action records after it; a section of a date already read continues that
// amendment. Amendments apply in file order when their CDU date is on or before the cut-off (the
// deal's latest update date, or the make-CDU date of a make-CDU run), each keeping the amended
// item's previous value.
#pragma once

#include <cstdint>

#include "deal/items/amendments.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_AMEND_DATE_ORDER[];    // "For deal %.200s DEAL_AMENDED_ON date %d ..."
extern const char CMO_MSG_AMEND_DUPLICATED[];    // "For deal %.200s \"%s\" duplicated within ..."
extern const char CMO_MSG_AMEND_QUOTE[];         // "Tranche name with quote expected"
extern const char CMO_MSG_AMEND_ONE_REPLACED[];  // "... SET_DEAL_REPLACED allows only one ..."
extern const char CMO_MSG_AMEND_MAKECDU[];       // "Makecdu run for deal %.200s with ..."
extern const char CMO_MSG_AMEND_NO_OPTR[];       // "... AMENDED_OPTR_DATE \"%s\" - OPTIONAL_REDEMPTION ..."
extern const char CMO_MSG_AMEND_OPTR_INTERNAL[]; // "Internal error: ... AMENDED_OPTR_DATE \"%s\" "
extern const char CMO_MSG_AMEND_NO_STDVAR[];     // "... AMENDED_STANDARDIZE \"%s\" variable is ..."
extern const char CMO_MSG_AMEND_STDVAR_INTERNAL[]; // "Internal error: ... AMENDED_STANDARDIZE ..."

// The dispatcher's handler of DEAL_AMENDED_ON: reads the section; returns 1 (the record after
// the section, or the end, is pending).
int cm_pars_deal_amended(cmop deal, int32_t unused);
// Reads one action's text (cursor past its keyword) into a new action of the amendment.
void cm_pars_deal_amend_action(cmop deal, cmo_amendment *amendment, int32_t code);
// Reads related-deal items to the end of the record and appends them to the vector and count.
// Without a relation word an item is REPLACED_BY in amendment mode, RELATED_TO otherwise.
void cm_pars_deal_related(cmop deal, int in_amendment, cmo_related_deal ***vector, int32_t *count);
// The dispatcher's handler of DEAL_RELATED_TO; returns 0.
int cm_pars_deal_related_record(cmop deal, int32_t unused);

// Applies the amendments in force at the cut-off, after setting the amended collateral original
// balance to the deal's (group 0's); a make-CDU run without its date is refused.
void cm_apply_deal_amends(cmop deal);
// True when a section read so far carries AMENDED_REINV_END_DATE (applied or not).
bool cm_deal_amends_reinv_end_date(const cmo *deal);
// The reinvestment end date in force at the amendments' cut-off (the make-CDU date in a make-CDU
// run, else the deal's latest update-file date) after the sections read so far: the last
// AMENDED_REINV_END_DATE of the amendments in force, in file order, or `unamended` when none
// gives one (and in a make-CDU run that names no date). The collateral reads it before the
// amendments are applied, so that a TBA loan's term maxima reach the amended end.
int32_t cm_deal_amended_reinv_end_date(cmop deal, int32_t unamended);
