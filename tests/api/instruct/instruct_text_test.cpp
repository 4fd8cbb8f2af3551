// The text the INSTRUCT writers make from the caller's records: the deal body, tranches with
// their blocks, and schedules, fragment by fragment; and the checks that refuse a record before any
// of its text is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "api/instruct/body_writer.h"
#include "api/instruct/instruct_chains.h"
#include "api/instruct/schedule_writer.h"
#include "api/instruct/tranche_writer.h"
#include "api/instruct/update_writer.h"
#include "instruct_records.h"

namespace {

// The base record for both body tests: BodyOfASmallRecord checks its whole text and BodyFragments
// changes one field per case. The business centre is left unset on purpose, so the base text has
// no DEAL_BUSINESS_CENTER line. A change to a value here alters the expected text in both tests.
cm_instruct_body small_body() {
  cm_instruct_body b;
  b.dealer = "ACME";
  // Three decimals, so that the expected "$1234567.89" also shows the rounding to cents.
  b.deal_size = 1234567.891;
  b.pricing_speed = 165.0;
  b.pricing_speed_unit = 11;
  b.issue_date = 20240101;
  b.settle_date = 20240130;
  b.optredeem = "CLEANUP 10%";
  b.payrules = "PAY: SEQUENTIAL ( \"A\" )";
  b.agency = 1;
  b.factor_date = 20240101;
  // The delay fills two columns of the collateral line: 24 under P/Y and one less, 23, under BV.
  b.delay = 24;
  b.use_bv_for_0psa = 1;
  return b;
}

// The deal name passed here comes back in the first line of the text as "! DEALX.CDI".
std::string body_text(const cm_instruct_body &b) {
  std::string out;
  cm_write_cdi_body("DEALX", b, out);
  return out;
}

// Gives a name for position 0 and an empty one for the rest. The floaters below carry index 9999
// and are expected to print LIBOR1M, so the number in the record is not the position asked for
// here.
std::string index_names(const void *, int32_t k) { return k == 0 ? "LIBOR1M" : ""; }

// The deal's centre decides what a block with a business day method writes: with none, the block
// names its own centre or NYC; with "LON" and no centre on the block, no BUSINESS_CENTER is
// written.
cm_instruct_tranche_env plain_env(const char *deal_center = "") {
  cm_instruct_tranche_env env;
  env.deal_business_center = deal_center;
  env.index_name = &index_names;
  return env;
}

// The text of a one-block tranche "A" whose block `shape` adjusts; the chain is released.
std::string tranche_text(const std::function<void(INSTRUCT_BLK_INFO &)> &shape,
                         const cm_instruct_tranche_env &env = plain_env()) {
  INSTRUCT_TRBLK_INFO *t = instruct_tranche("A", instruct_block(1000000.0, 6.5));
  // The shape runs on a finished block of 1000000 at 6.5, so a case sets just the fields it is
  // about.
  shape(*t->itr_blkp);
  std::string out;
  cm_write_1tranche(env, *t, out);
  cm_free_itrp(t);
  return out;
}

// Nine decimals, as the writer prints rates and percentages. It lets a case state a value that has
// lost digits on its way through float, where a typed literal would be easy to get wrong.
std::string fixed(double v) {
  char s[64];
  std::snprintf(s, sizeof s, "%.9f", v);
  return s;
}

// Makes the block a floater of 1.0 * LIBOR1M + 0.5 with the given number of cap/floor rows.
// Callers adjust fields after this call, since it overwrites the count and the row values. With 0
// rows the loop touches no row.
void floater(INSTRUCT_BLK_INFO &b, int32_t rows) {
  b.iblk_float = 1;
  b.iblk_index = 9999;
  b.iblk_index_mult = 1.0;
  b.iblk_index_margin = 0.5;
  b.iblk_n_capflrs = rows;
  for (int32_t i = 0; i < rows; ++i) {
    // Adding 10000 moves the year digits of a YYYYMMDD date: rows 0, 1 and 2 start on 20240101,
    // 20250101 and 20260101, with caps 9, 10 and 11 over the same floor of 1.5.
    b.iblk_capflrs[i].icf_date = 20240101 + 10000 * i;
    b.iblk_capflrs[i].icf_cap = 9.0 + i;
    b.iblk_capflrs[i].icf_floor = 1.5;
  }
}

} // namespace

