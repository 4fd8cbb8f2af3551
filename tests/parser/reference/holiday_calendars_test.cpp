// Holiday calendars: the holiday-file reader with its refusals and its limit, the day masks, and
// the business-centre table of a deal environment with its modes and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "api/recorder/call_recorder.h"
#include "support/recording_file.h"
#include "api/foundation/entry_shell.h"
#include "deal/record/test_deal.h"
#include "parser/reference/holiday_calendars.h"
#include "support/random_pick.h"

namespace {

// Ends with a slash because file names, here and in the centre setup, are appended to it directly.
const std::string kDir = std::string(OCMO_TEST_DATA) + "/holidays/";

// Runs the body as an entry point of the test deal that returns on error.
template <class F>
int run(TestDeal &t, F body) {
  t.handle.ocmo_return_if_error = 1;
  // An error raised in the body comes back as the return value, such as CMO_JUMP_RUNTIME, and its
  // text is then read with t.msg().
  return ocmo_entry(&t.handle, "test", body);
}

// Writes a holiday file of n hard holidays on consecutive days from 1 January 1980.
std::string write_consecutive(const std::string &name, int n) {
  const std::string path = std::string(::testing::TempDir()) + name;
  std::ofstream out(path);
  // The header is copied from an existing holiday file, so the field layout is one the reader
  // knows. Copying stops before =END, which leaves out that file's own rows; =END is then written
  // again ahead of the new ones.
  std::ifstream head(kDir + "hol_empty.idl");
  for (std::string line; std::getline(head, line) && line != "=END";) out << line << "\n";
  out << "=END\n";
  // Plain calendar counting. Dividing by 4 is a sufficient leap-year test for this range: the
  // 2000th date is 22 June 1985 and the 2001st the day after.
  int y = 1980, m = 1, d = 1;
  static const int kLen[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int i = 0; i < n; ++i) {
    // The date is packed as yyyymmdd, so the first row is 1980 * 10000 + 1 * 100 + 1 = 19800101;
    // the bar ends the field.
    out << y * 10000 + m * 100 + d << "|\n";
    const int len = m == 2 && y % 4 == 0 ? 29 : kLen[m];
    // The length is taken before the day moves on. From 28 February 1980 the length is 29, so the
    // 29th is still written; the next step gives 30, which is over, and the date becomes 1 March.
    if (++d > len) d = 1, ++m;
    if (m > 12) m = 1, ++y;
  }
  return path;
}

// Return codes of the reader: 0 for a list that was stored, -1 for a file that cannot be opened,
// -2 for a file that was opened but whose content is refused.
TEST(CmParsHolIdlFile, ReadsAndRefusesFiles) {
  struct Case {
    const char *file;
    int32_t rc;
    std::string message; // the path stands for "%P"
    int32_t count;
    const char *reason;
  };
  const Case cases[] = {
      {"HOL_NYC.IDL", 0, "", 10, "hard holidays; the soft, empty and '!' rows are skipped"},
      {"HOL_EMPTY.IDL", 0, "", 0, "no hard holiday: only the closing value"},
      {"HOL_MISSING.IDL", -1, "Holiday file %P not found or could not be opened.", 0, "missing"},
      {"HOL_NOFIELDS.IDL", -2, "Holiday file %P doesn't have mandatory fields.", 0,
       "HOLDATE missing"},
      {"HOL_BADDATE.IDL", -2, "Incorrect date 20051301 in Holiday file %P.", 0,
       "a soft holiday's date is checked too"},
      {"HOL_DUP.IDL", -2,
       "Holidays loaded from file %P are not in increasing order.  Current(20050704) and "
       "previous(20051124)",
       0, "a repeated date"},
      {"HOL_ORDER.IDL", -2,
       "Holidays loaded from file %P are not in increasing order.  Current(20050704) and "
       "previous(20051226)",
       0, "decreasing dates"},
  };
  for (const Case &c : cases) {
    bdcalendar cal;
    // The names are in upper case although the files are stored in lower case: the reader finds
    // the file either way, and its messages repeat the name as it was given.
    cal.filename = kDir + c.file;
    char msg[CMO_MSGBUF_SIZE] = "";
    // With a null deal the reader works on its own and reports through the buffer and the return
    // code; no error is raised.
    EXPECT_EQ(cm_pars_hol_idl_file(nullptr, &cal, msg), c.rc) << c.reason;
    std::string expected = c.message;
    if (const auto at = expected.find("%P"); at != std::string::npos)
      expected.replace(at, 2, cal.filename);
    EXPECT_EQ(msg, expected) << c.reason;
    EXPECT_EQ(cal.count, c.count) << c.reason;
    if (c.rc == 0) {
      // The list holds one entry more than count, the closing value 99999999, which is later than
      // any real date. A file without hard holidays therefore gives a count of 0 and a list of
      // size 1.
      ASSERT_EQ(cal.holidays.size(), static_cast<size_t>(c.count) + 1) << c.reason;
      EXPECT_EQ(cal.holidays.back(), 99999999) << c.reason;
    } else {
      EXPECT_TRUE(cal.holidays.empty()) << c.reason << ": nothing stored on failure";
    }
  }
}

TEST(CmParsHolIdlFile, SoftHolidaysStayOutOfListAndMasks) {
  bdcalendar cal;
  cal.filename = kDir + "HOL_NYC.IDL";
  // The message buffer may be null when the caller needs only the return code.
  ASSERT_EQ(cm_pars_hol_idl_file(nullptr, &cal, nullptr), 0);
  EXPECT_EQ(cal.holidays.front(), 20050117);
  // Index count - 1 is the last real date; index count is the closing value.
  EXPECT_EQ(cal.holidays[cal.count - 1], 20060102);
  // Masks are indexed by month and day, and each year sets the bit of its number modulo 8. For 24
  // November 2005 that is 2005 % 8 = 5, so the value is 32.
  EXPECT_EQ(cal.masks[11][24], 1u << (2005 % 8)) << "Thanksgiving";
  EXPECT_EQ(cal.masks[11][25], 0) << "the soft holiday after it";
  EXPECT_EQ(cal.masks[1][1], 0) << "the '!' row";
  // 2006 % 8 = 6, so 2 January 2006 sets bit 6, the value 64.
  EXPECT_EQ(cal.masks[1][2], 1u << (2006 % 8));

  bdcalendar empty;
  empty.filename = kDir + "hol_empty.idl";
  ASSERT_EQ(cm_pars_hol_idl_file(nullptr, &empty, nullptr), 0);
  EXPECT_EQ(empty.masks[7][4], 0) << "a soft holiday sets no mask bit";
}

TEST(CmParsHolIdlFile, MaskBitIsTheYearModuloEight) {
  const std::string path = std::string(::testing::TempDir()) + "hol_mask.idl";
  {
    // The stream lives in an inner block so that it is closed, and its rows are on disk, before
    // the reader opens the file.
    std::ofstream out(path);
    std::ifstream head(kDir + "hol_empty.idl");
    for (std::string line; std::getline(head, line) && line != "=END";) out << line << "\n";
    out << "=END\n20240101|\n20250101|\n20320101|\n";
  }
  bdcalendar cal;
  cal.filename = path;
  ASSERT_EQ(cm_pars_hol_idl_file(nullptr, &cal, nullptr), 0);
  // The mask alone cannot tell years that lie eight apart from each other; the full dates are in
  // the holiday list.
  EXPECT_EQ(cal.masks[1][1], 0x3) << "2024 and 2032 share bit 0; 2025 sets bit 1";
  std::remove(path.c_str());
}

// Tests both sides of the limit: 2000 dates are stored, and one more makes the reader refuse the
// whole file with -2.
TEST(CmParsHolIdlFile, HoldsAtMostTwoThousandHolidays) {
  const std::string ok = write_consecutive("hol_2000.idl", 2000);
  const std::string over = write_consecutive("hol_2001.idl", 2001);
  bdcalendar full;
  full.filename = ok;
  EXPECT_EQ(cm_pars_hol_idl_file(nullptr, &full, nullptr), 0);
  EXPECT_EQ(full.count, 2000);
  bdcalendar too_many;
  too_many.filename = over;
  char msg[CMO_MSGBUF_SIZE] = "";
  EXPECT_EQ(cm_pars_hol_idl_file(nullptr, &too_many, msg), -2);
  EXPECT_EQ(std::string(msg), "Holidays file " + over + " exceeds maximum size 2000. ");
  std::remove(ok.c_str());
  std::remove(over.c_str());
}

TEST(CmSetupBdcenterTS, FindsOrAddsCentres) {
  TestDeal t;
  t.deal.conv.idl_dir = kDir;
  t.deal.parse_status = CMO_PARSE_DEAL_FILE;
  bdcalendar *nyc = nullptr, *lon = nullptr, *again = nullptr, *bare = nullptr;
  // The calls run inside one entry, and its result is asserted because the pointers filled in the
  // body are dereferenced below.
  ASSERT_EQ(run(t, [&] {
    nyc = cm_setup_bdcenter_TS(nullptr, &t.deal, "NYC", SETUP_BDCENTER_ALLOW_NEW);
    lon = cm_setup_bdcenter_TS(nullptr, &t.deal, "LON", SETUP_BDCENTER_ALLOW_NEW);
    again = cm_setup_bdcenter_TS(nullptr, &t.deal, "NYC", SETUP_BDCENTER_MUST_EXIST);
    // In this mode no holiday file is looked for, so the centre can be added without one. It still
    // takes the next number.
    bare = cm_setup_bdcenter_TS(nullptr, &t.deal, "TKB", SETUP_BDCENTER_ALLOW_NEW_NOHOL);
  }), 0) << t.msg();
  EXPECT_EQ(nyc->number, 1);
  // The file name is built from the deal's directory, HOL_, the centre's name and .IDL.
  EXPECT_EQ(nyc->filename, kDir + "HOL_NYC.IDL");
  EXPECT_EQ(nyc->count, 10);
  EXPECT_EQ(nyc->new_centre, 1) << "set up while the top deal reads its deal file";
  EXPECT_EQ(lon->number, 2);
  EXPECT_EQ(again, nyc) << "found by name";
  EXPECT_EQ(bare->number, 3);
  EXPECT_TRUE(bare->holidays.empty()) << "mode 2 loads nothing";
  EXPECT_EQ(cm_bdcno_from_bdcname(&t.deal, nullptr, "LON"), 2);
  // An unknown name answers -1, which cannot be mistaken for a centre because their numbers start
  // at 1.
  EXPECT_EQ(cm_bdcno_from_bdcname(&t.deal, nullptr, "PAR"), -1);
  EXPECT_STREQ(cm_deal_bdcenter(&t.deal), "NYC") << "the default centre";
}

// A deal's holiday files open through the environment's file cache: the file is opened once
// (one "OPEN FILE" record) and stays cached, so a second read of the same calendar is served
// from memory at its first record.
TEST(CmParsHolIdlFile, ADealReadsThroughTheFileCache) {
  TestDeal t;
  t.deal.isr_filename = std::string(::testing::TempDir()) + "hol_cache.isr";
  // A recording left by an earlier run is removed first, so that the records read back below come
  // from this run alone.
  std::remove(t.deal.isr_filename.c_str());
  bdcalendar first, second;
  first.filename = second.filename = kDir + "HOL_NYC.IDL";
  // Passing the deal, where the tests above pass null, sends the read through the environment and
  // its cache.
  ASSERT_EQ(cm_pars_hol_idl_file(&t.deal, &first, nullptr), 0);
  ASSERT_EQ(cm_pars_hol_idl_file(&t.deal, &second, nullptr), 0);
  EXPECT_EQ(second.count, first.count);
  EXPECT_EQ(second.holidays, first.holidays);
  ASSERT_NE(t.env.xenvp, nullptr);
  // One cache entry after two reads: the second calendar found the entry of the first.
  ASSERT_EQ(t.env.xenvp->n_idl_dpps, 1);
  std::string key = kDir + "HOL_NYC.IDL";
  // The cache keys are in upper case, so the expected key is folded the same way. The cast is
  // needed because toupper is undefined for negative char values.
  for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_STREQ(t.env.xenvp->v_idl_dpps[0]->fn, key.c_str()) << "the upper-cased key";
  // The handle gives up its recording before the file is read back and compared.
  isr_drop_recording(&t.handle);
  EXPECT_EQ(recorded_records(t.deal.isr_filename),
            std::vector<std::string>{open_file_record(kDir + "HOL_NYC.IDL")})
      << "one open for both reads";
  std::remove(t.deal.isr_filename.c_str());
}

TEST(CmSetupBdcenterTS, Errors) {
  struct Case {
    const char *name;
    int32_t mode;
    std::string expected;
    const char *reason;
  };
  // The two names with separators fail with a message about the name and not about a missing file,
  // so the name is checked before any file is opened. The backslash case uses the mode that loads
  // no holidays, so the check does not depend on loading.
  const Case cases[] = {
      {"TKB", SETUP_BDCENTER_MUST_EXIST, "Business center TKB is not used by deal TESTDEAL ",
       "mode 0 needs a known centre"},
      {"XXX", SETUP_BDCENTER_ALLOW_NEW,
       "Holiday file " + kDir + "HOL_XXX.IDL not found or could not be opened.",
       "the reader's message is raised"},
      {"BADDATE", SETUP_BDCENTER_ALLOW_NEW,
       "Incorrect date 20051301 in Holiday file " + kDir + "HOL_BADDATE.IDL.",
       "a refused file is raised"},
      {"NYC", 7, "unknown SETUP_BDCENTER_ALLOW_NEW_xxx value", "an unknown mode"},
      {"../NYC", SETUP_BDCENTER_ALLOW_NEW,
       "Business center name ../NYC must not contain a path separator",
       "a centre name must not lead out of the holiday directory"},
      {"A\\B", SETUP_BDCENTER_ALLOW_NEW_NOHOL,
       "Business center name A\\B must not contain a path separator", "backslash too"},
  };
  for (const Case &c : cases) {
    // A new deal for each case, so no centre set up by an earlier case can be found by name.
    TestDeal t;
    t.deal.conv.idl_dir = kDir;
    EXPECT_EQ(run(t, [&] { cm_setup_bdcenter_TS(nullptr, &t.deal, c.name, c.mode); }),
              CMO_JUMP_RUNTIME)
        << c.reason;
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
  }
}

// The table is filled with centres that load no holidays, so no files named after C1 to C255 are
// needed.
TEST(CmSetupBdcenterTS, AtMost255Centres) {
  TestDeal t;
  ASSERT_EQ(run(t, [&] {
    for (int i = 1; i <= CMO_MAX_BDCENTERS; ++i)
      cm_setup_bdcenter_TS(nullptr, &t.deal, ("C" + std::to_string(i)).c_str(),
                           SETUP_BDCENTER_ALLOW_NEW_NOHOL);
  }), 0);
  EXPECT_EQ(run(t, [&] {
    cm_setup_bdcenter_TS(nullptr, &t.deal, "C256", SETUP_BDCENTER_ALLOW_NEW_NOHOL);
  }), CMO_JUMP_RUNTIME);
  EXPECT_EQ(t.msg(), "Can't add business center name C256  - max number(256) exceeded");
  // The last centre that fitted can still be found after the refusal and has the number 255.
  EXPECT_EQ(cm_bdcno_from_bdcname(&t.deal, nullptr, "C255"), 255);
}

// Mutated holiday files (cut short, bytes changed, lines doubled or dropped): each read is either
// accepted with a well-formed list or refused with a message, never half stored.
TEST(CmParsHolIdlFile, MutatedFilesAreAcceptedWholeOrRefused) {
  // Opened in binary so that the bytes are taken unchanged; the mutated text is written back in
  // binary too.
  std::ifstream in(kDir + "hol_nyc.idl", std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty original would leave no position to pick in the loop below.
  ASSERT_FALSE(original.empty());
  const std::string path = std::string(::testing::TempDir()) + "hol_mutated.idl";
  // Characters with a meaning in the format, such as the bar that ends a field, the equals sign of
  // the header lines and the '!' of skipped rows, along with digits, a zero byte and 0xff. It is
  // an array and not a string, so sizeof gives exactly the number of choices.
  const char bytes[] = {'|', '\n', '=', '!', '0', '9', ' ', '"', ':', '\0', '\xff', '-'};
  // The seed is fixed, so every run tries the same files and a failure can be repeated.
  Rng gen(1225);
  for (int i = 0; i < 1500; ++i) {
    std::string text = original;
    // Applies one to three changes, each to the result of the one before.
    for (size_t k = 1 + pick(gen, 3); k > 0; --k) {
      // Picked anew from the current length, since an earlier change may have shortened the text.
      const size_t at = pick(gen, text.size());
      switch (pick(gen, 4)) {
      case 0: text[at] = bytes[pick(gen, sizeof bytes)]; break;
      case 1: text.erase(at, pick(gen, 12)); break;
      // Doubles up to 23 characters in place. substr returns a copy, so inserting it into the same
      // string is well defined.
      case 2: text.insert(at, text.substr(at, pick(gen, 24))); break;
      default: text.resize(at); break;
      }
      // A cut at position 0 leaves nothing, and the next round would have no position to pick
      // from. The empty text is still written and read as a case of its own.
      if (text.empty()) break;
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the reader opens it. trunc drops the rest of a longer file from the round before.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    bdcalendar cal;
    cal.filename = path;
    char msg[CMO_MSGBUF_SIZE] = "";
    const int32_t rc = cm_pars_hol_idl_file(nullptr, &cal, msg);
    // A header the data pipe refuses makes the file one that cannot be opened (-1).
    ASSERT_TRUE(rc == 0 || rc == -1 || rc == -2) << rc << ": " << text;
    if (rc != 0) {
      // A refusal must explain itself and must not leave part of a list behind.
      EXPECT_NE(msg[0], '\0') << text;
      EXPECT_TRUE(cal.holidays.empty()) << text;
      continue;
    }
    ASSERT_EQ(cal.holidays.size(), static_cast<size_t>(cal.count) + 1) << text;
    EXPECT_EQ(cal.holidays.back(), 99999999) << text;
    EXPECT_LE(cal.count, CM_MAX_HOLIDAYS) << text;
    // Dates must strictly increase, so duplicates fail too. The loop stops before index count,
    // which leaves out the closing value checked above.
    for (int32_t k = 1; k < cal.count; ++k)
      ASSERT_LT(cal.holidays[k - 1], cal.holidays[k]) << text;
  }
  std::remove(path.c_str());
}

} // namespace
