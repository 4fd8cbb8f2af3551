// Index sub-series: registration, renaming of the placeholder, proxies, per-bond forecast names,
// name limits and the look-ups.
#include "deal/runstate/index_subnames.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/runstate/run_fixture.h"
#include "support/taking_trap.h"

namespace {

struct IndexSubnames : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    ASSERT_GT(deal->cmo_nindex_info, 5);
  }
  cmi_use &use(int32_t i) { return deal->vindex_info[i]->use; }
  cmihist *reg(int32_t i, const char *name, uint8_t bits, const char *item = nullptr) {
    cmihist *h = nullptr;
    EXPECT_EQ(d.run([&] { cm_set_index_used2(deal, i, name, item, bits, &h); }), 0) << d.msg();
    return h;
  }
};

TEST_F(IndexSubnames, PlaceholderTakesTheFirstName) {
  deal->index_forecast_resolution = 1;
  cmihist *h = reg(1, nullptr, CMI_USE_DEAL);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->cmihist_name, "NONAME");
  EXPECT_EQ(h->cmihist_no, 1);
  EXPECT_EQ(h->cmihist_needs_hist, 0);
  EXPECT_EQ(deal->run.deal_uses_indexes, 1);
  cmihist *named = reg(1, "1M", CMI_USE_DEAL);
  EXPECT_EQ(named, h) << "the placeholder is reused";
  EXPECT_STREQ(h->cmihist_name, "1M");
  EXPECT_EQ(h->cmihist_no, 1);
  ASSERT_NE(use(1).cmi_fcastp, nullptr);
  EXPECT_STREQ(use(1).cmi_fcastp->cmifcast_name, "1M") << "its forecast follows";
  EXPECT_EQ(reg(1, nullptr, CMI_USE_DEAL), h) << "no name: the first sub-series, nothing new";
  EXPECT_EQ(use(1).cmi_nhist, 1);

  reg(2, nullptr, CMI_USE_DEAL);
  cmihist *child = reg(2, "1M", CMI_USE_CHILD);
  EXPECT_EQ(child->cmihist_no, 2) << "a child-deal use keeps the placeholder";
  EXPECT_STREQ(use(2).cmi_histp->cmihist_name, "1M") << "sorted by name";
  EXPECT_STREQ(use(2).cmi_histp->cmihist_next->cmihist_name, "NONAME");
}

TEST_F(IndexSubnames, ProxiesAndTheirLoops) {
  int32_t proxy_of_3 = 4;
  use(3).cmi_proxyp = &proxy_of_3;
  reg(3, "X", CMI_USE_COUPON);
  EXPECT_EQ(use(4).cmi_used, 2) << "marked only as a proxy";
  EXPECT_STREQ(use(4).cmi_histp->cmihist_name, "IAC");
  EXPECT_EQ(use(4).cmi_referenced_by_flag, CMI_USE_COUPON);
  reg(4, "Y", CMI_USE_DEAL);
  EXPECT_EQ(use(4).cmi_used, 1);
  reg(3, "PROXY", CMI_USE_DEAL);
  EXPECT_EQ(use(3).cmi_used, 1) << "PROXY sets 2 only on an unused index";

  int32_t back_to_3 = 3;
  use(4).cmi_proxyp = &back_to_3;
  EXPECT_NE(d.run([&] { cm_set_index_used2(deal, 3, "X", nullptr, CMI_USE_DEAL, nullptr); }), 0);
  EXPECT_NE(d.msg().find("PROXY chain of index"), std::string::npos) << d.msg();
  use(3).cmi_proxyp = use(4).cmi_proxyp = nullptr;
}

TEST_F(IndexSubnames, PerBondForecastNames) {
  deal->index_forecast_resolution = 2;
  deal->deal_name = "D";
  struct Case {
    const char *item, *expected;
  } cases[] = {{"A1", "D:A1"}, {"X:B2", "X:B2"}, {"IAC", "IAC"}, {"LOOKBK", "LOOKBK"},
               {"LOOKB", "D:LOOKB"}};
  for (const Case &c : cases) {
    reg(5, "S", CMI_USE_DEAL, c.item);
    EXPECT_NE(cm_subname_to_cmifcast(deal, 5, c.expected), nullptr) << c.item;
  }
  EXPECT_EQ(cm_subname_to_cmifcast(deal, 5, nullptr), nullptr);
}

