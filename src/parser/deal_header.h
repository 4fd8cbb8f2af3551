// The deal-level records every deal starts with: the deal file's first line, the settlement
// record, the control-number record CTRLNO and DEAL_CLOCK_INFO, and the prepayment-unit words
// that pricing records use.
#pragma once

#include <cstdint>

#include "deal/deal.h"

// Message texts.
extern const char CMO_MSG_MULTIPLE_CUTOFF[]; // "For deal %.200s multiple CUTOFF dates"
extern const char CMO_MSG_NO_FIRST_LINE[];   // an empty deal file

// The prepayment-unit words in table order, NULL-terminated, and their unit codes.
extern const char *const prepay_units_list[];
extern const int32_t prepay_units_codes[];

// Reads the first line of the deal file (the current record): "!", the deal-name token
// ("NAME.CDI") and the first-line keywords; see docs/deal-language.md.
void cm_pars_first_line(cmop deal);

// Record handlers of the dispatcher (cursor past the record's keywords; return 0).
int cm_pars_settlement(cmop deal, int32_t rectype);   // "! SETTLEMENT DATE: date [CUTOFF d] ..."
int cm_pars_cdiu_ctrlno(cmop deal, int32_t rectype);  // "CTRLNO [:] n [date]"
int cm_pars_deal_clock_info(cmop deal, int32_t rectype); // "DEAL_CLOCK_INFO keyword value ..."

// Reads a prepayment-unit word at the cursor (prefix match in table order) and returns its unit
// code (PSA 13, CPR 12, SMM 11, ...); when none follows, the syntax error "Not a valid keyword"
// when required, else a negative value with the cursor unmoved.
int32_t cm_pars_prepay_units(cmop deal, int required);
// The unit word of a code, "NONE" when the code is unknown.
const char *cm_prepay_unit_name(cmop deal, int32_t code);
