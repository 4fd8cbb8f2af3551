// The pool-type rules: terms, balloons, delays, WAC spreads and graduated payments by agency
// and prefix, the term from the pool's own numbers, the FHLMC ARM defaults, and the agency path
// of the pool data fixes with its report lines.
#include "pooldata/terms/pool_terms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "deal/runstate/memory_blocks.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/masterlist/pool_types.h"

namespace {

// A pool of an agency and prefix whose own numbers do not decide the term (no remaining term).
struct typed_pool {
  test_connection c;
  std::string number;
  // The position of the prefix in the agency's type list selects the rule, so the prefix text
  // itself is not stored here. Months are counted as year * 12 plus a zero-based month, which
  // makes this pool 24 months old.
  typed_pool(int32_t agency, const char *prefix, const char *pool = "123456") : number(pool) {
    c->mpl_agency = agency;
    // This points into the member string, so a typed_pool must not be copied or moved while the
    // connection is in use.
    c->mpl_poolnum = number.data();
    c->mpl_pooltype = pool_type_position(pool_types_of(agency), prefix);
    c->curwam_iss = 0;
    c->mpl_asof_month = 2010 * 12;
    c->mpl_issue_month = 2008 * 12;
  }
};

// Everything but term and coupon starts at zero, so any other nonzero value found after a call was
// put there by the call or by the test itself.
pool_info_block block_of(int16_t term, double coupon) {
  pool_info_block b{};
  b.mb_term = term;
  b.mb_coupon = coupon;
  return b;
}

// Each row sends a term through the rule of its type. Most limits are tested from close by: for A3
// a term of 361 gives 360, while 362 gives 480.
TEST(PoolInfo, TermsBalloonsAndResultsByAgencyAndPrefix) {
  struct Case {
    int32_t agency;
    const char *prefix;
    // The number matters for FHLMC. Prefix 85 splits by number range, so 856500 is a 30-year pool
    // and 855000 a 15-year one, and rows with an empty prefix are decided by the leading
    // characters of the number.
    const char *pool;
    int16_t term_in;
    // 0 means a rule of the type applied, 1 that the default ladder was used, and -1 that the type
    // is unknown or has no rule. In the -1 rows the term comes back unchanged.
    int32_t result;
    int16_t term;
    // Zero for a pool without a balloon. Otherwise term holds the amortization term and this the
    // earlier payoff: MX with 70 comes back as term 360 and balloon 70.
    int16_t balloon;
    const char *why;
  } cases[] = {
      {MPL_FNMA, "A1", "123456", 200, 0, 360, 0, "ARM type of 30 years"},
      {MPL_FNMA, "A3", "123456", 362, 0, 480, 0, "40-year only above 361"},
      {MPL_FNMA, "A3", "123456", 361, 0, 360, 0, "361 stays a 30-year"},
      {MPL_FNMA, "A2", "123456", 250, 1, 360, 0, "unlisted rule: the default ladder"},
      {MPL_FNMA, "ZZ", "123456", 181, 1, 180, 0, "default ladder at its first step"},
      {MPL_FNMA, "??", "123456", 242, 1, 360, 0, "a prefix of no type: default"},
      {MPL_FNMA, "CA", "123456", 302, 0, 300, 0, "nearest: 302 is a 25-year"},
      {MPL_FNMA, "CA", "123456", 243, 0, 300, 0, "nearest: 243 is past 20 years"},
      {MPL_FNMA, "JM", "123456", 243, 0, 360, 0, "nearest4 has no 25-year step"},
      {MPL_FNMA, "CS", "123456", 360, 0, 84, 0, "seven-year"},
      {MPL_FNMA, "2S", "123456", 360, 0, 96, 0, "eight-year"},
      {MPL_FNMA, "MX", "123456", 70, 0, 360, 70, "balloon of the term so far"},
      {MPL_FNMA, "CX", "123456", 70, 0, 360, 84, "seven-year balloon"},
      {MPL_FNMA, "RX", "123456", 60, 0, 360, 60, "five-year balloon"},
      {MPL_FNMA, "RX", "123456", 61, 0, 360, 84, "seven-year balloon"},
      {MPL_FNMA, "YX", "123456", 100, 0, 360, 120, "balloon ladder"},
      {MPL_FNMA, "YB", "123456", 300, 0, 360, 180, "balloon ladder above 240"},
      {MPL_FNMA, "HX", "123456", 120, 0, 360, 84, "balloon at most 84"},
      {MPL_FNMA, "MD", "123456", 333, 0, 333, 0, "nothing"},
      {MPL_FHLMC, "20", "201234", 360, 0, 180, 0, "15-year prefix"},
      {MPL_FHLMC, "22", "221234", 300, 0, 360, 180, "balloon 180"},
      {MPL_FHLMC, "24", "241234", 300, 0, 180, 60, "term 180 with balloon 60"},
      {MPL_FHLMC, "85", "856500", 120, 0, 360, 0, "85: 856000-857999 are 30-year"},
      {MPL_FHLMC, "85", "858500", 120, 0, 180, 0, "85: later ones by the term"},
      {MPL_FHLMC, "85", "855000", 360, 0, 180, 0, "85: earlier ones are 15-year"},
      {MPL_FHLMC, "88", "881500", 360, 0, 180, 0, "88: second block of a thousand"},
      {MPL_FHLMC, "88", "884500", 120, 0, 360, 0, "88: fifth block"},
      {MPL_FHLMC, "88", "886500", 120, 0, 180, 0, "88: past the blocks, by the term"},
      {MPL_FHLMC, "01", "011234", 300, 1, 360, 0, "unlisted prefix: default"},
      {MPL_FHLMC, "", "G41234", 300, 0, 360, 84, "lettered G4: balloon 84"},
      {MPL_FHLMC, "", "G51234", 300, 0, 360, 60, "lettered G5: balloon 60"},
      {MPL_FHLMC, "", "F21234", 300, -1, 300, 0, "lettered F2: unknown"},
      {MPL_FHLMC, "", "Q01234", 300, -1, 300, 0, "letter Q: unknown"},
      {MPL_FHLMC, "", "E01234", 120, 0, 120, 0, "lettered E: 10-year up to 120"},
      {MPL_FHLMC, "", "JX1234", 121, 0, 180, 0, "lettered J, any second character"},
      {MPL_FHLMC, "", "M51234", 300, 0, 180, 0, "lettered M: other digits 15-year"},
      {MPL_FHLMC, "", "O11234", 250, 0, 250, 0, "lettered O1: unchanged"},
      {MPL_GNMA, "SF", "123456", 200, 0, 240, 0, "single family, 20-year"},
      {MPL_GNMA, "SF", "123456", 241, 0, 360, 0, "single family above 240"},
      {MPL_GNMA, "CL", "123456", 30, 0, 36, 0, "construction loan steps"},
      {MPL_GNMA, "CL", "123456", 61, 0, 61, 0, "construction loan above 60 unchanged"},
      {MPL_GNMA, "PL", "123456", 520, 0, 500, 0, "project loan at most 500"},
      {MPL_GNMA, "LM", "123456", 360, -1, 360, 0, "listed but without a rule"},
      {MPL_GNM2, "JP", "123456", 360, 0, 180, 0, "jumbo 15-year"},
      {MPL_GNM2, "??", "123456", 360, -1, 360, 0, "unknown GNMA type"},
      {MPL_CMHE, "SF", "123456", 360, -1, 360, 0, "not an agency of the rules"},
  };
  for (const Case &k : cases) {
    typed_pool p(k.agency, k.prefix, k.pool);
    // The block is both input and output, since pool_info overwrites the term in place, so each
    // row needs a new one.
    pool_info_block b = block_of(k.term_in, 7.0);
    EXPECT_EQ(pool_info(p.c.m, &b), k.result) << k.why;
    EXPECT_EQ(b.mb_term, k.term) << k.why;
    EXPECT_EQ(b.mb_balloon, k.balloon) << k.why;
  }
}

// All rows start from a term of 200 months, so the 180, 240 and 360 expected at the end also come
// from the type.
TEST(PoolInfo, DelaysSpreadsAndGraduatedPayments) {
  struct Case {
    int32_t agency;
    const char *prefix;
    // The MH rows differ only in coupon and their spread follows it: 3.5 at 5.5, 2.0 at 7.0, 2.5
    // at 9.1. The pair 16.75 and 16.8 lies on the two sides of one step, with spreads of 3.25 and
    // 2.75.
    double coupon;
    int16_t delay;
    double spread;
    // In these rows type 1 goes with a period of 60 and no initial rate, types 2 and 3 with a
    // period of 12 and an initial rate. Type 0 has no graduated payments, and all its other values
    // are zero.
    char gpm_type;
    double gpm_rate;
    double gpm_initrate;
    int16_t gpm_period;
    int16_t term;
  } cases[] = {
      {MPL_FNMA, "C3", 9.0, 54, 2.5, 3, 3.0, 6.0, 12, 360},
      {MPL_FNMA, "C7", 9.0, 54, 2.5, 3, 7.5, 5.0, 12, 360},
      {MPL_FNMA, "GC", 9.0, 54, 2.5, 1, 7.5, 0.0, 60, 240},
      {MPL_FHLMC, "73", 9.0, 75, 2.5, 2, 7.5, 5.0, 12, 360},
      {MPL_GNMA, "GD", 9.0, 45, 0.5, 3, 4.0, 5.0, 12, 180},
      {MPL_GNM2, "GP", 9.0, 50, 1.5, 1, 7.5, 0.0, 60, 360},
      {MPL_GNMA, "MH", 9.1, 45, 2.5, 0, 0.0, 0.0, 0, 240},
      {MPL_GNMA, "MH", 5.5, 45, 3.5, 0, 0.0, 0.0, 0, 240},
      {MPL_GNMA, "MH", 7.0, 45, 2.0, 0, 0.0, 0.0, 0, 240},
      {MPL_GNMA, "MH", 16.75, 45, 3.25, 0, 0.0, 0.0, 0, 240},
      {MPL_GNMA, "MH", 16.8, 45, 2.75, 0, 0.0, 0.0, 0, 240},
  };
  for (const Case &k : cases) {
    typed_pool p(k.agency, k.prefix);
    pool_info_block b = block_of(200, k.coupon);
    b.mb_gpm_type = 9; // stale values of an earlier pool are cleared
    b.mb_gpm_rate = 9;
    // The MH rows prove the clearing: they expect zero in all three fields that were just set to
    // 9.
    b.mb_gpm_period = 9;
    pool_info(p.c.m, &b);
    // The coupon is part of the message because the five MH rows could not be told apart by
    // prefix.
    const std::string why = std::string(k.prefix) + " " + std::to_string(k.coupon);
    EXPECT_EQ(b.mb_delay, k.delay) << why;
    EXPECT_DOUBLE_EQ(b.mb_wac_spread, k.spread) << why;
    EXPECT_EQ(b.mb_gpm_type, k.gpm_type) << why;
    EXPECT_DOUBLE_EQ(b.mb_gpm_rate, k.gpm_rate) << why;
    EXPECT_DOUBLE_EQ(b.mb_gpm_initrate, k.gpm_initrate) << why;
    EXPECT_EQ(b.mb_gpm_period, k.gpm_period) << why;
    EXPECT_EQ(b.mb_term, k.term) << why;
  }
}

TEST(PoolInfo, ArmTermsAreClearedWithoutArmDataAndSetForGnmaArmTypes) {
  // No ARM state is set for this pool, so ARM values already in the block count as leftovers and
  // must go.
  typed_pool fixed(MPL_FNMA, "CA");
  pool_info_block b = block_of(360, 6.0);
  b.mb_arm_margin = b.mb_arm_lifecap = b.mb_arm_term_d = 1.0;
  b.mb_arm_resetper = b.mb_arm_term_e = 6;
  pool_info(fixed.c.m, &b);
  EXPECT_EQ(b.mb_arm_margin, 0.0);
  EXPECT_EQ(b.mb_arm_lifecap, 0.0);
  EXPECT_EQ(b.mb_arm_term_d, 0.0);
  EXPECT_EQ(b.mb_arm_resetper, 0);
  EXPECT_EQ(b.mb_arm_term_e, 0);

  typed_pool arm(MPL_GNMA, "AR");
  // With ARM data present, the GNMA type supplies the terms itself, so the block needs no margin
  // or caps beforehand.
  arm.c->mpl_arm_state = 1;
  pool_info_block a = block_of(200, 6.0);
  // Two terms outside the GNMA defaults are filled in first, to show that they are reset to zero
  // and not merely left alone.
  a.mb_arm_term_b = a.mb_arm_term_d = 3.0;
  EXPECT_EQ(pool_info(arm.c.m, &a), 0);
  EXPECT_EQ(a.mb_term, 360);
  EXPECT_DOUBLE_EQ(a.mb_arm_margin, 1.5);
  EXPECT_EQ(a.mb_arm_resetper, 12);
  EXPECT_EQ(a.mb_arm_paymresetper, 12);
  EXPECT_DOUBLE_EQ(a.mb_arm_resetcap, 1.0);
  EXPECT_DOUBLE_EQ(a.mb_arm_resetflr, 0.0);
  // The life cap is an absolute rate: the coupon of 6.0 plus 5.0.
  EXPECT_DOUBLE_EQ(a.mb_arm_lifecap, 11.0);
  EXPECT_EQ(a.mb_arm_term_b, 0.0);
  EXPECT_EQ(a.mb_arm_term_d, 0.0);

  // An FNMA ARM pool read from ONX files loses its fourth ARM term.
  typed_pool onx(MPL_FNMA, "A1");
  onx.c->mpl_arm_state = 1;
  onx.c->mpl_request_kind = 1;
  pool_info_block o = block_of(360, 6.0);
  o.mb_arm_term_d = 2.0;
  o.mb_arm_margin = 2.25;
  pool_info(onx.c.m, &o);
  EXPECT_EQ(o.mb_arm_term_d, 0.0);
  // Only the fourth term is dropped. The margin that came with the pool stays, unlike the GNMA
  // case, where the default is written.
  EXPECT_DOUBLE_EQ(o.mb_arm_margin, 2.25);

  // FHLMC ARM pools with numeric prefixes: 40-year only for prefixes 34 and 42.
  for (const auto &[prefix, term] : {std::pair{"34", 480}, {"42", 480}, {"35", 360}}) {
    // The pool number is the same for all three, so the differing terms can only come from the
    // prefix.
    typed_pool f(MPL_FHLMC, prefix, "341234");
    f.c->mpl_arm_state = 1;
    // 361 is just long enough to become a 40-year term where the prefix permits one; prefix 35
    // brings it down to 360.
    pool_info_block fb = block_of(361, 6.0);
    EXPECT_EQ(pool_info(f.c.m, &fb), 0);
    EXPECT_EQ(fb.mb_term, term) << prefix;
  }
}

TEST(PoolInfo, ActualDayCountsOnlyForTheirFnmaTypes) {
  // CA and MD are the counter-examples: they must leave both day counts at 0. A new connection for
  // each prefix keeps an earlier mark from carrying over.
  for (const auto &[prefix, marked] : {std::pair{"HL", true}, {"HN", true}, {"X2", true},
                                       {"HA", true}, {"CA", false}, {"MD", false}}) {
    typed_pool p(MPL_FNMA, prefix);
    pool_info_block b = block_of(360, 6.0);
    pool_info(p.c.m, &b);
    EXPECT_EQ(p.c->mpl_daycount, marked ? 1 : 0) << prefix;
    EXPECT_EQ(p.c->mpl_servdaycount, marked ? 1 : 0) << prefix;
  }
}

// The pool's own numbers give a term of remaining months plus age, which is then rounded to a
// standard term. It replaces the type's term only when it is longer, and not for balloons;
// unusable numbers leave the type's term in place.
TEST(PoolInfo, TermFromThePoolsOwnRemainingTermAndAge) {
  struct Case {
    int32_t agency;
    const char *prefix;
    // The months since issue are taken off the WAM at issue. With 24 months, 300 becomes 276, and
    // the age of 50 makes 326, which rounds to 360.
    int32_t asof_after_issue;
    // At issue, a missing WAM is replaced by the original pair: 170 + 10 gives 180. After 400
    // months a WAM of 357 would leave -43, so those numbers are not used.
    int32_t curwam_iss, curwala, origwam, origwala;
    int16_t term_in;
    // This is what the type's rule sees, so a row that expects the type's own answer shows that
    // the pool's numbers were rejected or were shorter. For MA, 100 + 3 is far below the type's
    // 480.
    int16_t term;
    const char *why;
  } cases[] = {
      {MPL_FNMA, "CN", 0, 357, 3, 0, 0, 120, 360, "at issue: 357 + 3 is a 30-year"},
      {MPL_FNMA, "CN", 0, 0, 0, 170, 10, 120, 180, "at issue without WAM: original values"},
      {MPL_FNMA, "CN", 12, 200, 0, 0, 0, 120, 240, "FNMA age 0 allowed: 188 is past 183"},
      {MPL_GNMA, "JP", 12, 250, 0, 0, 0, 120, 180, "GNMA age 0 is unusable: type term"},
      {MPL_FNMA, "CN", 12, 481, 5, 0, 0, 120, 120, "WAM above 480 unusable"},
      {MPL_FNMA, "CN", 400, 357, 3, 0, 0, 120, 120, "remaining term below 1 unusable"},
      {MPL_FHLMC, "20", 24, 300, 50, 0, 0, 120, 360, "276 + 50 is a 30-year"},
      {MPL_FNMA, "CS", 0, 357, 3, 0, 0, 360, 360, "longer than the type's 84"},
      {MPL_FNMA, "CX", 0, 357, 3, 0, 0, 360, 360, "a balloon keeps the type's term"},
      {MPL_FNMA, "MA", 0, 100, 3, 0, 0, 360, 480, "the type's term is kept when longer"},
  };
  for (const Case &k : cases) {
    typed_pool p(k.agency, k.prefix);
    // Replaces the fixture's fixed age of 24 months by the one of the row.
    p.c->mpl_asof_month = p.c->mpl_issue_month + k.asof_after_issue;
    p.c->curwam_iss = k.curwam_iss;
    p.c->mpl_curwala = k.curwala;
    p.c->mpl_origwam = k.origwam;
    p.c->mpl_origwala = k.origwala;
    pool_info_block b = block_of(k.term_in, 6.0);
    pool_info(p.c.m, &b);
    EXPECT_EQ(b.mb_term, k.term) << k.why;
  }
}

TEST(PoolInfo, FnmaTypesSplitByPoolNumberListsAreRefused) {
  // These types need a list of pool numbers to settle their term, so pool_info must throw instead
  // of falling back to the default ladder.
  for (const char *prefix : {"CI", "CL", "MY", "HY", "QY"}) {
    typed_pool p(MPL_FNMA, prefix);
    pool_info_block b = block_of(120, 6.0);
    // The exception is caught by hand because its text is checked too. ADD_FAILURE does not end
    // the test, so the remaining prefixes still run.
    try {
      pool_info(p.c.m, &b);
      ADD_FAILURE() << prefix << " was given a term without its pool-number list";
    } catch (const std::runtime_error &e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("pool-number list is not supported yet"), std::string::npos) << what;
    }
  }
}

