// The default XRS fractions after parsing: pools of groups without bands have none to compute;
// the band fractions themselves wait for the group aggregation.
#include "parser/validation/xrs_fractions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "deal/items/group_record.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/validation/xrs_bands.h"

namespace {

TEST(XrsFractions, DefaultFractions) {
  TrancheDeal d;
  d.add_group(0);
  group *g1 = d.add_group(1);
  pool *plain = cm_new_pip(&d.deal), *banded = cm_new_pip(&d.deal);
  std::strcpy(banded->pi_pnum, "P2");
  banded->pi_groupno = 1;
  plain->pi_next = banded;
  d.deal.run.pools = plain;
  ASSERT_EQ(d.land([&] { cm_calc_all_xrs_fracs(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(plain->pi_xrs_frac, nullptr);
  for (double r : {0.0, 6.5}) cm_setup_xrs(&d.deal, g1, r, 0);
  EXPECT_NE(d.land([&] { cm_calc_all_xrs_fracs(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("cmo_calc_pip_xrs_fracs of pool P2 is not supported yet"), std::string::npos)
      << d.msg();
  cm_free_pool_list(&d.deal, d.deal.run.pools);
}

} // namespace
