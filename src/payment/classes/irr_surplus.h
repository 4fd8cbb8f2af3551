// The period's surplus and IRR pseudo-tranches at the end of the default section: the cash the
// rules left is paid to the residual as interest (or held), and each IRR collects the period's
// payments of its component blocks.
#pragma once

#include <cstdint>

#include "deal/items/irr_records.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_NEGATIVE_RESIDUAL[]; // "Deal has NEGATIVE residual of $%.2f"

// Pays the period's surplus (the period cash) to the residual's interest, or holds it: paid in
// the run's last period, else held while the rules hold it, paid once group 0 is paid down,
// held under SURPLUS AT_DEAL_PAYDOWN, else paid. A surplus below TOLERANCE
// WATERFALL_CASH_ROUNDING is dropped.
void cm_pay_1per_surplus(cmop deal);

// Books the period's principal and interest of the IRR's component blocks into the IRR, at most
// its balance, when the IRR block is due (`final` 1: the end of the default section; 0: an
// optional redemption's distribution, which adds only what is new since an earlier booking).
// The component principal booked is kept in irr_prin_carry; a COMPOUND FALSE IRR takes it off
// its accrual basis (kept between 0 and the IRR balance).
void cm_pay_1per_irr(cmop deal, cmo_irr *irr, int32_t final);
