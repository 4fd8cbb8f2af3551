// The header records: the first line of the deal file (asset types and credit deals
// included), the settlement record, CTRLNO, DEAL_CLOCK_INFO with its business-day rules and
// named clock segments, and the prepayment-unit words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/deal_clock.h"
#include "parser/features/bd_combinations.h"
#include "parser/driver/deal_header.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/drive_fixture.h"
#include "parser/driver/rectype.h"
#include "support/taking_trap.h"

namespace {

// Reads the text's first record as the deal file's first line.
int first_line(ReaderDeal &r, const std::string &text) {
  r.load(text + "\n");
  return r.land([&] {
    cm_drive_next_record(&r.deal);
    cm_pars_first_line(&r.deal);
  });
}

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
    ReaderDeal r;
    ASSERT_EQ(first_line(r, c.line), 0) << c.reason << ": " << r.msg();
    EXPECT_EQ(r.deal.hdr.first_line_name, c.name) << c.reason;
    EXPECT_EQ(r.deal.deal_category, c.category) << c.reason;
    EXPECT_EQ(r.deal.hdr.agency_series, c.series) << c.reason;
    EXPECT_EQ(r.deal.paid_down_date, c.paid_down) << c.reason;
    EXPECT_EQ(r.deal.clock.deal_paiddown_date, 0) << "kept only in a closing-schedule run";
  }
}

