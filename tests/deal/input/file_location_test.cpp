// Tests of file location: the file-name cache (also for missing files), withdrawn placeholders,
// alternate paths and the caller's alternate-file callback, information-only update files.
#include "support/recording_file.h"
#include "deal/input/file_location.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/recorder/call_recorder.h"
#include "deal/input/reader_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A placeholder of the given size whose first line holds TORPEDO.
std::string torpedo(size_t size) {
  std::string text = "! TORPEDO: withdrawn\n";
  // The marker line is 21 bytes long, so a size of 150 adds 129 filler bytes; a size below 21
  // would cut into the marker line itself.
  text.resize(size, 'x');
  return text;
}

// cmo_access answers 0 for a file that can be reached and 1 for one that cannot. The file is
// created between two identical questions, so the second 1 can only be a remembered answer, and
// the final 0 shows that cmo_maybe_altfile refreshed it.
TEST(FileLocation, MissingNameIsAnsweredFromTheCache) {
  TempDir d("ocmo_floc_cache");
  ReaderDeal r;
  const std::string name = d.path("late.cdi");
  EXPECT_EQ(cmo_access(&r.deal, name.c_str()), 1);
  d.put("late.cdi", "! LATE\n");
  EXPECT_EQ(cmo_access(&r.deal, name.c_str()), 1) << "the cached answer, without the disk";
  EXPECT_NE(cmo_maybe_altfile(&r.deal, name.c_str(), 0, "r"), nullptr)
      << "an open looks again and replaces the entry";
  EXPECT_EQ(cmo_access(&r.deal, name.c_str()), 0);
}

// Both files carry the same marker line and differ only in length, so the differing answers come
// from the size test. The test pins 150 bytes as a placeholder and 250 as an ordinary file, not
// the exact limit between them.
TEST(FileLocation, WithdrawnFiles) {
  TempDir d("ocmo_floc_torpedo");
  ReaderDeal r;
  const std::string small = d.put("small.cdi", torpedo(150));
  const std::string big = d.put("big.cdi", torpedo(250));
  EXPECT_EQ(cm_is_torpedo_file(small.c_str()), 1);
  EXPECT_EQ(cm_is_torpedo_file(big.c_str()), 0) << "250 bytes is not a placeholder";
  EXPECT_EQ(cm_verify_torpedo_file(nullptr, big.c_str()), 1) << "no size test";
  EXPECT_EQ(cmo_access(&r.deal, small.c_str()), 1);
  EXPECT_EQ(cmo_access(&r.deal, big.c_str()), 0);
  // A fresh deal has not asked about this name yet, so the answer cmo_access gave the first deal
  // plays no part in the open.
  ReaderDeal other;
  FILE *fp = cmo_fopen(&other.deal, small.c_str(), "r");
  EXPECT_NE(fp, nullptr) << "an open does not reject placeholders";
  if (fp) std::fclose(fp);
}

TEST(FileLocation, AlternatePathsFindTheFileElsewhere) {
  TempDir d("ocmo_floc_alt");
  fs::create_directories(d.dir / "main");
  fs::create_directories(d.dir / "alt");
  d.put("alt/deal.cdi", "! ALT\n");
  ReaderDeal r;
  // Both strings end in a slash, so swapping one for the other turns main/deal.cdi into
  // alt/deal.cdi. The directory main exists but holds no such file, so only the alternate path can
  // satisfy the open.
  std::string pattern = (d.dir / "main").string() + "/";
  std::string replacement = (d.dir / "alt").string() + "/";
  // The list ends with a null pointer and points into replacement, so that string has to stay
  // alive and unchanged while the list is in use.
  char *list[] = {replacement.data(), nullptr};
  r.deal.alt_paths = orvexsys_alt_path_init2(nullptr, pattern.data(), list, 0, &r.deal.ctx);
  // The set gives its candidates upper-cased; the case-folding open finds the file.
  FILE *fp = cmo_fopen(&r.deal, (d.dir / "main/deal.cdi").c_str(), "r");
  ASSERT_NE(fp, nullptr);
  char line[32] = {};
  EXPECT_NE(std::fgets(line, sizeof line, fp), nullptr);
  EXPECT_STREQ(line, "! ALT\n");
  std::fclose(fp);
  // The set is released with the same context it was created with, while the deal that owns the
  // context still exists.
  Orvexsys_alt_path_free(&r.deal.alt_paths, &r.deal.ctx);
}

