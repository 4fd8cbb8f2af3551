// Out of memory inside the functions of the C interface: while every allocation through operator
// new fails, each function either returns its documented failure value or ends the process the
// way it documents for an allocation failure. No exception reaches the caller, and a function
// that returns leaves nothing behind of what the call had built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "api/ocmo.h"
#include "deal/record/test_deal.h"
#include "support/failing_new.h"
#include "tool/vscan_fixture.h"
#include "util/case_files.h"

namespace {

using failing_new::Armed;

const std::string kDir = std::string(OCMO_TEST_DATA) + "/holidays/";
const std::string kNyc = kDir + "HOL_NYC.IDL";

// The fatal stops write to standard output; death tests match standard error.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(OutOfMemory, FileWrappersFailAsTheSystemCallsDo) {
  FILE *file = nullptr;
  int access_rc = 0, fopen_errno = 0, access_errno = 0;
  {
    Armed armed;
    EXPECT_NO_THROW(file = orvex_fopen(kNyc.c_str(), "r"));
    fopen_errno = errno;
    EXPECT_NO_THROW(access_rc = orvex_access(kNyc.c_str(), R_OK));
    access_errno = errno;
  }
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(fopen_errno, ENOMEM);
  EXPECT_EQ(access_rc, -1);
  EXPECT_EQ(access_errno, ENOMEM);

  file = orvex_fopen(kNyc.c_str(), "r");
  EXPECT_NE(file, nullptr) << "with memory back the file opens";
  if (file) std::fclose(file);
  EXPECT_EQ(orvex_access(kNyc.c_str(), R_OK), 0);
}

// A holiday calendar that cannot be loaded leaves no calendar, so the result is -1; the cache
// keeps nothing half-built and the next call with memory loads it.
TEST(OutOfMemory, AdjustmentAgainstAHolidayFileHasNoCalendar) {
  bdcalendar *cache = nullptr;
  int32_t with_cache = 0, without_cache = 0;
  {
    Armed armed;
    EXPECT_NO_THROW(with_cache = ocmoutil_YyyyMmDd_bd_adj(20050702, 1, 0, kNyc.c_str(), &cache));
    EXPECT_NO_THROW(without_cache =
                        ocmoutil_YyyyMmDd_bd_adj(20050702, 1, 0, kNyc.c_str(), nullptr));
  }
  EXPECT_EQ(with_cache, -1);
  EXPECT_EQ(without_cache, -1);
  EXPECT_EQ(cache, nullptr);
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(20050702, 1, 0, kNyc.c_str(), &cache), 20050705);
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(20050702, 1, 0, nullptr, &cache), -1) << "releases it";
}

// Functions with a deal handle return 0 with the allocation utility's message as the error,
// though the message's own context could not be allocated either; the error record is as it was
// before the call.
TEST(OutOfMemory, DealBoundFunctionsReturnTheError) {
  TestDeal t;
  t.deal.conv.idl_dir = kDir;
  t.handle.ocmo_return_if_error = 1;
  int32_t adjusted = -1;
  double fraction = -1.0;
  {
    Armed armed;
    EXPECT_NO_THROW(adjusted = ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 1, 0, "NYC"));
    EXPECT_NO_THROW(fraction = ocmo_YyyyMmDd_year_frac(&t.handle, 20050701, 20050101, 1, 1, 0,
                                                       "NYC", 1, 1));
  }
  EXPECT_EQ(adjusted, 0);
  EXPECT_EQ(fraction, 0.0);
  EXPECT_EQ(t.msg(), "ERROR: Not enough memory to run.");
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 1, 0, "NYC"), 20050705) << t.msg();
}

TEST(OutOfMemoryDeathTest, VersionCheckStopsWithItsMessage) {
  vscan_test::Database db;
  const std::string cdu = db.cdu().string();
  int32_t status = 0;
  EXPECT_EXIT((to_stderr(), Armed(),
               ocmo_version_validate(OCMO_VERSION, cdu.c_str(), &status, nullptr)),
              ::testing::ExitedWithCode(1),
              "OCMO subroutines quitting due to: OCMO_VERSION_VALIDATE: Unable to allocate "
              "memory\\.");
}

// The status check ends the process through ocmo_errdie (the library's own here), in the
// one-call entry as in the check of a settings record.
TEST(OutOfMemoryDeathTest, StatusCheckEndsThroughOcmoErrdie) {
  vscan_test::Database db;
  db.write_qa({vscan_test::QaRecord("file=END")});
  const std::string cdi = db.cdi().string(), cdu = db.cdu().string();
  const std::string dirs = cdi + " " + cdu;
  OCMOVSCAN *s = ocmo_vscan_init(cdi.c_str(), cdu.c_str());
  s->vscan_verbose = 0;
  s->vscan_rpt_path = cdu.c_str();
  const char *expected = "ERROR: ocmo_errdie error: msg=ERROR: Not enough memory to run\\.";
  EXPECT_EXIT((to_stderr(), Armed(), ocmo_vscan_check(s)), ::testing::ExitedWithCode(1),
              expected);
  EXPECT_EXIT((to_stderr(), Armed(), ocmo_vaultscan(dirs.c_str(), cdu.c_str(), 0, 0)),
              ::testing::ExitedWithCode(1), expected);
  ocmo_vscan_free(&s);
}

} // namespace
