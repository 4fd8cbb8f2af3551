// The arrears of a loan (ARREARAGE): an amount the borrower repays at a pay rate beside the loan
// itself, which prepays and defaults with the loan; defaulted arrears wait in a pipeline for the
// recovery lag and are then liquidated with the period's severity.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmpiserv_arrearage;
struct mb_work;
struct pool;

// Prepares the arrears for a run of the loan's work record `w`: the arrears prepay and default
// when the loan does, with the loan's recovery lag (at most 60 months); a loan whose term ends
// before the arrears' runs on until they are repaid.
void cm_init_arr_cfs(cmop deal, mb_work *w, cmpiserv_arrearage *arr);
// The arrears' amounts of period `per` at the period's prepayment rate, default rate and
// severity; `final_pay` marks the period in which the loan itself pays off. A period is
// computed once: a second call for it does nothing.
void cm_calc_arr_cfs(cmop deal, pool *pip, cmpiserv_arrearage *arr, int32_t per, double prepay,
                     double defrate, double severity, int32_t final_pay);
