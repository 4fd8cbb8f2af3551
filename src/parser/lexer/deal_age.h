// How old a deal is judged to be. Checks that older deal files were never held to are made only
// for recent deals: a deal with a control record is recent when the record is dated after a
// date each check names; without one, when it settles after 19980430, or after 20000430 when the
// deal file's first line begins with a colon.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when the deal is recent for a check that names `ctrl_after` for control-record dates.
bool cm_recent_deal(const cmo *deal, int32_t ctrl_after);

// The grade of the checks made only for deals judged new: 10 when the deal is recent with
// control records dated after 20030101, else 999 (above every level in use).
int32_t cm_new_deal_check_level(const cmo *deal);

// The cut-off of the duplicate-full-name checks of expenses, credit enhancements and hedges.
constexpr int32_t CMO_DUP_FULLNAME_CUTOFF = 20060616;

// The grade of a vintage-gated check with that cut-off: EXTENDED (12) when the deal is recent
// for it, else 999 (the check is never made).
int32_t cm_vintage_check_level(const cmo *deal, int32_t cutoff);