// The prefix picks the index and periods, and the third character of the pool number decides the
// finer points. For prefix 60, 605123 turns rounding off and 604123 keeps it.
TEST(PoolInfoArmFhl, DefaultArmTermsByPrefixAndThirdDigit) {
  struct Case {
    const char *prefix;
    const char *pool;
    // Used for both the reset cap and the reset floor. For prefix 60 a cap of 25.0 is replaced by
    // 2.0 while 1.5 stays; for prefix 31 even 25.0 is left as it is.
    double cap_in;
    // The one expected period is checked against both the rate reset and the payment reset, which
    // have to agree.
    int32_t resetper, index, rounding, pmtcapped;
    double cap;
    const char *why;
  } cases[] = {
      {"60", "605123", 25.0, 12, 5, 0, 0, 2.0, "cap above 20 replaced; digit 5 rounds off"},
      {"60", "604123", 1.5, 12, 5, 1, 0, 1.5, "a usable cap stays; digit 4 keeps rounding"},
      {"61", "610123", 0.0, 12, 5, 0, 0, 2.0, "61 always rounds off"},
      {"40", "404123", 0.0, 12, 5, 0, 0, 2.0, "40 below digit 5 rounds off"},
      {"64", "64X123", 0.0, 12, 5, 1, 0, 1.0, "a letter reads as digit 0"},
      {"76", "765123", 2.0, 0, 6, 0, 0, 2.0, "CMT_5YR, periods kept"},
      {"86", "864123", 2.0, 0, 11, 1, 0, 2.0, "CMT_3YR"},
      {"0E", "0E5123", 2.0, 0, 9, 0, 0, 2.0, "COFI_11"},
      {"94", "945123", 2.0, 0, 8888, 0, 1, 2.0, "payment caps kept"},
      {"87", "875123", 2.0, 6, 8888, 0, 1, 2.0, "six-month resets from digit 5"},
      {"87", "874123", 2.0, 0, 8888, 0, 1, 2.0, "yearly below digit 5"},
      {"97", "971123", 2.0, 6, 8888, 0, 1, 2.0, "97 below digit 2"},
      {"84", "841123", 2.0, 0, 8888, 0, 1, 2.0, "84 keeps its periods"},
      {"31", "315123", 25.0, 0, 8888, 1, 1, 25.0, "other prefixes only set rounding"},
  };
  for (const Case &k : cases) {
    typed_pool p(MPL_FHLMC, k.prefix, k.pool);
    // The initializer follows the order of the fields in mpl_arm_record, so a reordered struct
    // would silently change what these cases test. The nonzero fillers make untouched fields
    // visible.
    mpl_arm_record arm{8888, 0, k.cap_in, k.cap_in, 7, 0, 1, 8888};
    // The result is 0 for every row, including prefix 31, where only the rounding is set.
    EXPECT_EQ(pool_info_arm_fhl(&arm, p.c.m), 0) << k.why;
    EXPECT_EQ(arm.arm_resetper, k.resetper) << k.why;
    EXPECT_EQ(arm.arm_paymresetper, k.resetper) << k.why;
    EXPECT_EQ(arm.arm_index, k.index) << k.why;
    EXPECT_EQ(arm.arm_roundingmeth, k.rounding) << k.why;
    EXPECT_EQ(arm.arm_pmtcapped, k.pmtcapped) << k.why;
    EXPECT_DOUBLE_EQ(arm.arm_resetcap, k.cap) << k.why;
    EXPECT_DOUBLE_EQ(arm.arm_resetflr, k.cap) << k.why;
    EXPECT_EQ(arm.arm_convertable, 0) << k.why;
  }
}

