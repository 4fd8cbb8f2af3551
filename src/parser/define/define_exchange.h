// DEFINE EXCHANGE: tranches that holders may exchange for other tranches, or that are
// refinanced into new ones,
//   DEFINE EXCHANGE "A1" + "A2" = "A" [MATURDATE date] [WRAPPED kind] [REFI date]
//   DEFINE EXCHANGE 50 PCT OF A1, 0.5 OF "A2" = "A"
// Each record becomes an exchange record at the tail of the deal's exchange list: the tranches
// before "=" on its left-hand side, those after it on its right-hand side, each with its
// fraction (1 for a quoted name). REFI makes it a refinancing (kind 11) of that date.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/exchanges.h"
#include "deal/record/deal.h"

// The most tranches of one side.
constexpr int32_t MAX_EXCHANGE_TRANCHES = 50;
// The kind of an exchange that is no refinancing.
constexpr int32_t CMO_EXCHANGE_PLAIN = 1;

// Message texts.
extern const char CMO_MSG_EXCHANGE_PCT[]; // "EXCHANGE tranche pct can't exceed 100%"
extern const char CMO_MSG_EXCHANGE_MAX[]; // "MAX_EXCHANGE_TRANCHES exceeded"

// The WRAPPED kinds by code (0 NONE, 1 INT, 2 PRINC, 3 CF), NULL-terminated.
extern const char *const eg_wrapped_list[];

// The DEFINE kind (cursor after EXCHANGE).
void cm_pars_exchange_define(cmop deal);

// Reads one side's entries (separated by "+", "," or "&") into the tranche numbers and
// fractions; returns the number read (1 to 50).
int32_t cm_pars_exchange_tr_list(cmop deal, std::vector<int32_t> &trnos,
                                 std::vector<double> &fracs);

// The side flags of a tranche's refinancing label.
enum : int16_t { CMO_REFI_LEFT = 0, CMO_REFI_RIGHT = 1, CMO_REFI_BOTH = 2 };

// Applies the refinancing labels of one side (1 right, 0 left) of a REFI exchange to its
// tranches: a new label of the exchange's date with the side, or a label of that date found on
// the other side turned to both; a lone tranche refinanced into itself before the month after
// the latest update takes (or multiplies) its share by the right-hand fraction. A tranche
// number outside the deal's is "Bad tranche# %d ".
void cm_label_refi_tranches(cmop deal, cmo_exchange *exchange, int32_t side);
