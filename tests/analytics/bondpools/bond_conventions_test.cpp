// Market codes, coupon flags and day-count bases taken from a bond block's letters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "analytics/bondpools/pibond.h"
#include "api/ocmo_bond.h"

namespace {

// The block starts zeroed, so a letter field not set here holds a null character and not a blank.
// snprintf cuts an overlong code to the field and ends it with a null. The two maturities differ
// on purpose, so a test can tell which of them was chosen.
pibond block_of(const char *country, const char *type, uint8_t domestic = 0,
                char coupon_type = ' ') {
  pibond p{};
  std::snprintf(p.pib_country, sizeof p.pib_country, "%s", country);
  std::snprintf(p.pib_type, sizeof p.pib_type, "%s", type);
  p.pib_domestic = domestic;
  p.pib_coupon_type = coupon_type;
  p.pib_maturity = 20360115;
  p.pib_perp_maturity = 20990115;
  return p;
}

// Filled by position both in the table of cases and in the return of market_of, so the order of
// the fields must stay the same in all three places.
struct Settings {
  int32_t market, odd_method, first_frac_by_days, time_by_days, keep_day, pay_bday;
};

// Classifies the block, then derives the market from it on a zeroed record. The odd method is
// preset to 3, so an expected 1 must have been written by the call, while a 3 may simply have been
// left alone.
Settings market_of(const pibond &p, int32_t *maturity = nullptr) {
  bd b{};
  b.bd_odd_method = 3;
  // The call returns the maturity date to use; the market code itself comes back in bd_market.
  const int32_t m = pibond_market_code(p, pibond_classify(p), &b);
  if (maturity) *maturity = m;
  return {b.bd_market, b.bd_odd_method, b.bd_first_frac_by_days, b.bd_time_by_days,
          b.bd_keep_day, b.bd_pay_bday};
}

TEST(BondConventions, MarketCodeFromCountryAndType) {
  struct Case {
    const char *country, *type;
    uint8_t domestic;
    char coupon_type;
    Settings expected;
  };
  // Neighbouring rows mostly differ in one input, so a wrong result points to the letter misread:
  // type C of the USA gives 15 with a blank coupon type and 23 with F. UKX falls to 38 like the
  // unlisted ZZ, so a country must match whole and not by its first letters.
  const Case cases[] = {
      {"USA", "C", 1, ' ', {15, 3, 0, 0, 0, 0}},
      {"USA", "A", 1, ' ', {19, 3, 0, 0, 0, 0}},
      {"USA", "A", 1, 'M', {20, 3, 0, 0, 0, 0}}, // bill of type A
      {"OUT", "C", 1, 'M', {16, 3, 0, 0, 0, 0}},
      {"USA", "C", 1, 'I', {56, 3, 0, 0, 0, 0}}, // at maturity with step
      {"USA", "C", 1, 'F', {23, 3, 0, 0, 0, 0}},
      {"USA", "MBX", 0, ' ', {21, 1, 0, 0, 0, 0}},
      {"FR", "MB", 0, ' ', {21, 1, 0, 0, 0, 0}}, // municipal of any country
      {"CAN", "C", 0, ' ', {43, 3, 0, 0, 0, 0}},
      {"CAN", "C", 1, 'M', {52, 3, 0, 0, 0, 0}},
      {"AV", "F", 0, ' ', {34, 3, 0, 0, 0, 0}},
      {"AV", "G", 0, ' ', {33, 3, 0, 0, 0, 0}},
      {"SA", "C", 0, ' ', {59, 3, 1, 0, 0, 0}},
      {"GE", "E", 0, ' ', {55, 1, 0, 0, 0, 0}},
      {"GE", "C", 0, ' ', {31, 3, 0, 0, 0, 0}},
      {"IR", "G", 0, ' ', {30, 3, 1, 0, 0, 0}},
      {"IT", "C", 0, ' ', {42, 3, 0, 1, 0, 1}},
      {"JA", "S", 0, ' ', {50, 3, 0, 0, 0, 0}},
      {"JA", "C", 0, ' ', {24, 3, 0, 0, 0, 0}},
      {"SP", "C", 0, ' ', {41, 3, 1, 1, 1, 0}},
      {"UK", "G", 0, ' ', {26, 3, 1, 0, 1, 0}},
      {"UK", "B", 0, ' ', {28, 3, 0, 0, 0, 0}},
      {"UK", "C", 0, ' ', {44, 3, 0, 0, 0, 0}},
      {"ZZ", "C", 0, ' ', {38, 3, 0, 0, 0, 0}},
      // As bond data files give them: the country's column filled with a blank.
      {"UK ", "G  ", 0, ' ', {26, 3, 1, 0, 1, 0}},
      {"JA ", "S", 0, ' ', {50, 3, 0, 0, 0, 0}},
      {"UKX", "G", 0, ' ', {38, 3, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + c.type + " " + c.coupon_type);
    const Settings s = market_of(block_of(c.country, c.type, c.domestic, c.coupon_type));
    EXPECT_EQ(s.market, c.expected.market);
    EXPECT_EQ(s.odd_method, c.expected.odd_method);
    EXPECT_EQ(s.first_frac_by_days, c.expected.first_frac_by_days);
    EXPECT_EQ(s.time_by_days, c.expected.time_by_days);
    EXPECT_EQ(s.keep_day, c.expected.keep_day);
    EXPECT_EQ(s.pay_bday, c.expected.pay_bday);
  }
}

TEST(BondConventions, BillsOnlyWithExtendedCodes) {
  // The bill letter is read only from bonds carrying the extended codes; a UK bond never does.
  pibond uk = block_of("UK", "C", 1, 'M');
  EXPECT_EQ(market_of(uk).market, 65);
  // The M stays in the block; only the flag changes, and the market drops from 65 to the 44 of a
  // plain UK bond.
  uk.pib_domestic = 0;
  EXPECT_EQ(market_of(uk).market, 44);
}

TEST(BondConventions, PerpetualOutsideTheTableUsesItsStandInMaturity) {
  pibond p = block_of("ZZ", "C");
  // Without this letter ZZ gets market 38, as in the table above; with it the market becomes 60
  // and the second maturity is returned.
  p.pib_maturity_kind = 'D';
  int32_t maturity = 0;
  EXPECT_EQ(market_of(p, &maturity).market, 60);
  EXPECT_EQ(maturity, 20990115);
  pibond listed = block_of("JA", "C");
  listed.pib_maturity_kind = 'D';
  // The variable still holds 20990115 from the call before, so the next check also proves that it
  // was written again.
  EXPECT_EQ(market_of(listed, &maturity).market, 24);
  EXPECT_EQ(maturity, 20360115);
}

TEST(BondConventions, CouponFlags) {
  pibond p = block_of("USA", "C", 1, 'H');
  pibond_flags f = pibond_classify(p);
  EXPECT_TRUE(f.feature && f.pay_in_kind);
  EXPECT_FALSE(f.step || f.at_maturity || f.bill);
  // The coupon type is still H, so at_maturity can come from the frequency code alone. A trailing
  // blank is ignored, but another character after the 9 makes it a different code.
  std::strcpy(p.pib_freq_code, "9");
  EXPECT_TRUE(pibond_classify(p).at_maturity);
  std::strcpy(p.pib_freq_code, "9 ");
  EXPECT_TRUE(pibond_classify(p).at_maturity) << "the code as a bond data file gives it";
  std::strcpy(p.pib_freq_code, "9A");
  EXPECT_FALSE(pibond_classify(p).at_maturity);
  // A US municipal reads its own feature letter, not the coupon type.
  pibond muni = block_of("OUT", "MB", 1, 'C');
  // The coupon type C is left in the block to show that it has no effect here: step comes from N
  // and pay_in_kind stays false.
  muni.pib_muni_type = 'N';
  f = pibond_classify(muni);
  EXPECT_TRUE(f.municipal && f.us_municipal && f.step);
  EXPECT_FALSE(f.pay_in_kind);
  muni.pib_muni_type = 'K';
  EXPECT_TRUE(pibond_classify(muni).feature);
  muni.pib_muni_type = 'C';
  f = pibond_classify(muni);
  EXPECT_FALSE(f.step || f.feature);
  // Without extended codes the coupon type means nothing.
  EXPECT_FALSE(pibond_classify(block_of("FR", "C", 0, 'C')).pay_in_kind);
}

TEST(BondConventions, DaycountBasisFromTheBondsLetters) {
  struct Case {
    const char *country;
    uint8_t domestic;
    char daycount, alt;
    int32_t market;
    int32_t expected; // 77: the basis given before is kept
  };
  // In each row one of the two letters is blank, so the table does not settle which wins when both
  // are given. The domestic flag matters too: daycount 1 gives basis 1 with it and 4 without it.
  const Case cases[] = {
      {"USA", 1, '1', ' ', 15, 1}, {"USA", 0, '1', ' ', 15, 4}, {"USA", 1, '2', ' ', 15, 9},
      {"USA", 1, '3', ' ', 15, 7}, {"USA", 1, '4', ' ', 15, 2}, {"OUT", 0, '4', ' ', 15, 5},
      {"USA", 1, '5', ' ', 15, 8}, {"USA", 1, ' ', '6', 15, 1}, {"USA", 1, ' ', 'A', 15, 8},
      {"USA", 1, ' ', 'B', 15, 7}, {"USA", 1, ' ', 'D', 15, 9}, {"USA", 1, ' ', 'X', 15, 77},
      {"ZZ", 0, ' ', '0', 38, 4},  {"ZZ", 0, ' ', '5', 38, 4},  {"ZZ", 0, ' ', '1', 38, 12},
      {"ZZ", 0, ' ', '2', 38, 7},  {"ZZ", 0, ' ', '3', 38, 9},  {"ZZ", 0, ' ', '4', 38, 8},
      {"ZZ", 0, ' ', '9', 38, 77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + c.daycount + c.alt);
    pibond p = block_of(c.country, "C", c.domestic);
    p.pib_daycount = c.daycount;
    p.pib_daycount_alt = c.alt;
    bd b{};
    b.bd_market = c.market;
    b.bd_basis = 77;
    // Differs from the 77 of bd_basis on purpose. In the rows expecting 77 no letter is
    // recognised, yet the yield basis must also end as 77, which shows that it is copied from
    // bd_basis even when that is unchanged.
    b.bd_yield_basis = 3;
    pibond_daycount_basis(p, &b);
    EXPECT_EQ(b.bd_basis, c.expected);
    EXPECT_EQ(b.bd_yield_basis, c.expected);
  }
  // A listed country keeps the bases of its convention.
  pibond fr = block_of("FR", "C");
  // The same letter gives basis 4 for a USA block without the domestic flag. Here it must change
  // nothing, and the yield basis stays 3, so the copy is skipped as well.
  fr.pib_daycount = '1';
  bd b{};
  b.bd_market = 25;
  b.bd_basis = 77;
  b.bd_yield_basis = 3;
  pibond_daycount_basis(fr, &b);
  EXPECT_EQ(b.bd_basis, 77);
  EXPECT_EQ(b.bd_yield_basis, 3);
}

} // namespace
