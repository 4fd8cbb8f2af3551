// The index set-up with a test source standing in for the IDX file reader and the index values:
// the reader records the modes it is called in and may leave a loaded history behind, the
// value source answers 100 + the index number and records the need date it was asked at.
#include <gtest/gtest.h>

#include <vector>

#include "clock/balance_fixture.h"
#include "clock/index_setup.h"
#include "deal/record/deal_vectors.h"

namespace {

// What the test source saw and what it leaves behind.
struct IdxSource {
  std::vector<int32_t> modes;
  std::vector<int32_t> need_dates;
  int32_t filled_to = 0; // a mode 0 or 2 read loads history filled to this month
  int32_t latest = 0;
};
IdxSource &source() {
  static IdxSource s;
  return s;
}

void test_read(cmop deal, int32_t mode) {
  source().modes.push_back(mode);
  if (mode == CMO_IDX_READ_REGISTER) return;
  deal->clock.idx_hist_state = 2;
  deal->clock.idx_filled_to_date = source().filled_to;
  deal->clock.latest_idx_date = source().latest;
}
double test_value(cmop deal, int32_t index, const char *, const char *, blkp, int32_t) {
  source().need_dates.push_back(deal->clock.idx_need_date);
  return 100.0 + index;
}
const cmo_index_services kTestSource{&test_read, &test_value};

// A deal of three indexes (LIBOR_1, PRIME, CMT_10), none used yet, reading through the source.
struct IndexDeal : BalanceDeal {
  std::vector<cmo_vindex_info> recs = std::vector<cmo_vindex_info>(3);
  std::vector<cmo_vindex_info *> slots;
  IndexDeal() {
    source() = IdxSource{};
    const char *names[] = {"LIBOR_1", "PRIME", "CMT_10"};
    for (size_t k = 0; k < recs.size(); ++k) {
      recs[k].cmi_name = const_cast<char *>(names[k]);
      recs[k].cmi_init_value = CMO_NO_INIT_INDEX_VALUE;
      slots.push_back(&recs[k]);
    }
    deal.vindex_info = slots.data();
    deal.cmo_nindex_info = 2;
    deal.clock.idx_services = &kTestSource;
  }
  ~IndexDeal() {
    deal.vindex_info = nullptr;
    deal.cmo_nindex_info = 0;
  }
  void use(int32_t k, uint8_t kind) {
    recs[static_cast<size_t>(k)].use.cmi_used = 1;
    recs[static_cast<size_t>(k)].use.cmi_referenced_by_flag = kind;
  }
};

TEST(IndexSetup, HistoryStateAndReadModes) {
  struct Case {
    bool blocks_need, read_whole;
    uint8_t use_internal;
    int32_t use_kind; // index 1 used with this kind; 0 not used
    std::vector<int32_t> modes;
    uint8_t state_before_read; // what the set-up decided
    const char *why;
  } cases[] = {
      {false, false, 0, 0, {}, 0, "no history needed: no read"},
      {false, false, 0, 8, {}, 0, "an index used with kind 8 needs no history"},
      {true, false, 0, 0, {0}, 1, "the blocks need history: a normal read"},
      {false, false, 0, 2, {0}, 1, "an index used with kind 2"},
      {false, false, 0, 4 | 8, {0}, 1, "kind 4 among others"},
      {true, true, 0, 0, {1, 2}, 1, "whole file: registration, then the whole read"},
      {true, true, 1, 0, {0}, 1, "whole file but USE_INTERNAL_IDX_INFO: a normal read"},
      {false, true, 0, 0, {1, 2}, 0, "whole file asked for without a need"},
  };
  for (const Case &c : cases) {
    IndexDeal d;
    d.deal.blocks.cmo_needs_index_history = c.blocks_need;
    d.deal.read_whole_idx_file = c.read_whole;
    d.deal.define.use_internal_idx_info = c.use_internal;
    if (c.use_kind) d.use(1, static_cast<uint8_t>(c.use_kind));
    ASSERT_EQ(d.run([&] { cm_setup_idx_info(&d.deal); }), "") << c.why;
    EXPECT_EQ(source().modes, c.modes) << c.why;
    // A read in mode 0 or 2 loads the history (state 2); without a read the set-up's state stays.
    EXPECT_EQ(d.deal.clock.idx_hist_state, c.modes.empty() ? c.state_before_read : 2) << c.why;
    const bool expected = c.use_kind && (c.use_kind & 7);
    EXPECT_EQ(d.recs[1].cmi_hist_expected, expected ? 1 : 0) << c.why;
    EXPECT_EQ(d.recs[0].cmi_hist_expected, 0) << c.why << ": an unused index";
  }
}

TEST(IndexSetup, ReaderMissingIsNotSupported) {
  IndexDeal d;
  d.deal.clock.idx_services = nullptr;
  d.deal.blocks.cmo_needs_index_history = 1;
  EXPECT_NE(d.run([&] { cm_setup_idx_info(&d.deal); })
                .find("Function cm_pars_idx_file is not supported yet"),
            std::string::npos);
  EXPECT_EQ(d.deal.clock.idx_hist_state, 1);
}

// The first pay date 20240125 with IDX_DEAL_OFFSET 1 takes December 2023's index values: a new
// deal's history must reach 20231201 unless its indexes have initial values.
TEST(IndexSetup, NewDealHistoryMustReachTheIssue) {
  const std::string full = "Deal TESTDEAL: IDX file rates.idx has to be filled up to deal issue "
                           "date.  For DEAL_NEW mode need INITIAL INDEX for LIBOR_1, CMT_10 in "
                           "topmost deal TESTDEAL ";
  struct Case {
    uint8_t newdeal_mode;
    int32_t filled_to;
    bool libor_has_init, cmt_unknown;
    std::string message;
    const char *why;
  } cases[] = {
      {1, 20231101, false, false, full, "filled to the month before"},
      {1, 20231201, false, false, "", "filled to the issue month"},
      {0, 20231101, false, false, "", "a seasoned deal"},
      {2, 20231101, true, false,
       "Deal TESTDEAL: IDX file rates.idx has to be filled up to deal issue date.  For DEAL_NEW "
       "mode need INITIAL INDEX for CMT_10 in topmost deal TESTDEAL ",
       "LIBOR_1 has an initial value"},
      {1, 20231101, false, true,
       "Deal TESTDEAL: IDX file rates.idx has to be filled up to deal issue date.  For DEAL_NEW "
       "mode need INITIAL INDEX for LIBOR_1, CMT_10 and INITIAL INDEX UNKNOWN in topmost deal "
       "TESTDEAL ",
       "CMT_10 asked for UNKNOWN's value"},
  };
  for (const Case &c : cases) {
    IndexDeal d;
    char name[] = "rates.idx";
    d.deal.idx_filename = name;
    d.deal.clock.newdeal_idx_mode = c.newdeal_mode;
    d.use(0, 1);
    d.use(2, 2);
    d.use(1, 32); // only referenced: needs no initial value
    if (c.libor_has_init) d.recs[0].cmi_init_value = 4.5;
    d.recs[2].cmi_inherit_requested = c.cmt_unknown;
    source().filled_to = c.filled_to;
    EXPECT_EQ(d.run([&] { cm_setup_idx_info(&d.deal); }), c.message) << c.why;
    d.deal.idx_filename = nullptr;
  }
}

// The test source loads history to June 2024 with March 2024 the latest month: on the monthly
// clock paying from 20240125, March's index values are those of the April 2024 payment, period 4.
TEST(IndexSetup, IndexPeriodsFromTheSource) {
  IndexDeal d;
  d.deal.blocks.cmo_needs_index_history = 1;
  source().filled_to = 20240601;
  source().latest = 20240301;
  d.deal.clock.startper = 3;
  ASSERT_EQ(d.run([&] {
    cm_setup_idx_info(&d.deal);
    cm_set_indexper_to_startper(&d.deal);
    cm_latest_idx_date_to_startindexper(&d.deal);
  }), "");
  EXPECT_EQ(d.deal.clock.indexper, 3);
  EXPECT_EQ(d.deal.clock.latest_idx_curper, 4);
  EXPECT_EQ(d.deal.clock.idx_hist_months_ahead, 3) << "April, May and June beyond March";

  source().filled_to = 20240201;
  cm_setup_idx_info(&d.deal);
  cm_latest_idx_date_to_startindexper(&d.deal);
  EXPECT_EQ(d.deal.clock.idx_hist_months_ahead, 0) << "history filled short of the latest month";

  source().latest = 0;
  cm_setup_idx_info(&d.deal);
  cm_latest_idx_date_to_startindexper(&d.deal);
  EXPECT_EQ(d.deal.clock.latest_idx_curper, 0) << "no latest month";
}

TEST(IndexSetup, CurrentIndexValues) {
  IndexDeal d;
  d.use(0, 1);
  d.use(2, 4);
  d.deal.curper = 3;
  d.deal.curdate = 20240325;
  d.deal.clock.idx_need_date = 20200101;
  ASSERT_EQ(d.run([&] { cmo_fill_cmih_vals(&d.deal); }), "");
  EXPECT_EQ(d.deal.clock.cmih_vals, (std::vector<double>{100.0, 0.0, 102.0}));
  EXPECT_EQ(source().need_dates, (std::vector<int32_t>{20240225, 20240225}))
      << "the current date moved back by IDX_DEAL_OFFSET";
  EXPECT_EQ(d.deal.clock.idx_need_date, 20200101) << "the need date is put back";
  EXPECT_EQ(d.deal.clock.idx_curper, CMO_IDX_CURPER_DERIVE);

  d.deal.clock.idx_services = nullptr;
  EXPECT_NE(d.run([&] { cmo_fill_cmih_vals(&d.deal); })
                .find("Function cm_get_index_val2 is not supported yet"),
            std::string::npos);
}

} // namespace
