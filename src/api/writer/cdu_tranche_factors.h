// The tranche factor section of an update file (one line per tranche that carries a usable
// identifier, with its reported coupon and factor) and the reported deal balance, the sum of the
// reported tranche balances that the writer prints and compares with the collateral.
#pragma once

#include "api/writer/cdu_write_state.h"
#include "deal/items/blocks.h"

// The factor that the tranche's latest TRANCHE FACTOR record reported (a reported amount over
// the original balance; the amount itself when there is no original balance), or -1.0 when no
// record reported the tranche.
double cm_wcdu_reported_factor(const tranche &t);

// 1 when the tranche is reported: a usable identifier (more than 8 characters, not beginning
// with "?", not "XXXXXXXXX") and a reported factor of 0 or more.
bool cm_wcdu_tranche_reported(const tranche &t);

// Writes the tranche factor section (nothing in forecast mode).
void ocmo_write_cdu_tfac(cdu_write_state &w);

// The reported deal balance: original balance times reported factor over the reported real
// tranches that have a block counting toward the deal balance.
double ocmo_write_cdu_reported_deal_bal(cdu_write_state &w);
