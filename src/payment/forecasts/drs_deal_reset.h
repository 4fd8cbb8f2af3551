// The period step's deal reset: in the month of a reset forecast, just before the tranches are
// posted, the forecast's new tranche balances take effect and the pay rules generated for its
// collateral balance run. An IRR tranche takes its new fixed coupon and balance here too (its
// coupon has no stage of its own).
#pragma once

#include "api/ocmo_forecast.h"
#include "deal/items/blocks.h"
#include "deal/record/deal.h"

struct cmodrfp;

// Applies the entry of the current period, when there is one: its modifications in list order
// (tranche and collateral kinds; the others acted at set-up), with the entry marked in progress
// meanwhile so that request 231 answers 1.
void cm_handle_possible_deal_reset(cmop deal);

// A tranche's new balance: an ordinary tranche's first block takes it, the change going into the
// block's period adjustment with the opposite sign; a rise opens the tranche again (its paid-down
// period back to "not paid down"). The coupon of an ordinary tranche comes with its stage.
void cm_handle_ocmodrfm_tranche(cmop deal, const ocmodrf_mod_tranche &m);
// An IRR tranche: the fixed coupon of the IRR's block, then its balance, each when given.
void cm_handle_ocmodrfm_irr_tranche(cmop deal, const ocmodrf_mod_tranche &m, trp t);
// The collateral rules of the entry, when it has them, run as a section of their own; what they
// hold back (#DRS___HOLD_AMT) stays as the deal's cash, the rest is spent.
void cm_handle_ocmodrfm_collat(cmop deal, const cmodrfp &entry);
