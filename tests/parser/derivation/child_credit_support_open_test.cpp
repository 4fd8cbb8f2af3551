// Credit support from a child deal in the open of a deal tree: MTTOP's tranche A takes its
// credit support from S1 of the master-trust series deal MTSER, which the reference parses as
// MTTOP's child; MTSER's S1 corresponds to MTTOP's A. The caller's error function keeps every
// report and declines it. At the serious check level, the open of MTTOP passes the deal
// information of both deals (the credit model finds S1 in MTSER by name) and stops at the credit
// support of the tree, which is not recomputed yet. At check level 12 the consistency check of
// the credit support runs too: MTTOP passes it, while MTOTH's tranches take theirs from MTSER
// tranches that correspond to no tranche of MTOTH (the check's cases one by one are in
// child_credit_support_check_test.cpp).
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

// Opens the deal of the fixture folder at the check level (at least SERIOUS, where MASTER_TRUST
// is required), keeping every report; the open's message.
std::string open_at(const char *deal, int32_t level, std::vector<std::string> &reports) {
  OpenSlots slots;
  QuietSettings s;
  s.ocmomisc_error_checking_level = level;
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
  const std::string error = open_at("MTTOP", CMO_ERRCHK_SERIOUS, reports);
  EXPECT_NE(error.find("Credit support from child deals of MTTOP is not supported yet"),
            std::string::npos)
      << error;
  for (const std::string &r : reports)
    EXPECT_NE(r.find("Credit support from child deals of MTTOP"), std::string::npos)
        << "no other report: " << r;
}


// Each deal's reports before the tree's seam, in order, at check level 12.
TEST(CreditSupportFromChildOpen, TheChecksOfTheSeriesIssuanceTranches) {
  struct Case {
    const char *deal;
    std::vector<std::string> reports;
  } cases[] = {
      {"MTTOP", {}},
      {"MTOTH",
       {"Tranche A in deal MTOTH has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche S2 in underlying "
        "deal MTSER, but that tranche does not have a CORRESPONDING_SERIES_ISSUANCE_TRANCHE "
        "statement",
        "Tranche B in deal MTOTH has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche S1 in underlying "
        "deal MTSER, but that tranche has a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement to a "
        "different deal (MTTOP)",
        "Tranche B in MTOTH has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche S1 in underlying deal "
        "MTSER, but that tranche has a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement to a "
        "different tranche (A)"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> reports;
    const std::string error = open_at(c.deal, CMO_ERRCHK_EXTENDED, reports);
    const std::string seam = std::string("Credit support from child deals of ") + c.deal;
    EXPECT_NE(error.find(seam), std::string::npos) << c.deal << ": " << error;
    std::vector<std::string> checks;
    for (const std::string &r : reports)
      if (r.find(seam) == std::string::npos) checks.push_back(r);
    ASSERT_EQ(checks.size(), c.reports.size()) << c.deal << (checks.empty() ? "" : ": " + checks[0]);
    for (size_t i = 0; i < checks.size(); ++i)
      EXPECT_NE(checks[i].find(c.reports[i]), std::string::npos) << checks[i];
  }
}
