// ONX fixed-rate and ARM records: decoding, writing back, the FNMA plan codes and the FHLMC
// sub-pool percentages.
#include "pooldata/onx/onx_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/connection_fixture.h"
#include "pooldata/files/file_slots.h"
#include "support/temp_dir.h"
#include "util/calendar.h"

namespace {

// A 72-character record from its fields in order (widths 6 9 2 12 9 5 5 5 4 4 3 3 3 2).
std::string fix72(const char *pool, const char *prefix, const char *origwac, const char *curwac,
                  const char *curwam, const char *wala) {
  // The caller's texts must have the exact field widths, because a shorter one would shift the
  // columns after it. The fixed parts are the CUSIP, an original balance in cents, a factor with
  // eight decimals, a net coupon with three, then issue and maturity as two-digit year and month,
  // and the original term.
  return std::string(pool) + "36200ABC1" + prefix + "000100000000" + "050000000" + "06500" +
         origwac + curwac + "9801" + "2801" + "360" + curwam + wala + "NY";
}

// Date and month number are set together so that they agree; the decoding rules use the month both
// to work out a pool's age and to choose a layout.
void set_month(test_connection &c, int32_t agency, int32_t yyyymmdd) {
  c->mpl_agency = agency;
  c->mpl_asof_date = yyyymmdd;
  c->mpl_asof_month = yyyymmdd_calc(yyyymmdd);
}

// Reading the written record into a fresh connection gives the same values.
void expect_same_after_rewrite(const test_connection &c, const char *written) {
  // The fresh connection is given just the agency, the as-of month and the pool number, which
  // steer the decoding. What is compared besides has to come out of the written record. The pool
  // number is shared as a pointer, so the caller's string must outlive this call.
  test_connection back;
  back->mpl_agency = c->mpl_agency;
  back->mpl_asof_month = c->mpl_asof_month;
  back->mpl_poolnum = c->mpl_poolnum;
  pool_read_mpl_onx_fix(back.m, written);
  EXPECT_EQ(back->mpl_poolnum_value, c->mpl_poolnum_value);
  EXPECT_STREQ(back->mpl_cusip, c->mpl_cusip);
  EXPECT_STREQ(back->mpl_prefix, c->mpl_prefix);
  EXPECT_DOUBLE_EQ(back->mpl_origbal, c->mpl_origbal);
  EXPECT_DOUBLE_EQ(back->mpl_factors[0], c->mpl_factors[0]);
  EXPECT_DOUBLE_EQ(back->mpl_curnet, c->mpl_curnet);
  EXPECT_DOUBLE_EQ(back->mpl_origwac, c->mpl_origwac);
  EXPECT_DOUBLE_EQ(back->mpl_curwac, c->mpl_curwac);
  EXPECT_STREQ(back->mpl_property, c->mpl_property);
  EXPECT_EQ(back->mpl_issue_month, c->mpl_issue_month);
  EXPECT_EQ(back->mpl_matur_month, c->mpl_matur_month);
  EXPECT_EQ(back->mpl_origwam, c->mpl_origwam);
  EXPECT_EQ(back->mpl_curwam, c->mpl_curwam);
  EXPECT_EQ(back->mpl_curwala, c->mpl_curwala);
  EXPECT_STREQ(back->mpl_state, c->mpl_state);
}

TEST(OnxFixedRecords, DecodeTheFieldsOfAGnmaRecord) {
  test_connection c;
  set_month(c, 0, 20050315);
  const std::string rec = fix72("123456", "SF", "07000", "07250", "300", "040");
  ASSERT_EQ(rec.size(), 72u);
  pool_read_mpl_onx_fix(c.m, rec.c_str());
  EXPECT_EQ(c->mpl_poolnum_value, 123456);
  EXPECT_STREQ(c->mpl_cusip, "36200ABC1");
  EXPECT_STREQ(c->mpl_prefix, "SF");
  // The twelve digits 000100000000 are cents, hence 1,000,000.00. Likewise 050000000 with eight
  // decimals is 0.5, and 07250 with three is 7.25.
  EXPECT_DOUBLE_EQ(c->mpl_origbal, 1000000.00);
  EXPECT_DOUBLE_EQ(c->mpl_factors[0], 0.5);
  EXPECT_DOUBLE_EQ(c->mpl_curnet, 6.5);
  EXPECT_DOUBLE_EQ(c->mpl_origwac, 7.0);
  EXPECT_DOUBLE_EQ(c->mpl_curwac, 7.25);
  // Months count as year times 12 plus a month from 0, so January adds nothing. The two-digit
  // years get their century in decoding: 9801 becomes 1998 and 2801 becomes 2028.
  EXPECT_EQ(c->mpl_issue_month, 1998 * 12 + 0);
  EXPECT_EQ(c->mpl_matur_month, 2028 * 12 + 0);
  EXPECT_EQ(c->mpl_origwam, 360);
  EXPECT_EQ(c->mpl_curwam, 300);
  EXPECT_EQ(c->mpl_curwala, 40);
  EXPECT_STREQ(c->mpl_state, "NY");
  EXPECT_EQ(c->mpl_n_factors, 1);
}

// The age follows from the month numbers: March 2005 is 2005 * 12 + 2 = 24062, January 1998 is
// 23976, and the difference is 86. A remaining term of 86 therefore reads as 0 while 87 is kept.
// In a quarterly file an age field of 40 becomes 40 + 86 = 126, but 481 stays as it is and does
// not become 567.
TEST(OnxFixedRecords, WamsAndWalasByTheirRules) {
  struct Case {
    const char *curwam, *wala;
    char letter;
    int32_t wam, walas;
  };
  // Issued January 1998, as of March 2005: 86 months of age.
  const Case cases[] = {
      {"300", "040", ' ', 300, 40},
      {"086", "040", ' ', 0, 40},   // not above the pool's age
      {"087", "-05", ' ', 87, -5},
      {"300", "040", 'Q', 300, 126}, // quarterly files count the age in
      {"300", "481", 'Q', 300, 481},
  };
  for (const Case &k : cases) {
    test_connection c;
    set_month(c, 2, 20050315);
    c->mpl_file_letter = k.letter;
    pool_read_mpl_onx_fix(c.m, fix72("123456", "CL", "07000", "07250", k.curwam, k.wala).c_str());
    EXPECT_EQ(c->mpl_curwam, k.wam) << k.curwam;
    EXPECT_EQ(c->mpl_curwala, k.walas) << k.wala << k.letter;
  }
}

// For a construction pool the original WAC field carries a code in place of a rate: 99200 reads as
// 99.2 and stands for property M. The remaining term of 470 also becomes the interest-only period.
// Writing must bring back both the code and the negative age.
TEST(OnxFixedRecords, GnmaConstructionCodeRoundTrips) {
  test_connection c;
  set_month(c, 0, 20050315);
  std::string pool = "234567";
  c->mpl_poolnum = pool.data();
  const std::string rec = fix72("234567", "CS", "99200", "08000", "470", "-05");
  pool_read_mpl_onx_fix(c.m, rec.c_str());
  EXPECT_STREQ(c->mpl_property, "M");
  EXPECT_DOUBLE_EQ(c->mpl_origwac, 99.2);
  EXPECT_EQ(c->mpl_ioperiod, 470); // construction pools are interest-only
  // The longest record is 74 characters, and one more is needed for the terminating null.
  char out[75];
  pool_write_mpl_onx_fix(c.m, out);
  // Column 43 follows the pool, CUSIP, prefix, balance, factor and net coupon (6 + 9 + 2 + 12 + 9
  // + 5). The age starts at 67, after a further 24 columns.
  EXPECT_EQ(std::string(out).substr(43, 5), "99200");
  EXPECT_EQ(std::string(out).substr(67, 3), "-05");
  expect_same_after_rewrite(c, out);
}

// The last argument gives the direction: 0 turns a rate into a letter, 1 turns a letter into a
// rate.
TEST(OnxFixedRecords, ConstructionCodeTable) {
  struct Case {
    double rate;
    const char *code;
  };
  // Two kinds of non-match differ. A rate of 99.04 clears the text, while 98.5 leaves it alone,
  // which shows because the buffer starts out as "keep".
  const Case decode[] = {{99.1, "C"}, {99.2, "M"}, {99.3, "X"}, {99.4, "X"}, {99.04, ""},
                         {98.5, "keep"}};
  for (const Case &k : decode) {
    char code[5] = "keep";
    double rate = k.rate;
    onxcnn_code_gnma_type(nullptr, code, &rate, 0);
    EXPECT_STREQ(code, k.code) << k.rate;
  }
  char m[] = "M";
  double rate = 7.0;
  onxcnn_code_gnma_type(nullptr, m, &rate, 1);
  EXPECT_DOUBLE_EQ(rate, 99.2);
  char none[] = "Q";
  onxcnn_code_gnma_type(nullptr, none, &rate, 1);
  // An unknown letter leaves the rate untouched, so the 99.2 seen here is the result of the call
  // for M above. The two calls must stay in this order.
  EXPECT_DOUBLE_EQ(rate, 99.2);
}

TEST(OnxFixedRecords, FnmaFromAugust1994HasFourDecimalWacs) {
  test_connection c;
  set_month(c, 1, 19940815);
  std::string pool = "456789";
  c->mpl_poolnum = pool.data();
  // Both WACs take six digits instead of five, which makes the record 74 characters long: 056250
  // is 5.625 and 057500 is 5.75. The net coupon before them keeps its five digits, and the fields
  // behind them move right by one column and then by two.
  const std::string rec = "45678931371ABC4A1000200000000075000000052500562500575000301330136034001"
                          "8FL";
  ASSERT_EQ(rec.size(), 74u);
  pool_read_mpl_onx_fix(c.m, rec.c_str());
  EXPECT_DOUBLE_EQ(c->mpl_origwac, 5.625);
  EXPECT_DOUBLE_EQ(c->mpl_curwac, 5.75);
  EXPECT_EQ(c->mpl_curwala, 18);
  EXPECT_STREQ(c->mpl_state, "FL");
  char out[75];
  pool_write_mpl_onx_fix(c.m, out);
  // The writer has to pick the same wide layout from the agency and the as-of month, or the record
  // would be two characters shorter and read back wrongly.
  EXPECT_EQ(std::strlen(out), 74u);
  expect_same_after_rewrite(c, out);
}

TEST(OnxFixedRecords, QuarterlyGnmaIiRecordsShiftTheWacByTheNetCoupon) {
  struct Case {
    const char *curwac;
    double expected;
  };
  const Case cases[] = {{"07200", 7.7}, {"27500", 27.5}}; // 7.2 + (7.0 - 6.5); 27.5 too high
  for (const Case &k : cases) {
    test_connection c;
    set_month(c, 7, 20050315);
    c->mpl_file_letter = 'Q';
    // Net coupon and original balance are set before the read. The record itself says 6.5 and
    // 1,000,000.00, and neither may replace the values already there; the difference of 0.5
    // between the net coupons is what moves the WAC.
    c->mpl_curnet = 7.0;
    c->mpl_origbal = 5.0;
    pool_read_mpl_onx_fix(c.m, fix72("123456", "SF", "07000", k.curwac, "300", "040").c_str());
    EXPECT_DOUBLE_EQ(c->mpl_curwac, k.expected) << k.curwac;
    EXPECT_DOUBLE_EQ(c->mpl_curnet, 7.0);
    EXPECT_DOUBLE_EQ(c->mpl_origbal, 5.0);
  }
}

TEST(OnxFixedRecords, FhlmcPrefixComesFromThePoolNumber) {
  struct Case {
    const char *pool, *prefix;
  };
  // The record says pool 123456 and prefix ZZ in both cases, so the expected prefixes can come
  // only from the connection's pool number. A number starting with G gives GO, and 781234 gives
  // its first two digits.
  for (const Case &k : {Case{"G12345", "GO"}, Case{"781234", "78"}}) {
    test_connection c;
    set_month(c, 2, 20050315);
    std::string pool = k.pool;
    c->mpl_poolnum = pool.data();
    pool_read_mpl_onx_fix(c.m, fix72("123456", "ZZ", "07000", "07250", "300", "040").c_str());
    EXPECT_STREQ(c->mpl_prefix, k.prefix) << k.pool;
  }
}

// A row without a name checks just the resulting code and the two fields set for all plans. The
// rows with a name are plans without a known index: they get a code from 9000 up, a substitute
// name, and a message that quotes both the pool number and the plan.
TEST(OnxArmRecords, FnmaPlanCodesChooseTheIndex) {
  struct Case {
    const char *plan;
    int32_t code;
    const char *name;
  };
  const Case cases[] = {{"19", 3, nullptr}, {"2", 5, nullptr}, {"J5", 3, nullptr},
                        {"y", 7, nullptr},  {"D", 9008, "FHLB_NY_5YR"}, {"", 9000, "UNLISTED"}};
  for (const Case &k : cases) {
    test_connection c;
    std::string pool = "456789";
    c->mpl_poolnum = pool.data();
    mpl_arm_entry e{};
    e.arm_index_code = 7;
    // The entry is otherwise zero, so the initial reset cap expected below has to be copied from
    // this reset cap.
    e.RESETCAP = 1.5;
    pool_fnm_arm_info(c.m, &e, k.plan);
    EXPECT_EQ(e.arm_index_code, k.code) << k.plan;
    EXPECT_EQ(e.LOOKBACK, 45);
    EXPECT_EQ(e.INITRESETCAP, 1.5);
    if (k.name) {
      EXPECT_STREQ(e.arm_index_name, k.name);
      EXPECT_EQ(c.msg(), "ERROR: (456789) fnm_idx_type (subtype=" + std::string(k.plan) +
                             ") undefined. Named " + k.name + " \n");
    }
  }
}

TEST(OnxArmRecords, FhlmcSubPoolPercentagesTotalOneHundred) {
  test_connection c;
  // The fixture's connection already has an ARM entry. It is freed so that the first call meets an
  // empty list, for which the function returns 1.
  pool_free_armp(&c->mpl_armp);
  EXPECT_EQ(pool_fhl_arm_sub_pct_fix(c.m), 1);
  const double pcts[] = {30, 30, 20};
  // tail points to the link to be filled next, so entries are appended in the order of the array,
  // and the zeroed memory ends the list after the last one.
  mpl_arm_entry **tail = &c->mpl_armp;
  for (double p : pcts) {
    *tail = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
    (*tail)->arm_sub_pct = p;
    tail = &(*tail)->next;
  }
  EXPECT_EQ(pool_fhl_arm_sub_pct_fix(c.m), 0);
  // The percentages sum to 80 and are scaled by 100 / 80: 30 becomes 37.5 and 20 becomes 25,
  // together 100 again.
  EXPECT_DOUBLE_EQ(c->mpl_armp->arm_sub_pct, 37.5);
  EXPECT_DOUBLE_EQ(c->mpl_armp->next->arm_sub_pct, 37.5);
  EXPECT_DOUBLE_EQ(c->mpl_armp->next->next->arm_sub_pct, 25.0);
  // With a total of zero there is nothing to scale by, and the function reports this with 1, as
  // for an empty list.
  for (mpl_arm_entry *e = c->mpl_armp; e; e = e->next) e->arm_sub_pct = 0;
  EXPECT_EQ(pool_fhl_arm_sub_pct_fix(c.m), 1);
}

// Code 82 is translated to index 16. Codes 81 and 95 stay as they are, and the entry gets a name
// and the connection a message.
TEST(OnxArmRecords, FhlmcIndexCodesAbove80) {
  struct Case {
    const char *code;
    int32_t expected;
    const char *name;
  };
  const Case cases[] = {{"82", 16, nullptr}, {"81", 81, "FNMA_LIBOR"}, {"95", 95, "UNLISTED"}};
  for (const Case &k : cases) {
    test_connection c;
    pool_free_armp(&c->mpl_armp);
    set_month(c, 2, 20050315);
    std::string pool = "781234";
    c->mpl_poolnum = pool.data();
    std::string rec(160, '0');
    // The index code takes two columns directly after the ten of the pool number.
    rec.replace(10, 2, k.code);
    pool_read_mpl_onx_arm(c.m, rec.c_str());
    EXPECT_EQ(c->mpl_armp->arm_index_code, k.expected) << k.code;
    // Apart from the index code the record is all zeros, so this servicing rate is supplied by the
    // reader and not taken from the digits.
    EXPECT_DOUBLE_EQ(c->mpl_armp->arm_serv, 0.75);
    if (k.name) {
      EXPECT_STREQ(c->mpl_armp->arm_index_name, k.name);
      EXPECT_EQ(c.msg(), std::string("ERROR: (781234) fhl index type ") + k.name + " undefined.");
    }
  }
}

TEST(OnxArmRecords, WrittenRecordsReadBackToTheSameEntry) {
  test_connection c;
  set_month(c, 2, 20050315);
  std::string pool = "781234A";
  c->mpl_poolnum = pool.data();
  mpl_arm_entry *e = c->mpl_armp;
  e->arm_index_code = 5;
  e->MARGIN = 2.25;
  e->RESETPER = 12;
  e->LIFECAP = 11.5;
  e->ARMORIGPMT = 0.0065;
  e->MAXNEGAM = 110;
  e->MONTHTORESET = 7;
  e->MONTHTOPAYMRESET = 7;
  e->arm_serv = 0.5;
  e->arm_sub_pct = 62.5;
  // The record has 160 characters; the extra zeroed one keeps the buffer a terminated string for
  // the reader.
  char rec[161] = {};
  ASSERT_EQ(pool_write_mpl_onx_arm(c.m, rec), 0);
  EXPECT_EQ(std::string(rec, 10), "781234A   ");
  // The entry is freed before reading back, so the values checked below must come from the record.
  // The pointer e is invalid after this and back takes its place.
  pool_free_armp(&c->mpl_armp);
  pool_read_mpl_onx_arm(c.m, rec);
  const mpl_arm_entry *back = c->mpl_armp;
  EXPECT_EQ(back->arm_index_code, 5);
  EXPECT_DOUBLE_EQ(back->MARGIN, 2.25);
  EXPECT_EQ(back->RESETPER, 12);
  EXPECT_DOUBLE_EQ(back->LIFECAP, 11.5);
  EXPECT_DOUBLE_EQ(back->ARMORIGPMT, 0.0065);
  EXPECT_DOUBLE_EQ(back->MAXNEGAM, 110);
  EXPECT_DOUBLE_EQ(back->arm_sub_pct, 62.5);
  pool_free_armp(&c->mpl_armp);
  // Without an ARM entry there is nothing to write: the call returns 1 and leaves a message in
  // place of a record.
  EXPECT_EQ(pool_write_mpl_onx_arm(c.m, rec), 1);
  EXPECT_EQ(c.msg(), "ERROR: pool_write_mpl_onx_armtapeuse - null armp or rec_buff");
}

// An FNMA geographic record (48 characters used of the file's 60): pool, slice kind, state,
// origination year, balance 11.2, balance percentage 3.2, loan count, count percentage 3.2.
std::string fnma_geo(const char *pool, char kind, const char *state, const char *year,
                     const char *balance, const char *count) {
  // The fields add up to 3 + 6 + 1 + 2 + 3 + 4 + 13 + 5 + 6 + 5 = 48 columns. They are padded to
  // 60 because the file is read by fixed record length, and a shorter record would misplace the
  // ones after it.
  std::string rec = std::string("   ") + pool + kind + state + "   " + year + balance + "05000" +
                    count + "02500";
  rec.resize(60, ' ');
  return rec;
}

TEST(OnxGeographicRecords, AllRecordsOfThePoolAreReadWhereverThePoolStarts) {
  TempDir dir("ocmo_pooldata_geo");
  const std::string pool_a = fnma_geo("456789", '1', "NY", "1999", "0000012345678", "000012") +
                             fnma_geo("456789", '2', "CA", "2001", "0000000100000", "000003");
  const std::string before = fnma_geo("100001", '1', "TX", "1998", "0000000000100", "000001");
  const std::string after = fnma_geo("500000", '1', "WA", "1997", "0000000000200", "000002");
  // The pool's two records stand once at the very start of the file and once behind another pool.
  // Pool numbers ascend in both files.
  for (const std::string &bytes : {pool_a + after, before + pool_a + after}) {
    dir.put("fnma.geo", bytes);
    test_connection c;
    std::string path = dir.dir.string(), pool = "456789";
    c->mpl_request_kind = 3;
    c->mpl_agency = 1;
    c->mpl_data_path = path.c_str();
    c->mpl_poolnum = pool.data();
    c->mpl_geo_state = 2;
    mplfile *slot = pool_get_mplfile(c.m, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mplfile_lrecl, 60);
    // The pool number is preceded by three blanks, so the key to look up starts at column 3.
    EXPECT_EQ(slot->mplfile_key_offset, 3);
    EXPECT_EQ(pool_get_onx_geo(c.m, slot), 0);
    EXPECT_EQ(c->mpl_geo_state, 3);
    EXPECT_EQ(pool, "456789");
    EXPECT_EQ(c->mpl_access_flag, 0);
    const mpl_geo_entry *g = c->mpl_geop;
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->next, nullptr);
    // Exactly two entries: reading must neither pick up a neighbouring pool nor stop after the
    // first match. The slice kinds 1 and 2 of the file become types 0 and 1.
    EXPECT_EQ(g->next->next, nullptr);
    EXPECT_EQ(g->GEO_TYPE, 0);
    EXPECT_STREQ(g->GEO_STATE, "NY");
    EXPECT_EQ(g->GEO_ORIG_YEAR, 1999);
    EXPECT_DOUBLE_EQ(g->GEO_CURBAL, 123456.78);
    EXPECT_DOUBLE_EQ(g->GEO_CURBAL_PCT, 50.0);
    EXPECT_EQ(g->GEO_LOAN_COUNT, 12);
    EXPECT_DOUBLE_EQ(g->GEO_LOAN_COUNT_PCT, 25.0);
    EXPECT_EQ(g->next->GEO_TYPE, 1);
    EXPECT_STREQ(g->next->GEO_STATE, "CA");
  }
}