// An agency pool in the pool data fixes: the type's term reaches the block and the uncertain
// or unknown types are reported.
struct agency_fix {
  typed_pool p;
  mb block{};
  // The numbers agree with each other: issued January 2003, seen 24 months later, maturing after
  // 360 months, with 336 months remaining and an age of 24. A report line in the tests below
  // therefore comes from the type and not from the data.
  agency_fix(int32_t agency, const char *prefix, const char *pool) : p(agency, prefix, pool) {
    mpl *m = p.c.m;
    // The prefix is stored as text besides its list position, because the report lines print it,
    // even for a prefix such as ZQ that is in no list.
    std::snprintf(m->mpl_prefix, sizeof m->mpl_prefix, "%s", prefix);
    m->mpl_request_kind = 3;
    m->mpl_issue_month = 2003 * 12;
    m->mpl_asof_month = 2005 * 12;
    m->mpl_matur_month = 2033 * 12;
    m->mpl_factors[0] = 0.8;
    m->mpl_curnet = 6.0;
    m->mpl_curwac = 6.5;
    m->mpl_curwam = 336;
    m->mpl_curwala = 24;
  }
};

TEST(PoolDataFixes, AgencyPoolsTakeTheirTypesTermsAndReportUnsureTypes) {
  agency_fix balloon(MPL_FHLMC, "95", "951234");
  // Maturity moves to 84 months after issue, so that it matches the seven-year balloon expected
  // for prefix 95.
  balloon.p.c->mpl_matur_month = 2003 * 12 + 84;
  balloon.p.c->mpl_curwam = 84;
  EXPECT_EQ(pool_fix_data(balloon.p.c.m, &balloon.block), 0);
  EXPECT_EQ(balloon.block.hd.mb_delay_days, 75);
  EXPECT_EQ(balloon.block.hd.mb_balloon_age, 84);
  EXPECT_EQ(balloon.p.c->mpl_balloonterm, 84);
  // The balloon shortens the life of the pool but not its payment schedule, which still amortizes
  // over 360 months.
  EXPECT_EQ(balloon.p.c->mpl_amortterm_pi, 360);
  // A type with a rule of its own is reported with no line at all.
  EXPECT_EQ(balloon.p.c.msg(), "");

  // For A2 pool_info returns 1, having used the default ladder. The pool still gets its term of
  // 360, along with a warning that it may be wrong.
  agency_fix unsure(MPL_FNMA, "A2", "123456");
  pool_fix_data(unsure.p.c.m, &unsure.block);
  EXPECT_EQ(unsure.block.hd.mb_orig_term, 360);
  EXPECT_NE(unsure.p.c.msg().find("WARNING: (POOLINFO) pool #123456 (prefix A2) may be wrong.  "
                                  "Using default assumptions for ORIGTERM\n"),
            std::string::npos);

  // ZQ is no GNMA type, so no rule supplies a term and the pool is reported as an error instead of
  // a warning.
  agency_fix unknown(MPL_GNMA, "ZQ", "654321");
  pool_fix_data(unknown.p.c.m, &unknown.block);
  EXPECT_NE(unknown.p.c.msg().find("ERROR: pool #654321 (prefix ZQ) not in ORVEX poolinfo\n"),
            std::string::npos);

  agency_fix arm(MPL_GNMA, "AR", "123456");
  // The ARM state has to be set before the fixes run; it is what lets the AR type fill in its
  // default terms, which are then copied to the memory block.
  arm.p.c->mpl_arm_state = 1;
  pool_fix_data(arm.p.c.m, &arm.block);
  EXPECT_DOUBLE_EQ(arm.block.hd.mb_arm_margin, 1.5);
  EXPECT_EQ(arm.block.hd.mb_arm_reset_int, 12);
  EXPECT_DOUBLE_EQ(arm.block.hd.mb_arm_per_cap, 1.0);
  EXPECT_DOUBLE_EQ(arm.block.hd.mb_arm_life_cap, 6.0 + 5.0); // the block's coupon is the net rate
}

// pool_info does work out the steps for GD, as the table of graduated payments above shows. The
// refusal comes one stage later, in pool_fix_data, which has no way yet to pass them to the memory
// block and throws so that they are not lost unnoticed.
TEST(PoolDataFixes, GraduatedPaymentAgencyPoolsAreRefused) {
  agency_fix gpm(MPL_GNMA, "GD", "123456");
  try {
    pool_fix_data(gpm.p.c.m, &gpm.block);
    ADD_FAILURE() << "a graduated-payment pool was handed on as a level-payment one";
  } catch (const std::runtime_error &e) {
    // The whole message is compared, so an exception thrown for another reason does not pass.
    EXPECT_EQ(std::string(e.what()), "Handing the graduated-payment steps of agency pools to the "
                                     "memory block is not supported yet");
  }
}

} // namespace
