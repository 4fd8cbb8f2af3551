// Historical index values for callers, on the floating fixture deal (A pays one-month LIBOR) with
// an index file written by the test: LIBOR_1MO from October 2023 to January 2024, its first
// column for the index's own sub-series and a second for the sub-series "X". Every value below
// is the file's value of the month before the date asked (the deal's IDX_DEAL_OFFSET is 1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/handle/float_deal.h"
#include "api/handle/open_fixture.h"
#include "api/ocmo_queries.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kLibor1mo = 0;

const char kRates[] = "! one-month LIBOR for the floating fixture\n"
                      "DATE      LIBOR_1MO LIBOR_1MO\n"
                      "SUBNAME   *         X\n"
                      "SUBTYPE   NONAME    X\n"
                      "20231001  5.10      4.10\n"
                      "20231101  5.20      4.20\n"
                      "20231201  5.15      4.15\n"
                      "20240101  5.30      4.30\n";

// FLOATRUN opened without a caller's index function, reading the whole file above from a
// directory of its own.
struct HistoryDeal {
  OpenSlots slots;
  fs::path dir = fs::temp_directory_path() / ("idx_val_" + std::to_string(::getpid()));
  OCMOMISC settings = quiet_settings();
  std::string dir_text = dir.string(), file = "RATES";
  OCMO *h = nullptr;

  HistoryDeal() {
    fs::create_directories(dir);
    for (const char *name : {"RATES.IDX", "rates.idx"}) std::ofstream(dir / name) << kRates;
    settings.ocmomisc_idx_directory = dir_text.data();
    settings.ocmomisc_idx_filename = file.data();
    settings.ocmomisc_read_whole_idx_file = 1;
    h = open_fixture(&settings, "FLOATRUN");
    if (h) h->ocmo_return_if_error = 1;
  }
  ~HistoryDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
    fs::remove_all(dir);
  }
  HistoryDeal(const HistoryDeal &) = delete;
  HistoryDeal &operator=(const HistoryDeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  cmo_vindex_info &libor() const { return *deal()->vindex_info[kLibor1mo]; }
};

const std::string k30(30, 'Q');
const std::string k29(29, 'Q');

// Months, sub-names and the strict switch, each against the file by hand.
TEST(GetIdxVal, ValuesAndCodesThroughThePublicCall) {
  HistoryDeal d;
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ASSERT_EQ(d.deal()->clock.dci.dci_idx_deal_offset, 1);
  struct Case {
    int32_t index;
    const char *subname;
    int32_t date, strict;
    double expected;
    const char *why;
  } cases[] = {
      {kLibor1mo, nullptr, 20231101, 0, 5.10, "the month before: October"},
      {kLibor1mo, nullptr, 20231215, 0, 5.20, "any day reads the month before its own"},
      {kLibor1mo, nullptr, 20240229, 0, 5.30, "the last month of the history"},
      {kLibor1mo, nullptr, 20231031, 0, -1005.0, "September is before the history"},
      {kLibor1mo, nullptr, 20240301, 0, -1006.0, "February is after it"},
      {kLibor1mo, "x", 20240115, 0, 4.15, "sub-names are compared in upper case"},
      {kLibor1mo, "X", 20240115, 1, 4.15, "strict: a sub-series with a history of its own"},
      {kLibor1mo, "NOSUCH", 20240115, 0, 5.15, "unknown: the index's first sub-series"},
      {kLibor1mo, k29.c_str(), 20240115, 0, 5.15, "29 characters are looked up"},
      {kLibor1mo, k30.c_str(), 20240115, 0, -1003.0, "30 characters are refused"},
      {kLibor1mo, "NOSUCH", 20240115, 1, -1003.0, "strict: unknown"},
      {kLibor1mo, nullptr, 20240115, 1, -1003.0, "strict: no sub-name"},
      {kLibor1mo, "rdelay", 20240115, 1, -1004.0, "strict: a derived sub-series"},
      {kLibor1mo, "rdelay", 20240115, 0, 5.15, "the coupon's own sub-series"},
      {-1, nullptr, 20240115, 0, -1001.0, "negative number"},
      {CMO_ABS_MAX_INDEX, nullptr, 20240115, 0, -1001.0, "beyond every index"},
      {5, nullptr, 20240115, 0, -1002.0, "CMT_1YR: no column, no sub-series"},
      {22, nullptr, 20240115, 0, -1002.0, "MISC_1"},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, c.index, c.subname, c.date, c.strict), c.expected)
        << c.why;
}