TEST_F(IndexSubnames, NameLengthLimit) {
  const std::string ok(29, 'A'), too_long(30, 'B');
  EXPECT_NE(reg(1, ok.c_str(), CMI_USE_DEAL), nullptr);
  EXPECT_NE(d.run([&] { cm_set_index_used2(deal, 1, too_long.c_str(), nullptr, 2, nullptr); }), 0);
  EXPECT_NE(d.msg().find("has 30 characters and exceeds memory allocated for it "
                         "(OCMO_MAX_INDEXSUBNAME_CHARS = 29)"),
            std::string::npos)
      << d.msg();
  EXPECT_NE(d.run([&] { cm_set_index_used2(deal, -1, "A", nullptr, 2, nullptr); }), 0);
  EXPECT_NE(d.msg().find("CM_SET_INDEX_USED: bad index# (-1)"), std::string::npos) << d.msg();
}

// A too-long name is a fatal error raised before anything is stored; an error trap that takes it
// must not make the registration copy the name into the 30-byte name fields (a new sub-series,
// the renamed placeholder with its forecasts, a per-bond forecast name).
TEST_F(IndexSubnames, TooLongNameTakenByATrapStoresNothing) {
  const std::string too_long(200, 'L');
  deal->deal_name = "D";
  struct Case {
    const char *why;
    int32_t index;
    int32_t resolution;
    const char *subname, *item;
  } cases[] = {
      {"a new sub-series", 1, 0, too_long.c_str(), nullptr},
      {"the placeholder renamed, its forecast too", 2, 1, too_long.c_str(), nullptr},
      {"a per-bond forecast name", 3, 2, "1M", too_long.c_str()},
  };
  deal->index_forecast_resolution = 1;
  reg(2, nullptr, CMI_USE_DEAL); // the placeholder with its forecast
  deal->index_forecast_resolution = 2;
  reg(3, "1M", CMI_USE_DEAL); // the sub-series whose per-bond forecast is asked for below
  for (const Case &c : cases) {
    deal->index_forecast_resolution = c.resolution;
    const int32_t nhist = use(c.index).cmi_nhist;
    TakingTrap trap(deal);
    cmo_vindex_info *rec = nullptr;
    ASSERT_EQ(d.run([&] { rec = cm_set_index_used2(deal, c.index, c.subname, c.item, 2, nullptr); }),
              0)
        << c.why;
    EXPECT_TRUE(trap.took("exceeds memory allocated for it")) << c.why;
    if (!c.item) {
      EXPECT_EQ(rec, nullptr) << c.why << ": refused";
    }
    EXPECT_EQ(use(c.index).cmi_nhist, nhist) << c.why << ": no sub-series made";
    for (cmihist *h = use(c.index).cmi_histp; h; h = h->cmihist_next)
      EXPECT_EQ(std::string(h->cmihist_name).find('L'), std::string::npos) << c.why;
    for (cmifcast *f = use(c.index).cmi_fcastp; f; f = f->cmifcast_next)
      EXPECT_EQ(std::string(f->cmifcast_name).find('L'), std::string::npos) << c.why;
  }
  EXPECT_STREQ(use(2).cmi_histp->cmihist_name, "NONAME") << "the placeholder keeps its name";
}

