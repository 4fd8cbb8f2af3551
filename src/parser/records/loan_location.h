// The descriptive items of a loan that say where it is and how old it is, as the collateral
// lines write them after their keyword:
//   STATE ["commercial address"] <2 letters> [<5-character ZIP code>]
//   WALA:<months>   WALA:<yyyymmdd>   WALA:SEASONED
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The result of cm_pars_wala when no value follows.
constexpr int32_t CMO_NO_WALA = -999;
// The age a SEASONED loan is taken to have.
constexpr int32_t CMO_SEASONED_WALA = 30;
// The item kind of WALA among the loan dates (an age, counted back from the reference date).
constexpr int32_t CMO_LOAN_DATE_WALA = 6;

// Message texts.
extern const char CMO_MSG_STATE_ADDRESS_MIX[]; // "For deal %.200s loan %s improper combination ..."
extern const char CMO_MSG_ZIP_NOT_NUMERICAL[]; // "For deal %.200s loan %s  Zipcode must be numerical"

// The rest of a STATE item (the keyword consumed) into the loan's pool record: the address into
// its loan-attribute record, the state and ZIP code into the record (a phase of a PHASE loan
// writes the loan's own record). With the settings' alto_ignore_descriptive_info the item is
// skipped, nothing stored or checked.
void pars_state(cmop deal, pool *pip);

// The value of a WALA item (the keyword consumed): the months, CMO_SEASONED_WALA for SEASONED
// (the pool record, when given, marked seasoned), or CMO_NO_WALA without a ":" (nothing read).
int32_t cm_pars_wala(cmop deal, pool *pip);
