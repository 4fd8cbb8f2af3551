// The IDX index-rate file of a deal: its name by the deal's category, agency series, asset type
// and name prefix, and its read into the sub-series histories of the floating fixture deal, which
// then opens and runs without a caller's index function.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/record/teardown.h"
#include "deal/runstate/index_subnames.h"
#include "parser/reference/idx_file_name.h"
#include "payment/interest/index_values.h"

namespace {

namespace fs = std::filesystem;

// ---- The file name ----

struct NameCase {
  const char *deal_name;
  uint8_t category; // position in the deal category list
  uint8_t agency_series;
  int32_t first_asset; // position in the asset-type list; -1 none declared
  const char *expected;
};

constexpr uint8_t kAgency = 0, kPrivate = 1, kWl = 2, kSwap = 4, kBond = 5, kDebenture = 6;

TEST(IdxFileName, DefaultNameByCategorySeriesAssetAndPrefix) {
  const NameCase cases[] = {
      {"SWAPDEAL", kSwap, 1, -1, "SWAPDEAL"},   // the deal's own name, before the agency rules
      {"Debx1", kDebenture, 0, -1, "Debx1"},    // unchanged, letter case kept
      {"FHL123", kAgency, 1, -1, "FHL"},
      {"FHL1234", kWl, 2, 0, "FHL"},            // the agency rules win over the tables
      {"FHLG123", kPrivate, 3, -1, "FHLG"},
      {"sasi2004", kWl, 0, 0, "PHM"},           // compared upper-cased
      {"SASI2004", kPrivate, 0, -1, "POR"},     // the whole-loan table needs a WL deal
      {"NMB01", kWl, 0, 0, "PHM"},
      {"RFC01", kWl, 0, 0, "RFC"},
      {"INM01", kWl, 0, 0, "CWF"},
      {"GEC01", kWl, 0, 0, "GEC"},
      {"CMF01", kWl, 0, 0, "CMF"},
      {"PNC01", kWl, 0, 0, "SMS"},
      {"SMA01", kWl, 0, 0, "RYL"},
      {"CMC01", kWl, 0, 0, "CAP"},
      {"XYZ01", kWl, 0, 0, "POR"},
      {"GNM2001", kWl, 0, 3, "GNM"},            // a WL deal whose first asset is not WL
      {"FNM2001", kWl, 0, -1, "FNM"},           // a WL deal without asset types
      {"MLMH01", kWl, 0, -1, "GTMH"},
      {"GTMH01", kBond, 0, -1, "GTMH"},
      {"PHM01", kAgency, 0, -1, "POR"},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.deal_name);
    cmop deal = cmo_allocate_cmop();
    deal->deal_name = c.deal_name;
    deal->deal_category = c.category;
    deal->hdr.agency_series = c.agency_series;
    if (c.first_asset >= 0) deal->hdr.asset_types = {c.first_asset, 1};
    EXPECT_EQ(cm_default_idx_fn(deal), c.expected);
    EXPECT_EQ(cm_get_idx_fn(deal), c.expected);
    cmo_ifini(&deal);
  }
}

TEST(IdxFileName, SettingOverridesTheDefineNameAndDirectoryMovesTheFile) {
  cmop deal = cmo_allocate_cmop();
  deal->deal_name = "GNM2001";
  deal->define.idxfile_name = "Family";
  EXPECT_EQ(cm_get_idx_fn(deal), "Family");
  deal->idx_filename = cmo_copy_text(deal, "CALLER");
  EXPECT_EQ(cm_get_idx_fn(deal), "CALLER");
  deal->cdu_dir = cmo_copy_text(deal, "/cdu/");
  EXPECT_NE(cm_idx_file_path(deal).find("/cdu/"), std::string::npos);
  deal->idx_directory = cmo_copy_text(deal, "/rates");
  const std::string path = cm_idx_file_path(deal);
  EXPECT_EQ(path.rfind("/rates/", 0), 0u) << path;
  EXPECT_NE(path.find(".IDX"), std::string::npos) << path;
  cmo_ifini(&deal);
}

