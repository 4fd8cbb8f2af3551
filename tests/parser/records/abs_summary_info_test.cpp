// ABS_SUMMARY_INFO records of deal and update files: items for the deal and for groups, NA and
// PRINC_PHASE values, footnote keywords, unknown targets, REMOVE and repeated sections, ADVANCED
// lists, update values and the values a group keeps when they find no record; and the deal-wide
// list built after parsing with its derived repayment rates.
#include "parser/records/abs_summary_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_records.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/threads/thread_access.h"
#include "parser/derivation/abs_summary_list.h"
#include "parser/records/records_fixture.h"

namespace {

constexpr int32_t kAccumLoss = 4, kCdr = 33, kCpr = 34, kCrr = 35, kPrincPhase = 72;
constexpr int32_t kPrinSched = 91, kAccumLossPct = 195, kTrigTestval = 128;
constexpr int32_t kIssue = 20230101, kOlder = 20240101, kLatest = 20250101;

struct AbsiDeal : RecordDeal {
  explicit AbsiDeal(int32_t level = 0) : RecordDeal(level) {
    const std::string dir = std::string(::testing::TempDir()) + "absi_record_none/";
    ::mkdir(dir.c_str(), 0755);
    deal.conv.idl_dir = dir; // no ABSSUMID.IDL: the built-in identifier list
    add_group(0);
    add_group(1)->gp_orig_bal = 2000.0;
    deal.clock.issue_cdu_date = kIssue;
    deal.clock.latest_cdu_date = kLatest;
  }
  ~AbsiDeal() {
    cmo_abs_summary_info_free(&deal);
    cmo_free_v_abssumid_idl(&deal, &env);
  }
  // Parses the record as one of the deal file (date 0) or of the update file of that date.
  int record(int32_t cdu_date, const std::string &text) {
    deal.rec_file_kind = cdu_date ? CMO_PARSE_UPDATE_FILE : CMO_PARSE_DEAL_FILE;
    deal.clock.cdu_date = cdu_date;
    return parse(&cm_pars_abs_summary_info, text);
  }
  const absip *find(int32_t type, int32_t item) {
    return cm_find_abs_summary_info(&deal, nullptr, type, item, 0);
  }
};

TEST(AbsSummaryInfo, DealFileItems) {
  AbsiDeal d;
  ASSERT_EQ(d.record(0, "1MO_CPR GROUP 1 5.5 1MO_CDR 0.2 1MO_ACCUM_NET_LOSS DIRECT 7"), 0)
      << d.msg();
  const absip *cpr = d.find(kCpr, 1);
  ASSERT_NE(cpr, nullptr);
  EXPECT_EQ(cpr->absi_itemno, 1);
  EXPECT_DOUBLE_EQ(cpr->absi_value, 5.5);
  EXPECT_TRUE(cpr->absi_valued && cpr->absi_in_section);
  EXPECT_EQ(cpr->absi_asof_date, kIssue) << "dated with the issue update-file date";
  const absip *cdr = d.find(kCdr, 0);
  ASSERT_NE(cdr, nullptr) << "a group-0 lookup finds the deal record";
  EXPECT_EQ(cdr->absi_itemno, CMO_ABSI_DEAL);
  EXPECT_DOUBLE_EQ(cdr->absi_value, 0.2);
  const absip *loss = d.find(kAccumLoss, CMO_ABSI_DEAL);
  ASSERT_NE(loss, nullptr);
  EXPECT_EQ(loss->absi_footnote_code, 0) << "DIRECT is the first keyword of the type";
  EXPECT_DOUBLE_EQ(loss->absi_value, 7.0);
  EXPECT_TRUE(d.deal.abssum->absi_section_seen);
}

// In the deal file an item without a value makes no record; its NA reads as the next type name
// (unknown, and passed over), and so does a keyword value. An update file's PRINC_PHASE stores
// the keyword's code.
TEST(AbsSummaryInfo, DealFileValues) {
  AbsiDeal d;
  ASSERT_EQ(d.record(0, "1MO_CPR NA 1MO_CDR 0.2 PRINC_PHASE AMORTIZING"), 0) << d.msg();
  EXPECT_EQ(d.find(kCpr, CMO_ABSI_DEAL), nullptr);
  ASSERT_NE(d.find(kCdr, CMO_ABSI_DEAL), nullptr);
  EXPECT_EQ(d.find(kPrincPhase, CMO_ABSI_DEAL), nullptr);
  ASSERT_EQ(d.record(kLatest, "PRINC_PHASE AMORTIZING"), 0) << d.msg();
  const absip *phase = d.find(kPrincPhase, CMO_ABSI_DEAL);
  ASSERT_NE(phase, nullptr);
  int32_t code = -1;
  std::memcpy(&code, &phase->absi_value, sizeof code);
  EXPECT_EQ(code, 2) << "AMORT";
  EXPECT_EQ(phase->absi_value_is_code, 1);

  AbsiDeal at12(0);
  cm_load_abssumid_idl(nullptr, &at12.deal, 0); // the missing table is reported at 12 too
  cm_thread_get_cmoerrp(&at12.deal)->errchk_level = 12;
  EXPECT_NE(at12.record(0, "1MO_CPR NA 1MO_CDR 0.2"), 0);
  EXPECT_NE(at12.msg().find("ABS_SUMMARY_INFO \"NA\" not found in ABSSUMID.IDL"), std::string::npos)
      << at12.msg();
}

// A target the deal lacks: the item is read and dropped; a trigger or currency pair leaves its
// message in the error text.
TEST(AbsSummaryInfo, UnknownTargets) {
  AbsiDeal d;
  ASSERT_EQ(d.record(0, "1MO_TRIG_TESTVAL \"NOPE\" 3"), 0) << d.msg();
  EXPECT_EQ(d.find(kTrigTestval, CMO_ABSI_NO_TARGET), nullptr);
  EXPECT_STREQ(cm_thread_get_cmoerrp(&d.deal)->msgbuf,
               "ABS_SUMMARY_INFO trigger name not in CDI - NOPE");
  AbsiDeal t;
  ASSERT_EQ(t.record(0, "1MO_COUPON \"NOPE\" 3 1MO_CDR 1"), 0) << t.msg();
  EXPECT_EQ(t.find(5, CMO_ABSI_NO_TARGET), nullptr);
  EXPECT_NE(t.find(kCdr, CMO_ABSI_DEAL), nullptr) << "the next item is read";
}

// With valueless records kept: an item of the deal file makes the type's valueless records
// first (the deal level and group 1 for a GROUP type) and its value goes into its item's; a
// group with 1MO_WAM and no 1MO_BWAM gets a valueless 1MO_BWAM of the same item; an update-file
// item without a record is dropped; a second deal-file record starts from a fresh store.
TEST(AbsSummaryInfo, ValuelessRecordsKept) {
  constexpr int32_t k1moWam = 38, k1moBwam = 80;
  AbsiDeal d;
  OCMOMISC_ALTEROPT opt{};
  opt.alto_keep_valueless_abs_summary_infos = 1;
  d.deal.alteropt = &opt;
  ASSERT_EQ(d.record(0, "1MO_CPR GROUP 1 5.5 1MO_WAM GROUP 1 300"), 0) << d.msg();
  const absip *cpr = d.find(kCpr, 1);
  ASSERT_NE(cpr, nullptr);
  EXPECT_DOUBLE_EQ(cpr->absi_value, 5.5);
  const absip *deal_cpr = d.find(kCpr, CMO_ABSI_DEAL);
  ASSERT_NE(deal_cpr, nullptr);
  EXPECT_FALSE(deal_cpr->absi_valued);
  EXPECT_EQ(deal_cpr->absi_footnote_code, -2);
  for (int32_t g : {CMO_ABSI_DEAL, 1}) {
    SCOPED_TRACE(g);
    const absip *bwam = d.find(k1moBwam, g);
    ASSERT_NE(bwam, nullptr);
    EXPECT_EQ(bwam->absi_itemno, g);
    EXPECT_FALSE(bwam->absi_valued);
    EXPECT_EQ(bwam->absi_footnote_code, d.find(k1moWam, g)->absi_footnote_code);
  }
  ASSERT_EQ(d.record(kLatest, "1MO_CDR GROUP 1 2"), 0) << d.msg();
  EXPECT_EQ(d.find(kCdr, 1), nullptr) << "an update item without a record is dropped";
  ASSERT_EQ(d.record(kLatest, "1MO_CPR GROUP 1 6"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.find(kCpr, 1)->absi_value, 6.0);
  ASSERT_EQ(d.record(0, "1MO_CDR 1"), 0) << d.msg();
  EXPECT_EQ(d.find(kCpr, 1), nullptr) << "the second deal-file record starts afresh";
  EXPECT_NE(d.find(kCdr, CMO_ABSI_DEAL), nullptr);
  d.deal.alteropt = nullptr;
}

TEST(AbsSummaryInfo, RepeatedSectionsAndRemove) {
  AbsiDeal d(10);
  ASSERT_EQ(d.record(0, "1MO_CPR 5 1MO_CDR 1"), 0) << d.msg();
  EXPECT_NE(d.record(0, "1MO_CPR GROUP 1 6"), 0);
  EXPECT_NE(d.msg().find("multiple sections of ABS_SUMMARY_INFO in CDI not allowed"),
            std::string::npos)
      << d.msg();
  ASSERT_EQ(d.record(0, "REMOVE 1MO_CPR"), 0) << d.msg();
  EXPECT_EQ(d.find(kCpr, CMO_ABSI_DEAL), nullptr);
  EXPECT_NE(d.find(kCdr, CMO_ABSI_DEAL), nullptr) << "other types stay";

  AbsiDeal early(10);
  EXPECT_NE(early.record(0, "REMOVE 1MO_CPR"), 0);
  EXPECT_NE(early.msg().find("Can't remove ABS_SUMMARY_INFO before declare section"),
            std::string::npos);
}

TEST(AbsSummaryInfo, UpdateFileValues) {
  AbsiDeal d;
  ASSERT_EQ(d.record(0, "1MO_CPR GROUP 1 5.5"), 0) << d.msg();
  ASSERT_EQ(d.record(kLatest, "1MO_CPR GROUP 1 6.5 1MO_CDR NA"), 0) << d.msg();
  const absip *cpr = d.find(kCpr, 1);
  ASSERT_NE(cpr, nullptr);
  EXPECT_DOUBLE_EQ(cpr->absi_value, 6.5);
  EXPECT_EQ(cpr->absi_asof_date, kLatest);
  const absip *cdr = d.find(kCdr, 0);
  ASSERT_NE(cdr, nullptr) << "an update value makes its record";
  EXPECT_EQ(cdr->absi_itemno, CMO_ABSI_DEAL) << "a GROUP item without a target";
  EXPECT_DOUBLE_EQ(cdr->absi_value, -1e20) << "NA is the unset marker";
  EXPECT_TRUE(cdr->absi_valued);
}

// With the latest-report setting an older update file does not overwrite a later value; the
// value goes to the group's reported collateral values instead.
TEST(AbsSummaryInfo, LaterValuesKept) {
  AbsiDeal d;
  cmo_altu_settings altu;
  altu.altu_latest_report_info = 1;
  d.deal.altu = &altu;
  ASSERT_EQ(d.record(0, "1MO_PRIN_SCHED GROUP 1 100"), 0) << d.msg();
  ASSERT_EQ(d.record(kLatest, "1MO_PRIN_SCHED GROUP 1 300"), 0) << d.msg();
  ASSERT_EQ(d.record(kOlder, "1MO_PRIN_SCHED GROUP 1 200"), 0) << d.msg();
  d.deal.altu = nullptr;
  const absip *sched = d.find(kPrinSched, 1);
  ASSERT_NE(sched, nullptr);
  EXPECT_DOUBLE_EQ(sched->absi_value, 300.0);
  EXPECT_EQ(sched->absi_asof_date, kLatest);
  const double *reported = cm_group_at(&d.deal, 1)->collat_pi_reported;
  ASSERT_NE(reported, nullptr);
  EXPECT_DOUBLE_EQ(reported[0], 200.0) << "1MO_PRIN_SCHED is the first reported slot";
}

TEST(AbsSummaryInfo, AdvancedLists) {
  AbsiDeal d;
  ASSERT_EQ(d.record(0, "1MO_CPR 5"), 0) << d.msg();
  EXPECT_NE(d.record(kLatest, "ADVANCED 13 1MO_CPR 6"), 0);
  EXPECT_NE(d.msg().find("ADVANCED # must be between 1 and 12"), std::string::npos) << d.msg();
  ASSERT_EQ(d.record(kOlder, "ADVANCED 3 1MO_CPR 7"), 0) << d.msg();
  EXPECT_TRUE(d.deal.abssum->cmo_v_abssum_advanced.empty()) << "not the latest update file";
  ASSERT_EQ(d.record(kLatest, "ADVANCED 3 1MO_CPR 8"), 0) << d.msg();
  const cmo_abssum_lists &lists = *d.deal.abssum;
  EXPECT_EQ(lists.cmo_n_abssum_advanced, 3);
  const absip *adv = lists.cmo_v_abssum_advanced.at(2);
  ASSERT_NE(adv, nullptr);
  EXPECT_DOUBLE_EQ(adv->absi_value, 8.0);
  EXPECT_DOUBLE_EQ(d.find(kCpr, CMO_ABSI_DEAL)->absi_value, 5.0) << "the section value stays";
}

// Reference values of the repayment rate: CPR 10 and CDR 2 over 12 periods give
// (1 - (1 + 0.9^(1/12) - 0.98^(1/12))^12) x 100 = 8.15; a CPR of 100 with no defaults 100.
TEST(AbsSummaryList, RepaymentRateFormula) {
  AbsiDeal d;
  const double sp = std::pow(0.9, 1.0 / 12), sd = std::pow(0.98, 1.0 / 12);
  EXPECT_NEAR(cm_calc_crr_from_cpr_cdr(&d.deal, 10, 2, 12), (1 - std::pow(1 + sp - sd, 12)) * 100,
              1e-12);
  EXPECT_NEAR(cm_calc_crr_from_cpr_cdr(&d.deal, 10, 2, 12), 8.15, 0.005);
  EXPECT_DOUBLE_EQ(cm_calc_crr_from_cpr_cdr(&d.deal, 100, 0, 12), 100.0);
}

TEST(AbsSummaryList, DerivedValuesAndOrder) {
  AbsiDeal d;
  ASSERT_EQ(d.record(0, "1MO_CPR 10 1MO_CDR 2 1MO_CRR 5 1MO_ACCUM_NET_LOSS GROUP 1 50"), 0)
      << d.msg();
  ASSERT_EQ(d.land([&] { cm_build_abs_summary_info_list(&d.deal); }), 0) << d.msg();
  const absip *crr = d.find(kCrr, CMO_ABSI_DEAL);
  ASSERT_NE(crr, nullptr);
  EXPECT_NEAR(crr->absi_value, 8.15, 0.005);
  EXPECT_EQ(crr->absi_footnote_code, 1);
  const absip *pct = d.find(kAccumLossPct, 1);
  ASSERT_NE(pct, nullptr);
  EXPECT_DOUBLE_EQ(pct->absi_value, 2.5) << "50 of the group's original 2,000";
  std::vector<int32_t> types;
  for (const absip *r = d.deal.abssum->cmo_abs_summary_info; r; r = r->absi_next)
    types.push_back(r->absi_type);
  EXPECT_EQ(types, (std::vector<int32_t>{kAccumLoss, kCdr, kCpr, kCrr, kAccumLossPct}));
  EXPECT_NE(d.land([&] { cm_build_abs_summary_info_list(&d.deal); }), 0) << "built once";
  EXPECT_NE(d.msg().find("Internal error BUILD_ABS_SUMMARY_INFO_LIST"), std::string::npos);
}

} // namespace