TEST(InstructText, BodyOfASmallRecord) {
  // The comparison covers every blank and every "!" line, so layout changes fail here first. Parts
  // with no data in the record are still written: a record date delay of 0, and a schedule holding
  // nothing but its 999999 end line.
  const std::string expected =
      "! DEALX.CDI\n!\n! CDI body created by INSTRUCT feature.\n!"
      "\n! DEALER: ACME"
      "\n! DEAL SIZE: $1234567.89"
      "\n! PRICING SPEED:  165 %  SMM"
      "\n! ISSUE DATE: 20240101"
      "\n! SETTLEMENT DATE:  20240130"
      "\n! OPTIONAL REDEMPTION: CLEANUP 10%\n!"
      "\n! Record date delay: 0\n!\n"
      "\nTRANCHE \"INSTRUCT\" \n!"
      "\n! CMO Block Payment Rules\nPAY: SEQUENTIAL ( \"A\" )\n!"
      "\nSCHEDULE \"INSTRUCT\"\n  999999\n!\n"
      "\nGROUP 0"
      "\n!----------------------\nCOLLATERAL\n!"
      "\n!           Factor         ---Delay---"
      "\n!  Type      Date          P/Y      BV    Use BV for 0%PSA"
      "\n   FNMA    20240101        24       23  TRUE"
      "\n!\n! Pool # Type \n";
  EXPECT_EQ(body_text(small_body()), expected);
}

TEST(InstructText, BodyFragments) {
  struct Case {
    std::function<void(cm_instruct_body &)> shape;
    const char *present;
    // Null when the case has nothing to rule out.
    const char *absent;
  };
  // The patterns take in neighbouring text where position matters. Unit 13 must leave nothing
  // between "%" and the line end, which "165 %  \n" proves, and the two centre cases span from the
  // record date line to TRANCHE to show that the centre line stands between them or is missing.
  const Case cases[] = {
      {[](cm_instruct_body &b) { b.pricing_speed_unit = 12; }, "165 %  CPR\n", nullptr},
      {[](cm_instruct_body &b) { b.pricing_speed_unit = 13; }, "165 %  \n", nullptr},
      {[](cm_instruct_body &b) { b.pricing_speed_unit = 14; }, "165 %  ABS\n", nullptr},
      {[](cm_instruct_body &b) { b.pricing_speed_unit = 15; }, "165 %  MHP\n", nullptr},
      {[](cm_instruct_body &b) { b.use_bv_for_0psa = 0; }, "24       23  FALSE", "TRUE"},
      {[](cm_instruct_body &b) { b.delay = 5; }, "20240101         5        4", nullptr},
      {[](cm_instruct_body &b) { b.business_center = "LON"; },
       "\n! Record date delay: 0\n!\n\nDEAL_BUSINESS_CENTER LON\n!\n\nTRANCHE", nullptr},
      {[](cm_instruct_body &) {}, "\n! Record date delay: 0\n!\n\nTRANCHE",
       "DEAL_BUSINESS_CENTER"},
      {[](cm_instruct_body &b) { b.agency = 0; }, "\n   GNMA    20240101", nullptr},
  };
  for (const Case &c : cases) {
    // A fresh record for each case, so one case's change cannot leak into the next.
    cm_instruct_body b = small_body();
    c.shape(b);
    const std::string text = body_text(b);
    EXPECT_NE(text.find(c.present), std::string::npos) << c.present << "\n" << text;
    // The guard is needed because std::string::find must not be given a null pointer.
    if (c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << c.absent << "\n" << text;
    }
  }
}

