// Credit support from a child deal in the open of a deal tree: MTTOP's tranche A takes its
// credit support from S1 of the master-trust series deal MTSER, which the reference parses as
// MTTOP's child; MTSER's S1 corresponds to MTTOP's A. The caller's error function keeps every
// report and declines it. At the serious check level, the open of MTTOP passes the deal
// information of both deals (the credit model finds S1 in MTSER by name) and stops at the credit
// support of the tree, which is not recomputed yet. (The consistency check itself runs at check
// level 12, where the open of a deal with pools stops earlier, at the collateral list
// validation; its cases are in child_credit_support_check_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "util/error_record.h"

namespace {

int keep_report(void *userp, int32_t, char *message, OCMO *, int32_t, int32_t) {
  static_cast<std::vector<std::string> *>(userp)->push_back(message ? message : "");
  return 0; // declined: the parse goes on
}

// Opens the deal of the fixture folder at the serious check level, keeping every report; the
// open's message.
std::string open_at_serious(const char *deal, std::vector<std::string> &reports) {
  OpenSlots slots;
  QuietSettings s;
  s.ocmomisc_error_checking_level = CMO_ERRCHK_SERIOUS; // MASTER_TRUST is required at this level
  s.ocmomisc_alteruse.altu_errmsg_fcn = &keep_report;
  s.ocmomisc_alteruse.altu_errmsg_userp = &reports;
  const std::string dir = std::string(OCMO_TEST_DATA) + "/parser/derivation";
  const std::string dirs = dir + " " + dir;
  OCMO *h = ocmo_deal(&s, dirs.c_str(), deal, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  ocmo_free(&h);
  return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
}

} // namespace

TEST(CreditSupportFromChildOpen, TheTreeStopsAtTheChildCreditSupport) {
  std::vector<std::string> reports;
  const std::string error = open_at_serious("MTTOP", reports);
  EXPECT_NE(error.find("Credit support from child deals of MTTOP is not supported yet"),
            std::string::npos)
      << error;
  for (const std::string &r : reports)
    EXPECT_NE(r.find("Credit support from child deals of MTTOP"), std::string::npos)
        << "no other report: " << r;
}

