// Tests of the environment's file cache of reference tables: one open serves every request (seen
// in the call recording), the case-folded key, another directory replacing the cached copy, a
// missing file found later, the re-check of the control line through a cross-deal cache, the
// duplicate-open check, the growth and reuse of slots, and the base name of a path.
#include "api/recorder/call_recorder.h"
#include "support/recording_file.h"
#include "deal/input/reference_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// A two-column table whose first row carries the code; `head` is its first line (a comment or a
// control line).
std::string table(const std::string &code, const std::string &head = "! Rates") {
  return head + "\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                " SNAME SPOSMARK EPOSMARK REPTYPE\n"
                " CODE  \"\"       \",\"      CHAR\n"
                " RATE  :\",\"     \",\"      FLOAT\n=END\n" +
         code + ",1.5\nZZ,2.25\n";
}

// The code of the table's next row, "" at its end.
std::string next_code(dpp dp) {
  if (dp_read_datapipe(dp) != 0) return "";
  const dataval &v = dp->vals[dp_fldname_to_fldno(dp, "CODE")];
  return v.kind == DPV_STRING && v.v.s ? v.v.s : std::string(1, v.v.c);
}

// A reader deal with a call recording; its extended environment is the test deal's to free.
struct CacheDeal : ReaderDeal {
  explicit CacheDeal(const TempDir &d, int32_t level = 0) : ReaderDeal(level) {
    deal.isr_filename = d.path("calls.isr");
  }
  ~CacheDeal() { isr_drop_recording(deal.ocmop); }
  xenv *cache() { return env.xenvp; }
  size_t opens() { return recorded_records(deal.isr_filename).size(); }
};

