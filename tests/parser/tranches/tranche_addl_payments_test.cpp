// Additional payments: TRANCHE_ADDLPMT_INFO records and the second pass of a two-in-one update
// file, with its error trap, into the reported history of the update file's period.
#include "parser/tranches/tranche_addl_payments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clock/deal_clock.h"
#include "clock/reported_history.h"
#include "deal/errors/errdie.h"
#include "deal/items/tranche_id_records.h"
#include "parser/driver/update_frames.h"
#include "parser/tranches/tranche_ids_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

constexpr double NR = CMO_NOT_REPORTED;

struct AddlDeal : IdDeal {
  explicit AddlDeal(int32_t level = 0) : IdDeal(level) {
    std::memcpy(a->t_cusip, "037833100", 10);
  }
  // The entries of the update file's period, the regular one first.
  std::vector<const cmo_hist_reported *> entries() {
    std::vector<const cmo_hist_reported *> out;
    const int32_t p = cm_cdu_date_to_curper(&deal, deal.clock.cdu_date);
    if (p >= a->t_nhist_vreported) return out;
    for (const cmo_hist_reported *e = &a->t_hist_vreported[p]; e; e = e->prev) out.push_back(e);
    return out;
  }
  // The update text with the second pass a two-in-one file gets at its end.
  int two_in_one(const std::string &text) {
    load(text);
    deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    deal.clock.cdu_date = 20240201;
    deal.hdr.two_in_one_cdu = 1;
    const int value = land([&] {
      if (!cm_drive_next_record(&deal)) cm_pars_cdiu_events(&deal, 0, 1);
      cm_pars_cdu_two_in_one_addl_pmts(&deal);
    });
    made_blocks = nullptr;
    return value;
  }
};

void expect_entry(const cmo_hist_reported *e, std::initializer_list<double> vals, double date,
                  const char *reason) {
  ASSERT_NE(e, nullptr) << reason;
  int i = 0;
  for (double v : vals) EXPECT_EQ(e->vals[i++], v) << reason << " value " << i - 1;
  EXPECT_EQ(e->pmt_date, date) << reason;
}

// The regular payment of the 26th; additional payments are kept only when they are earlier than
// the period's last entry, so the chain runs from the latest payment back.
TEST(TrancheAddlPayments, ExplicitRecords) {
  AddlDeal d;
  ASSERT_EQ(d.update("TRANCHE FACTOR\n\"A\" 037833100 5 0.9 INTPMT 10 PRINPMT 300 "
                     "PAYMENT_DATE 20240226\n!\n"
                     "TRANCHE_ADDLPMT_INFO \"A\" PAYMENT_DATE 20240210 INTPMT 5 PRINPMT 1000\n"
                     "TRANCHE_ADDLPMT_INFO \"A\" PAYMENT_DATE 20240215 PRINPMT 7\n"
                     "TRANCHE_ADDLPMT_INFO \"A\" PRINPMT 1 PRINPMT 2 PAYMENT_DATE 20240205\n"),
            0)
      << d.msg();
  const auto e = d.entries();
  ASSERT_EQ(e.size(), 3u) << "the 15th is not earlier than the 10th";
  expect_entry(e[0], {10, 300, NR, NR, NR}, 20240226, "regular");
  expect_entry(e[1], {5, 1000, NR, NR, NR}, 20240210, "first additional");
  expect_entry(e[2], {NR, 2, NR, NR, NR}, 20240205, "a keyword given twice keeps its last");
  EXPECT_EQ(d.deal.hdr.two_in_one_cdu, 0);
}

