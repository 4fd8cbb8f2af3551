// The check of a run's prepayment-penalty switch against the switch the plain fixture deal was
// parsed with, and its place in the run settings.
#include "api/support/prepaypenalty_switch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/support/run_settings.h"
#include "support/taking_trap.h"

namespace {

std::string refusal(const char *format, int32_t parsed, int32_t requested) {
  char text[512];
  std::snprintf(text, sizeof text, format, "PLAINDEAL", parsed, requested);
  return text;
}

std::string invalid(int32_t requested) {
  char text[128];
  std::snprintf(text, sizeof text, OCMO_MSG_PREPAYPENALTY_INVALID, requested);
  return text;
}

// Bits: 0x002 ignore lockouts, 0x004 points, 0x008 and 0x100 yield maintenance; 0x40 is no
// switch. A run may drop penalties or start observing lockouts, never add what the parse left
// out.
TEST(PrepayPenaltySwitch, RequestAgainstTheParse) {
  struct Case {
    const char *name;
    int32_t parsed, requested;
    std::string message; // empty: accepted
  } cases[] = {
      {"bit 6", 0, 0x40, invalid(64)},
      {"negative", 0, -1, invalid(-1)},
      {"above bit 9", 0x3BF, 0x400, invalid(1024)},
      {"every valid bit but points and yield maintenance", 0, 0x2B3, ""},
      {"yield maintenance 0x008 not parsed", 0, 0x008,
       refusal(OCMO_MSG_PREPAYPENALTY_YMP, 0, 0x008)},
      {"yield maintenance 0x100 not parsed", 0x004, 0x104,
       refusal(OCMO_MSG_PREPAYPENALTY_YMP, 0x004, 0x104)},
      {"either yield-maintenance bit parsed lets both in", 0x008, 0x108, ""},
      {"points not parsed", 0x008, 0x00C, refusal(OCMO_MSG_PREPAYPENALTY_POINTS, 0x008, 0x00C)},
      {"yield maintenance is checked before points", 0, 0x00C,
       refusal(OCMO_MSG_PREPAYPENALTY_YMP, 0, 0x00C)},
      {"penalties switched off", 0x10C, 0, ""},
      {"lockouts ignored at the parse", 0x002, 0, refusal(OCMO_MSG_PREPAYPENALTY_LOCKOUT, 2, 0)},
      {"lockouts still ignored", 0x002, 0x002, ""},
      {"lockouts observed from the parse on", 0, 0x002, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDeal o;
    ASSERT_NE(o.h, nullptr);
    cmop deal = o.deal();
    ASSERT_NE(deal->cmo_altercollatp, nullptr) << "opened with a settings record";
    deal->cmo_altercollatp->altc_include_prepaypenalty = c.parsed;
    TakingTrap trap(deal);
    EXPECT_EQ(cmoi_validate_include_prepaypenalty_switch(deal, c.requested),
              c.message.empty() ? 1 : 0);
    if (c.message.empty()) {
      EXPECT_TRUE(trap.messages.empty());
    } else {
      ASSERT_EQ(trap.messages.size(), 1u);
      EXPECT_EQ(trap.messages[0], c.message);
    }
  }
}

// A deal opened without a settings record is parsed with all-zero settings: a run may not
// switch on yield maintenance.
TEST(PrepayPenaltySwitch, DealWithoutSettingsIsCheckedAgainstZero) {
  OpenSlots slots;
  OCMO *h = ocmo_parse(kOpenDirs.c_str(), "PLAINDEAL", 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  {
    TakingTrap trap(h->ocmo_cmop);
    EXPECT_EQ(cmoi_validate_include_prepaypenalty_switch(h->ocmo_cmop, 0x008), 0);
    ASSERT_EQ(trap.messages.size(), 1u);
    EXPECT_EQ(trap.messages[0], refusal(OCMO_MSG_PREPAYPENALTY_YMP, 0, 0x008));
  }
  ocmo_free(&h);
}

// The run settings check the handle's switch.
TEST(PrepayPenaltySwitch, RunSettingsCheckTheHandlesSwitch) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  o.deal()->cmo_altercollatp->altc_include_prepaypenalty = 0;
  o.h->ocmo_cfassum.cfa_include_prepaypenalty = 0x100;
  TakingTrap trap(o.deal());
  cmo_iset_cf_stuff_from_handle(o.deal(), o.h);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], refusal(OCMO_MSG_PREPAYPENALTY_YMP, 0, 0x100));
}

} // namespace
