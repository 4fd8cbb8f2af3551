// The pool data fixes: the WAC, WAM and WALA fallbacks with their NOTE lines, the fix of an
// issuer pool, mega pools, the factor check and the scheduled-principal operations.
#include "pooldata/fixes/pool_fixes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "api/ocmo.h"
#include "deal/runstate/memory_blocks.h"
#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/connection_fixture.h"
#include "support/temp_dir.h"

namespace {

// The tests put pool terms straight into a connection, run one fix and compare both the settled
// value and the exact text it reports. The first tests take the WAC, WAM and WALA rules one by
// one; pool_fix_data then applies such settling to a whole pool and hands the result to a memory
// block. pool_factors_check works on the factor array of the same connection, fetching older
// months from history files where it can. A fresh pool_case per case keeps values and messages of
// one case out of the next.
struct pool_case {
  test_connection c;
  std::string number;
  explicit pool_case(int32_t agency, const char *pool = "123456") : number(pool) {
    c->mpl_agency = agency;
    // Points into this object's own string, so a pool_case must not be copied or moved while the
    // connection is in use.
    c->mpl_poolnum = number.data();
  }
};

// A WAC is used only when it is plausible. Zero, NaN and 26 count as not reported, and for agency
// 1 so does a WAC equal to the net coupon of 6. The previous month's value is tried next, then the
// original, and last the net coupon plus a default fee: 0.5 for agency 0, 0.65 for 1 and 0.75 for
// 7.
TEST(PoolDataFixes, WacFallsBackToPreviousOriginalThenDefaultFee) {
  struct Case {
    int32_t agency;
    double wac, prev, orig;
    double expected;
    const char *line;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {1, 7.0, 0, 0, 7.0, ""},
      {1, 6.0, 6.8, 0, 6.8,
       "SNOTE: update wac for pool (123456) not reported, previous month value used\n"},
      {0, 6.0, 6.8, 0, 6.8, ""}, // GNMA: no line for the previous month's value
      {1, nan, 0, 7.1, 7.1, "SNOTE: update wac for pool (123456) not reported, original wac used\n"},
      {0, 0, 0, 0, 6.5, ""},
      {1, 0, 0, 0, 6.65, "NOTE: wac for pool (123456) not reported, default pyfee used\n"},
      {7, 0, 0, 0, 6.75, ""},
      {1, 26.0, 0, 0, 6.65, "NOTE: wac for pool (123456) not reported, default pyfee used\n"},
      {11, 6.0, 0, 0, 6.0, ""}, // other agencies accept a WAC equal to the net coupon
  };
  for (const Case &k : cases) {
    pool_case p(k.agency);
    EXPECT_DOUBLE_EQ(pool_fixed_wac(p.c.m, 6.0, k.wac, k.prev, k.orig, 1, 0), k.expected)
        << k.agency << " " << k.wac;
    // Comparing with an empty string also checks that agencies 0 and 7 take their fallbacks
    // silently.
    EXPECT_EQ(p.c.msg(), k.line);
  }
}

// Both 0 and 999 mean not reported. An original WAM is aged first, 360 - 60 = 300; an original of
// 50 is below the age of 60 and cannot be used, so the dates give 400 - 100 = 300. The last two
// cases share a result, and only the message tells which rule was taken.
TEST(PoolDataFixes, WamFallsBackToPreviousOriginalThenTheDates) {
  struct Case {
    int32_t wam, prev, orig;
    int32_t expected;
    const char *line;
  };
  // As of month 100, issued at 40, maturing at 400: age 60.
  const Case cases[] = {
      {300, 0, 0, 300, ""},
      {999, 250, 0, 250, "SNOTE: update wam for pool (123456) not reported, previous month value "
                         "of 250 used\n"},
      {0, 0, 360, 300, "NOTE: update wam for pool (123456) not reported, original wam used\n"},
      {0, 0, 50, 300, "NOTE: wam for pool (123456) not reported, remain term of 300 used\n"},
  };
  for (const Case &k : cases) {
    pool_case p(1);
    EXPECT_EQ(pool_fixed_wam(p.c.m, 100, 40, 400, k.wam, k.prev, k.orig, 0, 1), k.expected);
    EXPECT_EQ(p.c.msg(), k.line);
    // A reported WAM outside 1 to 998 is marked as 999 on the connection, and a good one leaves
    // the field at its initial 0.
    EXPECT_EQ(p.c->mpl_curwam, k.wam >= 1 && k.wam <= 998 ? 0 : 999);
  }
}

// The cap is the amortisation term less the settled WAM, 360 - 290 = 70, so 80 is cut to 70. For
// agency 0 a WALA of 50 is raised to the pool age of 60. An original WALA of 5 is aged to 65.
// Agency 11 passes over the previous and original values and takes 70 without a message.
TEST(PoolDataFixes, WalaCappedByTermAgeAndFallbacks) {
  struct Case {
    int32_t agency, wala, prev, orig;
    int32_t expected;
    const char *line;
  };
  // As of month 100, issued at 40 (age 60); amortisation term 360, settled WAM 290.
  const Case cases[] = {
      {1, 80, 0, 0, 70, "NOTE: wala for pool (123456) adjusted for cap on origterm, was 80, now "
                        "70\n"},
      {0, 50, 0, 0, 60, "NOTE: wala for pool (123456) adjusted for pool age (GNM)\n"},
      {1, 999, 65, 0, 65, "SNOTE: wala for pool (123456) not reported, previous month value of 65 "
                          "used\n"},
      {1, 999, 999, 5, 65, "NOTE: wala for pool (123456) not reported, orig_wala used\n"},
      {11, 999, 65, 5, 70, ""},
  };
  for (const Case &k : cases) {
    pool_case p(k.agency);
    EXPECT_EQ(pool_fixed_wala(p.c.m, 100, 40, k.wala, k.prev, k.orig, 360, 0, 290, 0, 1),
              k.expected)
        << k.agency << " " << k.wala;
    EXPECT_EQ(p.c.msg(), k.line);
  }
}

// An RFC ONX pool (issuer data) as of March 2005, issued January 2003, with a factor of 0.8
// and a net coupon of 6.
void put_issuer_pool(mpl *m, int32_t matur_year) {
  m->mpl_request_kind = 3;
  // Months are counted as year * 12 with January as 0, so March 2005 lies 26 months after the
  // January 2003 issue.
  m->mpl_asof_month = 2005 * 12 + 2;
  m->mpl_issue_month = 2003 * 12 + 0;
  // January 2033 gives a term of 360 months from issue, January 2013 one of 120.
  m->mpl_matur_month = matur_year * 12 + 0;
  m->mpl_factors[0] = 0.8;
  m->mpl_curnet = 6.0;
}

TEST(PoolDataFixes, AnIssuerPoolIsSettledAndHandedToItsBlock) {
  pool_case p(11); // RFC: issuer data
  mpl *m = p.c.m;
  put_issuer_pool(m, 2033);
  m->mpl_curwac = 6.5;
  m->mpl_origwam = 360;
  m->mpl_curwam = 334;
  // 999 marks the WALA as not reported, so it has to be worked out from the other terms.
  m->mpl_curwala = 999;
  m->mpl_origwala = 0;
  m->mpl_curwala_pi = 999;
  mb block{};
  EXPECT_EQ(pool_fix_data(m, &block), 0);
  EXPECT_DOUBLE_EQ(m->mpl_netcpn, 6.0);
  // The spread of the WAC over the net coupon, 6.5 - 6.0.
  EXPECT_DOUBLE_EQ(m->mpl_curserv, 0.5);
  EXPECT_DOUBLE_EQ(m->mpl_cf_servfee, 0.5); // issuer data take the spread as the fee
  EXPECT_EQ(m->mpl_amortterm_pi, 360);
  EXPECT_EQ(m->mpl_curwam_pi, 334 - 26); // the WAM as of the first payment, aged to the as-of
  EXPECT_EQ(m->mpl_wam_pi, 360 - 26);
  // The term less the aged WAM, 360 - 308 = 52. This goes to the block as its age, not the 26
  // months since issue.
  EXPECT_EQ(m->mpl_curwala_pi, 360 - 308);
  EXPECT_EQ(m->mpl_wala_pi2, 26);
  EXPECT_EQ(block.hd.mb_orig_term, 360);
  EXPECT_EQ(block.hd.mb_pay_freq, 12);
  EXPECT_DOUBLE_EQ(block.hd.mb_coupon, 6.0);
  EXPECT_DOUBLE_EQ(block.hd.mb_serv_rate, 0.5);
  EXPECT_EQ(block.hd.mb_age, 52);
  EXPECT_EQ(p.c.msg(), "");
}

TEST(PoolDataFixes, DateChecksWarnAndUnusableDatesOnlyHandOver) {
  pool_case late(11);
  late.c->mpl_request_kind = 3;
  late.c->mpl_asof_month = 2005 * 12 + 2;
  // Issued after and matured before the as-of month, so that one call meets both date checks.
  late.c->mpl_issue_month = 2006 * 12 + 0;
  late.c->mpl_matur_month = 2004 * 12 + 0;
  late.c->mpl_factors[0] = 0.5;
  late.c->mpl_origwam = 360;
  late.c->mpl_curnet = 6.0;
  mb block{};
  pool_fix_data(late.c.m, &block);
  const std::string msg = late.c.msg();
  EXPECT_NE(msg.find("SWARNING: current date (0503) > matur date (0401) for pool (123456) - please "
                     "investigate\n"), std::string::npos);
  EXPECT_NE(msg.find("WARNING: current date (0503) < issue date (0601) for pool (123456) - please "
                     "investigate\n"), std::string::npos);
  pool_case paid(11);
  paid.c->mpl_curnet = 6.0;
  // Differs from the current net coupon on purpose: a coupon of 6.0 in the block shows that the
  // value was replaced before it was handed over.
  paid.c->mpl_netcpn = 5.5;
  mb paid_block{};
  pool_fix_data(paid.c.m, &paid_block);
  EXPECT_EQ(paid.c.msg(), "");
  EXPECT_DOUBLE_EQ(paid_block.hd.mb_coupon, 6.0); // the net coupon, handed over
}

// For agency 1 either the number or the prefix is enough: 555123 passes with CL and 123456 passes
// with XX, but 123456 with CL does not. Agency 2 goes by the number alone here, by its length, a
// leading G1 or a number range, as 170230 is in and 170299 is out.
TEST(PoolDataFixes, MegaPoolsByAgencyPrefixAndNumber) {
  struct Case {
    int32_t agency;
    const char *pool, *prefix;
    int32_t mega;
  };
  const Case cases[] = {
      {0, "123456", "SP", 1}, {7, "781234", "SF", 1}, {0, "123456", "SF", 0},
      {1, "555123", "CL", 1}, {1, "123456", "XX", 1}, {1, "123456", "CL", 0},
      {2, "1234", "", 1},     {2, "G12345", "", 1},   {2, "170230", "", 1},
      {2, "170299", "", 0},   {2, "550000", "", 0},   {2, "141830", "", 1},
  };
  for (const Case &k : cases) {
    pool_case p(k.agency, k.pool);
    std::strcpy(p.c->mpl_prefix, k.prefix);
    EXPECT_EQ(pool_is_mega(p.c.m), k.mega) << k.agency << " " << k.pool;
  }
}

TEST(PoolDataFixes, FactorCheckFillsMonthsBeforeTheFactorsStart) {
  struct Case {
    double factors[4];
    double expected[4];
    const char *line;
  };
  // Filled months hold a value just under 1. The difference is far above the tolerance of
  // EXPECT_DOUBLE_EQ, so an exact 1.0 would fail.
  const double almost = 1 - 1e-12;
  // Factors run from the as-of month backwards. Zeros after the last reported factor are filled, a
  // zero between two reported factors is a warning and stays, and a row of zeros is left as it is.
  const Case cases[] = {
      {{0.9, 0.95, 0, 0}, {0.9, 0.95, almost, almost}, ""},
      {{0.9, 0, 0.95, 0}, {0.9, 0, 0.95, 0}, "WARNING: bad factors for pool ( 123456 )\n"},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, ""},
  };
  for (const Case &k : cases) {
    pool_case p(1);
    mpl *m = p.c.m;
    m->mpl_asof_month = 200;
    m->mpl_issue_month = 100;
    m->mpl_n_hist_req = 4;
    // Room for the four months asked and twelve more. The array is not freed here but left to the
    // connection.
    m->mpl_xfactors = static_cast<double *>(std::calloc(16, sizeof(double)));
    for (int i = 0; i < 4; ++i) m->mpl_factors[i] = k.factors[i];
    m->mpl_n_factors = 4;
    EXPECT_EQ(pool_factors_check(m), 0);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(m->mpl_xfactors[i], k.expected[i]) << i;
    EXPECT_EQ(p.c.msg(), k.line);
  }
  pool_case young(1);
  young.c->mpl_asof_month = 100;
  // Issued one month after the as-of date.
  young.c->mpl_issue_month = 101;
  young.c->mpl_n_hist_req = 24;
  young.c->mpl_n_factors = 1;
  young.c->mpl_xfactors = static_cast<double *>(std::calloc(36, sizeof(double)));
  young.c->mpl_hist_source = 1;
  pool_factors_check(young.c.m);
  EXPECT_EQ(young.c->mpl_n_hist_req, 1); // a pool not issued yet asks for one month
  // The first call cut the request to one month, so it is set again. Now five months are asked
  // with one factor at hand, and the check has to turn to the history source, which it refuses.
  young.c->mpl_n_hist_req = 5;
  young.c->mpl_issue_month = 90;
  EXPECT_EQ(pool_factors_check(young.c.m), 5);
  EXPECT_EQ(young.c.msg(), "ERROR: ALMONT factor history file no longer supported\n");
}

