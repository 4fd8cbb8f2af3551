// The block keyword parser on record texts: the caller modes, whole-word and prefix matching,
// allowed lists, CONTINUED, the completion steps, the clock and coupon keywords with their
// graded messages, and the state an error inside a coupon formula leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "deal/items/block_records.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_key_fixture.h"

using ::testing::HasSubstr;

namespace {

// The mode decides where parsing stops. BLK_KEYS_ONE takes one keyword with its value, so after
// FREQ Q the delay is still -1 and DELAY 24 is unread. BLK_KEYS_UNTIL_OTHER stops in front of a
// word that is no block keyword, without an error and without consuming it, even when it is the
// first word. A "!" ends the keywords in BLK_KEYS_TO_END too.
TEST(BlockKeywords, CallerModes) {
  struct Case {
    const char *text;
    int32_t mode;
    uint8_t freq;
    int32_t delay;
    const char *rest;
  } cases[] = {
      {"FREQ Q DELAY 24", BLK_KEYS_TO_END, 3, 24, ""},
      {"FREQ Q DELAY 24", BLK_KEYS_ONE, 3, -1, "DELAY 24"},
      {"FREQ Q OTHER 5", BLK_KEYS_UNTIL_OTHER, 3, -1, "OTHER 5"},
      {"OTHER FREQ Q", BLK_KEYS_UNTIL_OTHER, 0, -1, "OTHER FREQ Q"},
      {"FREQ Q ! DELAY 24", BLK_KEYS_TO_END, 3, -1, "! DELAY 24"},
  };
  for (const Case &c : cases) {
    KeyDeal d;
    ASSERT_EQ(d.keys(c.text, c.mode), 0) << c.text << ": " << d.msg();
    EXPECT_EQ(d.b->blk_base_stage.stage_freq, c.freq) << c.text;
    EXPECT_EQ(d.b->blk_delay, c.delay) << c.text;
    // Skipping blanks first keeps the expected rest independent of whether the parser consumed the
    // blank after the last value.
    pars_skip_blanks(&d.deal);
    EXPECT_EQ(d.rest(), c.rest) << c.text;
  }
}

// At level 11 FLOATING still matches through its prefix FLOAT and sets blk_float to 1. At level 12
// the whole word has to match, so the text is refused and blk_float stays 0.
TEST(BlockKeywords, PrefixMatchingBelowExtended) {
  struct Case {
    int32_t level;
    int jump;
    int8_t flt;
  } cases[] = {{11, 0, 1}, {12, 1, 0}};
  for (const Case &c : cases) {
    KeyDeal d(c.level);
    EXPECT_EQ(d.keys("FLOATING") != 0, c.jump != 0) << c.level;
    EXPECT_EQ(d.b->blk_float, c.flt) << c.level;
    if (c.jump) {
      EXPECT_THAT(d.msg(),
                  HasSubstr("For deal TESTDEAL tranche/block A1 not a valid keyword FLOATING"));
    }
  }
  // A word with no keyword as its prefix is refused even at the default level 0.
  KeyDeal d;
  EXPECT_NE(d.keys("XYZZY"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Not a valid keyword"));
}

TEST(BlockKeywords, AllowedListsAtModerateOnly) {
  // The list ends with -1, so FREQ is the one keyword it allows.
  const int32_t allowed[] = {BLK_KW_FREQ, -1};
  struct Case {
    int32_t level;
    bool reported;
  } cases[] = {{10, true}, {9, false}};
  for (const Case &c : cases) {
    KeyDeal d(c.level);
    // FREQ Q is on the list and passes at both levels. DELAY is not: level 10 reports it, level 9
    // reads its value as usual.
    const int jump = d.keys("FREQ Q DELAY 5", BLK_KEYS_TO_END, allowed);
    EXPECT_EQ(jump != 0, c.reported) << c.level;
    if (c.reported)
      EXPECT_THAT(d.msg(), HasSubstr("For deal TESTDEAL   keyword \"DELAY\" is not allowed "));
    else
      EXPECT_EQ(d.b->blk_delay, 5) << "below MODERATE the list has no effect";
  }
}

// CONTINUED moves the parser to the next record with the same block, so DELAY 24 on the second
// line still lands in blk_delay. Words after CONTINUED on its own line are a report at level 10.
TEST(BlockKeywords, ContinuedCarriesTheKeywordsToTheNextRecord) {
  KeyDeal d;
  ASSERT_EQ(d.keys("FREQ Q CONTINUED\nDELAY 24"), 0) << d.msg();
  EXPECT_EQ(d.b->blk_delay, 24);
  KeyDeal reported(10);
  EXPECT_NE(reported.keys("FREQ Q CONTINUED DELAY 5\nDELAY 24"), 0);
  EXPECT_THAT(reported.msg(),
              HasSubstr("CONTINUED could be used only as the last keyword on the line"));
  KeyDeal skipped(10);
  // With non-fatal reports skipped, the same text no longer jumps out: keys() returns 0 and
  // parsing goes on with the next record.
  skipped.skip_non_fatal();
  ASSERT_EQ(skipped.keys("FREQ Q CONTINUED DELAY 5\nDELAY 24"), 0) << skipped.msg();
  EXPECT_EQ(skipped.b->blk_delay, 24) << "the text after CONTINUED is never read";
}

// Checks what is settled from the keywords taken together rather than by a single one: the holiday
// calendar, the day count of the cap, the default multiplier and the largest delay of a floating
// block.
TEST(BlockKeywords, Completion) {
  KeyDeal d;
  ASSERT_EQ(d.keys("BUSINESS_DAY FOLLOWING DELAY 0"), 0) << d.msg();
  ASSERT_NE(d.b->blk_base_stage.stage_busday, nullptr);
  EXPECT_NE(d.b->blk_base_stage.stage_busday->calendar, nullptr) << "the NYC calendar";
  EXPECT_EQ(d.deal.conv.bdcenter, "NYC") << "the deal's default centre becomes NYC";

  // The block and its cap get different day counts, so a cap that wrongly took over ACTUAL360
  // would show.
  KeyDeal cap;
  ASSERT_EQ(cap.keys("FLOAT DAYCOUNT ACTUAL360 COUPONCAP 30360 (LIBOR_1MO + 1)"), 0) << cap.msg();
  ASSERT_NE(cap.b->blk_cpncap_daycount, nullptr) << "the cap does not take the block's day count";
  EXPECT_EQ(cap.b->blk_cpncap_daycount->method, DC_30360);
  EXPECT_EQ(cap.deal.blocks.cmo_has_cpncap, 1);

  struct Case {
    const char *text;
    double multiplier;
    // 0 when there is no coupon term, 1 when the text gave the multiplier, 2 when it was filled
    // in: 1.0 for a bare index, 0.0 for COUPON_FIX.
    uint8_t mult_given;
    // Deal-wide maximum that a delay enters when the block floats. DELAY 30 FLOAT gives 30
    // although the delay is read before FLOAT; DELAY 30 alone leaves 0.
    int32_t max_float_delay;
  } cases[] = {
      {"FLOAT COUPON_INDEX LIBOR_1MO", 1.0, 2, 0},
      {"FLOAT COUPON_FIX 5.25", 0.0, 2, 0},
      {"FLOAT COUPON_INDEX LIBOR_1MO COUPON_MULTIPLIER 2", 2.0, 1, 0},
      {"DELAY 30 FLOAT", 0.0, 0, 30},
      {"DELAY 30", 0.0, 0, 0},
  };
  for (const Case &c : cases) {
    KeyDeal k;
    ASSERT_EQ(k.keys(c.text), 0) << c.text << ": " << k.msg();
    EXPECT_EQ(k.b->blk_base_stage.stage_multiplier, c.multiplier) << c.text;
    EXPECT_EQ(k.b->blk_base_stage.stage_mult_given, c.mult_given) << c.text;
    EXPECT_EQ(k.deal.blocks.cmo_max_float_delay, c.max_float_delay) << c.text;
  }
}

// A fixed coupon is kept in the floating form: a dummy index times a multiplier of 0, plus the
// margin, which gives 5.25 whatever the index is.
TEST(BlockKeywords, CouponFixReadsAsADummyIndexAndAMargin) {
  KeyDeal d;
  ASSERT_EQ(d.keys("FLOAT COUPON_FIX 5.25"), 0) << d.msg();
  const stage &s = d.b->blk_base_stage;
  EXPECT_EQ(s.stage_index, CMO_INDEX_DUMMY);
  EXPECT_STREQ(s.stage_index_subname, "NONAME");
  EXPECT_EQ(s.stage_margin.value, 5.25);
  EXPECT_EQ(s.stage_multiplier, 0.0);
}

// A zero written in the text is stored as 1e-20, while a term that was not given stays 0, so the
// two can be told apart. Other values such as -50 are stored as read.
TEST(BlockKeywords, CouponTerms) {
  struct Case {
    const char *text;
    double margin, floor, index_floor, multiplier;
  } cases[] = {
      {"FLOAT COUPON_MARGIN 0", 1e-20, 0, 0, 0},      {"FLOAT COUPON_MULTIPLIER 0", 0, 0, 0, 1e-20},
      {"FLOAT COUPON_FLOOR -50", 0, -50, 0, 0},       {"FLOAT COUPON_FLOOR 0", 0, 1e-20, 0, 0},
      {"FLOAT COUPON_INDEX_FLOOR 0", 0, 0, 1e-20, 0},
  };
  for (const Case &c : cases) {
    KeyDeal d(12);
    ASSERT_EQ(d.keys(c.text), 0) << c.text << ": " << d.msg();
    const stage &s = d.b->blk_base_stage;
    // The comparisons are exact because a tolerance of any usual size would take 1e-20 for 0.
    EXPECT_EQ(s.stage_margin.value, c.margin) << c.text;
    EXPECT_EQ(s.stage_floor.value, c.floor) << c.text;
    EXPECT_EQ(s.stage_index_floor, c.index_floor) << c.text;
    EXPECT_EQ(s.stage_multiplier, c.multiplier) << c.text;
  }
  KeyDeal cap;
  ASSERT_EQ(cap.keys("INTSHORT_CAP 0"), 0) << cap.msg();
  // INTSHORT_CAP marks an explicit zero with a different tiny value from the coupon terms above.
  EXPECT_EQ(cap.b->blk_intshort_cap, 1.234567e-14);
  KeyDeal two;
  // With two indexes in one formula, stage_index cannot name either of them. It holds
  // CMO_INDEX_SEVERAL and blk_nindex_deps counts both.
  ASSERT_EQ(two.keys("FLOAT COUPON_FORMULA (LIBOR_1MO + LIBOR_3MO)"), 0) << two.msg();
  EXPECT_EQ(two.b->blk_base_stage.stage_index, CMO_INDEX_SEVERAL);
  EXPECT_EQ(two.b->blk_nindex_deps, 2);
}

// Each graded message at its level: reported from the level on, passed over below it.
TEST(BlockKeywords, GradedMessages) {
  struct Case {
    const char *text;
    // The lowest level that reports the text. Each row also runs one level below, where it has to
    // parse without a jump.
    int32_t level;
    const char *message;
  } cases[] = {
      {"COUPON_MULTIPLIER 2", 10,
       "For deal TESTDEAL tranche/block A1 COUPON_MULTIPLIER requires block keyword FLOAT"},
      {"FLOAT COUPON_FORMULA (LIBOR_1MO) COUPON_INDEX LIBOR_1MO", 10,
       "COUPON_INDEX could not be combined with COUPON_FORMULA"},
      {"FLOAT COUPON_INDEX LIBOR_1MO COUPON_FORMULA (LIBOR_1MO)", 10,
       "COUPON_FORMULA could not be combined with COUPON_INDEX, COUPON_MARGIN, COUPON_MULTIPLIER, "
       "COUPON_FIX, COUPON_INDEX_CEILING or COUPON_INDEX_FLOOR"},
      {"FLOAT COUPON_MARGIN 1 COUPON_MARGIN 2", 10, "has duplicated keyword COUPON_MARGIN"},
      {"FLOAT COUPON_FIX 5 COUPON_INDEX LIBOR_1MO", 10,
       "COUPON_INDEX could not be combined with COUPON_FIX"},
      {"FLOAT COUPON_FLOOR -200", 12, "has COUPON_FLOOR -200. SHOULD use -9999 for NO LIMIT"},
      {"FLOAT COUPONCAP (1) COUPONCAP (2)", 12, "multiple expressions given for COUPONCAP"},
      {"NO_INTSHORT_ACCUM", 1, "Old block syntax, don't use NO_INTSHORT_ACCUM"},
      {"DELAY -5", 10, "real tranche has negative delay -5"},
      {"DATED 20240231", 12, "Block A1 has bad dated 20240231."},
      {"NEXT 20240431", 12, "Block A1 has incorrect payment date, 20240431, on the 31st."},
      {"DAYCOUNT ACTUAL360 DAYCOUNT ACTUAL365", 10, "DAYCOUNT set twice"},
      {"BUSINESS_DAY FOLLOWING BUSINESS_DAY PRECEDING DELAY 0", 12,
       "has multiple businessday method declarations"},
      {"BUSINESS_DAY FOLLOWING DELAY 14", 1,
       "with delay: non-standard payment business day method requires explicit business day "
       "method for the accrual period specified after DELAY n"},
      {"SETTLE 20240101", 10, "settle date 20240101 is earlier than the deal settle date 20240115"},
  };
  for (const Case &c : cases) {
    for (int32_t level : {c.level - 1, c.level}) {
      KeyDeal d(level);
      // Has to be set before the parse: the SETTLE row is reported because 20240101 lies before
      // this date.
      d.deal.settle_date = 20240115;
      const int jump = d.keys(c.text);
      if (level < c.level) {
        EXPECT_EQ(jump, 0) << c.text << " below its level: " << d.msg();
        continue;
      }
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
    }
  }
}

// A graded report passed over keeps the value that was read.
TEST(BlockKeywords, APassedOverReportKeepsTheValue) {
  // Level 12 is high enough for all three reports, since the table above grades the DELAY and
  // SETTLE ones at 10 and the DATED one at 12.
  KeyDeal d(12);
  d.skip_non_fatal();
  d.deal.settle_date = 20240115;
  ASSERT_EQ(d.keys("DELAY -5 DATED 20240231 SETTLE 20240101"), 0) << d.msg();
  EXPECT_EQ(d.b->blk_delay, -5);
  // The impossible date is stored as written, not moved to the end of February.
  EXPECT_EQ(d.b->blk_dated_date, 20240231);
  EXPECT_EQ(d.b->blk_settle_date, 20240101);
}

// A block created after the deal settled carries the mark; one created before does not.
TEST(BlockKeywords, CreationAfterTheDealSettled) {
  for (const auto &[text, marked] : {std::pair{"CREATION 20240201", true},
                                     std::pair{"CREATION 20240101", false}}) {
    KeyDeal d(0);
    d.deal.settle_date = 20240115;
    ASSERT_EQ(d.keys(text), 0) << text << d.msg();
    // Bit 0x80 is the mark. With the deal settled on 20240115, a creation on 20240201 sets it and
    // one on 20240101 does not.
    EXPECT_EQ((d.b->blk_flags & 0x80) != 0, marked) << text;
  }
}

// These faults are refused at level 0, unlike the graded ones. The margin row sits on the limit
// itself: 10000000 is already too much. Some rows depend on keyword order, as with
// PAY_AT_PAYRULE_DATES, which is checked against a FREQ that follows it and an INTPAY_WHEN that
// precedes it.
TEST(BlockKeywords, FatalKeywordFaults) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"COUPONCAP (1)", "Block must be floater to have COUPONCAP. (Put FLOAT before COUPONCAP)"},
      {"FLOAT COUPON_MARGIN 10000000", "COUPON_MARGIN 10000000 exceeds 10000000"},
      {"FLOAT SHORTFALL_COMPOUND WDBALINT AMT (1)", "WDBALINT only allows SHORTFALL_COMPOUND RATE"},
      {"PAY_AT_PAYRULE_DATES FREQ Q", "FREQ not allowed with PAY_AT_PAYRULE_DATES"},
      {"INTFREQ Q", "INTFREQ must use explicit DEAL_CLOCK_INFO"},
      {"INTPAY_WHEN (1)", "INTPAY_WHEN requires non-monthly FREQ"},
      {"FREQ Q INTPAY_WHEN (1) PAY_AT_PAYRULE_DATES",
       "PAY_AT_PAYRULE_DATES not allowed with INTPAY_WHEN"},
      {"DELAY ROLL_FROM_ASSETS",
       "DELAY ROLL_FROM_ASSETS allowed only for COLLAT tranche in PRICING mode"},
      {"FLOAT PAIR B28", "FLOAT PAIR names block 28: only blocks 1 to 27 can be paired"},
  };
  for (const Case &c : cases) {
    KeyDeal d;
    // The PAIR row names tranche B28, so that tranche has to exist with a block numbered 28.
    // Otherwise the text could fail on an unknown name instead of the block number.
    if (std::strstr(c.text, "PAIR")) {
      trp far = d.add_tranche(2, "B28", 0);
      trblk &l = d.links.emplace_back();
      l.blk_no = 28;
      far->t_blocks = &l;
      far->t_nblocks = 1;
      // The deal's tranche list starts at A1, so linking B28 behind it makes it reachable from
      // there.
      d.t->t_next = far;
    }
    EXPECT_NE(d.keys(c.text), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

TEST(BlockKeywords, DelayAfterACouponFormula) {
  KeyDeal fatal(10);
  EXPECT_NE(fatal.keys("FLOAT COUPON_FORMULA (LIBOR_1MO) DELAY 0"), 0);
  EXPECT_THAT(fatal.msg(), HasSubstr("DELAY should preceed COUPON_FORMULA or COUPON_INDEX"));
  KeyDeal accepted(9);
  ASSERT_EQ(accepted.keys("FLOAT COUPON_FORMULA (LIBOR_1MO) DELAY 0"), 0) << accepted.msg();
  // The delay is -1 until one is read, so 0 shows that the late DELAY was taken and not dropped.
  EXPECT_EQ(accepted.b->blk_delay, 0);
}

// Frequencies are in months. Without RESET the reset frequency follows the payment frequency; with
// RESET M it stays 1 beside FREQ Q in either order, so a later FREQ must not overwrite it. OFFSET
// 2 belongs to the payments and leaves the reset offset at 0.
TEST(BlockKeywords, FrequenciesAndResets) {
  struct Case {
    const char *text;
    uint8_t pay;
    int32_t reset;
  } cases[] = {
      {"FREQ Q", 3, 3},
      {"FLOAT RESET M FREQ Q", 3, 1},
      {"FREQ Q FLOAT RESET M", 3, 1},
      {"FREQ OFFSET 2 S", 6, 6},
  };
  for (const Case &c : cases) {
    KeyDeal d;
    ASSERT_EQ(d.keys(c.text), 0) << c.text << ": " << d.msg();
    EXPECT_EQ(d.b->blk_cur_freq, c.pay) << c.text;
    EXPECT_EQ(d.b->blk_reset_freq, c.reset) << c.text;
    EXPECT_EQ(d.b->blk_reset_offset, 0) << c.text;
  }
}

// The formula breaks off at the missing term after "+", when LIBOR_1MO has already been read.
// Parsing is left by a jump, so the deal-wide state used while reading a formula has to be put
// back on that path as well.
TEST(BlockKeywords, AnErrorInACouponFormulaPutsTheDealBack) {
  KeyDeal d;
  // Values that were there before the parse tell restoring from clearing: the list has to return
  // to this one entry, and the subseries to "OUTER".
  d.deal.cmo_indrefs.push_back({1, 0, 0});
  d.deal.blocks.cmo_idx_subseries = "OUTER";
  cmoerrp e = d.err();
  const int32_t depth = e->call_depth;
  EXPECT_NE(d.keys("FLOAT COUPON_FORMULA (LIBOR_1MO + )"), 0);
  // Stops the test on a wrong size, because the next line reads the first element.
  ASSERT_EQ(d.deal.cmo_indrefs.size(), 1u);
  EXPECT_EQ(d.deal.cmo_indrefs[0].index, 1);
  EXPECT_EQ(d.deal.cmo_collect_indrefs, 0);
  EXPECT_STREQ(d.deal.blocks.cmo_idx_subseries, "OUTER");
  EXPECT_EQ(d.deal.items.cmo_pars_blkp, nullptr);
  EXPECT_EQ(e->call_depth, depth) << "the nesting count is put back";
  // The cap expression has to restore the same state. Here the index list starts empty, so any
  // entry left over from LIBOR_1MO would show.
  KeyDeal cap;
  cap.deal.blocks.cmo_idx_subseries = "OUTER";
  EXPECT_NE(cap.keys("FLOAT COUPONCAP (LIBOR_1MO + )"), 0);
  EXPECT_STREQ(cap.deal.blocks.cmo_idx_subseries, "OUTER");
  EXPECT_TRUE(cap.deal.cmo_indrefs.empty());
}

} // namespace
