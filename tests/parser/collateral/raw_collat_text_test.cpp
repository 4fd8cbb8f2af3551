// The raw collateral text of loans: while the deal keeps it, each loan's servicing record holds
// its collateral records as read (letter case kept), the line and the blocks after it joined by
// line breaks; a deal that does not keep it gives its loans no text and no servicing record for
// it.
#include "parser/collateral/raw_collat_text.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pool_side_records.h"
#include "parser/collateral/collat_fixture.h"

namespace {

const char kSection[] =
    "COLLATERAL\n"
    "FNMA 20240101 1 0\n"
    "M Loan4 FNMA 00 6 1 1000 0.25 0.25 12 360 AMORT SCHEDULE ;\n"
    "SCHEDULE AMORT\n"
    "100\n"
    "200\n"
    "700\n"
    "\n"
    "M Loan5 FNMA 00 6.5 1 1000 0.25 0.25 300 300 360\n";

std::string raw_text(const pool *p) {
  const cmpiserv *s = p ? p->pi_cmpiservp : nullptr;
  return s && s->cmpiserv_raw_collat ? s->cmpiserv_raw_collat : "(none)";
}

TEST(RawCollatText, KeptOnlyWhileTheDealKeepsIt) {
  struct Case {
    bool keep;
    const char *loan4, *loan5;
    const char *why;
  } cases[] = {
      {true,
       "M Loan4 FNMA 00 6 1 1000 0.25 0.25 12 360 AMORT SCHEDULE ;\nSCHEDULE AMORT\n100\n200\n700",
       "M Loan5 FNMA 00 6.5 1 1000 0.25 0.25 300 300 360",
       "the line and its schedule block, as read; the next line, which ended the block, is "
       "not the loan's"},
      {false, "(none)", "(none)", "a deal that does not keep the text"},
  };
  for (const Case &c : cases) {
    CollatDeal d;
    d.deal.coll.keep_raw_collat = c.keep;
    ASSERT_EQ(d.parse(kSection), 0) << d.msg();
    ASSERT_EQ(d.pools().size(), 2u);
    EXPECT_EQ(raw_text(d.pools()[0]), c.loan4) << c.why;
    EXPECT_EQ(raw_text(d.pools()[1]), c.loan5) << c.why;
  }
}

// The append itself: a servicing record is made for the text and loses its averaged-record
// mark; later records follow after a line break.
TEST(RawCollatText, AppendMakesTheServicingRecord) {
  CollatDeal d;
  d.deal.coll.keep_raw_collat = 1;
  pool *p = d.add_pool(0, 1.0, 100.0, "L1");
  char first[] = "M L1 first", second[] = "S second";
  d.deal.rec_asread = nullptr;
  d.deal.rec_cursor = first;
  cm_pip_add_rec_to_raw_collat_string(&d.deal, p);
  ASSERT_NE(p->pi_cmpiservp, nullptr);
  p->pi_cmpiservp->cmpiserv_flags2 |= CMO_SERV_AVERAGED;
  d.deal.rec_cursor = second;
  cm_pip_add_rec_to_raw_collat_string(&d.deal, p);
  d.deal.rec_cursor = nullptr;
  EXPECT_EQ(raw_text(p), "M L1 first\nS second");
  EXPECT_EQ(p->pi_cmpiservp->cmpiserv_flags2 & CMO_SERV_AVERAGED, 0u);
}

} // namespace
