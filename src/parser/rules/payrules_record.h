// The PAYMENT_RULES record (and its old name CMO) of deal and update files: the section after it
// goes into the deal's main section holder, which then absorbs the sections that DEFINE
// statements parsed earlier into held holders.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The record handler: creates the main holder when the deal has none, reads the section (no
// required name) and merges the held holders into it; a main holder left without any block is
// freed. Returns 1: the record after the section is the current one (or the input has ended).
int cm_pars_payment_rules(cmop deal, int32_t rectype);

// The first held holder without a script gives its blocks to the end of the main holder's block
// list and is freed; the other held holders are appended to the main holder's chain.
void cm_merge_payrules(cmop deal);
