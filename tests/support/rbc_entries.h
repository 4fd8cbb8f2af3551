// Entries of a replacement list for a collateral purchase, as a caller's replacement callback
// makes them: through the handle's record factory, so that the purchase may consume them.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "api/ocmo_deal.h"
#include "api/ocmo_trading.h"

// A list entry of the type for the pool and amount, ahead of `next`.
inline RBC_INFO *rbc_entry(OCMO *h, int32_t type, void *pip, double amt, RBC_INFO *next = nullptr) {
  RBC_INFO *r = static_cast<RBC_INFO *>(ocmo_make_struct(h, OCMO_STRUCT_RBC_INFO, nullptr, nullptr));
  r->rbc_pip_type = type;
  r->rbc_pip = pip;
  r->rbc_amt = amt;
  r->rbc_next = next;
  return r;
}
