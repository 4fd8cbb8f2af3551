// The run settings of the recorded settings table (the ocmo_cashflows section) on an opened
// deal: which entries are written and with how many values, the walk over the additional rate
// modifications in both directions, and whose texts and vectors set mode releases for a player.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/recorder/call_recorder.h"
#include "api/recorder/play_context.h"
#include "api/recorder/recording_format.h"
#include "api/recorder/settings_table.h"
#include "deal/items/student_loan_work.h"

namespace {

// The handle's optional records, present for the length of a test and taken out again before
// the deal is freed (they are the test's, not the handle's).
struct WithOptionalRecords {
  OCMO *h;
  cfaforb_recov_rec forb[3] = {};
  cfaforb_recov_rec *forb_table[3] = {&forb[0], &forb[1], &forb[2]};
  cfa_stltsf tsf[3] = {};
  cfa_stl stl{};
  OCMO_WATERFALL_REPORT report{};
  cfaratemod_rec mods[2] = {};
  cfaratemod_rec *mod_list[3] = {&mods[0], &mods[1], nullptr};
  explicit WithOptionalRecords(OCMO *handle) : h(handle) {
    cfassum &a = h->ocmo_cfassum;
    a.cfa_v_addl_forb_recovp = forb_table;
    for (int i = 0; i < 3; ++i) stl.cfastl_tsfp[i] = &tsf[i];
    a.cfa_stlp = &stl;
    h->ocmo_waterfall_report = &report;
    a.cfa_v_addl_ratemodp = mod_list;
  }
  ~WithOptionalRecords() {
    cfassum &a = h->ocmo_cfassum;
    a.cfa_v_addl_forb_recovp = nullptr;
    a.cfa_stlp = nullptr;
    h->ocmo_waterfall_report = nullptr;
    a.cfa_v_addl_ratemodp = nullptr;
  }
};

std::vector<std::string> recorded(OCMO *h, int call) {
  isr_cmd_list list;
  isr_match_set(ISR_MODE_RECORD, ISR_DEST_LIST, nullptr, call, h->ocmo_cmop->ocmomiscp, h,
                nullptr, nullptr, &list);
  std::vector<std::string> out;
  for (const isr_cmd &c : list) out.push_back(c.keyword + "=" + c.value);
  return out;
}

const std::string *find_path(const std::vector<std::string> &lines, const std::string &path) {
  for (const std::string &l : lines)
    if (l.rfind(path + "=", 0) == 0) return &l;
  return nullptr;
}

void play(OCMO *h, isr_play_ctx *ctx, const char *path, const char *value) {
  std::string v = value;
  isr_match_set(ISR_MODE_SET, 0, ctx, 0, nullptr, h, v.data(), path, nullptr);
}

// With every optional record present and one rate modification, the section holds its 174
// entries less its 42 vectors, whose counts are all 0; the second rate modification adds its
// five entries less its vector. Every other step's section writes zeros and "NULL" as well.
TEST(RecordedRunSettings, SectionEntriesAndCounts) {
  OpenedDeal d;
  ASSERT_NE(d.h, nullptr);
  OCMO *h = d.h;
  cfassum saved = h->ocmo_cfassum;
  h->ocmo_cfassum = cfassum{};
  {
    WithOptionalRecords optional(h);
    optional.mod_list[1] = nullptr;
    EXPECT_EQ(recorded(h, ISR_CALL_CASHFLOWS).size(), 174u - 42u);
    optional.mod_list[1] = &optional.mods[1];
    EXPECT_EQ(recorded(h, ISR_CALL_CASHFLOWS).size(), 174u - 42u + 4u);
    optional.forb_table[1] = nullptr;
    optional.stl.cfastl_tsfp[2] = nullptr;
    h->ocmo_waterfall_report = nullptr;
    EXPECT_EQ(recorded(h, ISR_CALL_CASHFLOWS).size(), 174u - 42u + 4u - 1u - 3u - 1u)
        << "absent elements and records are passed over";
  }

  // Vectors: count + 1 values in the cash-flow assumptions, only with a count above 0; the
  // partial-liquidation vector only with a recovery lag and a vector held.
  double speeds[4] = {0.0, 1.0, 2.0, 3.0};
  double lags[3] = {0.25, 0.5, 0.75};
  h->ocmo_cfassum.cfa_n_speeds = 3;
  h->ocmo_cfassum.cfa_vspeeds = speeds;
  h->ocmo_cfassum.cfa_loss_vpartliq_frac = lags;
  std::vector<std::string> lines = recorded(h, ISR_CALL_CASHFLOWS);
  ASSERT_NE(find_path(lines, "ocmop->ocmo_cfassum.cfa_vspeeds"), nullptr);
  EXPECT_EQ(*find_path(lines, "ocmop->ocmo_cfassum.cfa_vspeeds"),
            "ocmop->ocmo_cfassum.cfa_vspeeds=0.000000|1.000000|2.000000|3.000000");
  EXPECT_EQ(find_path(lines, "ocmop->ocmo_cfassum.cfa_loss_vpartliq_frac"), nullptr);
  h->ocmo_cfassum.cfa_loss_recov_lag = 2;
  lines = recorded(h, ISR_CALL_CASHFLOWS);
  ASSERT_NE(find_path(lines, "ocmop->ocmo_cfassum.cfa_loss_vpartliq_frac"), nullptr);
  EXPECT_EQ(*find_path(lines, "ocmop->ocmo_cfassum.cfa_loss_vpartliq_frac"),
            "ocmop->ocmo_cfassum.cfa_loss_vpartliq_frac=0.250000|0.500000|0.750000");
  // The first and last entries, and the path that stands twice.
  EXPECT_EQ(lines.front(), "ocmop->ocmo_n_scenarios=0");
  EXPECT_EQ(lines.back(), "ocmop->ocmo_get_collat_cf_mode=0");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string &l) {
                            return l.rfind("ocmop->ocmo_cfassum.cfa_loss_severity_method=", 0) == 0;
                          }),
            2);
  h->ocmo_cfassum = saved;
}

