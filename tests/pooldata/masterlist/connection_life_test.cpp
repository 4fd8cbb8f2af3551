// Creating, cleaning and releasing the master pool list connection.
#include "pooldata/masterlist/connection_life.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "pooldata/masterlist/loan_data_items.h"
#include "pooldata/pipe/pool_connection.h"
#include "pooldata/connection_fixture.h"

namespace {

TEST(PoolConnectionLife, NewConnectionHoldsItsBuffersAndMarkers) {
  test_connection c;
  // A new connection starts with a count of 60 factors, not with the 0 that a clean leaves.
  EXPECT_EQ(c->mpl_n_factors, 60);
  EXPECT_EQ(c->mpl_actfactor, 8888888.0);
  EXPECT_STREQ(c->mpl_msg, "");
  ASSERT_NE(c->mpl_armp, nullptr);
  EXPECT_EQ(c->mpl_armp->MARGIN, 8888888.0);
  EXPECT_EQ(c->mpl_armp->next, nullptr);
  ASSERT_NE(c->mpl_files, nullptr);
  EXPECT_EQ(c->mpl_files[59].mplfile_name, nullptr);
}

TEST(PoolConnectionLife, CleanResetsPoolValuesAndCleanAllAlsoThePoolSettings) {
  test_connection c;
  // The fields set here get values other than their cleaned ones, so a reset that is left out
  // shows. The cleaned values differ by field, such as 999, -999 or 8888888, and are not
  // interchangeable.
  c->mpl_curwala = 12;
  c->mpl_origwala = 3;
  c->mpl_prefundrate = 1;
  c->mpl_nmon2nextpay = 4;
  c->mpl_factor_base = 5e6;
  c->mpl_maxdraw = 7;
  // Handed over to the connection, which has a null pointer here after the clean; the test frees
  // nothing itself.
  c->mpl_poolname = static_cast<char *>(std::malloc(8));
  std::strcpy(c->mpl_poolname, "NAME");
  std::strcpy(c->mpl_property, "C");
  c->mpl_factors[0] = 0.5;
  c->mpl_factors[59] = 0.1;
  pool_clean_mpl(c.m);
  EXPECT_EQ(c->mpl_curwala, 999);
  EXPECT_EQ(c->mpl_origwala, 999);
  EXPECT_EQ(c->mpl_prefundrate, -999.0);
  EXPECT_EQ(c->mpl_nmon2nextpay, -999);
  EXPECT_EQ(c->mpl_ovr_slot, -1);
  EXPECT_EQ(c->mpl_maxdraw, 8888888.0);
  EXPECT_EQ(c->mpl_drawterm, 8888888);
  EXPECT_EQ(c->mpl_poolname, nullptr);
  EXPECT_STREQ(c->mpl_property, "");
  EXPECT_EQ(c->mpl_factors[0], 0.0);
  EXPECT_EQ(c->mpl_factors[59], 0.0);
  EXPECT_EQ(c->mpl_n_factors, 0);
  EXPECT_EQ(c->mpl_factor_base, 5e6); // a per-pool setting: only the full clean resets it
  // The plain clean has kept the first ARM entry, which this line needs; a second one gives the
  // full clean a chain to release.
  c->mpl_armp->next = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
  pool_clean_mpl_all(c.m);
  EXPECT_EQ(c->mpl_factor_base, 0.0);
  EXPECT_EQ(c->mpl_curwala_pi, 999);
  EXPECT_EQ(c->mpl_intpmt, -1e29);
  EXPECT_EQ(c->mpl_servfee, -999.0);
  EXPECT_EQ(c->mpl_index_override, -1);
  EXPECT_EQ(c->mpl_armp, nullptr);
}

TEST(PoolConnectionLife, CleanClearsOnlyTheRequestedMonthsOfTheExtendedHistory) {
  test_connection c;
  // The clean clears as many months as were requested, 24, whatever the array's length. The array
  // must hold at least that many, and indexes 23 and 24 are the two sides of the border.
  c->mpl_n_hist_req = 24;
  c->mpl_xfactors = static_cast<double *>(std::malloc(36 * sizeof(double)));
  for (int i = 0; i < 36; ++i) c->mpl_xfactors[i] = 0.5;
  pool_clean_mpl(c.m);
  EXPECT_EQ(c->mpl_xfactors[0], 0.0);
  EXPECT_EQ(c->mpl_xfactors[23], 0.0);
  EXPECT_EQ(c->mpl_xfactors[24], 0.5);
  EXPECT_EQ(c->mpl_xfactors[35], 0.5);
}

// The loan data of a pool: its items go with every clean, the marks they gave with the clean
// for the next pool, and a release frees a list left behind when it is asked to.
TEST(PoolConnectionLife, LoanDataGoesWithTheCleans) {
  test_connection c;
  pool_name_to_ldp(nullptr, &c->mpl_ldp, "CURBAL", 1);
  c->mpl_mos_extended = 1;
  c->mpl_ext_index_name = mpl_copy_text("SOFR_30D");
  c->paiddown_date = 20230315;
  c->multifamily = 1;
  c->umbs = 1;
  c->mpl_collat_asof_date = 20230401;
  pool_clean_mpl(c.m);
  EXPECT_EQ(c->mpl_ldp, nullptr);
  EXPECT_EQ(c->mpl_mos_extended, 0);
  EXPECT_STREQ(c->mpl_ext_index_name, "SOFR_30D") << "a mark of the pool, kept for the engine";
  EXPECT_EQ(c->paiddown_date, 20230315);
  pool_clean_mpl_all(c.m);
  EXPECT_EQ(c->mpl_ext_index_name, nullptr);
  EXPECT_EQ(c->paiddown_date, 0);
  EXPECT_EQ(c->multifamily, 0);
  EXPECT_EQ(c->umbs, 0);
  EXPECT_EQ(c->mpl_collat_asof_date, 0);

  // Made without the fixture, because the release itself is under test here. The flag set below
  // lets it free the loan data list.
  mpl *m = pool_init_conn(nullptr);
  pool_name_to_ldp(nullptr, &m->mpl_ldp, "LEFT_BEHIND", 1);
  m->mpl_ext_index_name = mpl_copy_text("PRIME");
  m->mpl_fini_frees_ldp = 1;
  EXPECT_EQ(pool_fini_conn(&m), 0); // the sanitizer build sees a leak otherwise
}

TEST(PoolConnectionLife, ReleaseAcceptsNullAndClearsTheReference) {
  // Two forms of nothing to release: no reference at all, and a reference to a null connection.
  EXPECT_EQ(pool_fini_conn(nullptr), 0);
  mpl *none = nullptr;
  EXPECT_EQ(pool_fini_conn(&none), 0);
  mpl *m = pool_init_conn(nullptr);
  // The release gets the pointer's address so that it can set it to null; a repeated call then
  // meets the null case above.
  EXPECT_EQ(pool_fini_conn(&m), 0);
  EXPECT_EQ(m, nullptr);
}

TEST(PoolConnectionLife, ArmListReleaseLeavesNamesTheEntryDoesNotOwn) {
  static const char kStatic[] = "LIBOR_1MO";
  auto *e = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
  e->arm_index_name = kStatic;
  // 0 says that the entry merely borrows the name. Freeing static text would be an error, while
  // the second entry's name comes from malloc and goes with the list.
  e->arm_index_name_owned = 0;
  e->next = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
  char *owned = static_cast<char *>(std::malloc(6));
  std::strcpy(owned, "OWNED");
  e->next->arm_index_name = owned;
  e->next->arm_index_name_owned = 1;
  EXPECT_EQ(pool_free_armp(&e), 0);
  EXPECT_EQ(e, nullptr);
  EXPECT_STREQ(kStatic, "LIBOR_1MO");
}

TEST(PoolConnectionLife, ReplacingErrorsKeepTheFlag) {
  test_connection c;
  mpl_add_msg(c.m, "NOTE: one\n");
  // Lowered by hand, so the 0 at the end shows that mpl_set_msg replaces the text and leaves the
  // flag alone.
  c->mpl_msg_flag = 0;
  mpl_set_msg(c.m, "ERROR: bad source type\n");
  EXPECT_EQ(c.msg(), "ERROR: bad source type\n");
  EXPECT_EQ(c->mpl_msg_flag, 0);
}

TEST(PoolConnectionLife, UnbuiltPathsNameWhatIsMissing) {
  try {
    mpl_not_supported("Reading ONX whole-loan records");
    // Reached only if the call returns; without it a missing exception would let the test pass.
    FAIL();
  } catch (const std::exception &e) {
    EXPECT_STREQ(e.what(), "Reading ONX whole-loan records is not supported yet");
  }
}

} // namespace
