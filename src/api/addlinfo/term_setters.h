// The term fields of OCMOADDLINFO_SET_PI_INFO: remaining term, age, balloon month and
// interest-only months of a monthly, regularly amortising loan, and the forbearance amount.
#pragma once

#include "api/addlinfo/pool_setter.h"

// SET_PI_REMTERM and SET_PI_WALA: the value as it reads without prefunding, stored shifted.
int cm_set_pi_term(const cm_pi_setter &c);
int cm_set_pi_balloon(const cm_pi_setter &c);         // SET_PI_BALLOON
int cm_set_pi_noamort_mos(const cm_pi_setter &c);     // SET_PI_NOAMORT_MOS
int cm_set_pi_forbearance_amt(const cm_pi_setter &c); // SET_PI_FORBEARANCE_AMT