// The deal's IDX_DEAL_OFFSET moves the date back: an offset of 0 reads the date's own month.
TEST(GetIdxVal, IndexMonthOffset) {
  HistoryDeal d;
  ASSERT_NE(d.h, nullptr);
  int32_t &offset = d.deal()->clock.dci.dci_idx_deal_offset;
  offset = 0;
  EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, kLibor1mo, nullptr, 20231215, 0), 5.15);
  EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, kLibor1mo, nullptr, 20231001, 0), 5.10);
  offset = 2;
  EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, kLibor1mo, nullptr, 20231215, 0), 5.10);
  offset = 1;
}

// Without a history expected from the index file, the use marks of the first sub-series (the
// coupon's RDELAY) decide: only an index used through child deals alone (bits 8, 16, 64, none of
// 1, 2, 4) may be read.
TEST(GetIdxVal, UseMarksOfAnIndexWithoutExpectedHistory) {
  HistoryDeal d;
  ASSERT_NE(d.h, nullptr);
  cmo_vindex_info &rec = d.libor();
  cmihist &first = *rec.use.cmi_histp;
  const uint8_t expected = rec.cmi_hist_expected, marks = first.cmihist_referenced_by_flag;
  rec.cmi_hist_expected = 0;
  struct Case {
    uint8_t marks;
    bool readable;
  } cases[] = {{CMI_USE_CHILD, true},
               {CMI_USE_CHILD_COLLAT | CMI_USE_PREPAY, true},
               {CMI_USE_CHILD_PREPAY, true},
               {CMI_USE_COUPON, false},
               {CMI_USE_CHILD | CMI_USE_DEAL, false},
               {CMI_USE_CHILD_COLLAT | CMI_USE_COLLAT, false},
               {CMI_USE_PREPAY, false},
               {0, false}};
  for (const Case &c : cases) {
    first.cmihist_referenced_by_flag = c.marks;
    EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, kLibor1mo, "RDELAY", 20231215, 0),
                     c.readable ? 5.20 : -1002.0)
        << int(c.marks);
  }
  first.cmihist_referenced_by_flag = CMI_USE_COUPON;
  d.deal()->cmo_accept_extended_index_list = 1;
  EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, kLibor1mo, "RDELAY", 20231215, 0), 5.20)
      << "a deal that accepts every index";
  d.deal()->cmo_accept_extended_index_list = 0;
  first.cmihist_referenced_by_flag = marks;
  rec.cmi_hist_expected = expected;
}

// A deal whose index values come from the caller's function keeps no history: every index gives
// -1002, and the call does not fail.
TEST(GetIdxVal, NoHistoryKept) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, d.libor(), nullptr, 20240115, 0), -1002.0);
  EXPECT_EQ(d.last_error(), "");
}

// An outsourced handle cannot give index history: the call is refused with its error value.
TEST(GetIdxVal, RefusedOnAnOutsourcedHandle) {
  HistoryDeal d;
  ASSERT_NE(d.h, nullptr);
  OUTSRC_FCNS table{};
  d.h->ocmo_outsrc = 1;
  d.h->ocmo_outsrc_fcns = &table;
  EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, kLibor1mo, nullptr, 20231215, 0), 0.0);
  EXPECT_EQ(handle_last_error(d.h),
            "OUTSRC_FCNS: this Orvex function (ocmo_get_idx_val) is presently not outsourced");
  d.h->ocmo_outsrc = 0;
  d.h->ocmo_outsrc_fcns = nullptr;
  EXPECT_DOUBLE_EQ(ocmo_get_idx_val(d.h, kLibor1mo, nullptr, 20231215, 0), 5.20);
}

} // namespace