// The name class from the deal's name kind, the CDI loan-matching switch, and the flag that
// the payment rules pay the interest (credit-linked notes and CDOs).
TEST(DealHeader, NameClassLoanMatchingRulesPayInterest) {
  struct Case {
    uint8_t name_kind;
    const char *line;
    int name_class, loan_matching, rules_pay_interest;
    const char *reason;
  };
  const Case cases[] = {
      {CMO_NAME_KIND_PLAIN, "! ABC.CDI", 1, 0, 0, "an ordinary deal"},
      {CMO_NAME_KIND_FHLMC_GIANT, "! G1.CDI LOAN_MATCHING", 2, 1, 0, "FHLMC giant"},
      {CMO_NAME_KIND_FNMA, "! P1.CDI", 3, 0, 0, "another agency pool"},
      {CMO_NAME_KIND_BOND, "! B1.CDI ASSET_TYPE CLN", 1, 0, 1, "CLN rules pay interest"},
      {CMO_NAME_KIND_PLAIN, "! C1.CDI ASSET_TYPE CREDITCARD, CDO", 1, 0, 1, "so do CDO rules"},
      {CMO_NAME_KIND_PLAIN, "! C2.CDI ASSET_TYPE CREDITCARD", 1, 0, 0, "other types do not"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    r.deal.hdr.deal_name_kind = c.name_kind;
    ASSERT_EQ(first_line(r, c.line), 0) << c.reason << ": " << r.msg();
    EXPECT_EQ(r.deal.hdr.name_class, c.name_class) << c.reason;
    EXPECT_EQ(r.deal.hdr.cdi_loan_matching, c.loan_matching) << c.reason;
    EXPECT_EQ(r.deal.hdr.rules_pay_interest_flag, c.rules_pay_interest) << c.reason;
  }
}

// A deal that names the library version it needs parses with this library or an older need.
TEST(DealHeader, LibraryVersionNeeded) {
  for (const char *line : {"! ABC.CDI #CMOVER_3.4e_p2", "! ABC.CDI #CMOVER_3.1d1", "! ABC.CDI"}) {
    ReaderDeal r;
    EXPECT_EQ(first_line(r, line), 0) << line << ": " << r.msg();
  }
}

TEST(DealHeader, FirstLineFlagsAndErrors) {
  ReaderDeal r;
  r.deal.closing_sched_flag = 1;
  ASSERT_EQ(first_line(r, "! ABC.CDI RESTRICTED RESTRICTED_05 CONTRIBUTED_CF MASTER_TRUST CASH "
                          "DEAL_PAID_DOWN @ 20230125"),
            0)
      << r.msg();
  EXPECT_EQ(r.deal.hdr.restricted, 0) << "RESTRICTED_05 clears RESTRICTED";
  EXPECT_EQ(r.deal.hdr.restricted_05, 1);
  EXPECT_EQ(r.deal.hdr.contributed_cf, 1);
  ASSERT_NE(r.deal.hdr.pool_cf_override, nullptr) << "CONTRIBUTED_CF installs its override";
  EXPECT_EQ(r.land([&] { r.deal.hdr.pool_cf_override(&r.deal, nullptr); }), 1);
  EXPECT_NE(r.msg().find("Pool cash-flow override cm_contribute_pool_cf is not supported yet"),
            std::string::npos)
      << r.msg();
  EXPECT_EQ(r.deal.hdr.master_trust, 1);
  EXPECT_EQ(r.deal.hdr.cash_basis, 1);
  EXPECT_EQ(r.deal.clock.deal_paiddown_date, 20230125) << "closing-schedule run";

  ReaderDeal wl;
  ASSERT_EQ(first_line(wl, "! ABC.CDI WL CASH"), 0);
  EXPECT_EQ(wl.deal.hdr.cash_basis, 0) << "not for whole loans";

  struct Case {
    const char *line;
    const char *message;
  };
  const Case errors[] = {
      {"! ABC.CDI NONSENSE", "Not a valid keyword"},
      {"! ABC.CDI ASSET_TYPE", "Not a valid keyword"},
      {"! ABC.CDI ASSET_TYPE CDO, RESTRICTED", "Not a valid keyword"},
      {"ABC.CDI", "Expecting: \"!\""},
      {"! ABC.CDI #CMOVER_3.5a",
       "needs library version 3.5A or later; this library is 3.4e_p2"},
      {"! ABC.CDI #CMOVER_3.4f", "needs library version 3.4F or later"},
  };
  for (const Case &c : errors) {
    ReaderDeal e;
    EXPECT_EQ(first_line(e, c.line), 1) << c.line;
    EXPECT_NE(e.msg().find(c.message), std::string::npos) << e.msg();
  }
}

// The asset types of the first line and the deal kinds that track credit (losses and
// delinquencies). Codes are positions in cmo_assetkey_list.
TEST(DealHeader, AssetTypesAndCreditDeals) {
  struct Case {
    const char *line;
    std::vector<int32_t> types;
    int declared;
    int category;
    int credit;
    const char *reason;
  };
  const Case cases[] = {
      {"! ABC.CDI ASSET_TYPE CDO", {20}, 1, 2, 1, "one key; the deal becomes WL"},
      {"! ABC.CDI ASSET_TYPE CLO,CDO COMMERCIAL RESTRICTED", {17, 20, 9}, 1, 2, 1,
       "commas or blanks between keys; the next first-line keyword ends the list"},
      {"! ABC.CDI ASSET_TYPE WL", {0}, 1, 2, 1, "WL after ASSET_TYPE is the asset key"},
      {"! ABC.CDI ASSET_BACKED COMMERCIAL", {9}, 0, 2, 1, "ASSET_BACKED with its key"},
      {"! ABC.CDI ASSET_BACKED", {}, 0, 2, 1, "ASSET_BACKED alone: no asset type"},
      {"! ABC.CDI ASSET_TYPE CDO ASSET_BACKED FRANCHISE", {20}, 1, 2, 1,
       "a declared list is not replaced by ASSET_BACKED's key"},
      {"! ABC.CDI COVERED_BOND", {}, 0, 7, 1, "covered bonds track credit"},
      {"! ABC.CDI AGENCY_CREDIT_INSURANCE", {}, 0, 9, 1, "agency credit categories"},
      {"! ABC.CDI AGENCY_REPERFORMING", {}, 0, 10, 1, "agency credit categories"},
      {"! ABC.CDI PRIVATE", {}, 0, 1, 0, "an ordinary private deal"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    ASSERT_EQ(first_line(r, c.line), 0) << c.reason << ": " << r.msg();
    const cmo_deal_header &h = r.deal.hdr;
    EXPECT_EQ(h.asset_types, c.types) << c.reason;
    EXPECT_EQ(cm_deal_asset_type(&r.deal), c.types.empty() ? -1 : c.types[0]) << c.reason;
    EXPECT_EQ(h.asset_types_declared, c.declared) << c.reason;
    EXPECT_EQ(h.extended_reremic_vectors, c.declared) << c.reason;
    EXPECT_EQ(r.deal.deal_category, c.category) << c.reason;
    EXPECT_EQ(h.credit_deal, c.credit) << c.reason;
    EXPECT_EQ(r.deal.losses_flag, c.credit) << c.reason;
  }
  ReaderDeal r;
  ASSERT_EQ(first_line(r, "! ABC.CDI ASSET_TYPE CDO RESTRICTED"), 0) << r.msg();
  EXPECT_EQ(r.deal.hdr.restricted, 1) << "keywords after the list are read";
}

// The run's credit switch follows the deal category: whole loans and the covered-bond and agency
// credit categories take the credit paths (loss accumulation, credit vectors), even where the
// first line does not mark the deal as a credit deal (a plain WL deal); a later category on the
// line replaces the switch with its own.
TEST(DealHeader, CreditCategoriesSwitchTheRunsCreditPaths) {
  struct Case {
    const char *line;
    int switched;
  };
  const Case cases[] = {
      {"! ABC.CDI WL", 1},
      {"! ABC.CDI ASSET_BACKED", 1},
      {"! ABC.CDI COVERED_BOND", 1},
      {"! ABC.CDI AGENCY_CREDIT", 1},
      {"! ABC.CDI AGENCY_CREDIT_INSURANCE", 1},
      {"! ABC.CDI AGENCY_REPERFORMING", 1},
      {"! ABC.CDI AGENCY", 0},
      {"! ABC.CDI PRIVATE", 0},
      {"! ABC.CDI MBSPOOL", 0},
      {"! ABC.CDI DEBENTURE", 0},
      {"! ABC.CDI WL PRIVATE", 0},
      {"! ABC.CDI", 0},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    ASSERT_EQ(first_line(r, c.line), 0) << c.line << ": " << r.msg();
    EXPECT_EQ(r.deal.run.cmo_credit_deal, c.switched) << c.line;
  }
}

// Business-day rules after DEAL_FIRSTPAY_DATE, combinations included, applied to Saturday
// 2 March 2024. The combination results are the reference cases of the business-day rules:
// LATER_OF (PRECEDING, FOLLOWING) of a Saturday is the Monday, EARLIER_OF the Friday, and
// SEQ (FOLLOWING, OFFSET 1) the Tuesday.
TEST(DealHeader, FirstPayBusinessDayRules) {
  struct Case {
    const char *rule;
    int convention;
    size_t components;
    int32_t adjusted;
    const char *reason;
  };
  const Case cases[] = {
      {"FOLLOWING", BD_FOLLOWING, 0, 20240304, "plain convention"},
      {"ABSOLUTE 3", BD_ABSOLUTE, 0, 20240305, "with its count: the 3rd business day"},
      {"LATER_OF (PRECEDING, FOLLOWING)", BD_COMBINATION, 2, 20240304, "later of: Monday"},
      {"EARLIER_OF (PRECEDING,FOLLOWING)", BD_COMBINATION, 2, 20240301, "earlier of: Friday"},
      {"COMBINATION SEQ (FOLLOWING, OFFSET 1)", BD_COMBINATION, 2, 20240305,
       "COMBINATION word first: Monday, then one business day on"},
      {"SEQ (FOLLOWING, EARLIER_OF (PRECEDING, FOLLOWING), OFFSET -1)", BD_COMBINATION, 3,
       20240301,
       "a combination inside: Monday, which the inner one keeps, then one business day back"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    ReaderDeal r;
    slots.attach(r.deal);
    const std::string text =
        std::string("DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240302 ") + c.rule + " FREQ 2\n";
    ASSERT_EQ(dispatch(r, text), 0) << c.reason << ": " << r.msg();
    businessday &bd = r.deal.clock.dci.dci_firstpay_busday;
    EXPECT_EQ(bd.convention, c.convention) << c.reason;
    EXPECT_EQ(bd.components ? bd.components->size() : 0, c.components) << c.reason;
    EXPECT_EQ(adjust_bday(20240302, &bd, nullptr, -1), c.adjusted) << c.reason;
    EXPECT_EQ(r.deal.clock.dci.dci_freq, 2) << c.reason << ": the record goes on after the rule";
    if (c.convention != BD_COMBINATION) continue;
    // The combination is registered once (nested ones before it) and the record names it.
    const businessday *kept = cm_findin_env_v_comb_bdp(&r.deal, bd.count);
    ASSERT_NE(kept, nullptr) << c.reason;
    EXPECT_EQ(kept->components, bd.components) << c.reason;
    EXPECT_EQ(bd.count + 1, static_cast<int32_t>(r.env.conv.v_comb_bdp.size())) << c.reason;
  }
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
  EXPECT_EQ(dispatch(r, "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240302 COMBINATION EARLIER_OF "
                        "(FOLLOWING)\n"),
            1);
  EXPECT_NE(r.msg().find("businessday EARLIER_OF must have 2 or more components"),
            std::string::npos)
      << r.msg();
}

// A later DEAL_FIRSTPAY_DATE replaces the rule, NONE clears it, and no rule leaves it; the
// calendar the clock gave the record stays through all three.
TEST(DealHeader, FirstPayBusinessDayRuleReplaced) {
  struct Case {
    const char *rule;
    int convention;
    const char *reason;
  };
  const Case cases[] = {
      {"PRECEDING", BD_PRECEDING, "replaced"},
      {"NONE", BD_NONE, "cleared"},
      {"", BD_FOLLOWING, "left"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    ReaderDeal r;
    slots.attach(r.deal);
    bdcalendar calendar;
    r.deal.clock.dci.dci_firstpay_busday.calendar = &calendar;
    const std::string text = std::string("DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240302 FOLLOWING\n"
                                         "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240302 ") +
                             c.rule + " FREQ 2\n";
    ASSERT_EQ(dispatch(r, text), 0) << c.reason << ": " << r.msg();
    const businessday &bd = r.deal.clock.dci.dci_firstpay_busday;
    EXPECT_EQ(bd.convention, c.convention) << c.reason;
    EXPECT_EQ(bd.calendar, &calendar) << c.reason;
  }
}

// Named clock segments: each starts from the deal's own clock rules, is linked in start-period
// order and is in force from its START_PER on.
TEST(DealHeader, NamedClockSegments) {
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
  ASSERT_EQ(dispatch(r, "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225 CDU_DEAL_OFFSET 1 FREQ 1\n"
                        "DEAL_CLOCK_INFO \"QUARTERLY\" START_PER 13 FIRST_PAYRULE_PER 15 FREQ 3\n"
                        "DEAL_CLOCK_INFO \"IRREGULAR\" START_PER 7 PAYRULE_PERS 7 9 12 "
                        "IDX_DEAL_OFFSET 3\n"),
            0)
      << r.msg();
  cmo &deal = r.deal;
  EXPECT_EQ(deal.clock.clock_info_kind, CMO_CLOCK_INFO_PRIMARY);
  const deal_clock_info *first = deal.clock.dci.dci_next.get();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->dci_next, nullptr);
  EXPECT_EQ(first->dci_name, "IRREGULAR") << "start-period order, not declaration order";
  EXPECT_EQ(first->dci_next->dci_name, "QUARTERLY");
  EXPECT_EQ(first->dci_cdu_deal_offset, 1) << "taken from the deal's own clock";
  EXPECT_EQ(first->dci_idx_deal_offset, 3) << "its own keyword";
  struct Case {
    int32_t period;
    const char *segment; // "" the primary
    int payrule;
  };
  const Case cases[] = {
      {6, "", 1},           {7, "IRREGULAR", 1}, {8, "IRREGULAR", 0}, {9, "IRREGULAR", 1},
      {12, "IRREGULAR", 1}, {13, "QUARTERLY", 0}, {15, "QUARTERLY", 1}, {16, "QUARTERLY", 0},
      {18, "QUARTERLY", 1},
  };
  for (const Case &c : cases) {
    deal_clock_info *seg = nullptr;
    EXPECT_EQ(cm_is_payrule_per(&deal, c.period, &seg), c.payrule) << "period " << c.period;
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->dci_name, c.segment) << "period " << c.period;
  }

  ReaderDeal plain;
  ASSERT_EQ(dispatch(plain, "DEAL_CLOCK_INFO \"LATER\" START_PER 4 FREQ 2\n"), 0) << plain.msg();
  EXPECT_EQ(plain.deal.clock.clock_info_kind, CMO_CLOCK_INFO_NAMED) << "no primary given";
  EXPECT_EQ(plain.deal.clock.dci.dci_next->dci_first_payrule_per, 4)
      << "FREQ counts from the segment's start";
}

TEST(DealHeader, NamedClockSegmentErrors) {
  struct Case {
    const char *text;
    const char *message;
  };
  const Case cases[] = {
      {"DEAL_CLOCK_INFO \"S\" FREQ 2", "DEAL_CLOCK_INFO \"S\" needs START_PER 2 or more"},
      {"DEAL_CLOCK_INFO \"S\" START_PER 1", "DEAL_CLOCK_INFO \"S\" needs START_PER 2 or more"},
      {"DEAL_CLOCK_INFO \"S\" START_PER 5\nDEAL_CLOCK_INFO \"T\" START_PER 5",
       "DEAL_CLOCK_INFO \"T\": a clock segment of that name or start period exists"},
      {"DEAL_CLOCK_INFO \"S\" START_PER 5\nDEAL_CLOCK_INFO \"S\" START_PER 9",
       "DEAL_CLOCK_INFO \"S\": a clock segment of that name or start period exists"},
      {"DEAL_CLOCK_INFO \"S\" START_PER 5 DEAL_PAY_FREQ QUARTERLY",
       "DEAL_CLOCK_INFO \"S\": DEAL_PAY_FREQ belongs to the deal's own clock"},
      {"DEAL_CLOCK_INFO \"S\" START_PER 5 PAYRULE_PERS 4 6",
       "DEAL_CLOCK_INFO \"S\": PAYRULE_PERS must ascend from START_PER"},
      {"DEAL_CLOCK_INFO \"S\" START_PER 5 PAYRULE_PERS 6 6",
       "DEAL_CLOCK_INFO \"S\": PAYRULE_PERS must ascend from START_PER"},
      {"DEAL_CLOCK_INFO START_PER 5",
       "DEAL_CLOCK_INFO: START_PER belongs to a named clock segment"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    ReaderDeal r;
    slots.attach(r.deal);
    EXPECT_EQ(dispatch(r, std::string(c.text) + "\n"), 1) << c.text;
    EXPECT_NE(r.msg().find(c.message), std::string::npos) << c.text << ": " << r.msg();
  }
}

// The day and the month offsets of a clock are added to dates and periods are counted from the
// first pay-rule period: values that would carry them past the integer range are refused, in
// the deal's own clock and in a named segment.
TEST(DealHeader, ClockOffsetsAndDayBeyondTheirRange) {
  struct Case {
    const char *text;
    const char *message; // NULL: read without an error
  };
  const Case cases[] = {
      {"DEAL_CLOCK_INFO CDU_DEAL_OFFSET -2147483648",
       "DEAL_CLOCK_INFO: CDU_DEAL_OFFSET -2147483648 out of range"},
      {"DEAL_CLOCK_INFO IDX_DEAL_OFFSET 1201",
       "DEAL_CLOCK_INFO: IDX_DEAL_OFFSET 1201 out of range"},
      {"DEAL_CLOCK_INFO \"S\" START_PER 5 IDX_DEAL_OFFSET -2147483648",
       "DEAL_CLOCK_INFO: IDX_DEAL_OFFSET -2147483648 out of range"},
      {"DEAL_CLOCK_INFO COLLAT_DETERMINATION_DAY 2147483647",
       "DEAL_CLOCK_INFO: COLLAT_DETERMINATION_DAY 2147483647 out of range"},
      {"DEAL_CLOCK_INFO CDU_DEAL_OFFSET -1200 IDX_DEAL_OFFSET 1200 COLLAT_DETERMINATION_DAY 31",
       nullptr},
      {"DEAL_CLOCK_INFO \"S\" START_PER 5 FIRST_PAYRULE_PER -2147483648",
       "DEAL_CLOCK_INFO: FIRST_PAYRULE_PER -2147483648 out of range"},
      {"DEAL_CLOCK_INFO COLLAT_DETERMINATION_DAY -5", nullptr}, // no determination day
  };
  for (const Case &c : cases) {
    TestSlots slots;
    ReaderDeal r;
    slots.attach(r.deal);
    const int result = dispatch(r, std::string(c.text) + "\n");
    if (!c.message) {
      EXPECT_EQ(result, 0) << c.text << ": " << r.msg();
      continue;
    }
    EXPECT_EQ(result, 1) << c.text;
    EXPECT_NE(r.msg().find(c.message), std::string::npos) << c.text << ": " << r.msg();
  }
}

// When an error trap takes the clock's errors, reading goes on safely: a value out of range is
// held to its range, an unknown word is passed over (it is not a keyword number to look up),
// and a COMBINATION whose kind is unknown builds no combination.
TEST(DealHeader, ClockErrorsTakenByATrap) {
  struct Case {
    const char *text;
    const char *message;
    int32_t cdu_offset, idx_offset, first_payrule_per; // of the deal's clock; the last of "S"
  };
  const Case cases[] = {
      {"DEAL_CLOCK_INFO CDU_DEAL_OFFSET -2147483648 IDX_DEAL_OFFSET 99999",
       "CDU_DEAL_OFFSET -2147483648 out of range", -1200, 1200, 0},
      {"DEAL_CLOCK_INFO BOGUS CDU_DEAL_OFFSET 3", "BOGUS", 3, 1, 0},
      // -7 is held to 0, which counts from the segment's own start.
      {"DEAL_CLOCK_INFO \"S\" START_PER 5 BOGUS FIRST_PAYRULE_PER -7", "BOGUS", 0, 1, 5},
      {"DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240302 COMBINATION BOGUS CDU_DEAL_OFFSET 2", "BOGUS",
       2, 1, 0},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    ReaderDeal r;
    slots.attach(r.deal);
    TakingTrap trap(&r.deal);
    EXPECT_EQ(dispatch(r, std::string(c.text) + "\n"), 0) << c.text << ": " << r.msg();
    EXPECT_TRUE(trap.took(c.message)) << c.text;
    const deal_clock_info &dci = r.deal.clock.dci;
    EXPECT_EQ(dci.dci_cdu_deal_offset, c.cdu_offset) << c.text;
    EXPECT_EQ(dci.dci_idx_deal_offset, c.idx_offset) << c.text;
    EXPECT_EQ(dci.dci_firstpay_busday.components, nullptr) << c.text;
    if (const deal_clock_info *seg = dci.dci_next.get()) {
      EXPECT_EQ(seg->dci_first_payrule_per, c.first_payrule_per) << c.text;
    }
  }
}

TEST(DealHeader, SettlementCtrlnoAndClock) {
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
  ASSERT_EQ(dispatch(r, "! Settlement date: 01/30/2024 CUTOFF 20240101\n"
                        "CTRLNO: 42\n"
                        "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240226 OFFSET 2 DEAL_PAY_FREQ "
                        "QUARTERLY USE_CHILD_FIRSTPAY_DATE\n"),
            0)
      << r.msg();
  EXPECT_EQ(r.deal.settle_date, 20240130);
  EXPECT_EQ(r.deal.hdr.deal_file_settle_date, 20240130);
  EXPECT_EQ(r.deal.hdr.cutoff_date, 20240101);
  EXPECT_EQ(r.deal.ctrlno, 42);
  EXPECT_EQ(r.deal.ctrlno_date, 0) << "no date given";
  EXPECT_EQ(r.deal.clock.dci.dci_firstpay_busday.convention, BD_OFFSET);
  EXPECT_EQ(r.deal.clock.dci.dci_firstpay_busday.count, 2);
  EXPECT_EQ(r.deal.clock.clock_months, 3);
  EXPECT_EQ(r.deal.hdr.use_child_firstpay_date, 1);
  EXPECT_TRUE(drive_log().empty()) << "the header records are built in";
}

TEST(DealHeader, MultipleCutoffDates) {
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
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
    r.read();
    int32_t code = 0;
    ASSERT_EQ(r.land([&] { code = cm_pars_prepay_units(&r.deal, 0); }), 0) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_STREQ(cm_prepay_unit_name(&r.deal, c.code), c.name) << c.text;
  }
  ReaderDeal r;
  r.load("XYZ\n");
  r.read();
  EXPECT_EQ(r.land([&] { cm_pars_prepay_units(&r.deal, 1); }), 1) << "required";
}
