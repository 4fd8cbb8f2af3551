// Prepayment and default permissions of a student loan (see
// collateral/studentloans/permissions.h).
#include "collateral/studentloans/permissions.h"

#include "deal/items/student_loan.h"

namespace {

enum : uint8_t { kOff = 0, kOn = 1, kAfterShift = 2 };

// By status code, then permission 0..3.
constexpr uint8_t kAllows[CMO_STL_NSTATUS][4] = {
    {kOff, kAfterShift, kAfterShift, kOff}, // SCHOOL
    {kOff, kAfterShift, kAfterShift, kOff}, // GRACE
    {kOff, kAfterShift, kAfterShift, kOff}, // DEFERRAL
    {kOff, kAfterShift, kOff, kOff},        // FORBEARANCE
    {kOn, kOn, kOn, kOn},                   // REPAY
    {kOn, kOn, kOn, kOff},                  // IN_IBR
    {kOn, kOn, kOn, kOn},                   // POST_IBR
};

} // namespace

int32_t cm_stl_move_perm(int32_t perm, int32_t v) {
  switch (perm) {
  case 0: return v == 3 ? 0 : v;
  case 2: return v == 1 ? 1 : 2;
  case 3: return v;
  default: return perm;
  }
}

int32_t cm_stl_status_allows(int32_t status, int32_t perm, int32_t p, int32_t shift) {
  // A status or permission outside the tables allows nothing rather than reading past them.
  if (status < 0 || status >= CMO_STL_NSTATUS || perm < 0 || perm > 3) return 0;
  const uint8_t rule = kAllows[status][perm];
  return rule == kOn || (rule == kAfterShift && p > shift) ? 1 : 0;
}
