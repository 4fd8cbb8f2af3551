// The switch of a deal tree into payment-by-payment mode and out of it.
//
// In payment-by-payment mode the collateral runs one period at a time inside the period loop,
// each pool's speed coming from the per-pool prepayment function the switch installs. A deal is
// in the mode exactly while that function is set.
#pragma once

#include "deal/record/deal.h"

// "Deal %.200s with CONTRIBUTED_CF could not run in pmt-to-pmt mode" (a graded check of grade 1).
extern const char CMO_MSG_PMT2PMT_CONTRIBUTED_CF[];

// The per-pool prepayment function as the deal keeps it (the caller's form is in
// api/ocmo_pmt_to_pmt.h).
using cmo_pmt_prepay_fcn = void (*)();

// Installs `prepay_fcn` in the deal and in every child deal it links, each once (NULL takes the
// tree out of the mode). Each deal's pool block drops its speeds. With a function a deal with
// contributed cash flows is warned that it cannot run in the mode, and the pools get fresh
// loan-engine work records, since a run paid month by month carries each pool's engine state
// from one period to the next.
// `aggregation` tells that the caller's assumptions aggregate defaults, prepayments or
// delinquencies over groups of pools: their aggregation unions are refused by name, since they
// are not built yet.
void cm_set_pmt_to_pmt_mode(cmop deal, cmo_pmt_prepay_fcn prepay_fcn, bool aggregation);

// The deal's per-pool prepayment function of the mode; NULL outside it.
cmo_pmt_prepay_fcn cm_pmt_prepay_fcn(cmop deal);
