// A caller's parse-control function installed in the settings of a public open: the parser asks
// it once before the latest update file's collateral and once after the deal's collateral, with
// the deal's kind in the handle; an answer that switches the deal mode changes the open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_deal.h"
#include "api/ocmo_parse_control.h"
#include "deal/record/deal.h"

namespace {

struct Seen {
  int32_t stage;
  int32_t mode;
  int32_t category;
  int32_t asset_type;
  bool pools;
};

struct Control {
  std::vector<Seen> calls;
  int32_t answer_mode = -1; // the mode to answer with at stage 1; -1 answers 0
};

int32_t recording_control(OCMO *h, int32_t stage, int32_t *record, void *userp, int32_t,
                          int32_t) {
  auto *c = static_cast<Control *>(userp);
  c->calls.push_back({stage, h->ocmo_deal_mode, h->ocmo_deal_category, h->ocmo_asset_type,
                      h->ocmo_poolsp != nullptr});
  if (stage != 1 || c->answer_mode < 0) return 0;
  record[0] = c->answer_mode;
  return 1;
}

OCMO *open_with(Control &control, OCMOMISC &s) {
  s.ocmomisc_alteruse.altu_parse_control_fcn =
      reinterpret_cast<ocmo_callback_fcn>(&recording_control);
  s.ocmomisc_alteruse.altu_parse_control_userp = &control;
  return open_fixture(&s, "POOLRUN", 1, 20240330);
}

TEST(ParseControlOpen, TheCallersFunctionIsAskedAtBothStages) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  Control control;
  OCMO *h = open_with(control, s);
  ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  ASSERT_EQ(control.calls.size(), 2u);
  EXPECT_EQ(control.calls[0].stage, 1);
  EXPECT_EQ(control.calls[1].stage, 2);
  for (const Seen &c : control.calls) {
    EXPECT_EQ(c.mode, 1) << c.stage;
    EXPECT_EQ(c.category, h->ocmo_cmop->deal_category) << c.stage;
    EXPECT_EQ(c.asset_type, 0) << c.stage << ": POOLRUN declares no asset type";
  }
  EXPECT_TRUE(control.calls[1].pools) << "the pools are in the handle at stage 2";
  EXPECT_EQ(h->ocmo_cmop->open_mode, 1);
  ocmo_free(&h);
}

// Mode 0 is refused with the parser's message; the open fails.
TEST(ParseControlOpen, ARefusedModeFailsTheOpen) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  Control control;
  control.answer_mode = 0;
  OCMO *h = open_with(control, s);
  EXPECT_EQ(h, nullptr);
  const std::string msg = s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
  EXPECT_NE(msg.find("altu_parse_control_fcn cannot set deal mode to OCMODEAL_NEW or "
                     "OCMODEAL_SEASONED_SCHED"),
            std::string::npos)
      << msg;
  ocmo_settings_clear_error_area(&s);
}

} // namespace
