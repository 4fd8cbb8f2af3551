// Index history from the INTERNAL_IDX_INFO sections of a deal's update files: the floating
// fixture deal declaring DEFINE IDXFILE USE_INTERNAL_IDX_INFO, with two update files whose
// sections overlap, and the same deal without update files, whose history is its initial index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "api/handle/open_fixture.h"
#include "deal/record/deal.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "parser/reference/internal_idx_info.h"
#include "payment/interest/index_values.h"

namespace {

constexpr double kMissing = -1007.0;
const std::string kDir = std::string(OCMO_TEST_DATA) + "/parser/reference/internal_idx";
const std::string kDirs = kDir + " " + kDir;

namespace fs = std::filesystem;

struct InternalDeal {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;
  // Opened at 30 March 2024 in mode 1 (the latest update file), with two months of update-file
  // history, so that the February file is read after March's.
  explicit InternalDeal(const char *name, const std::string &dirs = kDirs, int32_t level = 0) {
    settings.ocmomisc_use_hist = 2;
    settings.ocmomisc_error_checking_level = level;
    h = ocmo_deal(&settings, dirs.c_str(), name, 1, 20240330, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~InternalDeal() {
    ocmo_free(&h);
  }
  InternalDeal(const InternalDeal &) = delete;
  InternalDeal &operator=(const InternalDeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  std::string open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  const cmihist *series(const char *name) const {
    for (const cmihist *s = cm_get_cmip(deal(), 0)->use.cmi_histp; s; s = s->cmihist_next)
      if (std::string(s->cmihist_name) == name) return s;
    return nullptr;
  }
};

// March's file (parsed first) gives January to March, its January "NA"; February's, parsed
// next, starts two months earlier: the history moves back to November, and of its values only
// those of months March's file left missing or empty are taken. The lines name "NONAME", which
// the deal does not use: they fill the index's first sub-series, the coupon's RDELAY.
TEST(InternalIdxInfo, SectionsOfTheUpdateFilesMakeTheHistoryReadByDate) {
  InternalDeal d("INTIDX");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_EQ(d.series("NONAME"), nullptr);
  const cmihist *h = d.series("RDELAY");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(cmih_source(h), 2);
  EXPECT_EQ(h->cmihist_source, CMIHIST_SOURCE_INTERNAL) << "a child's history sets it aside";
  EXPECT_EQ(h->cmihist_first_date, 20231101);
  EXPECT_EQ(h->cmihist_last_date, 20240301);
  EXPECT_EQ(d.deal()->define.use_internal_idx_info, 2);
  const cmo_clock &c = d.deal()->clock;
  EXPECT_EQ(c.idx_hist_state, 2);
  EXPECT_EQ(c.idx_hist_start_date, 20231101);
  EXPECT_EQ(c.idx_filled_to_date, 20240301);
  const struct {
    int32_t date;
    double expected;
  } cases[] = {
      {20231101, 2.6},
      {20231215, 1e-20}, // a written 0 is kept apart from no value
      {20240101, 2.8},   // March's "NA" filled by February's file
      {20240210, 3.0},   // March's value wins over February's 2.9
      {20240301, 3.1},
      {20231001, kMissing}, // before the history
  };
  for (const auto &k : cases)
    EXPECT_DOUBLE_EQ(cmo_hist_idx_val(d.deal(), 0, "RDELAY", k.date, 0), k.expected) << k.date;
}

TEST(InternalIdxInfo, WithoutSectionsTheHistoryIsTheInitialIndex) {
  InternalDeal d("INTINIT");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_EQ(d.deal()->define.use_internal_idx_info, 3);
  for (const cmihist *h = cm_get_cmip(d.deal(), 0)->use.cmi_histp; h; h = h->cmihist_next) {
    SCOPED_TRACE(h->cmihist_name);
    ASSERT_GE(h->cmihist_nvals, 1);
    EXPECT_DOUBLE_EQ(h->cmihist_vvals[0], 5.25);
    EXPECT_EQ(h->cmihist_first_date, h->cmihist_last_date);
  }
}

// The INTIDX deal in a directory of its own whose only update file, March's, carries the given
// section lines.
struct OneSectionDeal {
  fs::path dir = fs::temp_directory_path() / ("internal_idx_" + std::to_string(::getpid()));
  std::string dirs;
  explicit OneSectionDeal(const std::string &lines) {
    fs::remove_all(dir);
    fs::create_directories(dir / "2403");
    fs::copy_file(kDir + "/intidx.cdi", dir / "intidx.cdi");
    std::ofstream(dir / "2403" / "intidx.cdu")
        << "! INTIDX.CDU\n! AS OF 03/25/2024\n Block 1 \"A\"\n0.9\n20240325 20240425\n!\n"
           "INTERNAL_IDX_INFO\n"
        << lines << "!\nCDU VARIANCE 0.0 OK\n";
    dirs = dir.string() + " " + dir.string();
  }
  ~OneSectionDeal() { fs::remove_all(dir); }
  OneSectionDeal(const OneSectionDeal &) = delete;
  OneSectionDeal &operator=(const OneSectionDeal &) = delete;
};

TEST(InternalIdxInfo, BadSectionLinesStopTheOpenWithTheirMessage) {
  const struct {
    const char *line;
    int32_t level;
    const char *message;
  } cases[] = {
      {"LIBOR_1MO ASOF 20240301 [1] 3.1\n", 0,
       "requires LIBOR_1MO(\"subinfo\") format."},
      {"LIBOR_1MO(\"NONAME\") ASOF 20240301 [0]\n", 0,
       "INTERNAL_IDX_INFO for LIBOR_1MO(\"NONAME\") in CDU"},
      {"LIBOR_1MO(\"NONAME\") ASOF 20240301 [-1] 3.1\n", 0, "expects positive [-1]"},
      {"LIBOR_1MO(\"NONAME\") ASOF 20240301 [3] 3.1 3.0 2.9 2.8\n", 10,
       "expects only 3 index values"},
      // March's update file whose history starts only in May
      {"LIBOR_1MO(\"NONAME\") ASOF 20240601 [2] 3.1 3.0\n", 1, "need data starting from 2403 "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    OneSectionDeal files(c.line);
    InternalDeal d("INTIDX", files.dirs, c.level);
    EXPECT_EQ(d.h, nullptr);
    EXPECT_NE(d.open_error().find(c.message), std::string::npos) << d.open_error();
  }
}

TEST(InternalIdxInfo, TooManyValuesPassBelowTheModerateLevel) {
  OneSectionDeal files("LIBOR_1MO(\"NONAME\") ASOF 20240301 [2] 3.1 3.0 2.9\n");
  InternalDeal d("INTIDX", files.dirs, 0);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_DOUBLE_EQ(cmo_hist_idx_val(d.deal(), 0, "RDELAY", 20240201, 0), 3.0);
}

// Without update files and without INITIAL INDEX the history has no value: reported at the
// SERIOUS level.
TEST(InternalIdxInfo, MissingInitialIndexIsReportedWhenTheHistoryIsTheInitialIndex) {
  const fs::path dir = fs::temp_directory_path() / ("internal_init_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ifstream in(kDir + "/intinit.cdi");
  std::ofstream out(dir / "intinit.cdi");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("INITIAL INDEX", 0) != 0) out << line << "\n";
  out.close();
  {
    InternalDeal d("INTINIT", dir.string() + " " + dir.string(), 1);
    EXPECT_EQ(d.h, nullptr);
    EXPECT_NE(d.open_error().find("USE_INTERNAL_IDX_INFO for INTINIT requires INITIAL INDEX "
                                  "LIBOR_1MO in CDI file "),
              std::string::npos)
        << d.open_error();
  }
  fs::remove_all(dir);
}

} // namespace