TEST(InstructText, PlainTranche) {
  INSTRUCT_TRBLK_INFO *t = instruct_tranche("A", instruct_block(1000000.0, 6.5));
  t->itr_type = instruct_text("SEQ_FIX");
  std::string out;
  cm_write_1tranche(plain_env(), *t, out);
  // A tranche without a CUSIP of its own gets nine zeros in the CUSIP section, and no date after
  // them.
  EXPECT_EQ(out, "\nTRANCHE \"A\"  SEQ_FIX "
                 "\n   BLOCK 1000000.00 AT 6.500000000 DELAY 24 DATED 20240101 NEXT 20240225 "
                 "\nTRANCHE CUSIP"
                 "\n \"A\"  000000000  "
                 "\n!");
  cm_free_itrp(t);
}

TEST(InstructText, TrancheHeadAndCusip) {
  // Built before the first block so that it can be linked behind it; the text must follow the
  // chain order, 750 and then 250, not the order of creation.
  INSTRUCT_BLK_INFO *second = instruct_block(250.0, 0.0);
  INSTRUCT_BLK_INFO *first = instruct_block(750.0, 5.0);
  first->iblk_next = second;
  INSTRUCT_TRBLK_INFO *t = instruct_tranche("Z1", first);
  t->itr_pseudo = 2;
  // Expected as 1500.26: rounded to two decimals and padded on the left.
  t->itr_cab_basis = 1500.256;
  // This date goes after the CUSIP, not into the tranche's head line.
  t->itr_date = 20240115;
  instruct_name(t->itr_cusip, sizeof t->itr_cusip, "12345ABC9");
  std::string out;
  cm_write_1tranche(plain_env(), *t, out);
  EXPECT_EQ(out, "\nTRANCHE \"Z1\"  PSEUDO   ! CAB_BASIS          1500.26  COMPONENT "
                 "\n   BLOCK 750.00 AT 5.000000000 DELAY 24 DATED 20240101 NEXT 20240225 "
                 "\n   BLOCK 250.00 AT 0.000000000 DELAY 24 DATED 20240101 NEXT 20240225 "
                 "\nTRANCHE CUSIP"
                 "\n \"Z1\"  12345ABC9   20240115 "
                 "\n!");
  // Releases the two blocks along with the tranche, so neither is freed separately.
  cm_free_itrp(t);
}

