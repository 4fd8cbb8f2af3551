// One bond read from a bond data file into the master pool list record and its
// bond-information block: the request end to end, the conversion's derived terms, flags and
// schedules, the validation findings, a bond missing a required record and the sequence mode.
#include "pooldata/bonds/bond_info_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "deal/items/pibond_vects.h"
#include "pooldata/bond_data_fixture.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/requests/pool_requests.h"
#include "support/temp_dir.h"
#include "util/calendar.h"

namespace {

// Size in dollars that stands in when a bond has neither an issue size nor an outstanding amount.
// It is already in dollars, so a domestic bond does not get it divided by 100.
constexpr double kAssumed = 1000000000.0;

// A bond data file of the month January 2025 in a scratch directory, and a connection dated
// 15 January 2025 that reads from it.
struct bond_file {
  // Declared ahead of path and c: path is initialised from it, and members are destroyed in
  // reverse order, so the directory outlives the connection that reads from it.
  TempDir dir{"ocmo_pooldata_bonds"};
  std::string path = dir.dir.string();
  // Holds the number whose buffer get() passes to the request, so that the pointer stays good
  // after the call returns; the next get() overwrites it.
  std::string pool;
  test_connection c;
  explicit bond_file(const std::vector<std::string> &records) {
    dir.put("bdc2501.dat", bdc_file(records));
    c->mpl_deal_date = 20250115;
  }
  // Runs the pool data request for one bond and returns its status. The connection is kept between
  // calls, so a second call shows what survives from the bond before.
  int32_t get(const std::string &number, int32_t access = 0) {
    pool = number;
    c->mpl_asof_date = 20250115;
    return pool_get_data(c.m, nullptr, 3, MPL_BDC, path.c_str(), pool.data(), access);
  }
  // Dereferences the connection's block, so it needs an earlier get() that returned POOL_READ. A
  // later read can change what the reference shows.
  const pibond &block() const { return *c->mpl_pibond; }
};

// A 6 % bond dated 15 February 2024, paying 15 February and 15 August to 15 February 2034,
// callable in 2029 at 101 and 2031 at par, putable in 2030 at par; and two other bonds around
// it in the file.
std::vector<std::string> callable_bond() {
  std::vector<std::string> r =
      bdc_us_bond("912828AB", 6.0, "20240215", "20240815", "20330815", "20340215");
  // One record carries two calls, each a date followed by a price with five implied decimals:
  // 10100000 is 101.0 and 10000000 is 100.0.
  r.push_back(bdc_record("912828AB", "C2", 1,
                         {{20, "20290215"}, {28, "10100000"}, {40, "20310215"}, {48, "10000000"}}));
  r.push_back(bdc_record("912828AB", "P1", 1, {{20, "20300215"}, {28, "10000000"}}));
  // The empty argument leaves out the last regular payment date of both neighbours, which is what
  // gives them a finding of severity 2 when they are read.
  for (const std::string &other : {std::string("100000AA"), std::string("999999ZZ")})
    for (const std::string &rec : bdc_us_bond(other, 4.0, "20200101", "20200701", "", "20300101"))
      r.push_back(rec);
  return r;
}

TEST(BondInfoBlock, ABondIsReadThroughThePoolDataRequest) {
  bond_file f(callable_bond());
  // The records carry the eight characters 912828AB; the request passes nine, finds the bond all
  // the same, and the list record keeps the nine.
  ASSERT_EQ(f.get("912828AB5"), POOL_READ) << f.c.msg();
  const mpl *m = f.c.m;
  EXPECT_STREQ(m->mpl_cusip, "912828AB5");
  EXPECT_STREQ(m->mpl_prefix, "  ");
  EXPECT_DOUBLE_EQ(m->mpl_origwac, 6.0);
  EXPECT_DOUBLE_EQ(m->mpl_curnet, 6.0);
  EXPECT_DOUBLE_EQ(m->mpl_origbal, 1000000.0) << "domestic sizes are in hundredths";
  EXPECT_DOUBLE_EQ(m->mpl_factors[0], 1.0);
  // Months are counted as year * 12 + month - 1, so February 2024 is 24289 and February 2034 is
  // 24409, 120 apart.
  EXPECT_EQ(m->mpl_issue_month, 2024 * 12 + 1);
  EXPECT_EQ(m->mpl_matur_month, 2034 * 12 + 1);
  // 120 months from issue to maturity, 109 from January 2025.
  EXPECT_EQ(m->mpl_origwam, 120);
  EXPECT_EQ(m->mpl_curwam, 109);
  EXPECT_EQ(m->mpl_origterm, 120);
  // Age in months: January 2025 is 24300, less the issue month 24289 gives 11, which is also 120 -
  // 109.
  EXPECT_EQ(m->mpl_curwala, 11);
  ASSERT_NE(m->mpl_pibond, nullptr);
  const pibond &b = f.block();
  EXPECT_DOUBLE_EQ(b.pib_coupon, 6.0);
  EXPECT_EQ(b.pib_daycount, '1');
  EXPECT_EQ(b.pib_maturity, 20340215);
  EXPECT_STREQ(b.pib_country, "USA");
  // The description keeps its trailing blanks: 9 characters of text and 53 of padding, 62 in all.
  EXPECT_STREQ(b.pib_description, ("TEST BOND" + std::string(53, ' ')).c_str());
  EXPECT_EQ(b.pib_domestic, 1);
  EXPECT_EQ(b.pib_freq, 2);
  EXPECT_EQ(b.pib_pay_type, 0);
  EXPECT_EQ(b.pib_retired, 0);
  EXPECT_EQ(b.pib_floater, 0);
  EXPECT_DOUBLE_EQ(b.pib_issue_size, 1000000.0);
  EXPECT_DOUBLE_EQ(b.pib_amt_out, 1000000.0);
  EXPECT_EQ(b.pib_data_date, 20250115);
  // The coupon dates around the as-of date.
  EXPECT_EQ(b.pib_prev_coupon, 20240815);
  // Whatever its name suggests, this field holds the next coupon date: with coupons on 15 February
  // and 15 August, the first one after 15 January 2025.
  EXPECT_EQ(b.pib_perp_maturity, 20250215);
  EXPECT_EQ(b.pib_no_option, 0);
  ASSERT_EQ(b.pib_n_calls, 2);
  EXPECT_EQ(b.pib_call_dates[1], 20310215);
  EXPECT_DOUBLE_EQ(b.pib_call_prices[0], 101.0);
  ASSERT_EQ(b.pib_n_puts, 1);
  EXPECT_EQ(b.pib_put_dates[0], 20300215);
  ASSERT_EQ(b.pib_n_ratings, 1);
  EXPECT_STREQ(b.pib_ratings, "AA+  ");
  EXPECT_STREQ(b.pib_rating_codes_a, "SP");
  // With no findings the message pointer stays null instead of pointing to an empty text, so it is
  // tested before it is streamed.
  EXPECT_EQ(b.pib_severity, 0) << (b.pib_messages ? b.pib_messages : "");
  EXPECT_EQ(b.pib_messages, nullptr);
  // The neighbours: the search finds each bond by its key.
  ASSERT_EQ(f.get("999999ZZ"), POOL_READ) << f.c.msg();
  EXPECT_DOUBLE_EQ(f.c->mpl_origwac, 4.0);
  // The same connection has just held a bond with two calls; the count of 0 shows that they do not
  // carry over to the next bond.
  EXPECT_EQ(f.block().pib_n_calls, 0);
  EXPECT_EQ(f.block().pib_no_option, 1);
  EXPECT_EQ(f.block().pib_severity, 2) << "no last regular payment date";
  EXPECT_STREQ(f.block().pib_messages, "Last regular payment date is missing\n");
}

TEST(BondInfoBlock, ABondWithoutARequiredRecordIsNotRead) {
  std::vector<std::string> records = callable_bond();
  // Takes out a single record type by its 18-character key; the bond's other records stay in the
  // file, so the search can still meet the bond.
  std::erase_if(records,
                [](const std::string &r) { return r.compare(0, 18, "912828AB    CD1 01") == 0; });
  bond_file f(records);
  // A good bond is read first so that the failing read has a block it could spoil.
  ASSERT_EQ(f.get("100000AA"), POOL_READ);
  pibond *before = f.c->mpl_pibond;
  // Ownership passes to the connection: the failed read releases this memory and clears the
  // pointer, so the test must not free it.
  f.c->mpl_wl_raw = std::calloc(1, 64);
  EXPECT_EQ(f.get("912828AB5"), POOL_NOT_FOUND);
  EXPECT_EQ(f.c->mpl_wl_raw, nullptr) << "the raw record is released";
  EXPECT_EQ(f.c->mpl_pibond, before);
  EXPECT_DOUBLE_EQ(f.block().pib_coupon, 4.0) << "the block of the bond before stays";
}

// The slot layer checks the version when it opens the file: a file of version 1 is not read.
TEST(BondInfoBlock, AFileOfAnotherVersionIsNotOpened) {
  TempDir dir("ocmo_pooldata_bonds_v1");
  dir.put("bdc2501.dat", bdc_file(callable_bond(), bdc_header("001")));
  const std::string path = dir.dir.string();
  std::string pool = "912828AB5";
  test_connection c;
  c->mpl_asof_date = 20250115;
  EXPECT_EQ(pool_get_data(c.m, nullptr, 3, MPL_BDC, path.c_str(), pool.data(), 0),
            POOL_FILE_NOT_OPENED);
  EXPECT_NE(c.msg().find("ERROR: BDC 1 not supported in this version."), std::string::npos)
      << c.msg();
  EXPECT_EQ(c->mpl_pibond, nullptr);
}

TEST(BondInfoBlock, SequenceModeReadsTheNextRecordOnly) {
  bond_file f(callable_bond());
  ASSERT_EQ(f.get("100000AA"), POOL_READ);
  const pibond *block = f.c->mpl_pibond;
  const mplfile *slot = nullptr;
  // Picks the slot with a file name, which is the one the request above opened.
  for (int32_t i = 0; i < kMplFileSlots && !slot; ++i)
    if (f.c->mpl_files[i].mplfile_name) slot = &f.c->mpl_files[i];
  ASSERT_NE(slot, nullptr);
  // The keyed search leaves the file at some other position; sequence mode reads on from where the
  // file stands, so it has to be rewound to begin with the header.
  ASSERT_EQ(std::fseek(slot->mplfile_fp, 0, SEEK_SET), 0);
  f.c->mpl_access_flag = 3;
  // The reader is called directly here, without pool_get_data, so the test itself supplies the key
  // buffer, 18 blanks that name no bond.
  std::string key(18, ' ');
  f.c->mpl_poolnum = key.data();
  for (const char *want : {"0000000000", "100000AA "}) {
    // The first call returns the header as a record of its own, its first nine characters taken as
    // the number; the second returns the first bond in the file.
    EXPECT_EQ(bond_get_bdc(f.c.m, const_cast<mplfile *>(slot)), 0);
    EXPECT_STREQ(f.c->mpl_cusip, std::string(want).substr(0, 9).c_str());
  }
  // Sequence mode fills in the number but leaves the block alone: same pointer, and the coupon
  // from the keyed read.
  EXPECT_EQ(f.c->mpl_pibond, block);
  EXPECT_DOUBLE_EQ(f.block().pib_coupon, 4.0);
}

// The conversion on a record filled field by field.
struct conversion {
  test_connection c;
  bond_data_record r;
  std::string pool = "123456789";
  // Sets up a domestic 5 % bond that raises no finding, so a test sees just the findings its own
  // changes provoke. The as-of date and as-of month are separate fields: a test that moves the
  // date into another month must set both.
  conversion() {
    c->mpl_poolnum = pool.data();
    c->mpl_deal_date = c->mpl_asof_date = 20250115;
    c->mpl_asof_month = yyyymmdd_calc(20250115);
    pibond &f = r.fields;
    f.pib_coupon = 5.0;
    f.pib_dated = 20240115;
    f.pib_first_coupon = 20240715;
    f.pib_last_regular = 20330715;
    f.pib_maturity = 20340115;
    std::strcpy(f.pib_country, "USA");
    std::strcpy(f.pib_freq_code, "2 ");
    f.pib_issue_size = f.pib_amt_out = 100000000.0;
    r.ratings.push_back({"SP", "LT", 20240101, "AAA  "});
  }
  // Can be called again after changing r: the connection's block is then filled anew, and the
  // returned reference is to that block.
  const pibond &convert() {
    bdc_convert_to_mpl(c.m, r);
    return *c->mpl_pibond;
  }
};

TEST(BondInfoBlock, SizesAndPaymentsPerYear) {
  struct Case {
    const char *why, *country, *freq_code;
    double issue, outstanding;
    double origbal, block_issue, block_out;
    int32_t freq, domestic, severity;
  };
  // Domestic bonds are coded by the first character, so "3 " gives 4 a year; others by the second,
  // so "24" gives 4 and "x5" gives 6. CAN counts as domestic too, hence its 100 becomes 1. Where
  // the issue size alone is blank, the original balance takes the outstanding 7500 but the block's
  // issue size stays 0.
  const Case cases[] = {
      {"domestic sizes are divided by 100", "USA", "2 ", 7500, 7500, 75, 75, 75, 2, 1, 0},
      {"country code beginning with 7 is domestic", "7XX", "3 ", 100, 100, 1, 1, 1, 4, 1, 0},
      {"other bonds keep their sizes and take the second character", "UK ", "24", 7500, 7500,
       7500, 7500, 7500, 4, 0, 0},
      {"both sizes blank", "USA", "2 ", 0, 0, kAssumed, kAssumed, kAssumed, 2, 1, 3},
      {"no issue size: the outstanding amount stands in", "UK ", "x5", 0, 7500, 7500, 0, 7500, 6, 0,
       3},
      {"24 a year", "USA", "E ", 100, 100, 1, 1, 1, 24, 1, 0},
      {"other codes pay monthly", "CAN", "Z ", 100, 100, 1, 1, 1, 12, 1, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.why);
    conversion x;
    std::strcpy(x.r.fields.pib_country, k.country);
    std::strcpy(x.r.fields.pib_freq_code, k.freq_code);
    x.r.fields.pib_issue_size = k.issue;
    x.r.fields.pib_amt_out = k.outstanding;
    const pibond &b = x.convert();
    EXPECT_DOUBLE_EQ(x.c->mpl_origbal, k.origbal);
    EXPECT_DOUBLE_EQ(b.pib_issue_size, k.block_issue);
    EXPECT_DOUBLE_EQ(b.pib_amt_out, k.block_out);
    EXPECT_EQ(b.pib_freq, k.freq);
    EXPECT_EQ(b.pib_domestic, k.domestic);
    EXPECT_EQ(b.pib_severity, k.severity);
  }
}

TEST(BondInfoBlock, ADomesticBlockFilledAgainByAForeignBondLosesItsFlag) {
  conversion x;
  // The first conversion sets the flag to 1, so the second has to clear it, not merely leave it
  // unset.
  x.convert();
  std::strcpy(x.r.fields.pib_country, "UK ");
  EXPECT_EQ(x.convert().pib_domestic, 0);
}

TEST(BondInfoBlock, FindingsOfTheValidation) {
  conversion x;
  x.r.fields.pib_issue_size = x.r.fields.pib_amt_out = 0.0;
  const pibond &b = x.convert();
  EXPECT_EQ(b.pib_severity, 3);
  EXPECT_STREQ(b.pib_messages,
               "Issue size $$ is missing; Assumed  $1000000000\n"
               "Outstanding balance $$ is missing; Assumed  $1000000000\n");
  conversion floater;
  floater.r.fields.pib_rate_type = 'F';
  floater.r.ratings.clear();
  floater.r.fields.pib_coupon_type = 'C';
  const pibond &fb = floater.convert();
  EXPECT_EQ(fb.pib_floater, 1);
  // The severity is that of the worst finding, not a sum: a missing rating alone gives 1, and
  // these three together give 2. The messages follow in the order of the checks, one per line.
  EXPECT_EQ(fb.pib_severity, 2);
  EXPECT_STREQ(fb.pib_messages,
               "Bond identified as PIK but PIK date and/or PIK rate is missing\n"
               "FUTURE DEVELOPMENT: Bond identified as FLOATER; Can not handle IDC floating data\n"
               "No rating info available\n");
}

TEST(BondInfoBlock, ABlankDatedDate) {
  conversion x;
  x.r.fields.pib_dated = 0;
  const pibond &b = x.convert();
  // A fixed term, not one counted from the issue month below: July 2024 to January 2034 would be
  // 114 months.
  EXPECT_EQ(x.c->mpl_origwam, 1200);
  EXPECT_EQ(x.c->mpl_curwala, 0);
  EXPECT_EQ(x.c->mpl_issue_month, yyyymmdd_calc(20240715)) << "one step before the deal date";
  EXPECT_EQ(b.pib_severity, 3);
  EXPECT_STREQ(b.pib_messages, "Dated date is missing\n");
}

TEST(BondInfoBlock, CouponDatesMoveOnToTheAsOfDate) {
  conversion x;
  x.c->mpl_asof_date = 20260901;
  x.c->mpl_asof_month = yyyymmdd_calc(20260901);
  const pibond &b = x.convert();
  EXPECT_EQ(b.pib_prev_coupon, 20260715);
  EXPECT_EQ(b.pib_perp_maturity, 20270115);
  // A next coupon later in the as-of month adds a month to both terms.
  conversion same_month;
  // Only the day changes, so the as-of month set by the constructor still holds, and the coupon of
  // 15 January lies ahead in that month. January 2024 to January 2034 is 120 months, plus one.
  same_month.c->mpl_asof_date = 20250110;
  same_month.convert();
  EXPECT_EQ(same_month.c->mpl_origwam, 121);
  EXPECT_EQ(same_month.c->mpl_curwam, 108 + 1);
  // Next never passes the maturity.
  conversion late;
  late.c->mpl_asof_date = 20331201;
  late.c->mpl_asof_month = yyyymmdd_calc(20331201);
  EXPECT_EQ(late.convert().pib_perp_maturity, 20340115);
  // Twice a month: on the 1st and the 16th.
  conversion twice;
  std::strcpy(twice.r.fields.pib_freq_code, "E ");
  // A first coupon on the 1st puts the other payment of the month 15 days later, so 15 January
  // 2025 falls between the 1st and the 16th.
  twice.r.fields.pib_first_coupon = 20240201;
  const pibond &t = twice.convert();
  EXPECT_EQ(t.pib_prev_coupon, 20250101);
  EXPECT_EQ(t.pib_perp_maturity, 20250116);
}

TEST(BondInfoBlock, RetiredBonds) {
  struct Case {
    const char *why;
    int32_t redemption;
    char kind;
    uint8_t retired;
  };
  const Case cases[] = {
      {"escrowed without a valid redemption date, before maturity", 0, ' ', 0},
      {"escrowed, redeemed later on kind A", 20260115, 'A', 0},
      {"escrowed, redeemed later on another kind", 20260115, 'B', 1},
      {"escrowed, redeemed before the deal date", 20240115, 'A', 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.why);
    conversion x;
    x.r.fields.pib_escrow_code = 'E';
    x.r.fields.pib_early_date = k.redemption;
    x.r.fields.pib_early_kind = k.kind;
    // Without ratings the validation has something to report, so severity 1 shows that it ran and
    // 0 that it was skipped.
    x.r.ratings.clear();
    const pibond &b = x.convert();
    EXPECT_EQ(b.pib_retired, k.retired);
    // A retired bond gets a tiny positive factor, not zero, so a test for zero would miss it.
    EXPECT_DOUBLE_EQ(x.c->mpl_factors[0], k.retired ? 1e-20 : 1.0);
    if (k.retired) {
      EXPECT_EQ(b.pib_prev_coupon, 0);
      EXPECT_EQ(b.pib_perp_maturity, 0);
      EXPECT_EQ(b.pib_severity, 0) << "a retired bond is not validated";
      EXPECT_EQ(x.c->mpl_curwam, 108) << "still from the maturity date";
    } else {
      EXPECT_EQ(b.pib_severity, 1) << "no rating";
    }
  }
}

TEST(BondInfoBlock, SchedulesBecomeTheBlocksOwn) {
  conversion x;
  x.r.calls.push_back({20330115, 100.0});
  std::strcpy(x.r.fields.pib_call_code, "01");
  // The kind decides the unit: 5000 of kind S is 5,000,000, while 10 of kind P is 10 % of the
  // 1,000,000 face, 100,000.
  x.r.sinks.push_back({20300115, 100.0, 5000.0, 'S'});
  x.r.sinks.push_back({20310115, 100.0, 10.0, 'P'});
  x.r.optsinks.push_back({20320115, 100.0, 7.0, ' '});
  // Kind A is turned into a rate through the face: 50,000 of 1,000,000 is 5 %. Kind R below is a
  // rate already.
  x.r.steps.push_back({'A', 20280115, 50000.0});
  x.r.steps.push_back({'R', 20290115, 6.5});
  x.r.c4.push_back({"0042", 20250101, 1.5});
  x.r.g4.push_back({"US1234567890"});
  x.r.g4.push_back({"XS1234567890"});
  const pibond &b = x.convert();
  // One par call with call type 01, 12 months before maturity: the call and 11 monthly calls.
  ASSERT_EQ(b.pib_n_calls, 12);
  EXPECT_EQ(b.pib_call_dates[0], 20330115);
  EXPECT_EQ(b.pib_call_dates[11], 20331215);
  EXPECT_DOUBLE_EQ(b.pib_call_prices[11], 100.0);
  ASSERT_EQ(b.pib_n_sink, 2);
  EXPECT_DOUBLE_EQ(b.pib_sink_amounts[0], 5000000.0) << "kind S: thousands";
  EXPECT_DOUBLE_EQ(b.pib_sink_amounts[1], 100000.0) << "kind P: percent of the face";
  ASSERT_EQ(b.pib_n_optsink, 1);
  EXPECT_DOUBLE_EQ(b.pib_optsink_amounts[0], 7.0);
  ASSERT_EQ(b.pib_n_steps, 2);
  EXPECT_DOUBLE_EQ(b.pib_step_coupons[0], 5.0) << "kind A: an amount per face, in percent";
  EXPECT_DOUBLE_EQ(b.pib_step_coupons[1], 6.5);
  EXPECT_STREQ(b.pib_c4_codes, "0042");
  // The identifiers are joined without a separator, so a reader has to cut the text every 12
  // characters.
  EXPECT_STREQ(b.pib_g4_ids, "US1234567890XS1234567890");
  EXPECT_EQ(b.pib_n_puts, 0);
  // An empty schedule has a null array, so its count must be checked before the array is read.
  EXPECT_EQ(b.pib_put_dates, nullptr);
  // Call type 10, or two calls: copied as they are.
  for (const char *code : {"10", "02"}) {
    conversion y;
    y.r.calls.push_back({20330115, 100.0});
    // Code 02 comes with a second call, so the expected counts are 1 for code 10 and 2 for code
    // 02, not the 12 of the expansion above.
    if (std::strcmp(code, "02") == 0) y.r.calls.push_back({20330615, 100.0});
    std::strcpy(y.r.fields.pib_call_code, code);
    EXPECT_EQ(y.convert().pib_n_calls, static_cast<int32_t>(y.r.calls.size())) << code;
  }
}

} // namespace