// Handed to the callback as its user pointer: the path to answer with, and a count of how often it
// was asked.
struct CallbackTarget {
  std::string path;
  int calls = 0;
};

const char *redirect(void *userp, const char *, const char *, int32_t, int32_t, int32_t) {
  auto *t = static_cast<CallbackTarget *>(userp);
  ++t->calls;
  // The pointer refers to the target's own string, so it holds only until path is assigned again
  // or the target goes away.
  return t->path.c_str();
}

TEST(FileLocation, AlternateFileCallbackSubstitutesAPath) {
  TempDir d("ocmo_floc_callback");
  CallbackTarget target{d.put("other.cdi", "! OTHER FILE\n")};
  ReaderDeal r;
  r.deal.altu_altfile_fcn = &redirect;
  r.deal.altu_altfile_userp = &target;
  // asked.cdi is never created, so the record read below can only come from the substituted file.
  r.open(d.path("asked.cdi"));
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "! OTHER FILE");
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(r.err()->callback_depth, 0);
  // From here the callback names a file that does not exist; neither the name asked for nor the
  // substitute can then be reached, and the result is null.
  target.path = d.path("missing.cdi");
  EXPECT_EQ(cmo_maybe_altfile(&r.deal, d.path("again.cdi").c_str(), 0, "r"), nullptr)
      << "a path that is not accessible is not taken";
}

// Each case runs while another input is half read: one outer record is consumed, the update file
// is examined, and the next read must give the second outer record. This catches a check that
// leaves the reader's position or buffer changed.
TEST(FileLocation, InformationOnlyUpdateFiles) {
  TempDir d("ocmo_floc_infoonly");
  struct Case {
    const char *text;
    int expected;
    const char *reason;
  } cases[] = {
      {"! UPD\nPORTFOLIO_STRING \"INFO_ONLY\"\n", 1, "declared information-only"},
      {"! UPD\nportfolio_string \"info_only\"\n", 1, "records are upper-cased"},
      {"! UPD\nX NOT_INFO_ONLY\nPORTFOLIO_STRING \"INFO_ONLY\"\n", 0, "NOT_INFO_ONLY comes first"},
      {"!! PORTFOLIO_STRING \"INFO_ONLY\"\nEND\n", 0, "a !! record is ignored"},
      {"! UPD\nEND\n", 0, "neither"},
  };
  int i = 0;
  for (const Case &c : cases) {
    ReaderDeal r;
    r.load("OUTER ONE\nOUTER TWO\n");
    ASSERT_EQ(r.read(), 0);
    // The counter gives each case its own file, upd0.cdu to upd4.cdu, so no case can see the text
    // of another.
    const std::string path = d.put("upd" + std::to_string(i++) + ".cdu", c.text);
    EXPECT_EQ(cm_is_info_only_cdu(&r.deal, path.c_str()), c.expected) << c.reason;
    ASSERT_EQ(r.read(), 0) << "the outer input continues";
    EXPECT_EQ(r.rec(), "OUTER TWO");
    EXPECT_EQ(r.err()->hide_errmsgs, 1);
  }
  ReaderDeal r;
  // A missing update file gives 0, the same answer as a file without the declaration, and raises
  // no error.
  EXPECT_EQ(cm_is_info_only_cdu(&r.deal, d.path("none.cdu").c_str()), 0);
}

// The text up to =END describes the fields, and the data rows follow it. In the row US,1.5 the
// comma ends CODE and begins RATE, which gives 1.5.
constexpr char kTable[] = "! Rates by code\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                          " SNAME SPOSMARK EPOSMARK REPTYPE\n"
                          " CODE  \"\"       \",\"      CHAR\n"
                          " RATE  :\",\"     \",\"      FLOAT\n=END\nUS,1.5\nFR,2.25\n";