TEST(InstructText, BlockFragments) {
  struct Case {
    const char *why;
    std::function<void(INSTRUCT_BLK_INFO &)> shape;
    // A std::string rather than a pointer, because some patterns are put together at run time with
    // fixed().
    std::string present;
    const char *absent;
    const char *deal_center;
  };
  // The percentages pass through float before printing, so 33.3 appears as 33.299999237 and 0.1 as
  // 0.100000001. Expecting 33.300000000 would fail.
  const std::string use_pct =
 " USE PCT " + fixed(static_cast<float>(33.3)) + " " + fixed(static_cast<float>(0.1)) + " ";
  // The frequency letter comes from the whole months between payments, 12 divided by payments a
  // year: 4 gives 3 months and Q, 2 gives 6 and S, 1 gives 12 and A. The division drops the
  // remainder, so 24 a year gives 0 months and NO, while 5 a year gives 2 months, which has no
  // letter and prints "?".
  const Case cases[] = {
      {"monthly: no FREQ", [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 12; }, "NEXT 20240225 \n",
       "FREQ", ""},
      {"0 means 12", [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 0; }, "NEXT 20240225 \n",
       "FREQ", ""},
      {"quarterly", [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 4; }, "  FREQ Q ", nullptr, ""},
      {"semi-annual", [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 2; }, "  FREQ S ", nullptr, ""},
      {"annual", [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 1; }, "  FREQ A ", nullptr, ""},
      {"24 a year: 0 months", [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 24; }, "  FREQ NO ",
       nullptr, ""},
      {"5 a year: 2 months", [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 5; }, "  FREQ ? ",
       nullptr, ""},
      {"day count", [](INSTRUCT_BLK_INFO &b) { b.iblk_daycount = 2; }, " DAYCOUNT ACTUAL365 ",
       nullptr, ""},
      {"no business day", [](INSTRUCT_BLK_INFO &b) { b.iblk_bd_method = -3; }, "NEXT 20240225 \n",
       "BUSINESS", ""},
      {"centre NYC by default", [](INSTRUCT_BLK_INFO &b) { b.iblk_bd_method = 1; },
       " BUSINESS_DAY FOLLOWING  BUSINESS_CENTER NYC ", nullptr, ""},
      {"offset methods write the offset",
       [](INSTRUCT_BLK_INFO &b) {
         b.iblk_bd_method = 7;
         b.iblk_bd_offset = 2;
         b.iblk_bd_center = instruct_text("TKY");
       },
       " BUSINESS_DAY OFFSET  2  BUSINESS_CENTER TKY ", nullptr, ""},
      {"the deal's own centre is not repeated", [](INSTRUCT_BLK_INFO &b) { b.iblk_bd_method = 2; },
       " BUSINESS_DAY PRECEDING \n", "BUSINESS_CENTER", "LON"},
      {"notional keyword", [](INSTRUCT_BLK_INFO &b) { b.iblk_notional = 1; }, " NOTIONAL \n", nullptr,
       ""},
      {"notional text",
       [](INSTRUCT_BLK_INFO &b) {
         b.iblk_notional = 1;
         // The caller's text takes the place of the bare keyword. Both contain "NOTIONAL ", so the
         // pattern to rule out has two leading blanks, which the keyword would leave after the
         // NEXT date and the caller's text does not.
         b.iblk_notional_text = instruct_text("NOTIONAL WITH \"B\"");
       },
       "NOTIONAL WITH \"B\" ", "  NOTIONAL ", ""},
      {"flags in order, then the group",
       [](INSTRUCT_BLK_INFO &b) {
         // Set in a different order from the one expected, since the writer fixes the order of the
         // words.
         b.iblk_fungible = b.iblk_surplus = b.iblk_collection = 1;
         b.iblk_group = 3;
       },
       " SURPLUS  COLLECTION  FUNGIBLE  GROUP 3\n", nullptr, ""},
      {"USE PCT of a tranche replaces the block line",
       [](INSTRUCT_BLK_INFO &b) {
         b.iblk_use_pct = 1;
         b.iblk_use_pct1 = 33.3;
         b.iblk_use_pct2 = 0.1;
         // With a tranche named, the percentages and OF "B" stand where the amount was, and the
         // rate goes too, hence the check that " AT " is missing.
         b.iblk_use_pct_of = instruct_text("B");
       },
       "\n   BLOCK USE PCT " + fixed(static_cast<float>(33.3)) + " " +
           fixed(static_cast<float>(0.1)) + " OF \"B\"\n",
       " AT ", ""},
      {"USE PCT without a tranche ends the block",
       [](INSTRUCT_BLK_INFO &b) {
         b.iblk_use_pct = 1;
         b.iblk_use_pct1 = 33.3;
         b.iblk_use_pct2 = 0.1;
         // The block is a floater as well, to show that its FLOAT part is dropped: the CUSIP
         // section must follow the percentages directly.
         floater(b, 1);
       },
       use_pct + "\nTRANCHE CUSIP", "FLOAT", ""},
      {"one cap/floor row",
       [](INSTRUCT_BLK_INFO &b) { floater(b, 1); },
       "  FLOAT \n  1.000000000 * LIBOR1M + 0.500000000 \n  1.500000000 9.000000000\nTRANCHE",
       "99999999", ""},
      {"no cap/floor rows: the line of no limits",
       [](INSTRUCT_BLK_INFO &b) { floater(b, 0); },
       "  FLOAT \n  1.000000000 * LIBOR1M + 0.500000000 \n -9999 9999\nTRANCHE", nullptr, ""},
      {"three rows carry dates and an end",
       [](INSTRUCT_BLK_INFO &b) { floater(b, 3); },
       "\n20240101  1.500000000 9.000000000\n20250101  1.500000000 10.000000000"
       "\n20260101  1.500000000 11.000000000\n99999999\n",
       nullptr, ""},
      {"quarterly resets, no margin, the reset value",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         b.iblk_reset_per_year = 4;
         // A margin this large stands for no margin and is written as 0.000000000, not as its
         // value.
         b.iblk_index_margin = 2e7;
         b.iblk_capflrs[0].icf_reset = 0.25;
       },
       "  FLOAT  RESET  Q \n  1.000000000 * LIBOR1M + 0.000000000 \n  1.500000000 9.000000000 "
       "0.250000000 ",
       nullptr, ""},
      {"a formula replaces multiplier, index and margin",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         // The index stays set to 9999 here; ruling out "*" shows that the multiplier term is gone
         // and not merely followed by the formula.
         b.iblk_formula = instruct_text("LIBOR1M + 0.25");
       },
       "  FLOAT \n( LIBOR1M + 0.25 )\n ", "*", ""},
      {"PREV with step 0 writes the word alone",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         // With no step the cap of 9.0 is not written either: the line ends after PREV, without
         // MAX.
         b.iblk_capflrs[0].icf_cap_prev = 1;
       },
       "\n  1.500000000 PREV\n", nullptr, ""},
      {"PREV with a negative step",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         b.iblk_capflrs[0].icf_cap_prev = 1;
         // A negative step brings its own minus sign, so no "+" may precede it. The row's cap then
         // becomes the bound after MAX.
         b.iblk_capflrs[0].icf_cap_step = -0.5;
       },
       "\n  1.500000000 PREV -0.500000000 MAX 9.000000000 \n", "PREV +", ""},
      {"PREV floor with a positive step",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         b.iblk_capflrs[0].icf_floor_prev = 1;
         // A positive step gets a "+" in front, and for a floor the row's own value becomes the
         // bound after MIN.
         b.iblk_capflrs[0].icf_floor_step = 0.25;
       },
       "\n  PREV + 0.250000000 MIN 1.500000000  9.000000000\n", nullptr, ""},
  };
  for (const Case &c : cases) {
    const std::string text = tranche_text(c.shape, plain_env(c.deal_center));
    EXPECT_NE(text.find(c.present), std::string::npos) << c.why << "\n" << text;
    if (c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << c.why << "\n" << text;
    }
  }
}