// Scheduled principal is the payment less the interest. A payment of 400 gives 400 - 500 = -100,
// so the balance may grow. A payment of 5000 would give 4500 and is held to the limit in the last
// argument, 2000.
TEST(PoolDataFixes, ScheduledPrincipalAndFullPrepaymentShortfall) {
  pool_case p(1);
  // 100000 at 6 % a year: interest 500 a month.
  EXPECT_DOUBLE_EQ(pool_calc_sched_princ(p.c.m, 100000, 400, 6, 1e9), -100);
  EXPECT_DOUBLE_EQ(pool_calc_sched_princ(p.c.m, 100000, 5000, 6, 2000), 2000);
  p.c->mpl_prev_factor = 0.5;
  pool_calc_fullprep_intshort(p.c.m, 1);
  EXPECT_DOUBLE_EQ(p.c->mpl_intshort_rate, 0.5);
  pool_calc_fullprep_intshort(p.c.m, 31);
  // Day 31 fits (31 - 1) * 12 = 360 over 365, and day 1 leaves the whole factor as shortfall.
  EXPECT_DOUBLE_EQ(p.c->mpl_intshort_rate, 0.5 * (1 - 360.0 / 365));
  p.c->mpl_factor_base = 100000;
  p.c->mpl_prev_factor = 1.0;
  p.c->mpl_curwac = 6;
  p.c->mpl_curpmt = 600;
  pool_assume_sched_princ(p.c.m);
  // The payment of 600 covers 500 of interest and 100 of principal, which is 0.001 of the factor
  // base.
  EXPECT_DOUBLE_EQ(p.c->mpl_prepamt, 1.0 - 100.0 / 100000);
}