TEST(FileLocation, DatapipeReadsItsFormatFromTheFile) {
  TempDir d("ocmo_floc_datapipe");
  const std::string table = d.put("rates.idl", kTable);
  ReaderDeal r;
  EXPECT_EQ(cmo_open_datapipe(&r.deal, d.path("none.idl").c_str()), nullptr);
  dpp dp = cmo_open_datapipe(&r.deal, table.c_str());
  ASSERT_NE(dp, nullptr);
  // The field number is looked up by name once, before any row is read, and serves for both rows.
  const int32_t rate = dp_fldname_to_fldno(dp, "RATE");
  double rates[2] = {};
  for (double &v : rates) {
    ASSERT_EQ(dp_read_datapipe(dp), 0);
    v = dp_fld_dblval(dp, rate, nullptr);
  }
  // Reading gives 0 for each of the two rows and 2 once they are used up, so a loop over the data
  // has to stop on any nonzero result.
  EXPECT_EQ(dp_read_datapipe(dp), 2) << "the end of the data";
  EXPECT_DOUBLE_EQ(rates[0], 1.5);
  EXPECT_DOUBLE_EQ(rates[1], 2.25);
  dp_close_datapipe(&dp);
}

// Every open that finds its file, through each of the three openers, is one "OPEN FILE" record
// of the resolved path in the top deal's recording; a failed open and a suspended recording
// write nothing.
TEST(FileLocation, SuccessfulOpensAreRecorded) {
  TempDir d("ocmo_floc_record");
  const std::string plain = d.put("plain.cdi", "! PLAIN\n");
  const std::string table = d.put("rates.idl", kTable);
  const std::string pool = d.put("pool.dat", "POOL\n");
  ReaderDeal r;
  // The recording's file name is set before the first open, since the list compared at the end
  // starts with that open.
  r.deal.isr_filename = d.path("calls.isr");
  FILE *fp = cmo_fopen(&r.deal, plain.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_EQ(cmo_fopen(&r.deal, d.path("missing.cdi").c_str(), "r"), nullptr);
  dpp dp = cmo_open_datapipe(&r.deal, table.c_str());
  ASSERT_NE(dp, nullptr);
  dp_close_datapipe(&dp);
  const char *resolved = cm_mbspool_altpath_fcn(&r.deal, pool.c_str(), "rb");
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(std::string(resolved), pool);
  EXPECT_EQ(cm_mbspool_altpath_fcn(&r.deal, d.path("nopool.dat").c_str(), "rb"), nullptr);
  // A nonzero state suspends the recording: the open below succeeds like the first one but must
  // add no record.
  r.deal.isr_state = 1;
  fp = cmo_fopen(&r.deal, plain.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  // The recording is dropped before its file is read back for the comparison.
  isr_drop_recording(r.deal.ocmop);
  // Six opens were tried, but two found no file and one ran while suspended, so exactly three
  // records remain, in the order of the calls.
  EXPECT_EQ(recorded_records(r.deal.isr_filename),
            (std::vector<std::string>{open_file_record(plain), open_file_record(table),
                                      open_file_record(pool)}));
}

TEST(FileLocation, PoolDataHookFollowsTheAlternateFileCallback) {
  TempDir d("ocmo_floc_poolhook");
  CallbackTarget target{d.put("moved.dat", "POOL\n")};
  ReaderDeal r;
  r.deal.altu_altfile_fcn = &redirect;
  r.deal.altu_altfile_userp = &target;
  // asked.dat does not exist, so the hook can only succeed by asking the callback, and it must
  // return the callback's path after a single call.
  const char *resolved = cm_mbspool_altpath_fcn(&r.deal, d.path("asked.dat").c_str(), "rb");
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(std::string(resolved), target.path);
  EXPECT_EQ(target.calls, 1);
}

} // namespace
