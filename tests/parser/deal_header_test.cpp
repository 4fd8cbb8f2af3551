// The header records: the first line of the deal file, the settlement record, CTRLNO,
// DEAL_CLOCK_INFO and the prepayment-unit words.
#include <gtest/gtest.h>

#include <string>

#include "parser/deal_header.h"
#include "parser/dispatch.h"
#include "parser/drive_fixture.h"
#include "parser/rectype.h"

namespace {

// Reads the text's first record as the deal file's first line.
int first_line(ReaderDeal &r, const std::string &text) {
  // The text comes without a line end, so one is added here to close the record. The result is
  // that of land: 0 when the calls run through, 1 when one of them stops with an error, whose text
  // msg() then holds.
  r.load(text + "\n");
  return r.land([&] {
    cm_drive_next_record(&r.deal);
    cm_pars_first_line(&r.deal);
  });
}

// Here the text must bring its own line ends, as it may hold several records. The driver call
// fetches the first one; only when it returns 0 does cm_pars_cdiu_events run, and that call works
// through the records that follow as well, so one dispatch can cover a whole group of them.
int dispatch(ReaderDeal &r, const std::string &text) {
  r.load(text);
  return r.land([&] {
    if (!cm_drive_next_record(&r.deal)) cm_pars_cdiu_events(&r.deal, 0, 1);
  });
}

} // namespace

TEST(DealHeader, FirstLine) {
  struct Case {
    const char *line;
    const char *name;
    int category;   // deal_category, -1 unchanged (0)
    int series;     // agency series code
    int32_t paid_down;
    const char *reason;
  };
  // The series is worked out from the characters after FHL: "123" has three and gives 1, "1234"
  // has four without a G in front and gives 2, "G123" has four with a G and gives 3. A keyword on
  // the line is stronger: FHLG123 alone gives 3, with FHLMC it gives 1. A name that doesn't begin
  // with FHL stays at 0 unless a keyword such as FHLMG sets it.
  const Case cases[] = {
      {"! ABC.CDI", "ABC", 0, 0, 0, "name only"},
      {"! ABC.CDI WL", "ABC", 2, 0, 0, "category by whole word"},
      {"! ABC.CDI AGENCY_CREDIT", "ABC", 8, 0, 0, "not taken for AGENCY"},
      {"! FHL123.CDI", "FHL123", 0, 1, 0, "three characters after FHL"},
      {"! FHL1234.CDI", "FHL1234", 0, 2, 0, "four, no G among the first two"},
      {"! FHLG123.CDI", "FHLG123", 0, 3, 0, "four with a G"},
      {"! FHLG123.CDI FHLMC", "FHLG123", 0, 1, 0, "the keyword overrides the name rule"},
      {"! ABC.CDI FHLMG", "ABC", 0, 2, 0, "FHLMG sets 2"},
      {"! ABC.CDI DEAL_PAID_DOWN @ 20230125", "ABC", 0, 0, 20230125, "paid-down date"},
  };
  for (const Case &c : cases) {
    // A new deal for each case, since categories, series and dates left by one line would
    // otherwise show up in the checks of the next.
    ReaderDeal r;
    ASSERT_EQ(first_line(r, c.line), 0) << c.reason << ": " << r.msg();
    EXPECT_EQ(r.deal.hdr.first_line_name, c.name) << c.reason;
    EXPECT_EQ(r.deal.deal_category, c.category) << c.reason;
    EXPECT_EQ(r.deal.hdr.agency_series, c.series) << c.reason;
    EXPECT_EQ(r.deal.paid_down_date, c.paid_down) << c.reason;
    // The paid-down date is always expected in deal.paid_down_date, but its copy in the clock
    // depends on closing_sched_flag, which is left unset here.
    EXPECT_EQ(r.deal.clock.deal_paiddown_date, 0) << "kept only in a closing-schedule run";
  }
}

TEST(DealHeader, FirstLineFlagsAndErrors) {
  ReaderDeal r;
  // The flag has to be set before the line is read, because the copy of the date into the clock is
  // decided during the parse.
  r.deal.closing_sched_flag = 1;
  // RESTRICTED stands before RESTRICTED_05 on purpose: the later word must undo the flag the
  // earlier one set.
  ASSERT_EQ(first_line(r, "! ABC.CDI RESTRICTED RESTRICTED_05 CONTRIBUTED_CF MASTER_TRUST CASH "
                          "DEAL_PAID_DOWN @ 20230125"),
            0)
      << r.msg();
  EXPECT_EQ(r.deal.hdr.restricted, 0) << "RESTRICTED_05 clears RESTRICTED";
  EXPECT_EQ(r.deal.hdr.restricted_05, 1);
  EXPECT_EQ(r.deal.hdr.contributed_cf, 1);
  EXPECT_EQ(r.deal.hdr.master_trust, 1);
  EXPECT_EQ(r.deal.hdr.cash_basis, 1);
  EXPECT_EQ(r.deal.clock.deal_paiddown_date, 20230125) << "closing-schedule run";

  ReaderDeal wl;
  // CASH is accepted after WL, as the result is 0, but it has no effect on a deal of category 2.
  ASSERT_EQ(first_line(wl, "! ABC.CDI WL CASH"), 0);
  EXPECT_EQ(wl.deal.hdr.cash_basis, 0) << "not for whole loans";

  struct Case {
    const char *line;
    const char *message;
  };
  // Three different ways to fail: a word that is no keyword, a keyword that is known but refused
  // with a message of its own, and a line without the leading "!".
  const Case errors[] = {
      {"! ABC.CDI NONSENSE", "Not a valid keyword"},
      {"! ABC.CDI ASSET_TYPE CDO", "First-line keyword ASSET_TYPE is not supported yet"},
      {"ABC.CDI", "Expecting: \"!\""},
  };
  for (const Case &c : errors) {
    ReaderDeal e;
    EXPECT_EQ(first_line(e, c.line), 1) << c.line;
    EXPECT_NE(e.msg().find(c.message), std::string::npos) << e.msg();
  }
}

