// The special servicing fee: the deal's mark that it has one, and the reader of its rate for an
// item (a group or a pool line), which keeps the rate with its conventions in the item's slot.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/record/deal.h"
#include "parser/features/daycount_rates.h"

// Message texts (the item's name first).
extern const char CMO_MSG_SPECIAL_SERVFEE_TWICE[];   // "%s special servfee already defined"
extern const char CMO_MSG_SPECIAL_SERVFEE_FORMULA[]; // "%s special servfee not allowed to ..."

// Marks the deal as having a special servicing fee. Returns 0.
int cm_pars_special_servfee(cmop deal, int32_t rectype);

// Reads "[DAYCOUNT method] [BUSINESSDAY convention] rate" at the cursor into a new rate record
// placed in `slot`. A slot that holds a rate already, and a rate given as a formula, are fatal
// errors naming the item; the slot is then left as it was. A business-day rule takes the deal's
// default business centre ("NYC" when the deal has none).
void cm_pars_special_servfee_intratep(cmop deal, std::unique_ptr<intrate> &slot,
                                      const char *item);