TEST_F(IndexSubnames, LookUps) {
  reg(1, "1M", CMI_USE_DEAL);
  reg(1, "3M", CMI_USE_DEAL);
  EXPECT_STREQ(cm_subname_to_cmihist(deal, 1, "3M")->cmihist_name, "3M");
  EXPECT_STREQ(cm_subname_to_cmihist(deal, 1, nullptr)->cmihist_name, "1M");
  deal->run.cur_eval_item = "A1";
  EXPECT_STREQ(cm_subname_to_cmihist(deal, 1, "6M")->cmihist_name, "1M")
      << "unknown name while a coupon is evaluated: the default";
  deal->run.cur_eval_item = nullptr;
  d.deal->errp->errchk_level = 12;
  use(1).cmi_used_after_parse = 0; // as if first used while the deal file was read
  deal->open_mode = 1;             // a seasoned mode: the check is made
  cmihist *none = reinterpret_cast<cmihist *>(1);
  EXPECT_NE(d.run([&] { none = cm_subname_to_cmihist(deal, 1, "6M"); }), 0);
  EXPECT_NE(d.msg().find("required but not set.If"), std::string::npos) << d.msg();
  d.deal->errp->errchk_level = 0;
  EXPECT_EQ(cm_subname_to_cmihist(deal, 1, "6M"), nullptr) << "below level 12: no report";
  EXPECT_EQ(cmo_index_no_to_subname(deal, 1, 7), nullptr);
  EXPECT_STREQ(cmo_index_no_to_subname(deal, 1, 2), "3M");
  EXPECT_EQ(cmo_index_has_subname(deal, 1, nullptr), 1);
  EXPECT_EQ(cmo_index_has_subname(deal, 2, nullptr), 0);

  deal->rec_file_kind = CMO_PARSE_UPDATE_FILE;
  deal->clock.cdu_date = 20200101;
  deal->clock.latest_cdu_date = 20200301;
  EXPECT_EQ(reg(1, "9M", CMI_USE_DEAL), nullptr) << "an older update file creates nothing";
  EXPECT_EQ(cmo_index_subname_to_no(deal, 1, "9M"), 0);
  deal->rec_file_kind = CMO_PARSED;
}

} // namespace

// The missing-history check is graded at 12 and passes over the deals opened in a pricing mode
// (0 new, 5 seasoned schedule), which run from their own dates and need no index history.
TEST_F(IndexSubnames, MissingHistoryCheckPassesOverPricingModes) {
  cm_thread_get_cmoerrp(deal)->errchk_level = 12;
  reg(1, "1M", CMI_USE_DEAL);
  use(1).cmi_used_after_parse = 0; // as if first used while the deal file was read
  const struct {
    uint8_t mode;
    bool reported;
  } cases[] = {{0, false}, {5, false}, {1, true}, {2, true}};
  for (const auto &c : cases) {
    deal->open_mode = c.mode;
    TakingTrap trap(deal, true);
    d.run([&] { cm_subname_to_cmihist_errdie(deal, 1, "history missing"); });
    EXPECT_EQ(trap.took("history missing"), c.reported) << "open mode " << int(c.mode);
  }
}

// An index first used once the deal is parsed takes its value from cell 0 of its forecast; one
// registered while a deal record is read, or used before, keeps reading its cells by period.
TEST_F(IndexSubnames, CellZeroServesAnIndexFirstUsedAfterParsing) {
  const struct {
    const char *what;
    const char *file; // the record being read; NULL none
    uint8_t kind;
    bool used_before;
    uint8_t expected;
  } cases[] = {
      {"no record read", nullptr, CMO_PARSED, false, 1},
      {"the parse over", "deal.cdi", CMO_PARSED, false, 1},
      {"a deal-file record", "deal.cdi", CMO_PARSE_DEAL_FILE, false, 0},
      {"an update-file record", "deal.cdu", CMO_PARSE_UPDATE_FILE, false, 0},
      {"used before", nullptr, CMO_PARSED, true, 0},
  };
  int32_t i = 1;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    cmo_vindex_info *rec = deal->vindex_info[i];
    rec->fc.ix_use_vindex0 = 0;
    if (c.used_before) rec->use.cmi_used = 1;
    deal->rec_fname = c.file;
    deal->rec_file_kind = c.kind;
    reg(i, nullptr, CMI_USE_COUPON);
    EXPECT_EQ(rec->fc.ix_use_vindex0, c.expected);
    reg(i, "1M", CMI_USE_COUPON);
    EXPECT_EQ(rec->fc.ix_use_vindex0, c.expected) << "a later registration changes nothing";
    ++i;
  }
  deal->rec_fname = nullptr;
}
