// Lease rent by period: the first lease's rent and reviews, the void months after a lease ends,
// the re-letting through the next lease with a term (or the same lease when none follows), and
// rents that a formula gives or floors at 0.
#include "collateral/loanmodels/wb_lease_income.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/loanmodels/wb_asset_fixture.h"

namespace {

// The rent of periods 1 to n, after the run's set-up.
std::vector<double> rents(WbDeal &d, piwb_income &in, int32_t n) {
  cm_wb_curper_init(&d.deal, &d.loan.pl);
  std::vector<double> out;
  for (int16_t p = 1; p <= n; ++p) {
    d.f().w_per = p;
    out.push_back(
        cm_wb_income_from_lease_curper(&d.deal, &d.loan.pl, &d.loan.block, &d.loan.w, in));
  }
  return out;
}

TEST(LeaseIncome, RentAlongTheChain) {
  struct Case {
    const char *why;
    std::initializer_list<LeaseTerms> chain;
    std::vector<double> rent;
  } cases[] = {
      {"the first lease ends at 3; one void month; the second lets at 5 for 2 months at its "
       "formula's 120; after its void month no follower is left, so it is let again",
       {{0, 3, 1, 0, 100, nullptr}, {2, 0, 1, 0, 0, "120"}},
       {100, 100, 100, 0, 120, 120, 0, 120, 120}},
      {"a follower with ORIGTERM 0 is passed over for the one after it",
       {{0, 2, 0, 0, 100, nullptr}, {0, 0, 0, 0, 0, "999"}, {3, 0, 0, 0, 0, "60"}},
       {100, 100, 60, 60, 60, 60}},
      {"followers all with ORIGTERM 0: the first lease is re-let for its own term",
       {{3, 2, 0, 0, 100, "80"}, {0, 0, 0, 0, 0, "999"}},
       {100, 100, 80, 80, 80, 80, 80, 80}},
      {"a negative rent formula earns 0", {{0, 1, 0, 0, 100, nullptr}, {4, 0, 0, 0, 0, "-50"}},
       {100, 0, 0, 0}},
      {"no CURPMT: the first period takes the formula's rent", {{0, 3, 0, 0, 0, "75"}},
       {75, 75, 75}},
      {"no CURPMT and no formula: no rent until a lease with a formula is let",
       {{0, 2, 0, 0, -1, nullptr}, {2, 0, 0, 0, 0, "40"}}, {0, 0, 40, 40}},
      {"a new lease without a formula earns 0",
       {{0, 1, 0, 0, 100, nullptr}, {3, 0, 0, 0, 0, nullptr}},
       {100, 0, 0}},
  };
  for (const Case &c : cases) {
    WbDeal d;
    piwb_income &in = d.lease_income(c.chain);
    EXPECT_EQ(rents(d, in, static_cast<int32_t>(c.rent.size())), c.rent) << c.why;
  }
}

// REMTERM 30 with reviews every 12 months: the reviews fall on 30, so the rent is re-evaluated
// after periods 6 and 18, i.e. in periods 7 and 19, and keeps its value in between. The formula
// is replaced after period 7 to show when it is read.
TEST(LeaseIncome, ReviewsFallOnTheLeaseEnd) {
  WbDeal d;
  piwb_income &in = d.lease_income({{0, 30, 0, 12, 100, "130"}});
  std::vector<double> got = rents(d, in, 7);
  EXPECT_EQ(got, (std::vector<double>{100, 100, 100, 100, 100, 100, 130}));
  piwb_lease_terms &t = *in.leases->terms;
  free_expr_unlink(t.pmtcalc);
  t.pmtcalc = d.expr("150");
  for (int16_t p = 8; p <= 20; ++p) {
    d.f().w_per = p;
    const double rent =
        cm_wb_income_from_lease_curper(&d.deal, &d.loan.pl, &d.loan.block, &d.loan.w, in);
    EXPECT_EQ(rent, p < 19 ? 130 : 150) << "period " << p;
  }
}

// A LEASE income whose chain is empty earns nothing.
TEST(LeaseIncome, NoLeaseNoRent) {
  WbDeal d;
  piwb_income &in = d.lease_income({});
  EXPECT_EQ(rents(d, in, 2), (std::vector<double>{0, 0}));
}

} // namespace
