// The statistics' bridges into the bond calculator: a bond-data deal's position is priced, or
// yielded, on the deal's bond calculator record rescaled to the position's face.
#pragma once

struct bd;

// The full price of the position `amount` at `yield` (cmo_bd_price), or its yield at the full
// price `price` (cmo_bd_yield). A position more than 0.01 away from bd_orig_face rescales the
// face, the redemption and the sinking amounts to it (the rescaling stays in the record) and
// rebuilds the flows; bd_recalc, bd_clean and bd_accrued are put back afterwards. Pay-in-kind
// bonds go through the pay-in-kind price and yield; a floater with index values gets its
// coupons projected first when its flows are rebuilt. 9999999.0 when the calculator fails.
double cmo_bd_price(bd *b, double yield, double amount);
double cmo_bd_yield(bd *b, double price, double amount);
