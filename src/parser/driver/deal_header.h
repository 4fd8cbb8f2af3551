// The deal-level records every deal starts with: the deal file's first line, the settlement
// record, the control-number record CTRLNO and DEAL_CLOCK_INFO, and the prepayment-unit words
// that pricing records use.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_MULTIPLE_CUTOFF[]; // "For deal %.200s multiple CUTOFF dates"
extern const char CMO_MSG_NO_FIRST_LINE[];   // an empty deal file
extern const char CMO_MSG_CLOCK_SEGMENT_START[];   // a named segment without START_PER >= 2
extern const char CMO_MSG_CLOCK_SEGMENT_TWICE[];   // its name or start period is taken
extern const char CMO_MSG_CLOCK_SEGMENT_KEYWORD[]; // a keyword of the deal's own clock in it
extern const char CMO_MSG_CLOCK_SEGMENT_PERS[];    // PAYRULE_PERS not ascending from START_PER
extern const char CMO_MSG_CLOCK_PRIMARY_KEYWORD[]; // a named segment's keyword in the deal's own

// The asset keys, NULL-terminated; the index is the asset-type code (WL 0, COMMERCIAL 9,
// FRANCHISE 11, CLN 19, CDO 20, ...).
extern const char *const cmo_assetkey_list[];

// The deal's primary asset type (the first of its list), -1 when it has none.
int32_t cm_deal_asset_type(const cmo *deal);

// Reads the asset-type list of ASSET_TYPE at the cursor: one or more asset keys separated by
// blanks or commas (the first is required). The list replaces the deal's, marks it declared,
// makes the deal a whole-loan (WL) credit deal that models losses, and keeps the extended
// re-REMIC vectors.
void cm_pars_asset_types(cmop deal);

// The prepayment-unit words in table order, NULL-terminated, and their unit codes (ended by -1).
extern const char *const prepay_units_list[];
extern const int32_t prepay_units[];

// Reads the first line of the deal file (the current record): "!" (after a ":" that marks a
// deal file of colon records, hdr.cmo_colon_deal_file), the deal-name token ("NAME.CDI") and the
// first-line keywords; see docs/deal-language.md.
void cm_pars_first_line(cmop deal);

// The deal's first line names the library version it needs (#CMOVER_version): a library older
// than that refuses the deal with "Deal %.200s needs library version %s or later; this library
// is %s" (fatal). Returns 1 when refused (and the error was taken), else 0.
extern const char CMO_MSG_NEWER_LIBRARY[];
int cm_test_deal_incompatible_with_old_subs(cmop deal, int32_t unused = 0);

// Record handlers of the dispatcher (cursor past the record's keywords; return 0).
int cm_pars_settlement(cmop deal, int32_t rectype);   // "! SETTLEMENT DATE: date [CUTOFF d] ..."
int cm_pars_cdiu_ctrlno(cmop deal, int32_t rectype);  // "CTRLNO [:] n [date]"
// "DEAL_CLOCK_INFO keyword value ...": the deal's own clock (its primary segment), or with a
// name in double quotes first, a named clock segment in force from its START_PER on.
int cm_pars_deal_clock_info(cmop deal, int32_t rectype);

// Reads a prepayment-unit word at the cursor (prefix match in table order) and returns its unit
// code (PSA 13, CPR 12, SMM 11, ...); when none follows, the syntax error "Not a valid keyword"
// when required, else a negative value with the cursor unmoved.
int32_t cm_pars_prepay_units(cmop deal, int required);
// The unit word of a code, "NONE" when the code is unknown.
const char *cm_prepay_unit_name(cmop deal, int32_t code);