TEST(PoolDataFixes, PathsAreCutToTheirDirectory) {
  struct Case {
    const char *path, *dir;
  };
  // A slash is removed with the name but a colon is kept, and a bare name leaves nothing.
  for (const Case &k : {Case{"a/b/c", "a/b"}, Case{"disk:name", "disk:"}, Case{"name", ""}}) {
    char text[16];
    // The cut is made in place, so the literal is copied to a writable buffer first.
    std::strcpy(text, k.path);
    pool_trunc_to_path(text);
    EXPECT_STREQ(text, k.dir);
  }
}

// The months the current read did not give come from the yearly pool history files under the
// connection's history directory: pool 123457 of the FNMA tree, read as of May 2023 with May
// alone, is asked for five months; the issue month, January, is not fetched.
TEST(PoolDataFixes, FactorCheckFetchesOlderMonthsFromThePoolHistoryFiles) {
  TempDir tree("pool_fixes_history");
  // The history files are copied into a temporary tree, whose root then serves as the history
  // directory.
  std::filesystem::copy(std::string(OCMO_TEST_DATA) + "/pooldata/history/2023",
                        tree.path("2023"));
  // Months not fetched lie before the factors the check sees and count as almost 1.
  const double almost = 1 - 1e-12;
  // Where nothing can be fetched the result is 5, yet February to April are still filled with the
  // value for unknown months.
  struct Case {
    int32_t kind, agency;
    bool hist_dir;
    int32_t result;
    double feb, mar, apr;
    const char *why;
  } cases[] = {
      {4, MPL_FNMA, true, 0, 0.99, 0.98, 0.97, "history request: February to April fetched"},
      {5, MPL_FNMA, true, 5, almost, almost, almost, "the monthly loan files are not covered"},
      {4, MPL_RFC, true, 5, almost, almost, almost, "nor do agencies from 10 on"},
      {4, MPL_FNMA, false, 5, almost, almost, almost, "no history directory"},
  };
  for (const Case &k : cases) {
    pool_case p(k.agency, "123457");
    mpl *m = p.c.m;
    std::string dir = tree.dir.string();
    m->mpl_request_kind = k.kind;
    m->mpl_hist_source = 2;
    // Points into the local string above, which has to outlive the check.
    m->hist_dir = k.hist_dir ? dir.data() : nullptr;
    m->mpl_issue_month = 2023 * 12 + 0;
    m->mpl_asof_month = 2023 * 12 + 4;
    m->mpl_n_hist_req = 5;
    m->mpl_n_factors = 1;
    m->mpl_factors[0] = 0.96;
    m->mpl_xfactors = static_cast<double *>(std::calloc(17, sizeof(double)));
    EXPECT_EQ(pool_factors_check(m), k.result) << k.why << ": " << p.c.msg();
    EXPECT_DOUBLE_EQ(m->mpl_xfactors[0], 0.96) << k.why << ": May, from the current read";
    // Index 0 is May and each further index is one month older, so April is 1, March 2 and
    // February 3.
    EXPECT_DOUBLE_EQ(m->mpl_xfactors[1], k.apr) << k.why;
    EXPECT_DOUBLE_EQ(m->mpl_xfactors[2], k.mar) << k.why;
    EXPECT_DOUBLE_EQ(m->mpl_xfactors[3], k.feb) << k.why;
    EXPECT_DOUBLE_EQ(m->mpl_xfactors[4], 0.0) << k.why << ": January is neither fetched nor checked";
    EXPECT_EQ(m->mpl_asof_month, 2023 * 12 + 4) << k.why << ": restored";
  }
}

