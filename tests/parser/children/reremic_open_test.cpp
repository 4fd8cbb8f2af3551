// A re-REMIC deal opened through the public interface: its collateral line names a tranche of a
// child deal, whose deal file sits beside it. The open parses the child, links the pool to the
// child's tranche and finishes the parent's parse; the tree's checks and stages run on the way.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"
#include "parser/children/deal_tree_links.h"
#include "parser/children/underlying_collat_line.h"
#include "support/temp_dir.h"

namespace {

const char kChild[] = R"(! KIDDEAL.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "A" SEN_SEQ
BLOCK 600000 AT 5 DELAY 24 NEXT 20240325
TRANCHE "B" SEN_SEQ
BLOCK 400000 AT 5.5
GROUP 0
GROUP 1
COLLATERAL
GNMA 20240101 1 0
M F1 FNMA 00 5 1 600000 0.25 0.25 360 358 GROUP 1
M F2 FNMA 00 6 1 400000 0.25 0.25 240 236 GROUP 1
PAYMENT_RULES
)";

// The parent holds half of tranche A; its own head lines come before the collateral line.
std::string parent_text(const std::string &line) {
  return "! REREMD.CDI REVISED 20240101 #CMOVER_3.4E\n"
         "! Settlement date: 20240130\n"
         "TRANCHE \"R\" SEN_SEQ\n"
         "BLOCK 200000 AT 5 DELAY 24 NEXT 20240325\n"
         "TRANCHE \"S\" SEN_SEQ\n"
         "BLOCK 100000 AT 5\n"
         "GROUP 0\n"
         "COLLATERAL\n"
         "GNMA 20240101 1 0\n" +
         line + "\nPAYMENT_RULES\n";
}

struct Opened {
  OpenSlots slots;
  TempDir dir{"reremic_open"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  Opened(const std::string &line, int32_t depth = 0) {
    dir.put("kiddeal.cdi", kChild);
    dir.put("reremd.cdi", parent_text(line));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    s.ocmomisc_alteruse.altu_pars_topdeal_only = depth;
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Opened() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

TEST(ReremicOpen, ParentWithAChildTrancheOpensEndToEnd) {
  Opened o("C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop deal = o.h->ocmo_cmop;
  ASSERT_EQ(deal->coll.dealrefs.size(), 1u);
  const cmo_dealref &ref = *deal->coll.dealrefs.front();
  EXPECT_EQ(ref.dr_name, "KIDDEAL");
  ASSERT_EQ(ref.dr_tranches.size(), 1u);
  EXPECT_EQ(ref.dr_tranches.front(), "A");
  cmop child = ref.dr_child;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, deal);
  const pool *pip = deal->run.pools;
  EXPECT_EQ(pip->pi_cmop, child) << "the pool is linked to its child";
  EXPECT_DOUBLE_EQ(pip->pi_factor, 1.0) << "A is not paid down yet";
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 300000.0) << "half of A";
  EXPECT_NEAR(pip->pi_wac, 5.4, 1e-12) << "the child's collateral coupon";
  ASSERT_NE(pip->pi_loanattrp, nullptr);
  EXPECT_EQ(pip->pi_loanattrp->la_payday, 25);
  EXPECT_EQ(deal->sub_level, 0) << "the top deal";
  EXPECT_EQ(child->sub_level, 1);
}

struct RefusedCase {
  const char *line;
  int32_t depth;
  const char *error;
  const char *why;
};

TEST(ReremicOpen, LinesThatCannotOpenYet) {
  const RefusedCase cases[] = {
      {"C KIDDEAL FNMA A 300000", 1,
       "Placeholder pool of collateral line KIDDEAL is not supported yet",
       "parsed alone, the line is a placeholder"},
      {"C KIDDEAL FNMA A 600010.01", 0,
       "Attempt to use face of tranche backing CMO(600010.01) greater than its orig "
       "bal(600000.00) for KIDDEAL,A",
       "a face above the tranche"},
      {"C KIDDEAL FNMA Z 300000", 0, "For deal KIDDEAL tranche Z is used to back a parent",
       "a tranche the child lacks"},
  };
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.why);
    Opened o(c.line, c.depth);
    EXPECT_EQ(o.h, nullptr);
    EXPECT_NE(o.error().find(c.error), std::string::npos) << o.error();
  }
}

// The run of such a tree stops where the speeds would be handed to the child deals.
TEST(ReremicOpen, CashflowsOfTheTreeStopAtTheChildSpeeds) {
  Opened o("C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  o.h->ocmo_return_if_error = 1;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(o.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_NOWHERE, nullptr);
  EXPECT_NE(handle_last_error(o.h).find("Speeds of the deal tree cmo_ispeeds is not supported yet"),
            std::string::npos)
      << handle_last_error(o.h);
}

} // namespace