// The index forecast's rates and dates hold elements 0 to inf_nindex_rates: all of them are
// written, so none is lost and a played forecast is as long as the index look-up reads.
TEST(RecordedRunSettings, IndexForecastVectorsKeepTheirLastRate) {
  OpenedDeal d;
  ASSERT_NE(d.h, nullptr);
  OCMO *h = d.h;
  OCMO_INDEX_FCAST *saved = h->ocmo_index_fcastp;
  double rates[3] = {0.0, 5.5, 6.25};
  long dates[3] = {0, 20240201, 20240301};
  OCMO_INDEX_FCAST fc{};
  fc.inf_index_fcast_method = 2;
  fc.inf_nindex_rates = 2;
  fc.inf_vindex_rates = rates;
  fc.inf_vindex_dates = dates;
  h->ocmo_index_fcastp = &fc;
  const std::vector<std::string> lines = recorded(h, ISR_CALL_SET_INDEX_FORECAST);
  h->ocmo_index_fcastp = saved;
  const std::string prefix = "ocmop->ocmo_index_fcastp->";
  ASSERT_NE(find_path(lines, prefix + "inf_vindex_rates"), nullptr);
  EXPECT_EQ(*find_path(lines, prefix + "inf_vindex_rates"),
            prefix + "inf_vindex_rates=0.000000|5.500000|6.250000");
  ASSERT_NE(find_path(lines, prefix + "inf_vindex_dates"), nullptr);
  EXPECT_EQ(*find_path(lines, prefix + "inf_vindex_dates"),
            prefix + "inf_vindex_dates=0|20240201|20240301");
}

// Each rate modification is written under the same paths, one after the other; a played line
// goes into every element, so the last one written is what every element keeps.
TEST(RecordedRunSettings, RateModificationWalk) {
  OpenedDeal d;
  ASSERT_NE(d.h, nullptr);
  OCMO *h = d.h;
  WithOptionalRecords optional(h);
  double rates[2] = {0.0, 1.5};
  optional.mods[0] = {1, 2, 3, 1, rates};
  optional.mods[1] = {4, 5, 6, 0, nullptr};
  std::vector<std::string> walk;
  for (const std::string &l : recorded(h, ISR_CALL_CASHFLOWS))
    if (l.find("[ith_element]") != std::string::npos) walk.push_back(l.substr(l.find("->", 8) + 2));
  EXPECT_EQ(walk, (std::vector<std::string>{"cfaratemod_applyto=1", "cfaratemod_method=2",
                                            "cfaratemod_ratebasis=3", "cfaratemod_nrate=1",
                                            "cfaratemod_vrate=0.000000|1.500000",
                                            "cfaratemod_applyto=4", "cfaratemod_method=5",
                                            "cfaratemod_ratebasis=6", "cfaratemod_nrate=0"}));
  play(h, nullptr, "ocmop->ocmo_cfassum.cfa_v_addl_ratemodp[ith_element]->cfaratemod_method", "9");
  EXPECT_EQ(optional.mods[0].cfaratemod_method, 9);
  EXPECT_EQ(optional.mods[1].cfaratemod_method, 9);
}

// A player's set mode releases only what it stored: the caller's vector in the field is
// replaced but left alone, the player's own is released when replaced again or when the player
// lets the handle go, even after the engine put another vector into the field.
TEST(RecordedRunSettings, PlayerReleasesOnlyItsOwnValues) {
  OpenedDeal d;
  ASSERT_NE(d.h, nullptr);
  OCMO *h = d.h;
  isr_play_ctx ctx;
  double callers[3] = {0.0, 7.0, 8.0};
  h->ocmo_cfassum.cfa_n_speeds = 1;
  h->ocmo_cfassum.cfa_vspeeds = callers;
  play(h, &ctx, "ocmop->ocmo_cfassum.cfa_vspeeds", "0|6");
  ASSERT_NE(h->ocmo_cfassum.cfa_vspeeds, callers);
  EXPECT_EQ(h->ocmo_cfassum.cfa_vspeeds[1], 6.0);
  EXPECT_EQ(callers[1], 7.0);
  EXPECT_EQ(ctx.played.size(), 1u);
  play(h, &ctx, "ocmop->ocmo_cfassum.cfa_vspeeds", "0|5");
  EXPECT_EQ(ctx.played.size(), 1u) << "the replaced vector of the player's is released";
  play(h, &ctx, "ocmop->ocmo_calc_disc_margin_index_subname", "a~b");
  EXPECT_EQ(ctx.played.size(), 2u);
  h->ocmo_cfassum.cfa_vspeeds = callers; // as a run stores the caller's speeds
  isr_release_played(&ctx, h);
  EXPECT_TRUE(ctx.played.empty());
  EXPECT_EQ(h->ocmo_cfassum.cfa_vspeeds, callers);
  EXPECT_EQ(h->ocmo_calc_disc_margin_index_subname, nullptr);
  h->ocmo_cfassum.cfa_vspeeds = nullptr;
  h->ocmo_cfassum.cfa_n_speeds = 0;
}

} // namespace