TEST(OnxGeographicRecords, FhlmcYearSlicesCarryNoBalance) {
  test_connection c;
  c->mpl_agency = 2;
  std::string pool = "781234";
  c->mpl_poolnum = pool.data();
  // This layout has no balance between the year and the percentage: after 1998 come 10000 for
  // 100.00, 000042 loans and 12500 for 125.00. A percentage above 100 is passed on unchanged.
  const std::string rec = "Y781234   199810000000042" "12500";
  ASSERT_EQ(rec.size(), 30u);
  pool_read_mpl_onx_geo(c.m, rec.c_str());
  ASSERT_NE(c->mpl_geop, nullptr);
  EXPECT_EQ(c->mpl_geop->GEO_TYPE, 1);
  EXPECT_EQ(c->mpl_geop->GEO_ORIG_YEAR, 1998);
  EXPECT_DOUBLE_EQ(c->mpl_geop->GEO_CURBAL, 0.0);
  EXPECT_DOUBLE_EQ(c->mpl_geop->GEO_CURBAL_PCT, 100.0);
  EXPECT_EQ(c->mpl_geop->GEO_LOAN_COUNT, 42);
  EXPECT_DOUBLE_EQ(c->mpl_geop->GEO_LOAN_COUNT_PCT, 125.0);
}

// The two terms differ. A negative remaining term is written as 000 and is also set to 0 in the
// connection, so writing changes its input. A negative age keeps its sign within the three
// columns. The short pool number is aligned to the right in its six.
TEST(OnxFixedRecords, NegativeTermsAreWrittenByTheirRules) {
  test_connection c;
  c->mpl_agency = 0;
  std::string pool = "1";
  c->mpl_poolnum = pool.data();
  c->mpl_curwam = -3;
  c->mpl_curwala = -5;
  char out[75];
  pool_write_mpl_onx_fix(c.m, out);
  EXPECT_EQ(std::string(out).substr(0, 6), "     1");
  EXPECT_EQ(std::string(out).substr(64, 3), "000");
  EXPECT_EQ(c->mpl_curwam, 0);
  EXPECT_EQ(std::string(out).substr(67, 3), "-05");
}

} // namespace