TEST(DealHeader, SettlementCtrlnoAndClock) {
  SlotGuard slots;
  ReaderDeal r;
  // Three record kinds in one text. The settlement date is written with slashes and the cutoff as
  // plain digits; both end up as yyyymmdd numbers, so 01/30/2024 is stored as 20240130.
  ASSERT_EQ(dispatch(r, "! Settlement date: 01/30/2024 CUTOFF 20240101\n"
                        "CTRLNO: 42\n"
                        "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240226 OFFSET 2 DEAL_PAY_FREQ "
                        "QUARTERLY USE_CHILD_FIRSTPAY_DATE\n"),
            0)
      << r.msg();
  EXPECT_EQ(r.deal.settle_date, 20240130);
  // The settlement date is kept in two places, on the deal and in its header, and both must agree
  // after the record.
  EXPECT_EQ(r.deal.hdr.deal_file_settle_date, 20240130);
  EXPECT_EQ(r.deal.hdr.cutoff_date, 20240101);
  EXPECT_EQ(r.deal.ctrlno, 42);
  EXPECT_EQ(r.deal.ctrlno_date, 0) << "no date given";
  EXPECT_EQ(r.deal.clock.dci.dci_firstpay_busday.convention, BD_OFFSET);
  EXPECT_EQ(r.deal.clock.dci.dci_firstpay_busday.count, 2);
  // QUARTERLY is stored as the number of months between payments, 3.
  EXPECT_EQ(r.deal.clock.clock_months, 3);
  EXPECT_EQ(r.deal.hdr.use_child_firstpay_date, 1);
  EXPECT_TRUE(drive_log().empty()) << "the header records are built in";
}

TEST(DealHeader, MultipleCutoffDates) {
  SlotGuard slots;
  ReaderDeal r;
  // The settlement dates are equal, so it is the cutoff, one day later in the second record, that
  // causes the refusal.
  EXPECT_EQ(dispatch(r, "! Settlement date: 20240130 CUTOFF 20240101\n"
                        "! Settlement date: 20240130 CUTOFF 20240102\n"),
            1);
  EXPECT_NE(r.msg().find("For deal TESTDEAL multiple CUTOFF dates"), std::string::npos)
      << r.msg();
}

TEST(DealHeader, PrepayUnits) {
  struct Case {
    const char *text;
    int32_t code;
    const char *name;
  };
  // PSA100 shows that the digits after a unit word don't spoil the match: the code is still 13. An
  // unknown word gives -1, for which the name lookup answers "NONE".
  const Case cases[] = {
      {"PSA", 13, "PSA"},       {"CPR", 12, "CPR"},         {"SMM", 11, "SMM"},
      {"ABS", 14, "ABS"},       {"MHP", 15, "MHP"},         {"HEP", 16, "HEP"},
      {"PPC", 17, "PPC"},       {"CPY", 18, "CPY"},         {"CPP", 19, "CPP"},
      {"SPR", 20, "SPR"},       {"CPB", 21, "CPB"},         {"ORIGSMM", 22, "ORIGSMM"},
      {"ORIGCPR", 23, "ORIGCPR"}, {"ORIGSPR", 24, "ORIGSPR"}, {"PSJ", 25, "PSJ"},
      {"ORIGAGGSMM", 26, "ORIGAGGSMM"}, {"HPC", 27, "HPC"}, {"HDC", 28, "HDC"},
      {"SCRIPT", 80, "SCRIPT"}, {"PSA100", 13, "PSA"},      {"XYZ", -1, "NONE"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    r.load(std::string(c.text) + "\n");
    // The parser of the units is called directly, without the driver, so the record has to be read
    // in first.
    r.read();
    // Starts at 0, a code that no case expects, so a value that was never assigned can't pass.
    int32_t code = 0;
    ASSERT_EQ(r.land([&] { code = cm_pars_prepay_units(&r.deal, 0); }), 0) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_STREQ(cm_prepay_unit_name(&r.deal, c.code), c.name) << c.text;
  }
  ReaderDeal r;
  r.load("XYZ\n");
  r.read();
  // The second argument decides what an unknown word does: with 0, as in the loop above, XYZ
  // yields -1 without an error, with 1 it stops the parse.
  EXPECT_EQ(r.land([&] { cm_pars_prepay_units(&r.deal, 1); }), 1) << "required";
}
