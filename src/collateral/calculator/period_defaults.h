// The credit side of the one-period loan cash flow: the default rate and amount of a period,
// the defaulted balance waiting in the recovery pipeline, the pending liquidations and losses
// held in the later entries of the block's loss vectors, and their realisation when their
// period comes.
#pragma once

#include <cstdint>

#include "collateral/calculator/forbearance.h"

struct mb;
struct mb_work;

// The amounts of a period that the credit side reads and changes.
struct period_credit {
  int32_t p;      // the period
  double B;       // beginning balance
  double X;       // pipeline at the period start
  double S;       // scheduled principal; loses the defaulted loans' share
  double E;       // balance after scheduled principal (the defaulted loans' included)
  double s;       // prepayment rate
  double N;       // net interest; loses the defaulted loans' interest and excess losses
  double F;       // servicing fee
  double D;       // defaulted in the period
  double D_unsched; // the part of D that leaves the balance after scheduled principal
  double L;       // liquidated in the period
  double R;       // principal recovered
  double lost_int; // interest lost on defaulted loans
  double shortfall; // interest taken to cover losses above the liquidated principal
  double fs = 0;       // scheduled fraction: the share of a default that was due as principal
  double adv_prin = 0; // principal advanced on the pipeline, paid now
  double adv_int = 0;  // interest and servicing advanced on the pipeline and the default
  double adv_serv = 0; // the servicing part of adv_int
  forb_period *forb = nullptr; // the loan's forbearance of the period, when it has one
};

// Defaults of the period and the realisation of the liquidations due in it. Returns 0, or the
// period's refusal code (default mode 2 with a recovery lag, CMBS_PER_REFUSED_DEF, or a credit
// feature that is not built yet, reported on the run's deal).
int32_t cmbs_period_defaults(mb *block, mb_work *w, period_credit &c);
