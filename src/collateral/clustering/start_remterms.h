// The start remaining terms of a deal's collateral, run at the end of every clustering: the
// counts of pools and live pools, the pools backed by loaded child deals, the longest remaining
// terms and balloon horizons that size the collateral run, the pools' bond-value factors, and the
// check of the deal's collateral summary flags.
//
// A remaining term is capped at 1201 minus the run's start period, so that start period + term -
// 1 never passes period 1200.
#pragma once

#include "deal/record/deal.h"

// "Internal error - bad <flag> flag !" for each flag; two blanks after the dash of the last.
extern const char CM_MSG_BAD_COLL_HAS_ARM[];
extern const char CM_MSG_BAD_COLL_HAS_PISERV[];
extern const char CM_MSG_BAD_COLL_HAS_CMO[];
extern const char CM_MSG_BAD_HAS_COMPONENT_LOAN[];

void cm_setup_start_collat_remterms(cmop deal);
// A pool with a feature whose summary flag the deal lacks: a warning (grade 1), and the flag is
// set (also when the warning is not made).
void cm_check_cmo_coll_flags(cmop deal, const pool *pip);
// The run start's term cap for the deal.
int32_t cm_start_term_cap(const cmo *deal);