// The update-file example of the deal-language notes.
TEST(TrancheAddlPayments, TheDocumentedExample) {
  AddlDeal d;
  ASSERT_EQ(d.update("TRANCHE FACTOR\n"
                     "\"A\" 037833100 5.5 0.75 20240201 INTPMT 4.5 PRINPMT 150 PAYMENT_DATE "
                     "20240226\n"
                     "\"A\" RATING MD \"Aa1\" AT_PAYDATE SP \"A+\" RATING_WATCH ( SP DOWNGRADE "
                     "20240201 )\n!\n"
                     "TRANCHE_ADDLPMT_INFO \"A\" PAYMENT_DATE 20240210 INTPMT 5 PRINPMT 1000\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.a->t_rep_coupon, 5.5);
  EXPECT_DOUBLE_EQ(d.a->t_alt_factor, 0.75);
  EXPECT_STREQ(d.a->t_cdu_ratings[0], "Aa1");
  EXPECT_STREQ(d.a->t_paydate_ratings[1], "A+");
  ASSERT_NE(d.a->t_rating_watches, nullptr);
  const auto e = d.entries();
  ASSERT_EQ(e.size(), 2u);
  expect_entry(e[0], {4.5, 150, NR, NR, NR}, 20240226, "regular");
  expect_entry(e[1], {5, 1000, NR, NR, NR}, 20240210, "additional");
}

TEST(TrancheAddlPayments, NaAndUnknownTranches) {
  {
    AddlDeal d;
    d.deal.hdr.two_in_one_cdu = 2;
    ASSERT_EQ(d.update("TRANCHE_ADDLPMT_INFO NA\nTRANCHE_ADDLPMT_INFO \"Z\" PRINPMT 5\n"), 0)
        << d.msg();
    EXPECT_EQ(d.deal.hdr.two_in_one_cdu, 0) << "no second pass for this file";
    EXPECT_EQ(d.a->t_hist_vreported, nullptr) << "nothing recorded";
  }
  struct Case {
    const char *record;
    int32_t level;
    const char *message;
  } cases[] = {
      {"TRANCHE_ADDLPMT_INFO \"Z\" PRINPMT 5\n", 12,
       "TRANCHE_ADDLPMT_INFO: unknow tranche name \"Z\""},
      {"TRANCHE_ADDLPMT_INFO \"A\" PRINCIPAL 5\n", 0, "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    AddlDeal d(c.level);
    EXPECT_NE(d.update(c.record), 0) << c.record;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.record;
  }
}

// The section between CDU_START: and CDU_END: is read twice: as regular records, then (at the
// end of the file) as additional payments. A second-pass record with a misspelt keyword adds
// nothing and reports nothing; a later record still adds its entry. The tranche's identifier,
// coupon, factor and regular values come from the first pass alone.
TEST(TrancheAddlPayments, TwoInOneSecondPass) {
  AddlDeal d;
  TakingTrap outer(&d.deal);
  ASSERT_EQ(d.two_in_one("CDU_START:\nTRANCHE FACTOR\n"
                         "\"A\" 037833100 5.5 0.8 PRINPMT 100 PAYMENT_DATE 20240210\n"
                         "\"A\" 037833100 5.5 0.8 PRINPMTX 9 PAYMENT_DATE 20240207\n"
                         "\"A\" 037833100 5.5 0.8 PRINPMT 50 PAYMENT_DATE 20240205\n!\n"
                         "CDU_END:\nTRANCHE FACTOR\n"
                         "\"A\" 037833100 6.0 0.7 INTPMT 12 PRINPMT 400 PAYMENT_DATE 20240226\n"
                         "!\n"),
            0)
      << d.msg();
  // The misspelt record's first pass is the outer trap's to take; the second pass is silent.
  EXPECT_EQ(outer.messages.size(), 1u);
  const auto e = d.entries();
  ASSERT_EQ(e.size(), 3u);
  expect_entry(e[0], {12, 400, NR, NR, NR}, 20240226, "regular: the last first-pass record");
  expect_entry(e[1], {NR, 100, NR, NR, NR}, 20240210, "second pass, first record");
  expect_entry(e[2], {NR, 50, NR, NR, NR}, 20240205, "second pass, third record");
  EXPECT_EQ(d.a->t_rep_coupon, 6.0);
  EXPECT_DOUBLE_EQ(d.a->t_alt_factor, 0.7);
  EXPECT_STREQ(d.a->t_cusip, "037833100");
  EXPECT_EQ(d.a->t_reported[0], 12.0);
  EXPECT_EQ(d.a->t_pmt_date, 20240226.0);
  // The trap is gone after the pass: the outer one takes the deal's errors again.
  d.land([&] { cm_errdie(&d.deal, 0, nullptr, "after the pass", "", ""); });
  EXPECT_TRUE(outer.took("after the pass"));
}

// A second-pass record lands in a scratch tranche: only the reported history of the real
// tranche changes, not its identifier, numbers, blocks, texts, ratings or identifier lists. A
// record that fails after the scratch tranche took texts and lists adds nothing, and the scratch
// tranche with what it took is released (the leak check of the sanitizer build sees it).
TEST(TrancheAddlPayments, ASecondPassRecordChangesOnlyTheHistory) {
  const char *tail = "PRINPMT 100 PAYMENT_DATE 20240210 CREDIT_SUPPORT NA COMMENT \"X\" "
                     "RATING MD \"Aa1\" FULL_NAME \"F\" ISIN US0378331005 USED ABC123456";
  for (const bool fails : {false, true}) {
    AddlDeal d;
    d.deal.clock.cdu_date = 20240201;
    const int32_t p = cm_cdu_date_to_curper(&d.deal, 20240201);
    const double regular[6] = {10, 300, NR, NR, NR, 20240226};
    cm_alloc_hist_pmts(&d.deal, d.a);
    cm_fill_t_hist_vreported(&d.deal, d.a, p, regular, 0);
    const std::string record = std::string("037833101 5.5 0.8 ") + tail + (fails ? " OOPS" : "");
    d.set(record.c_str());
    d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    ASSERT_EQ(d.land([&] { pars_1tr_cusips_etc_addlpmt_cdu(&d.deal, d.a, 3); }), 0) << d.msg();
    const auto e = d.entries();
    ASSERT_EQ(e.size(), fails ? 1u : 2u) << fails;
    if (!fails) expect_entry(e[1], {NR, 100, NR, NR, NR}, 20240210, "the additional payment");
    const trp a = d.a;
    EXPECT_STREQ(a->t_cusip, "037833100");
    EXPECT_EQ(a->t_rep_coupon, 0.0);
    EXPECT_EQ(a->t_alt_factor, 0.0);
    EXPECT_EQ(a->t_reported[1], NR);
    EXPECT_EQ(a->t_cs_flags, 0);
    EXPECT_EQ(d.blk(1)->blk_flags, 0) << "the shared block link is not marked";
    EXPECT_EQ(a->t_comment, nullptr);
    EXPECT_EQ(a->t_full_name, nullptr);
    EXPECT_EQ(a->t_cdu_ratings, nullptr);
    EXPECT_EQ(a->t_nisins, 0);
    EXPECT_STREQ(a->t_used_cusip, "");
  }
}

// The trap drops the record's own parse errors (fatal and graded) by leaving for its frame,
// with the trap it replaced back in place; a read failure (code -1) goes on to that trap.
TEST(TrancheAddlPayments, TheTrapDropsParseErrorsOnly) {
  AddlDeal d;
  TakingTrap outer(&d.deal);
  cmo_entry_frame frame;
  cm_addlpmt_trap trap{&TakingTrap::take, &outer, &frame};
  for (const int32_t code : {0, 12}) {
    d.deal.errtrap = &cm_pars_addlpmt_cdu_errdie_trap;
    d.deal.errtrap_arg = &trap;
    bool left = false;
    try {
      cm_pars_addlpmt_cdu_errdie_trap(&d.deal, &trap, code, "dropped", 0, 0);
    } catch (const cmo_jump &j) {
      left = j.target == &frame;
    }
    EXPECT_TRUE(left) << code;
    EXPECT_EQ(d.deal.errtrap, &TakingTrap::take) << code;
    EXPECT_EQ(d.deal.errtrap_arg, &outer) << code;
  }
  EXPECT_TRUE(outer.messages.empty());
  d.deal.errtrap = &cm_pars_addlpmt_cdu_errdie_trap;
  d.deal.errtrap_arg = &trap;
  EXPECT_EQ(cm_pars_addlpmt_cdu_errdie_trap(&d.deal, &trap, -1, "read failure", 0, 0), 0)
      << "the outer trap takes fatal codes only";
  d.deal.errtrap = &TakingTrap::take;
  d.deal.errtrap_arg = &outer;
}

} // namespace