TEST(InstructText, TrancheChecks) {
  struct Case {
    std::function<void(INSTRUCT_TRBLK_INFO &)> shape;
    const char *message; // empty: the record passes
  };
  // Turns a change to a block into a change to a tranche, applied to its first block. It captures
  // f by value because the returned lambda outlives the parameter.
  auto block = [](std::function<void(INSTRUCT_BLK_INFO &)> f) {
    return [f](INSTRUCT_TRBLK_INFO &t) { f(*t.itr_blkp); };
  };
  // Pairs on either side of a limit pin the accepted ranges: business day method 13 passes and 14
  // fails, day count 6 passes and 7 fails. Move both cases of a pair when a limit changes.
  const Case cases[] = {
      {[](INSTRUCT_TRBLK_INFO &t) {
         // Frees the block by hanging it on a throwaway tranche and releasing that one.
         cm_free_itrp(instruct_tranche("X", t.itr_blkp));
         // Without this the tranche would still point at the released block, and the release at
         // the end of the loop would free it a second time.
         t.itr_blkp = nullptr;
       },
       "Parsing record in memory INSTRUCT tranche need at least one block."},
      {block([](INSTRUCT_BLK_INFO &b) { b.iblk_bd_method = 13; }), ""},
      {block([](INSTRUCT_BLK_INFO &b) { b.iblk_bd_method = 14; }),
       "Invalid businessday method for INSTRUCT block"},
      {block([](INSTRUCT_BLK_INFO &b) { b.iblk_daycount = 6; }), ""},
      {block([](INSTRUCT_BLK_INFO &b) { b.iblk_daycount = 7; }),
       "Invalid daycount method for INSTRUCT block"},
      {block([](INSTRUCT_BLK_INFO &b) { b.iblk_daycount = 8; }),
       "Invalid daycount method for INSTRUCT block"},
      {block([](INSTRUCT_BLK_INFO &b) { b.iblk_daycount = -1; }),
       "Invalid daycount method for INSTRUCT block"},
      {block([](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = -4; }),
       "Invalid payments or resets per year -4 for INSTRUCT block of tranche A"},
      {block([](INSTRUCT_BLK_INFO &b) { floater(b, 5); }), ""},
      {block([](INSTRUCT_BLK_INFO &b) {
         floater(b, 5);
         // Raised after five rows were filled, so the test itself writes no sixth row; the check
         // must refuse on the count alone.
         b.iblk_n_capflrs = 6;
       }),
       "Invalid number of cap/floor rows 6 for INSTRUCT block of tranche A"},
      {block([](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         b.iblk_reset_per_year = -1;
       }),
       "Invalid payments or resets per year -1 for INSTRUCT block of tranche A"},
      {block([](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         b.iblk_index = 42;
       }),
       "Invalid index 42 for INSTRUCT block of tranche A"},
      {block([](INSTRUCT_BLK_INFO &b) {
         floater(b, 1);
         b.iblk_index = 42;
         // The same bad index passes once a formula is present, in line with the writer, which
         // then prints the formula in place of the index.
         b.iblk_formula = instruct_text("42.0");
       }),
       ""},
  };
  for (const Case &c : cases) {
    INSTRUCT_TRBLK_INFO *t = instruct_tranche("A", instruct_block(100.0, 1.0));
    c.shape(*t);
    EXPECT_EQ(cm_check_1tranche(plain_env(), *t), c.message);
    cm_free_itrp(t);
  }
}