// ---- The read ----

constexpr double kMissing = -1007.0;

// A column layout at 10-character positions: "DATE" then one name per column.
std::string row(const std::vector<std::string> &cells) {
  std::string line;
  for (const std::string &c : cells) {
    line += c;
    if (line.size() % 10) line.append(10 - line.size() % 10, ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The floating fixture deal opened without a caller's index function, its IDX file written by
// the test into a directory of its own (the settings name the directory and the file).
struct IdxDeal {
  OpenSlots slots;
  fs::path dir;
  QuietSettings settings;
  OCMO *h = nullptr;
  std::string dir_text, name_text = "RATES";

  explicit IdxDeal(const std::string &text, bool vindex0 = false, int32_t check_level = 0,
                   bool whole_file = false) {
    dir = fs::temp_directory_path() / ("idx_reader_" + std::to_string(::getpid()) + "_" +
                                       std::to_string(counter()++));
    fs::create_directories(dir);
    if (!text.empty())
      for (const char *name : {"RATES.IDX", "rates.idx"}) std::ofstream(dir / name) << text;
    dir_text = dir.string();
    settings.ocmomisc_idx_directory = dir_text.data();
    settings.ocmomisc_idx_filename = name_text.data();
    settings.ocmomisc_use_vindex0 = vindex0 ? 1 : 0;
    settings.ocmomisc_error_checking_level = check_level;
    settings.ocmomisc_read_whole_idx_file = whole_file ? 1 : 0;
    h = open_fixture(&settings, "FLOATRUN");
    if (h) h->ocmo_return_if_error = 1;
  }
  ~IdxDeal() {
    ocmo_free(&h);
    fs::remove_all(dir);
  }
  IdxDeal(const IdxDeal &) = delete;
  IdxDeal &operator=(const IdxDeal &) = delete;
  static int &counter() {
    static int n = 0;
    return n;
  }

  cmop deal() const { return h->ocmo_cmop; }
  std::string open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  const cmo_vindex_info *libor() const { return cm_get_cmip(deal(), 0); }
  const cmihist *series(const char *name, int32_t index = 0) const {
    for (const cmihist *s = cm_get_cmip(deal(), index)->use.cmi_histp; s; s = s->cmihist_next)
      if (std::string(s->cmihist_name) == name) return s;
    return nullptr;
  }
};

// LIBOR_1MO twice (the second column the "X" / 0DELAY sub-series), CMT_1YR, which the deal does
// not use; six months from October 2023, A's coupon reading the first column.
std::string rates_file(const std::vector<std::string> &extra_rows = {}) {
  std::string text = "! rates for the floating fixture\n";
  text += row({"DATE", "LIBOR_1MO", "LIBOR_1MO", "CMT_1YR"}) + "\n";
  text += row({"SUBNAME", "*", "X", "*"}) + "\n";
  text += row({"SUBTYPE", "NONAME", "0DELAY", "NONAME"}) + "\n";
  text += row({"20231001", "5.10", "5.00", "4.9"}) + "\n";
  text += row({"20231101", "5.20", "NA", "4.9"}) + "\n";
  text += row({"20231201", "0", "5.05", "4.9"}) + "\n";
  text += row({"20240101", "5.30", "5.06", "4.9"}) + "\n";
  for (const std::string &r : extra_rows) text += r + "\n";
  return text;
}

TEST(IdxFileRead, SubSeriesTakeTheirColumnsMonthByMonth) {
  IdxDeal d(rates_file());
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const cmo_clock &c = d.deal()->clock;
  EXPECT_EQ(c.idx_hist_state, 2);
  EXPECT_EQ(c.idx_hist_start_date, 20231001);
  EXPECT_EQ(c.idx_filled_to_date, 20240101);
  // The coupon's RDELAY sub-series is named by no SUBNAME or SUBTYPE word: it reads the index's
  // first column and leaves a note.
  const cmihist *rdelay = d.series("RDELAY");
  ASSERT_NE(rdelay, nullptr);
  EXPECT_EQ(rdelay->cmihist_idxfile_col, 0);
  EXPECT_EQ(rdelay->cmihist_first_date, 20231001);
  EXPECT_EQ(rdelay->cmihist_last_date, 20240101);
  ASSERT_GE(rdelay->cmihist_nvals, 4);
  const double want[] = {5.10, 5.20, 1e-20, 5.30}; // a written 0 is kept apart from no value
  for (int m = 0; m < 4; ++m) EXPECT_DOUBLE_EQ(rdelay->cmihist_vvals[m], want[m]) << m;
  ASSERT_NE(d.libor()->cmi_note, nullptr);
  EXPECT_STREQ(d.libor()->cmi_note,
               " For index LIBOR_1MO, RDELAY column in IDX file is missing. 1st column used");
}

TEST(IdxFileRead, WholeFileReadRegistersEveryColumnFirst) {
  constexpr int32_t kCmt1yr = 5;
  IdxDeal d(rates_file(), false, 0, true);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_NE(cm_get_cmip(d.deal(), kCmt1yr)->use.cmi_used, 0); // a column the deal did not use
  const cmihist *cmt = d.series("NONAME", kCmt1yr);
  ASSERT_NE(cmt, nullptr);
  EXPECT_DOUBLE_EQ(cmt->cmihist_vvals[3], 4.9);
  // The second LIBOR_1MO column feeds the sub-series its SUBNAME and SUBTYPE words name; its
  // missing month reads as no value.
  for (const char *name : {"X", "0DELAY"}) {
    SCOPED_TRACE(name);
    const cmihist *x = d.series(name);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->cmihist_idxfile_col, 1);
    EXPECT_DOUBLE_EQ(x->cmihist_vvals[0], 5.00);
    EXPECT_DOUBLE_EQ(x->cmihist_vvals[1], kMissing);
    EXPECT_DOUBLE_EQ(x->cmihist_vvals[2], 5.05);
  }
  EXPECT_EQ(d.deal()->clock.idx_hist_start_date, 20231001);
}

// A header word names its index by the environment's name or by an alternative name; a word
// that names no index leaves its column unread. The coupon's series reads the first column of
// LIBOR_1MO, whichever name the header gives it.
TEST(IdxFileRead, HeaderWordsNameTheirIndexByEitherName) {
  struct Case {
    std::vector<std::string> words;
    int32_t column;
    const char *reason;
  } cases[] = {
      {{"LIBOR_1MO"}, 0, "the environment's name"},
      {{"1MO_LIBOR"}, 0, "the alternative name of LIBOR_1MO"},
      {{"NO_INDEX", "LIBOR_1MO"}, 1, "a word that names no index is skipped"},
      {{"CMT_1YR", "1MO_LIBOR"}, 1, "an index the deal does not use is skipped"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> header = {"DATE"};
    header.insert(header.end(), c.words.begin(), c.words.end());
    std::string text = row(header) + "\n";
    for (const char *date : {"20231001", "20231101", "20231201"}) {
      std::vector<std::string> cells = {date};
      for (size_t k = 0; k < c.words.size(); ++k)
        cells.push_back(static_cast<int32_t>(k) == c.column ? "5.10" : "7.70");
      text += row(cells) + "\n";
    }
    IdxDeal d(text);
    ASSERT_NE(d.h, nullptr) << d.open_error();
    const cmihist *rdelay = d.series("RDELAY");
    ASSERT_NE(rdelay, nullptr);
    EXPECT_EQ(rdelay->cmihist_idxfile_col, c.column);
    ASSERT_GE(rdelay->cmihist_nvals, 1);
    EXPECT_DOUBLE_EQ(rdelay->cmihist_vvals[0], 5.10);
  }
}

TEST(IdxFileRead, HistoryValueOfAMonth) {
  IdxDeal d(rates_file());
  ASSERT_NE(d.h, nullptr) << d.open_error();
  struct {
    int32_t date;
    int32_t zero_after_end;
    double expected;
  } cases[] = {
      {20231001, 0, 5.10},
      {20231117, 0, 5.20},    // any day reads its month
      {20231215, 0, 1e-20},
      {20230915, 0, kMissing}, // before the history of a sub-series the deal uses itself
      {20240301, 0, 5.30},    // after the end: the last month
      {20240301, 1, 0.0},     // or 0.0 when asked
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(cmo_hist_idx_val(d.deal(), 0, "RDELAY", c.date, c.zero_after_end), c.expected)
        << c.date << " " << c.zero_after_end;
}

TEST(IdxFileRead, TrailingMissingMonthsCutTheFilledMonth) {
  IdxDeal d(rates_file({row({"20240201", "NA"}), row({"20240301", ""})}));
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const cmihist *rdelay = d.series("RDELAY");
  ASSERT_NE(rdelay, nullptr);
  EXPECT_DOUBLE_EQ(rdelay->cmihist_vvals[4], kMissing);
  EXPECT_DOUBLE_EQ(rdelay->cmihist_vvals[5], kMissing); // a blank field is no value too
  EXPECT_EQ(rdelay->cmihist_last_date, 20240101);
  EXPECT_EQ(d.deal()->clock.idx_filled_to_date, 20240101);
}

TEST(IdxFileRead, DealRunsOnItsHistoryWithoutTheCallersIndexFunction) {
  IdxDeal d(rates_file());
  ASSERT_NE(d.h, nullptr) << d.open_error();
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4);
}

struct ErrorCase {
  const char *what;
  std::string text;
  const char *message; // text the open's error message holds
  int32_t check_level = 0;
};

constexpr int32_t kSerious = 1;

TEST(IdxFileRead, BadFilesStopTheOpenWithTheirMessage) {
  const std::string header = row({"DATE", "LIBOR_1MO"}) + "\n";
  const ErrorCase cases[] = {
      {"missing file", "", "Can't find index rates reset file "},
      {"months out of order",
       header + row({"20231001", "5.1"}) + "\n" + row({"20231201", "5.2"}) + "\n",
       "IDX file dates out of order", kSerious},
      {"SUBNAME without SUBTYPE",
       header + row({"SUBNAME", "X"}) + "\n" + row({"20231001", "5.1"}) + "\n",
       "Expecting: \"SUBTYPE\""},
      {"no header", row({"20231001", "5.1"}) + "\n", "Expecting: \"DATE\""},
      {"header word of 21 characters", row({"DATE", "LIBOR_1MO_ABCDEFGHIJK"}) + "\n",
       "Exceeded maximum allowed word length"},
      {"single month", header + row({"20231001", "5.1"}) + "\n", "Empty column for LIBOR_1MO", kSerious},
      {"jump at the end",
       header + row({"20231001", "5.1"}) + "\n" + row({"20231101", "4.0"}) + "\n" +
           row({"20231201", "9.5"}) + "\n",
       "inconsistent last value 9.500000 vs previous value 4.000000", kSerious},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.what);
    IdxDeal d(c.text, false, c.check_level);
    EXPECT_EQ(d.h, nullptr);
    EXPECT_NE(d.open_error().find(c.message), std::string::npos) << d.open_error();
  }
}

TEST(IdxFileRead, QuietCasesOpen) {
  const std::string header = row({"DATE", "LIBOR_1MO"}) + "\n";
  // A difference of exactly 5.0 is no jump.
  IdxDeal five(header + row({"20231001", "5.1"}) + "\n" + row({"20231101", "4.0"}) + "\n" +
                   row({"20231201", "9.0"}) + "\n",
               false, kSerious);
  EXPECT_NE(five.h, nullptr) << five.open_error();
  // Without the file, a deal that accepts vindex0 opens with no history.
  IdxDeal none("", true);
  ASSERT_NE(none.h, nullptr) << none.open_error();
  EXPECT_EQ(none.deal()->clock.idx_hist_state, 1);
}

} // namespace