TEST(FullFnToFilename, BaseNameAfterTheLastSeparator) {
  struct Case {
    const char *path;
    const char *base;
  } cases[] = {
      {"/data/idl/RATES.IDL", "RATES.IDL"},
      {"DISK:RATES.IDL", "RATES.IDL"},
      {"/a:b/RATES.IDL", "RATES.IDL"}, // the slash wins over an earlier colon
      {"RATES.IDL", "RATES.IDL"},
      {"/data/", ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(full_fn_to_filename(c.path), c.base) << c.path;
}

TEST(SetupIdlDpp, TwoRequestsShareOneOpenAtTheFirstRecord) {
  TempDir d("ocmo_idlcache_share");
  const std::string path = d.put("rates.idl", table("US"));
  CacheDeal r(d);
  dpp first = setup_idl_dpp(&r.deal, path.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(next_code(first), "US");
  EXPECT_EQ(next_code(first), "ZZ");
  dpp second = setup_idl_dpp(&r.deal, path.c_str());
  EXPECT_EQ(second, first);
  EXPECT_EQ(next_code(second), "US") << "positioned at the first record again";
  EXPECT_EQ(recorded_records(r.deal.isr_filename), (std::vector<std::string>{open_file_record(path)}));
}

TEST(SetupIdlDpp, TheKeyIsCaseFolded) {
  TempDir d("ocmo_idlcache_case");
  const std::string lower = d.put("rates.idl", table("US"));
  CacheDeal r(d);
  dpp first = setup_idl_dpp(&r.deal, lower.c_str());
  ASSERT_NE(first, nullptr);
  const std::string upper = d.path("RATES.IDL");
  EXPECT_EQ(setup_idl_dpp(&r.deal, upper.c_str()), first);
  EXPECT_EQ(r.opens(), 1u);
  EXPECT_EQ(r.cache()->n_idl_dpps, 1);
}

TEST(SetupIdlDpp, AnotherDirectoryReplacesTheCachedCopy) {
  TempDir d("ocmo_idlcache_dirs");
  const std::string a = d.put("a/rates.idl", table("AA"));
  const std::string b = d.put("b/rates.idl", table("BB"));
  CacheDeal r(d);
  ASSERT_NE(setup_idl_dpp(&r.deal, a.c_str()), nullptr);
  dpp from_b = setup_idl_dpp(&r.deal, b.c_str());
  ASSERT_NE(from_b, nullptr);
  EXPECT_EQ(next_code(from_b), "BB");
  EXPECT_EQ(r.cache()->n_idl_dpps, 1) << "the name lives in the cache once";
  dpp again = setup_idl_dpp(&r.deal, a.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(next_code(again), "AA");
  EXPECT_EQ(recorded_records(r.deal.isr_filename),
            (std::vector<std::string>{open_file_record(a), open_file_record(b),
                                      open_file_record(a)}));
}

TEST(SetupIdlDpp, AMissingTableLeavesNoEntryAndIsFoundLater) {
  TempDir d("ocmo_idlcache_missing");
  CacheDeal r(d);
  const std::string path = d.path("late.idl");
  EXPECT_EQ(setup_idl_dpp(&r.deal, path.c_str()), nullptr);
  ASSERT_NE(r.cache(), nullptr);
  ASSERT_EQ(r.cache()->n_idl_dpps, 1);
  EXPECT_EQ(r.cache()->v_idl_dpps[0], nullptr) << "the slot is empty again";
  d.put("late.idl", table("LT"));
  dpp dp = setup_idl_dpp(&r.deal, path.c_str());
  ASSERT_NE(dp, nullptr);
  EXPECT_EQ(next_code(dp), "LT");
  EXPECT_EQ(r.cache()->n_idl_dpps, 1) << "the empty slot is reused";
}

// The vector starts with room for six tables and grows one slot at a time (by the size of a
// pointer); a slot freed by a stale entry is taken by the next new table.
TEST(SetupIdlDpp, SlotsGrowAndAreReused) {
  TempDir d("ocmo_idlcache_slots");
  CacheDeal r(d);
  std::vector<dpp> opened;
  for (int i = 0; i < 8; ++i) {
    const std::string path = d.put("t" + std::to_string(i) + ".idl", table("T" + std::to_string(i)));
    opened.push_back(setup_idl_dpp(&r.deal, path.c_str()));
    ASSERT_NE(opened.back(), nullptr);
  }
  ASSERT_EQ(r.cache()->n_idl_dpps, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.cache()->v_idl_dpps[i]->dp, opened[i]);
  // t3 under another directory: its old slot is freed and taken by the new copy.
  const std::string moved = d.put("sub/t3.idl", table("M3"));
  ASSERT_NE(setup_idl_dpp(&r.deal, moved.c_str()), nullptr);
  EXPECT_EQ(r.cache()->n_idl_dpps, 8);
  EXPECT_EQ(next_code(r.cache()->v_idl_dpps[3]->dp), "M3");
}

// Through a cross-deal cache, the first use of an entry in a new deal re-reads the file's control
// line once; the entry is opened again when the control number (a positive one) or the sequence
// number changed. The rows change with the line, so a reopened table shows the new row.
TEST(SetupIdlDpp, CrossDealCacheReChecksTheControlLine) {
  struct Case {
    const char *before;
    const char *after;
    bool reopened;
    const char *reason;
  } cases[] = {
      {"! FILECTRLNO: 5 SEQNO: 5", "! FILECTRLNO: 6 SEQNO: 5", true, "control number changed"},
      {"! FILECTRLNO: 5 SEQNO: 5", "! FILECTRLNO: 5 SEQNO: 9", true, "sequence number changed"},
      {"! FILECTRLNO: 5 SEQNO: 5", "! FILECTRLNO: 5 SEQNO: 5", false, "same control line"},
      {"! Rates", "! Other rates", false, "a file without a control line is never changed"},
      {"! CTRLNO: 7", "! Rates", true, "the control line was lost"},
  };
  for (const Case &c : cases) {
    TempDir d("ocmo_idlcache_cross");
    const std::string path = d.put("rates.idl", table("OLD", c.before));
    xenv *shared = nullptr;
    {
      CacheDeal first(d);
      first.env.uses_cross_deals_cache = 1;
      ASSERT_NE(setup_idl_dpp(&first.deal, path.c_str()), nullptr);
      shared = first.env.xenvp;
      first.env.xenvp = nullptr; // the cache outlives the deal
    }
    d.put("rates.idl", table("NEW", c.after));
    {
      CacheDeal second(d);
      second.env.uses_cross_deals_cache = 1;
      second.env.xenvp = shared;
      shared->v_idl_dpps[0]->recheck = 1; // as a new environment marks what it takes over
      dpp dp = setup_idl_dpp(&second.deal, path.c_str());
      ASSERT_NE(dp, nullptr);
      EXPECT_EQ(next_code(dp), c.reopened ? "NEW" : "OLD") << c.reason;
      EXPECT_EQ(shared->v_idl_dpps[0]->recheck, 0) << c.reason;
      second.env.xenvp = nullptr;
    }
    cmo_free_xenvp(nullptr, &shared);
  }
}

TEST(SetupIdlDpp, WithoutACrossDealCacheAnEntryIsNeverReChecked) {
  TempDir d("ocmo_idlcache_private");
  const std::string path = d.put("rates.idl", table("OLD", "! FILECTRLNO: 5"));
  CacheDeal r(d);
  ASSERT_NE(setup_idl_dpp(&r.deal, path.c_str()), nullptr);
  EXPECT_EQ(r.cache()->v_idl_dpps[0]->ctrlno, 0) << "not recorded for a private cache";
  d.put("rates.idl", table("NEW", "! FILECTRLNO: 6"));
  EXPECT_EQ(next_code(setup_idl_dpp(&r.deal, path.c_str())), "OLD");
}

struct OneFile {
  std::string path;
};

const char *to_one_file(void *userp, const char *, const char *, int32_t, int32_t, int32_t) {
  return static_cast<OneFile *>(userp)->path.c_str();
}

// Two names that the opener resolves to one file: at level 12 the second open is an internal
// error that leaves no entry of its own (or, taken by a trap, lets the open go on); below level
// 12 both entries stay.
TEST(SetupIdlDpp, DuplicateOpenIsAnExtendedCheck) {
  TempDir d("ocmo_idlcache_twice");
  OneFile target{d.put("real.idl", table("RL"))};
  const std::string message =
      "For deal TESTDEAL IDL file " + target.path + " open twice - internal error ";
  {
    CacheDeal r(d, CMO_ERRCHK_EXTENDED);
    r.deal.altu_altfile_fcn = &to_one_file;
    r.deal.altu_altfile_userp = &target;
    ASSERT_NE(setup_idl_dpp(&r.deal, d.path("one.idl").c_str()), nullptr);
    EXPECT_NE(r.land([&] { setup_idl_dpp(&r.deal, d.path("two.idl").c_str()); }), 0);
    EXPECT_NE(r.msg().find(message), std::string::npos) << r.msg();
    ASSERT_EQ(r.cache()->n_idl_dpps, 2);
    EXPECT_EQ(r.cache()->v_idl_dpps[1], nullptr) << "no half-built entry";
  }
  {
    CacheDeal r(d, CMO_ERRCHK_EXTENDED);
    r.deal.altu_altfile_fcn = &to_one_file;
    r.deal.altu_altfile_userp = &target;
    TakingTrap trap(&r.deal, true);
    ASSERT_NE(setup_idl_dpp(&r.deal, d.path("one.idl").c_str()), nullptr);
    EXPECT_NE(setup_idl_dpp(&r.deal, d.path("two.idl").c_str()), nullptr);
    EXPECT_TRUE(trap.took(message));
  }
  {
    CacheDeal r(d, CMO_ERRCHK_MODERATE);
    r.deal.altu_altfile_fcn = &to_one_file;
    r.deal.altu_altfile_userp = &target;
    ASSERT_NE(setup_idl_dpp(&r.deal, d.path("one.idl").c_str()), nullptr);
    ASSERT_NE(setup_idl_dpp(&r.deal, d.path("two.idl").c_str()), nullptr);
    EXPECT_EQ(r.cache()->n_idl_dpps, 2);
    EXPECT_NE(r.cache()->v_idl_dpps[1], nullptr);
  }
}

} // namespace