TEST(InstructText, ScheduleWithEveryFlag) {
  INSTRUCT_SCHED_INFO *s = instruct_schedule("PAC1", 2);
  s->isa_declare = s->isa_trigger = 1;
  s->isa_values_ok = 0x100 | 1; // only the low byte counts
  // Replaces the second row's value to show nine decimals; the first row keeps the 1000 that
  // instruct_schedule gave it.
  s->isa_values[1] = 0.123456789;
  std::string out;
  cm_write_1sched(*s, out);
  EXPECT_EQ(out, "\nSCHEDULE \"PAC1\" \nVALUES OK\nDECLARE\nTRIGGER"
                 "\n20240125 1000.000000000\n20240225 0.123456789\n999999");
  // 0x100 is 256, whose low byte is 0, so all three flags count as off although the fields are not
  // zero, and their lines must disappear.
  s->isa_declare = s->isa_trigger = s->isa_values_ok = 0x100;
  // Emptied so that the second comparison sees the second text alone.
  out.clear();
  cm_write_1sched(*s, out);
  EXPECT_EQ(out, "\nSCHEDULE \"PAC1\" \n20240125 1000.000000000\n20240225 0.123456789\n999999");
  cm_free_isap(s);
}

// The distribution table's title is a record, not a comment: the reader takes the rows after it.
TEST(InstructText, UpdateFileHeading) {
  std::string out;
  cm_write_cdu_heading("DEALX", 20240301, out);
  // Compared whole because the "as of" line and the table title must come without a leading "!",
  // unlike the lines around them.
  EXPECT_EQ(out, "!  DEALX.CDU   Version 8   Factors update file  CREATED BY INSTRUCT FEATURE.\n"
                 "as of 20240301\n!\n"
                 "!\n! FLASH Agency Tranche Factors\n!\n"
                 "\n!\n Tranche_Distributions:   version 3\n");
}