// A CDO deal ends its pools at their balloon; other deals amortise beyond it.
TEST(PoolDataFixes, RequestingCdoDealAmortisesNothingBeyondTheBalloon) {
  struct Case {
    bool handle;
    int32_t asset_type;
    int32_t beyond;
    const char *why;
  } cases[] = {
      {false, 0, 240, "no requesting deal"},
      {true, 0, 240, "a whole-loan deal"},
      {true, 20, 0, "a CDO deal"},
  };
  for (const Case &k : cases) {
    pool_case p(11); // RFC: issuer data take the terms as given
    mpl *m = p.c.m;
    // Only the asset type is set. The connection keeps a pointer to this local, so the deal must
    // live until the fix returns.
    OCMO deal{};
    deal.ocmo_asset_type = k.asset_type;
    m->mpl_ocmop = k.handle ? &deal : nullptr;
    put_issuer_pool(m, 2013);
    m->mpl_origwam = 120;
    m->mpl_balloonterm = 120;
    // Amortising over 360 months with a balloon at 120 leaves 240 months beyond it.
    m->mpl_amortterm = 360;
    mb block{};
    pool_fix_data(m, &block);
    // The balloon age is the same in all three cases, so the deal type affects only the months
    // beyond it.
    EXPECT_EQ(block.hd.mb_balloon_age, 120) << k.why;
    EXPECT_EQ(m->mpl_amort_beyond_balloon, k.beyond) << k.why;
  }
}

} // namespace
