// Questions about the pay-what of a PAY rule.
#include "deal/items/pay_whats.h"

const char *const paywhat_list[] = {
    "PRINCIPAL",               // 0
    "BALANCE",                 // 1
    "INTEREST",                // 2
    "LOSS_INTEREST",           // 3
    "INTSHORT_LOSS",           // 4
    "INTSHORT_NSINT_FULL",     // 5
    "INTSHORT_NSINT_PART",     // 6
    "INTSHORT_NSINT_xxLOSS",   // 7
    "INTSHORT_NSINT_SSRA",     // 8
    "INTSHORT_NSINT",          // 9
    "PRINCSHORT_LOSS",         // 10
    "ALLOCSHORT",              // 11
    "ENTIRETY",                // 12
    "NSINTSHORT",              // 13
    "WRITEDOWN",               // 14
    "PREPAYPENALTY",           // 15
    "NEGAM",                   // 16
    "COUPONCAP_SHORT",         // 17
    "WRITEUP_PRINCSHORT_LOSS", // 18
    "WRITEUP",                 // 19
    "MORE_INTEREST",           // 20
    "DEFERINT",                // 21
    "WDBALINT_SHORT",          // 22
    "WDBALINT",                // 23
    "INTSHORT_COMPOUND",       // 24
    "INTSHORT",                // 25
    "NOTIONAL_BALANCE",        // 26
    "UNPIK_BALANCE",           // 27
    "WDBAL_ENTIRETY",          // 28
    nullptr,
};

namespace {

// The pay-whats paid block pro rata, by their code in paywhat_list.
constexpr int32_t kBlockProRata[] = {
    3,  // LOSS_INTEREST
    4,  // INTSHORT_LOSS
    5,  // INTSHORT_NSINT_FULL
    6,  // INTSHORT_NSINT_PART
    7,  // INTSHORT_NSINT_xxLOSS
    8,  // INTSHORT_NSINT_SSRA
    9,  // INTSHORT_NSINT
    10, // PRINCSHORT_LOSS
    15, // PREPAYPENALTY
    16, // NEGAM
    17, // COUPONCAP_SHORT
    18, // WRITEUP_PRINCSHORT_LOSS
    24, // INTSHORT_COMPOUND
    25, // INTSHORT
    26, // NOTIONAL_BALANCE
    27, // UNPIK_BALANCE
};

} // namespace

int cm_paywhat_use_block_prorata_pay(cmop, int32_t paywhat) {
  for (int32_t code : kBlockProRata)
    if (code == paywhat) return 1;
  return 0;
}
