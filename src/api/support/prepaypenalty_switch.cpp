// The check of a run's prepayment-penalty switch (see api/support/prepaypenalty_switch.h).
#include "api/support/prepaypenalty_switch.h"

#include "deal/errors/graded_errors.h"

const char OCMO_MSG_PREPAYPENALTY_INVALID[] = "Invalid value %d of ocmo_include_prepaypenalty ";
// This text and the two below go through one shared cm_errdief call, so each must take the same
// arguments in the same order: deal name, parsed value, requested value.
const char OCMO_MSG_PREPAYPENALTY_YMP[] =
    "Deal %.200s parsed with ocmomisc_altercollat.altc_include_prepaypenalty=%d (YMP=NO). Not "
    "allowed to override with ocmo_include_prepaypenalty=%d (YMP=YES)";
const char OCMO_MSG_PREPAYPENALTY_POINTS[] =
    "Deal %.200s parsed with ocmomisc_altercollat.altc_include_prepaypenalty=%d (POINTS=NO). Not "
    "allowed to override with ocmo_include_prepaypenalty=%d (POINTS=YES)";
const char OCMO_MSG_PREPAYPENALTY_LOCKOUT[] =
    "Deal %.200s parsed with ocmomisc_altercollat.altc_include_prepaypenalty=%d (ignore prepay "
    "lockout). Not allowed to override with ocmo_include_prepaypenalty=%d (use prepay lockout)";

namespace {

// Bits 0 to 5 and 7 to 9; bit 6 (0x40) is no switch.
constexpr int32_t kValidBits = 0x3BF;
constexpr int32_t kIgnoreLockout = 0x002;
constexpr int32_t kPoints = 0x004;
// Either bit counts as yield maintenance, so a deal parsed with 0x008 accepts a request for 0x100.
constexpr int32_t kYieldMaintenance = 0x008 | 0x100;

} // namespace

int cmoi_validate_include_prepaypenalty_switch(cmop deal, int32_t v) {
  // With no settings record there is nothing to compare against, and the range check below is
  // skipped too: even a negative value passes.
  if (!deal->cmo_altercollatp) return 1;
  const int32_t a = deal->cmo_altercollatp->altc_include_prepaypenalty;
  const char *name = deal->deal_name.c_str();
  if (v < 0 || (v & ~kValidBits) != 0) {
    cm_errdief(deal, 0, OCMO_MSG_PREPAYPENALTY_INVALID, v);
    return 0;
  }
  const char *refusal = nullptr;
  // Only the first conflict is reported: parsed 0x002 with requested 0x00C gives the
  // yield-maintenance text, though points and lockouts conflict too. The lockout test runs the
  // other way round because its bit switches a feature off.
  if (!(a & kYieldMaintenance) && (v & kYieldMaintenance)) refusal = OCMO_MSG_PREPAYPENALTY_YMP;
  else if (!(a & kPoints) && (v & kPoints)) refusal = OCMO_MSG_PREPAYPENALTY_POINTS;
  else if ((a & kIgnoreLockout) && !(v & kIgnoreLockout)) refusal = OCMO_MSG_PREPAYPENALTY_LOCKOUT;
  if (!refusal) return 1;
  cm_errdief(deal, 0, refusal, name, a, v);
  return 0;
}
