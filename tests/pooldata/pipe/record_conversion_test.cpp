// The record conversion: the field tables of the identification and current-state groups, the
// per-field rule over a pool's consecutive records, missing markers, kinds, cut texts, owned
// texts and lists released with each new pool, and the loan data kept with the pool.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "util/alloc.h"

namespace {

// A keyword's code is its index in the list, which ends with a null entry. The search returns the
// first match, so a name listed twice would give the earlier index, and the uniqueness check below
// depends on that. An unknown name gives -1.
int keyword_code(const std::string &name) {
  for (int32_t k = 0; poolpipe_keyword_list[k]; ++k)
    if (name == poolpipe_keyword_list[k]) return k;
  return -1;
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string lower(const char *text) {
  std::string s(text);
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One expected table row. The lists below restate the tables by hand, so a changed shape or width
// has to be changed in both places.
struct Expected {
  const char *keyword;
  pp_shape shape;
  size_t width; // fixed texts only: characters kept plus the terminating zero
};

// The members, kinds and widths of the two groups, in the order the conversion reads them.
const std::vector<Expected> kIdentification = {
    {"ASSETTYPE", PP_TEXT, 11},      {"AGENCY", PP_TEXT, 11},    {"POOLNUM", PP_OWNED, 0},
    {"PROPERTY_POOLNUM", PP_OWNED, 0}, {"ALT_POOLNUM", PP_TEXT, 21}, {"ALTERNATE_ID", PP_TEXT, 21},
    {"POOLNAME", PP_OWNED, 0},       {"CUSIP", PP_TEXT, 11},     {"POOLTYPE", PP_TEXT, 21},
    {"STATE", PP_TEXT, 3},           {"GROUPNO", PP_TEXT, 11},   {"GROUPNAME", PP_TEXT, 21},
    {"DEALNAME", PP_TEXT, 21},       {"CHILD_DEALNAME", PP_TEXT, 21}, {"TAXPOOLNUM", PP_TEXT, 21},
    {"CMXCODE", PP_CHAR, 0},         {"ORIGBAL", PP_DOUBLE, 0},  {"ORIGWAC", PP_DOUBLE, 0},
    {"ORIGNET", PP_DOUBLE, 0},       {"ORIGSERV", PP_DOUBLE, 0}, {"ISSUEDATE", PP_DATE, 0},
    {"MATURDATE", PP_DATE, 0},       {"ORIGTERM", PP_INT, 0},    {"ORIGWAM", PP_INT, 0},
    {"ORIGWALA", PP_INT, 0},         {"AMORTTERM", PP_INT, 0},   {"BALLOONTERM", PP_INT, 0},
    {"IOPERIOD", PP_INT, 0},         {"WAMTAM", PP_DOUBLE, 0},   {"GIANT", PP_INT, 0},
    {"PAYMFREQ", PP_INT, 0},
};
// Order counts here as in the other lists, because the table test compares by index: a row
// inserted in one place alone makes the rows after it fail too. The schedules and formulas are
// owned texts of free length, while the day-count names are cut to 20 characters.
const std::vector<Expected> kCurrentState = {
    {"FACTOR", PP_DOUBLE, 0},        {"CURBAL", PP_DOUBLE, 0},   {"BEGBAL", PP_DOUBLE, 0},
    {"LAST_SCHED_BAL", PP_DOUBLE, 0}, {"CURWAC", PP_DOUBLE, 0},  {"CURNET", PP_DOUBLE, 0},
    {"CURSERV", PP_DOUBLE, 0},       {"CURWAM", PP_INT, 0},      {"CURWAM_ISS", PP_INT, 0},
    {"AGE_ISS", PP_INT, 0},          {"CURWALA", PP_INT, 0},     {"CURPMT", PP_DOUBLE, 0},
    {"POST_IO_CURPMT", PP_DOUBLE, 0}, {"DELINQ", PP_CHAR, 0},    {"MOSDELINQ", PP_INT, 0},
    {"MOS_SINCE_SALE", PP_INT, 0},   {"LASTPAYDT", PP_DATE, 0},  {"DELINQ_AVAIL", PP_INT, 0},
    {"DAYCOUNT", PP_INT, 0},         {"DAYCOUNTNAME", PP_TEXT, 21}, {"SERVDAYCOUNTNAME", PP_TEXT, 21},
    {"BUSINESSDAY", PP_INT, 0},      {"BUSINESSDAY_PMT", PP_INT, 0}, {"BUSINESSDAY_OFFSET", PP_INT, 0},
    {"BUSINESSDAY_PMT_OFFSET", PP_INT, 0}, {"PAYDD", PP_INT, 0}, {"INT_RESET_DAY", PP_INT, 0},
    {"NMON2NEXTPAY", PP_INT, 0},     {"NONPERFORMING", PP_INT, 0}, {"AMORTSCHED", PP_OWNED, 0},
    {"INTSCHED", PP_OWNED, 0},       {"CALLSCHED", PP_OWNED, 0}, {"CALLPROT", PP_OWNED, 0},
    {"DRAWLOCKOUT", PP_OWNED, 0},    {"STEPUPSCHED", PP_OWNED, 0}, {"STEPUPSCHEDMONTHS", PP_OWNED, 0},
    {"CURSERV_FORMULA", PP_OWNED, 0}, {"CURWAC_FORMULA", PP_OWNED, 0}, {"CURPMT_FORMULA", PP_OWNED, 0},
    {"ADDL_ASSET_STRING", PP_OWNED, 0}, {"MOSDELINQ_TABLE", PP_OWNED, 0}, {"MEGA_AVG_WAC", PP_DOUBLE, 0},
    {"MEGA_AVG_NET", PP_DOUBLE, 0},  {"MEGA_AVG_WAM", PP_INT, 0}, {"MEGA_AVG_WALA", PP_INT, 0},
    {"MEGA_AVG_FACTOR", PP_DOUBLE, 0}, {"SERVFEE", PP_DOUBLE, 0}, {"XRS_CURNET", PP_DOUBLE, 0},
};

// Most codes here keep five characters, and PROPERTY and ZIPCODE keep ten. The group has no owned
// texts, so its members need no release when a new pool starts.
const std::vector<Expected> kLoanAttributes = {
    {"ORIG_LTV", PP_DOUBLE, 0},
    {"CUR_LTV", PP_DOUBLE, 0},
    {"PROPERTY", PP_TEXT, 11},
    {"OCCUPANCY", PP_TEXT, 6},
    {"LOANTYPE", PP_TEXT, 6},
    {"PURPOSE", PP_TEXT, 6},
    {"DOC", PP_TEXT, 6},
    {"INSURCODE", PP_TEXT, 6},
    {"ACTFACTOR", PP_DOUBLE, 0},
    {"ACTBAL", PP_DOUBLE, 0},
    {"ZIPCODE", PP_TEXT, 11},
    {"SOURCE", PP_TEXT, 6},
    {"FEATURE", PP_TEXT, 6},
    {"RECOURSE", PP_TEXT, 6},
    {"LENDERTYPE", PP_TEXT, 6},
    {"BUYDOWN", PP_TEXT, 6},
    {"INSURANCE", PP_TEXT, 6},
    {"CAPITALIZED", PP_TEXT, 6},
    {"LIEN", PP_TEXT, 6},
    {"TIMES30", PP_TEXT, 6},
    {"GRADE", PP_TEXT, 6},
    {"YM", PP_DOUBLE, 0},
    {"YM_FACTOR", PP_DOUBLE, 0},
    {"PREPPEN", PP_DOUBLE, 0},
    {"MASTFEE_RATE", PP_DOUBLE, 0},
    {"MASTFEE_AMT", PP_DOUBLE, 0},
    {"ARREARAGE_BAL", PP_DOUBLE, 0},
    {"ARREARAGE_PMT", PP_DOUBLE, 0},
    {"MAXDRAW", PP_DOUBLE, 0},
    {"CURDRAW", PP_DOUBLE, 0},
    {"DRAWTERM", PP_INT, 0},
    {"DRAWTERM_TO_MATURITY", PP_INT, 0},
};

// SL_UNITS is the one row in these lists with the shape PP_UNITS, whose kind follows the field in
// the file. Widths count the terminating zero, so SL_UNIT_FEE_MATH with 4 keeps three characters.
const std::vector<Expected> kStudentLoan = {
    {"SL_DESCR", PP_TEXT, 21},
    {"SL_SCHOOL_TYPE", PP_TEXT, 21},
    {"SL_STATUS", PP_CHAR, 0},
    {"SL_NMON_TO_REPAY", PP_INT, 0},
    {"SL_REPAY_TERM", PP_INT, 0},
    {"SL_RESET_PERIOD", PP_INT, 0},
    {"SL_NMON_TO_RESET", PP_INT, 0},
    {"SL_INDEXTYPE", PP_TEXT, 21},
    {"SL_MARGIN_INTERIM", PP_DOUBLE, 0},
    {"SL_MARGIN_REPAY", PP_DOUBLE, 0},
    {"SL_RATECAP_INTERIM", PP_DOUBLE, 0},
    {"SL_RATECAP_REPAY", PP_DOUBLE, 0},
    {"SL_ISP", PP_INT, 0},
    {"SL_ISP_PAY_PERIOD", PP_INT, 0},
    {"SL_ISP_TO_NEXT_PAY", PP_INT, 0},
    {"SL_ISP_NEXT_PAY_YYYYMMDD", PP_DATE, 0},
    {"SL_SAP", PP_INT, 0},
    {"SL_SAP_INDEXTYPE", PP_TEXT, 21},
    {"SL_SAP_MARGIN_INTERIM", PP_DOUBLE, 0},
    {"SL_SAP_MARGIN_REPAY", PP_DOUBLE, 0},
    {"SL_SAP_PAY_PERIOD", PP_INT, 0},
    {"SL_SAP_TO_NEXT_PAY", PP_INT, 0},
    {"SL_SAP_NEXT_PAY_YYYYMMDD", PP_DATE, 0},
    {"SL_SAP_REBATE", PP_INT, 0},
    {"SL_SAP_RATE_EXPR", PP_OWNED, 0},
    {"SL_ACCRUEDINT", PP_DOUBLE, 0},
    {"SL_HAS_GUAR", PP_INT, 0},
    {"SL_GUAR_INT_PCT", PP_DOUBLE, 0},
    {"SL_GUAR_PRN_PCT", PP_DOUBLE, 0},
    {"SL_INT_DEFER_INTERIM", PP_INT, 0},
    {"SL_INTCAP_PERIOD", PP_INT, 0},
    {"SL_NMON_TO_INTCAP", PP_INT, 0},
    {"SL_NMON_SINCE_REPAY", PP_INT, 0},
    {"SL_PAYM_RESET_NEGAM", PP_INT, 0},
    {"SL_PAYM_RESET_PERIOD", PP_INT, 0},
    {"SL_PAYM_NMON_TO_RESET", PP_INT, 0},
    {"SL_FORCE_RESET_AT_REPAY", PP_INT, 0},
    {"SL_CONS_FEE", PP_DOUBLE, 0},
    {"SL_INDEX_LOOKBACK", PP_INT, 0},
    {"SL_REPAYMENT_FEE", PP_DOUBLE, 0},
    {"SL_UNIT_FEE_SCHOOL", PP_DOUBLE, 0},
    {"SL_UNIT_FEE_GRACE", PP_DOUBLE, 0},
    {"SL_UNIT_FEE_DEFERMENT", PP_DOUBLE, 0},
    {"SL_UNIT_FEE_FORBEARANCE", PP_DOUBLE, 0},
    {"SL_UNIT_FEE_REPAY", PP_DOUBLE, 0},
    {"SL_UNIT_FEE_MATH", PP_TEXT, 4},
    {"SL_MINPMT_AMT_SCHOOL", PP_DOUBLE, 0},
    {"SL_MINPMT_AMT_GRACE", PP_DOUBLE, 0},
    {"SL_MINPMT_AMT_DEFERMENT", PP_DOUBLE, 0},
    {"SL_MINPMT_AMT_FORBEARANCE", PP_DOUBLE, 0},
    {"SL_MINPMT_AMT_REPAY", PP_DOUBLE, 0},
    {"PAYMENT_DELAY", PP_INT, 0},
    {"ORIG_ISSUEDATE", PP_DATE, 0},
    {"SL_UNITS", PP_UNITS, 0},
    {"SL_FFELP", PP_INT, 0},
    {"SL_LOAN_TYPE", PP_TEXT, 21},
    {"SL_DISBURSEMENT_DATE", PP_DATE, 0},
    {"SL_BORR_BENEFITS", PP_OWNED, 0},
};

// The treatments and the additional method are owned texts, so they must also appear in the
// release test further down. RM_TYPE is the single fixed text of the group.
const std::vector<Expected> kReverseMortgage = {
    {"RM_TYPE", PP_TEXT, 21},
    {"RM_SERVICING_FEE", PP_DOUBLE, 0},
    {"RM_SCHED_PMT", PP_DOUBLE, 0},
    {"RM_SCHED_PMT_TERM", PP_INT, 0},
    {"RM_AVAILABLE_LOC", PP_DOUBLE, 0},
    {"RM_MIP_RATE", PP_DOUBLE, 0},
    {"RM_MAX_CLAIM_AMOUNT", PP_DOUBLE, 0},
    {"RM_PRINCIPAL_LIMIT", PP_DOUBLE, 0},
    {"RM_INIT_PER_LEN", PP_INT, 0},
    {"RM_INIT_SCHED_PMT", PP_DOUBLE, 0},
    {"RM_INIT_AVAILABLE_LOC", PP_DOUBLE, 0},
    {"PSA_1MO", PP_DOUBLE, 0},
    {"PSA_3MO", PP_DOUBLE, 0},
    {"PSA_6MO", PP_DOUBLE, 0},
    {"PSA_9MO", PP_DOUBLE, 0},
    {"PSA_12MO", PP_DOUBLE, 0},
    {"PSA_LIFE", PP_DOUBLE, 0},
    {"CPR_1MO", PP_DOUBLE, 0},
    {"CPR_3MO", PP_DOUBLE, 0},
    {"CPR_6MO", PP_DOUBLE, 0},
    {"CPR_9MO", PP_DOUBLE, 0},
    {"CPR_12MO", PP_DOUBLE, 0},
    {"CPR_LIFE", PP_DOUBLE, 0},
    {"PREFUNDTERM", PP_INT, 0},
    {"PREFUNDTYPE", PP_INT, 0},
    {"PREFUNDRATE", PP_DOUBLE, 0},
    {"PREFUNDNETUSED", PP_INT, 0},
    {"AMORTTYPE", PP_INT, 0},
    {"AMORT_IO_AMT", PP_DOUBLE, 0},
    {"AMORT_IO_PCT", PP_DOUBLE, 0},
    {"FORBEARANCE_AMOUNT", PP_DOUBLE, 0},
    {"FORBEARANCE_DATE", PP_DATE, 0},
    {"FORBEARANCE_TREATMENT", PP_OWNED, 0},
    {"FORBEARANCE2_AMOUNT", PP_DOUBLE, 0},
    {"FORBEARANCE2_TREATMENT", PP_OWNED, 0},
    {"ADDL_FORBEARANCE_METHOD", PP_OWNED, 0},
};

// SUBST_DATE also sets the member subst_month, which has no keyword and therefore no row here. A
// separate test below covers it. NEXTSTAGE_SUBINDEX is wider than the other names of the group and
// keeps 24 characters.
const std::vector<Expected> kSubstitution = {
    {"SUBST_FLAG", PP_INT, 0},
    {"SUBST_DATE", PP_DATE, 0},
    {"SUBST_LOAN", PP_TEXT, 21},
    {"SUBST_HIST_NMON", PP_INT, 0},
    {"LOANMOD", PP_INT, 0},
    {"LOANMOD_DATE", PP_DATE, 0},
    {"PREMOD_RATE", PP_DOUBLE, 0},
    {"PREMOD_ORIGTERM", PP_INT, 0},
    {"PREMOD_IOPERIOD", PP_INT, 0},
    {"PREMOD_AMORTTYPE", PP_INT, 0},
    {"PREMOD_BALLOONTERM", PP_INT, 0},
    {"PREMOD_FIX_FLT", PP_TEXT, 6},
    {"ARM_PREMOD_WAC", PP_DOUBLE, 0},
    {"DATA_VERIFIED", PP_INT, 0},
    {"NEXTSTAGE_RESETDATE", PP_DATE, 0},
    {"NEXTSTAGE_INDEXNAME", PP_TEXT, 21},
    {"NEXTSTAGE_MARGIN", PP_DOUBLE, 0},
    {"NEXTSTAGE_DAYCOUNTNAME", PP_TEXT, 21},
    {"NEXTSTAGE_BUSINESSDAY", PP_INT, 0},
    {"NEXTSTAGE_PAYMFREQ", PP_INT, 0},
    {"NEXTSTAGE_SUBINDEX", PP_TEXT, 25},
    {"NEXTSTAGE_STARTDATE", PP_DATE, 0},
    {"NEXTSTAGE_MARGIN_FORMULA", PP_OWNED, 0},
    {"NEXTSTAGE_LIFEFLR", PP_DOUBLE, 0},
    {"NEXTSTAGE_RESETPER", PP_INT, 0},
    {"NEXTSTAGE_PAYMRESETPER", PP_INT, 0},
    {"NEXTSTAGE_PAYMRESETDATE", PP_DATE, 0},
};

// All rows are numbers, ints or doubles, so the group has neither widths to check nor texts to
// release.
const std::vector<Expected> kAccrualCdo = {
    {"NEXTPAY_ACCRUE_NDAYS", PP_INT, 0},
    {"NEXTPAY_ACCRUE_NDAYS_1", PP_INT, 0},
    {"NEXTPAY_ACCRUE_NDAYS_2", PP_INT, 0},
    {"NEXTPAY_ACCRUE_NDAYS_3", PP_INT, 0},
    {"COLLECT_INT_ADJ", PP_DOUBLE, 0},
    {"COLLECT_PRINC_ADJ", PP_DOUBLE, 0},
    {"ACCRETED_FACTOR", PP_DOUBLE, 0},
    {"CDOCOLLAT_USE_INTSCHED", PP_INT, 0},
    {"PIK_RATE", PP_DOUBLE, 0},
    {"PIK_STARTBAL", PP_DOUBLE, 0},
    {"CDO_CURBAL_INCL_PIK", PP_INT, 0},
    {"CDO_CURBAL_IS_STALE", PP_INT, 0},
    {"CDO_CURBAL_USE_ORVEX", PP_INT, 0},
    {"DEFERINT", PP_DOUBLE, 0},
    {"PCT_PRINCIPAL", PP_DOUBLE, 0},
    {"PCT_INTEREST", PP_DOUBLE, 0},
    {"NO_CHECK", PP_INT, 0},
    {"MBSPOOL_ASOF_MM", PP_INT, 0},
    {"MBSPOOL_ENCRYPTED", PP_INT, 0},
    {"MBSPOOL_FORMAT_VERSION", PP_INT, 0},
    {"SERV_REIMBURSEMENT", PP_DOUBLE, 0},
    {"TRUST_ADJUSTMENT", PP_DOUBLE, 0},
    {"CONSTANT_PMT", PP_DOUBLE, 0},
    {"CONSTANT_PMT_NO_NEGAM", PP_INT, 0},
    {"CONSTANT_PMT_CUR_REMTERM", PP_INT, 0},
};

// The stems of the annual history, in the order the conversion reads them; each stem's twelve
// keywords STEM_1 .. STEM_12 fill elements 1 to 12 of the array named after the stem.
const std::vector<Expected> kAnnualStems = {
    {"FACTOR_ANNUAL", PP_DOUBLE, 0},
    {"CURWAC_ANNUAL", PP_DOUBLE, 0},
    {"CURWAM_ANNUAL", PP_INT, 0},
    {"CURWALA_ANNUAL", PP_INT, 0},
    {"CURNET_ANNUAL", PP_DOUBLE, 0},
};

// Compares the conversion's tables with the lists above: first the keyword list itself, then the
// order of the groups, the annual rows, the seven listed groups and last the keywords that are
// accepted but not read.
TEST(PoolpipeFieldTables, RowsMatchKeywordsShapesAndWidths) {
  // The null entry must stand exactly at PP_N_KEYWORDS, since keyword_code stops at the first null
  // it meets.
  ASSERT_EQ(poolpipe_keyword_list[PP_N_KEYWORDS], nullptr);
  for (int32_t k = 0; k < PP_N_KEYWORDS; ++k) {
    ASSERT_NE(poolpipe_keyword_list[k], nullptr) << k;
    // Looking a name up must lead back to its own index. If codes 5 and 9 had the same name, the
    // lookup for 9 would return 5 and fail here.
    EXPECT_EQ(keyword_code(poolpipe_keyword_list[k]), k) << "names are unique: " << k;
  }
  EXPECT_STREQ(poolpipe_keyword_list[PP_KW_POOLNUM], "POOLNUM");
  EXPECT_STREQ(poolpipe_keyword_list[PP_KW_DEALNAME], "DEALNAME");
  EXPECT_STREQ(poolpipe_keyword_list[PP_KW_ALTERNATE_ID], "ALTERNATE_ID");
  // Pairs each table with its expected list. The ARM, step-up, balloon, geographic and amount
  // groups have no list in this file and are checked by their place in the order alone.
  const std::pair<const pp_field_group *, const std::vector<Expected> *> groups[] = {
      {&pp_identification_fields, &kIdentification},
      {&pp_current_state_fields, &kCurrentState},
      {&pp_loan_attribute_fields, &kLoanAttributes},
      {&pp_student_loan_fields, &kStudentLoan},
      {&pp_reverse_mortgage_fields, &kReverseMortgage},
      {&pp_substitution_fields, &kSubstitution},
      {&pp_accrual_cdo_fields, &kAccrualCdo}};
  const pp_field_group *const order[] = {&pp_identification_fields, &pp_current_state_fields,
                                         &pp_loan_attribute_fields, &pp_student_loan_fields,
                                         &pp_reverse_mortgage_fields,
                                         &pp_substitution_fields, &pp_armflag_fields,
                                         &pp_arm_fields, &pp_stepup_fields, &pp_armc_fields,
                                         &pp_balloon_ext_fields,
                                         &pp_geo_fields, &pp_amount_fields,
                                         &pp_annual_history_fields,
                                         &pp_accrual_cdo_fields};
  // The count is asserted first, so that the loop cannot index past the end of the expected order.
  ASSERT_EQ(pp_n_field_groups, std::size(order));
  for (size_t g = 0; g < pp_n_field_groups; ++g)
    EXPECT_EQ(pp_field_groups[g], order[g]) << "the groups in the conversion's order";
  const pp_field_group &annual = pp_annual_history_fields;
  // Five stems with twelve months each make 60 rows.
  ASSERT_EQ(annual.count, 60u);
  for (size_t i = 0; i < annual.count; ++i) {
    // The row index gives both parts. Row 14 has stem 14 / 12 = 1, CURWAC_ANNUAL, and month 14 %
    // 12 + 1 = 3, so it must carry the code of CURWAC_ANNUAL_3 and the member name
    // curwac_annual[3].
    const Expected &stem = kAnnualStems[i / 12];
    const std::string month = std::to_string(i % 12 + 1);
    EXPECT_EQ(annual.rows[i].code, keyword_code(std::string(stem.keyword) + "_" + month));
    EXPECT_EQ(annual.rows[i].member, lower(stem.keyword) + "[" + month + "]");
    EXPECT_EQ(annual.rows[i].shape, stem.shape);
  }
  for (const auto &[group, expected] : groups) {
    // Equal sizes are required before the rows are compared, as the expected list is indexed with
    // the table's own count.
    ASSERT_EQ(group->count, expected->size());
    for (size_t i = 0; i < group->count; ++i) {
      const pp_field_row &row = group->rows[i];
      const Expected &e = (*expected)[i];
      EXPECT_EQ(row.code, keyword_code(e.keyword)) << e.keyword;
      EXPECT_EQ(row.member, lower(e.keyword)) << "members are named after their keyword";
      EXPECT_EQ(row.shape, e.shape) << e.keyword;
      // The width has a meaning for fixed texts alone. The lists hold a filler 0 for the other
      // shapes, so comparing it there would test nothing useful.
      if (e.shape == PP_TEXT) {
        EXPECT_EQ(row.width, e.width) << e.keyword;
      }
    }
  }
  // A file may carry these keywords and still open, although no conversion reads them. The opening
  // test tries two of them, SERVICER_ISSUER_NAME and WB_CURVAL.
  const char *unread[] = {"SERVICER_ISSUER_NAME", "SERVICER_ISSUER_NUMBER", "SERVICER_ISSUER_CITY",
                          "SERVICER_ISSUER_STATE", "SERVICER_ISSUER_STREET", "SERVICER_ISSUER_ZIP",
                          "WB_CURVAL", "WB_LIQVAL_FRAC", "WB_EXPENSE_VALUE",
                          "WB_INCOME_NEXT_LEASE_ORIGTERM", "WB_INCOME_NEXT_LEASE_REMTERM",
                          "WB_INCOME_NEXT_LEASE_OFFTERM", "WB_INCOME_NEXT_LEASE_CURPMT",
                          "WB_INCOME_NEXT_LEASE_PMTCALC", "WB_INCOME_NEXT_LEASE_PMTCALC_PERIOD"};
  ASSERT_EQ(pp_n_unread_keywords, std::size(unread));
  for (size_t i = 0; i < pp_n_unread_keywords; ++i)
    EXPECT_EQ(pp_unread_keywords[i], keyword_code(unread[i])) << unread[i];
}

// Members after each record of pool A001 of pools.pp, noted by the post-record hook.
struct Snapshot {
  // The hook's second argument: 0 for a pool's first record, 1 for a continuation.
  int32_t flag;
  int loandata;
  double origbal, curbal;
  int32_t mosdelinq, lastpaydt;
  // Copies and not pointers, because a later record may replace the text in the record while the
  // snapshots are compared after the whole pool is read.
  std::string amortsched, poolname, agency;
};

// Adds snapshots to the message sink, so a single msg_arg can serve the message hook and the
// record hook.
struct Recorder : PpMessages {
  std::vector<Snapshot> shots;
  // A static member has no hidden object argument and so fits the hook's function pointer. The
  // object comes back through msg_arg.
  static void post(poolpipe *pp, int32_t flag) {
    const rpi *r = pp->rpi;
    // A null text is stored as "(null)", which keeps it apart from an empty one and avoids
    // building a std::string from null. The agency needs no such test, being an array inside the
    // record.
    static_cast<Recorder *>(pp->msg_arg)->shots.push_back(
        {flag, loandata_count(r), r->origbal, r->curbal, r->mosdelinq, r->lastpaydt,
         r->amortsched ? r->amortsched : "(null)", r->poolname ? r->poolname : "(null)",
         r->agency});
  }
};

// Follows the three records of A001 one at a time: a value that is given replaces the member, and
// one that is missing leaves what an earlier record set.
TEST(PoolpipeConversion, ConsecutiveRecordsBuildOnePool) {
  Recorder rec;
  poolpipe *pp = pp_init_poolpipe(pp_fixture("pools.pp").c_str(), nullptr, PpMessages::hook, &rec);
  ASSERT_NE(pp, nullptr) << rec.all();
  // The hook is set after the opening and before the first read, so that it sees the pool's very
  // first record.
  pp->post_record_fcn = Recorder::post;
  ASSERT_EQ(pp_read_one_pool(pp, nullptr, 0, PP_READ_NEXT), 0);
  // Record 2 gives CURBAL and AMORTSCHED, a LASTPAYDT of 0 and MOSDELINQ -32761 (both count as
  // not given) and an empty one-character AGENCY, a present empty text; record 3 gives ORIGBAL,
  // POOLNAME and MOSDELINQ.
  const Snapshot expected[] = {
      {0, 1, 1000000, 900000, 2, 20240301, "SCHED A", "Pool one", "F"},
      {1, 2, 1000000, 850000, 2, 20240301, "SCHED B", "Pool one", ""},
      {1, 3, 2000000, 850000, 3, 20240301, "SCHED B", "Pool one b", ""},
  };
  // Three records must give three calls. The assertion also guards the indexing below.
  ASSERT_EQ(rec.shots.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Snapshot &s = rec.shots[i], &e = expected[i];
    EXPECT_EQ(s.flag, e.flag) << "record " << i;
    EXPECT_EQ(s.loandata, e.loandata) << "the hook runs after the values joined the loan data";
    EXPECT_EQ(s.origbal, e.origbal) << "record " << i;
    EXPECT_EQ(s.curbal, e.curbal) << "record " << i;
    EXPECT_EQ(s.mosdelinq, e.mosdelinq) << "record " << i;
    EXPECT_EQ(s.lastpaydt, e.lastpaydt) << "record " << i;
    EXPECT_EQ(s.amortsched, e.amortsched) << "record " << i;
    EXPECT_EQ(s.poolname, e.poolname) << "record " << i;
    EXPECT_EQ(s.agency, e.agency) << "record " << i << ": a character value is a text";
  }
  // From here on the finished pool is checked: cut texts, kinds and the defaults of fields that
  // were not given.
  const rpi *r = pp->rpi;
  EXPECT_STREQ(r->poolnum, "A001");
  EXPECT_STREQ(r->dealname, "ALPHA1");
  EXPECT_STREQ(r->cusip, "1234567890") << "12 characters cut to the member's 10";
  EXPECT_STREQ(r->state, "CA") << "CALIF cut to 2";
  EXPECT_STREQ(r->property_poolnum, "PROP1");
  EXPECT_EQ(r->origterm, 360);
  EXPECT_EQ(r->issuedate, 20200115);
  // Compare the agency above: an empty one-character field empties a text member but leaves a
  // character member as it was.
  EXPECT_EQ(r->delinq, 'D') << "a zero character does not replace a character member";
  EXPECT_STREQ(r->daycountname, "ACTUAL360");
  EXPECT_STREQ(r->curwac_formula, "CURWAC+1");
  // Fields the file lacks hold their shape's missing marker.
  EXPECT_EQ(r->origwac, DP_NA_DBL);
  EXPECT_EQ(r->factor, DP_NA_DBL);
  EXPECT_EQ(r->wamtam, DP_NA_DBL);
  EXPECT_EQ(r->origwam, DP_NA_INT);
  EXPECT_EQ(r->paydd, DP_NA_INT);
  // Dates use 0 as their missing marker, not the int marker, which is why a LASTPAYDT of 0 in
  // record 2 counted as not given.
  EXPECT_EQ(r->maturdate, 0);
  EXPECT_EQ(r->cmxcode, '\0');
  EXPECT_STREQ(r->alternate_id, "");
  EXPECT_STREQ(r->servdaycountname, "");
  // An owned text that was not given is null, while a fixed text that was not given is an empty
  // string.
  EXPECT_EQ(r->callsched, nullptr);
  EXPECT_EQ(r->mosdelinq_table, nullptr);
  EXPECT_TRUE(rec.seen.empty()) << rec.all();
  pp_free_poolpipe(&pp);
}

TEST(PoolpipeConversion, LoanDataHoldsEachRecordsValuesInOrder) {
  PpReader rd(pp_fixture("pools.pp"));
  ASSERT_NE(rd.pp, nullptr);
  EXPECT_EQ(rd.pp->has_loandata, 1);
  EXPECT_EQ(rd.pp->has_loanval, 1);
  // The column of the field in the file. It is also the index into the vals array of each
  // loan-data record, so both fields must exist before the arrays are read.
  const int32_t rate = dp_fldname_to_fldno(rd.pp->dpp, "@LD_RATE");
  const int32_t note = dp_fldname_to_fldno(rd.pp->dpp, "@LV_NOTE");
  ASSERT_GE(rate, 0);
  ASSERT_GE(note, 0);
  // The expected values of one pool, one element per record in file order.
  struct Pool {
    std::vector<double> rates;
    std::vector<const char *> notes;
  };
  // Null stands for a note that the row leaves empty. The sizes 3, 1 and 2 are the record counts
  // of A001, A002 and A003.
  const Pool pools[] = {{{4.5, 4.25, 4.0}, {"first", "second", "third"}},
                        {{5.0}, {nullptr}},
                        {{6.0, 6.5}, {nullptr, nullptr}}};
  for (const Pool &p : pools) {
    ASSERT_EQ(rd.next(), 0);
    // The list keeps bare value arrays, so the record also points to the datapipe whose field
    // numbers give them meaning.
    EXPECT_EQ(rd.r()->loandata_dpp, rd.pp->dpp);
    size_t i = 0;
    for (const rpi_loandata *ld = rd.r()->loandata_list; ld; ld = ld->next, ++i) {
      // Records left over from the pool before would make the list longer than expected. Stopping
      // here keeps the index inside the two vectors.
      ASSERT_LT(i, p.rates.size()) << "a new pool starts its loan data again";
      EXPECT_EQ(ld->vals[rate].v.d, p.rates[i]);
      if (p.notes[i]) EXPECT_STREQ(ld->vals[note].v.s, p.notes[i]);
      else EXPECT_EQ(ld->vals[note].v.s, nullptr);
    }
    // The loop alone would accept a list that is too short, so the final count is compared as
    // well.
    EXPECT_EQ(i, p.rates.size());
  }
}

TEST(PoolpipeConversion, WithoutLoanDataTheDatapipeKeepsItsValues) {
  PpReader rd(pp_fixture("deals.pp"));
  ASSERT_NE(rd.pp, nullptr);
  ASSERT_EQ(rd.next(), 0);
  // With no loan data to keep, the values are not moved into a list, and the record has no
  // datapipe to point to.
  EXPECT_EQ(rd.r()->loandata_list, nullptr);
  EXPECT_EQ(rd.r()->loandata_dpp, nullptr);
  // The array stays with the datapipe, which can fill it again for the next record. In a file with
  // loan data it goes over to the list instead.
  EXPECT_NE(rd.pp->dpp->vals, nullptr);
}

TEST(PoolpipeConversion, ANewPoolStartsAfresh) {
  PpReader rd(pp_fixture("pools.pp"));
  ASSERT_NE(rd.pp, nullptr);
  ASSERT_EQ(rd.next(), 0);
  // The first read leaves A001 in the record and this one replaces it with A002. A001 had set the
  // members tested below, so any default found there must come from the reset.
  ASSERT_EQ(rd.next(), 0);
  // Taken after the second read, although the reader fills the same record again for each pool.
  const rpi *r = rd.r();
  EXPECT_STREQ(r->poolnum, "A002");
  EXPECT_STREQ(r->agency, "G");
  EXPECT_EQ(r->property_poolnum, nullptr) << "the first pool's text was released";
  EXPECT_EQ(r->poolname, nullptr);
  EXPECT_EQ(r->amortsched, nullptr);
  EXPECT_EQ(r->curwac_formula, nullptr);
  EXPECT_STREQ(r->cusip, "");
  EXPECT_EQ(r->origbal, DP_NA_DBL);
  EXPECT_EQ(r->origterm, DP_NA_INT);
  EXPECT_EQ(r->lastpaydt, 0);
  EXPECT_EQ(r->delinq, '\0');
  // A001 had three loan-data records. A count of 1 shows that the list was started again and not
  // extended.
  EXPECT_EQ(loandata_count(r), 1);
}

TEST(PoolpipeConversion, WrongKindsAreReportedAndLeaveTheMember) {
  TempDir dir("pp45_conv_kinds");
  // Six fields get a representation that does not suit their member, such as a four-character
  // CMXCODE for a single character or an INT for the date LASTPAYDT. DAYCOUNTNAME and ORIGBAL are
  // controls that must still be read.
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8},   {"CMXCODE", "CHAR", 4},     {"CURWAM", "FLOAT", 8},
      {"FACTOR", "INT", 8},     {"DELINQ", "CHAR", 3},      {"STATE", "INT", 4},
      {"LASTPAYDT", "INT", 8},  {"DAYCOUNTNAME", "CHAR", 1}, {"ORIGBAL", "FLOAT", 8}};
  const std::string path =
      dir.put("k.pp", pp_file_text(fields, {"P1|AB|360.5|1|XY|6|20240101|A|5"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  const rpi *r = rd.r();
  struct Case {
    const char *field;
    // A predicate and not a value, because the members have different types and different missing
    // markers.
    std::function<bool(const rpi *)> at_default;
  };
  const Case cases[] = {
      {"CMXCODE as a string", [](const rpi *x) { return x->cmxcode == '\0'; }},
      {"CURWAM as a double", [](const rpi *x) { return x->curwam == DP_NA_INT; }},
      {"FACTOR as an int", [](const rpi *x) { return x->factor == DP_NA_DBL; }},
      {"DELINQ as a string", [](const rpi *x) { return x->delinq == '\0'; }},
      {"STATE as an int", [](const rpi *x) { return x->state[0] == '\0'; }},
      {"LASTPAYDT as an int", [](const rpi *x) { return x->lastpaydt == 0; }},
  };
  for (const Case &c : cases) EXPECT_TRUE(c.at_default(r)) << c.field;
  // One message per unsuitable field and none for the controls. The text does not name the field,
  // so the number of messages is what can be compared.
  EXPECT_EQ(rd.msgs.seen, std::vector<std::string>(std::size(cases),
                                                   "ERROR: DP_GET_DATAVAL: data type mismatch"));
  EXPECT_STREQ(r->daycountname, "A") << "a character value is a text";
  // ORIGBAL comes after STATE and CMXCODE in the identification table, so both of their mismatches
  // are already behind when it is read.
  EXPECT_EQ(r->origbal, 5) << "the conversion goes on after a mismatch";
}

TEST(PoolpipeConversion, CharacterZeroEmptiesATextAndLongTextsAreCut) {
  TempDir dir("pp45_conv_texts");
  // The declared length decides the kind: DEALNAME with length 1 is a character, the two fields of
  // length 30 are strings. An empty character arrives as zero and counts as given, whereas an
  // empty string has no text and counts as missing.
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},
                                       {"DEALNAME", "CHAR", 1},
                                       {"SERVDAYCOUNTNAME", "CHAR", 30},
                                       {"GROUPNO", "CHAR", 30}};
  // The second row continues P1 with all fields empty, which puts the two rules side by side. The
  // 25 letters and 11 digits of the first row are longer than their members.
  const std::string path =
      dir.put("t.pp", pp_file_text(fields, {"P1|D|ABCDEFGHIJKLMNOPQRSTUVWXY|12345678901", "P1|||"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  EXPECT_STREQ(rd.r()->dealname, "") << "the continuation's zero character empties it";
  EXPECT_STREQ(rd.r()->servdaycountname, "ABCDEFGHIJKLMNOPQRST")
      << "cut to 20; a string value with no text leaves it";
  // Eleven digits are cut to ten, since GROUPNO has a width of 11 with its zero, and the empty
  // continuation leaves them in place.
  EXPECT_STREQ(rd.r()->groupno, "1234567890");
}

TEST(PoolpipeConversion, LoanAttributeCodesAreCutTexts) {
  TempDir dir("pp45_conv_codes");
  // DRAWTERM is declared FLOAT although its member is an int, to show that a mismatch in this
  // group is reported and skipped as in the others.
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},  {"ZIPCODE", "CHAR", 12},
                                       {"OCCUPANCY", "CHAR", 7}, {"LIEN", "CHAR", 1},
                                       {"CUR_LTV", "FLOAT", 8},  {"DRAWTERM", "FLOAT", 8},
                                       {"GRADE", "CHAR", 5}};
  const std::string path = dir.put(
      "c.pp", pp_file_text(fields, {"P1|123456789012|o wner|1|80.5|12|a B", "P1||||||", "P2||||||"}));
  Recorder rec;
  poolpipe *pp = pp_init_poolpipe(path.c_str(), nullptr, PpMessages::hook, &rec);
  ASSERT_NE(pp, nullptr) << rec.all();
  ASSERT_EQ(pp_read_one_pool(pp, nullptr, 0, PP_READ_NEXT), 0);
  // The pointer stays good across the second read below, because the reader keeps one record and
  // resets it for the new pool.
  const rpi *r = pp->rpi;
  EXPECT_STREQ(r->zipcode, "1234567890") << "twelve digits cut to ten";
  EXPECT_STREQ(r->occupancy, "o wne") << "seven characters cut to five, blanks kept";
  EXPECT_STREQ(r->lien, "") << "the continuation's zero character empties it";
  EXPECT_EQ(r->cur_ltv, 80.5) << "a continuation without the value keeps it";
  EXPECT_EQ(r->drawterm, DP_NA_INT);
  // The second record's DRAWTERM is empty and is reported all the same: the field's kind is at
  // fault, not its text. The check stands before the read of P2, which converts one more record
  // with this field.
  EXPECT_EQ(rec.seen, std::vector<std::string>(2, "ERROR: DP_GET_DATAVAL: data type mismatch"))
      << "DRAWTERM as a double, once per record";
  // P2 gives nothing but its number, so what P1 left in the record must have returned to the
  // missing markers.
  ASSERT_EQ(pp_read_one_pool(pp, nullptr, 0, PP_READ_NEXT), 0);
  EXPECT_EQ(r->cur_ltv, DP_NA_DBL);
  EXPECT_EQ(r->orig_ltv, DP_NA_DBL);
  EXPECT_STREQ(r->zipcode, "");
  EXPECT_STREQ(r->property, "");
  pp_free_poolpipe(&pp);
}

// The annual history with a few fields of the later scalar groups.
TEST(PoolpipeConversion, AnnualHistoryFillsElementsByMonth) {
  TempDir dir("pp45_conv_annual");
  // Some months are left out on purpose, so that a shift by one element would show up in a
  // neighbour. CURWAM_ANNUAL_7 is a FLOAT for an int array.
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},         {"FACTOR_ANNUAL_1", "FLOAT", 8},
                                       {"FACTOR_ANNUAL_3", "FLOAT", 8}, {"CURWAM_ANNUAL_7", "FLOAT", 8},
                                       {"CURWALA_ANNUAL_12", "INT", 4}, {"MBSPOOL_ASOF_MM", "INT", 4},
                                       {"RM_TYPE", "CHAR", 30},        {"FORBEARANCE_DATE", "YYYYMMDD", 8}};
  const std::string path = dir.put(
      "a.pp", pp_file_text(fields, {"P1|0.9|3.5|300|40|6|HECM-ABCDEFGHIJKLMNOPQRST|20230601",
                                    "P1||0.7||41|||"}));
  Recorder rec;
  poolpipe *pp = pp_init_poolpipe(path.c_str(), nullptr, PpMessages::hook, &rec);
  ASSERT_NE(pp, nullptr) << rec.all();
  // Months count from 1, so element 0 belongs to no keyword. The mark is set before the first pool
  // to show that neither the reset nor the conversion touches it.
  pp->rpi->factor_annual[0] = 123; // element 0 is never written
  ASSERT_EQ(pp_read_one_pool(pp, nullptr, 0, PP_READ_NEXT), 0);
  const rpi *r = pp->rpi;
  EXPECT_EQ(r->factor_annual[0], 123);
  EXPECT_EQ(r->factor_annual[1], 0.9) << "a continuation without the month keeps it";
  // The file has no field for month 2. Its marker, between the filled months 1 and 3, shows that
  // the month picks the element and not the order of the columns.
  EXPECT_EQ(r->factor_annual[2], DP_NA_DBL);
  EXPECT_EQ(r->factor_annual[3], 0.7) << "a later record replaces the month";
  EXPECT_EQ(r->curwam_annual[7], DP_NA_INT) << "a double for an int month is a mismatch";
  // The last month lands in element 12, so the array needs thirteen elements.
  EXPECT_EQ(r->curwala_annual[12], 41);
  EXPECT_EQ(r->curwala_annual[11], DP_NA_INT);
  EXPECT_EQ(r->curnet_annual[5], DP_NA_DBL);
  EXPECT_EQ(r->mbspool_asof_mm, 6);
  EXPECT_EQ(r->constant_pmt, DP_NA_DBL);
  // The five characters of HECM- and the letters A to O make up the 20 that are kept.
  EXPECT_STREQ(r->rm_type, "HECM-ABCDEFGHIJKLMNO") << "cut to 20";
  EXPECT_EQ(r->forbearance_date, 20230601);
  EXPECT_EQ(r->forbearance_amount, DP_NA_DBL);
  // CURWAM_ANNUAL_7 is the one mismatched field, reported once for each of the two P1 records.
  EXPECT_EQ(rec.seen, std::vector<std::string>(2, "ERROR: DP_GET_DATAVAL: data type mismatch"));
  pp_free_poolpipe(&pp);
}

// The record holds a month number beside the substitution date, year x 12 + month - 1, which must
// follow the stored date through continuations and new pools.
TEST(PoolpipeConversion, SubstitutionMonthFollowsTheStoredDate) {
  TempDir dir("pp45_conv_subst");
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"SUBST_DATE", "YYYYMMDD", 8}};
  struct Step {
    // One row of the file, with the two members expected right after it has been converted.
    const char *row;
    int32_t date, month;
    const char *why;
  };
  // In the P2 row the date is 0 and the month is the int marker: a missing date must not be worked
  // out as a month of year 0. In the last row 2024 x 12 + 13 - 1 = 24300, the same as 2025 x 12 +
  // 1 - 1.
  const Step steps[] = {
      {"P1|20240315", 20240315, 24290, "2024 x 12 + 3 - 1"},
      {"P1|", 20240315, 24290, "a continuation without the date keeps both"},
      {"P1|20240401", 20240401, 24291, "a continuation with a date changes both"},
      {"P2|", 0, DP_NA_INT, "a new pool without the date"},
      {"P3|20241301", 20241301, 24300, "month 13 is stored and counts as January of the next year"},
  };
  std::vector<std::string> rows;
  for (const Step &s : steps) rows.push_back(s.row);
  const std::string path = dir.put("s.pp", pp_file_text(fields, rows));
  struct Seen : PpMessages {
    std::vector<std::pair<int32_t, int32_t>> after;
  } seen;
  poolpipe *pp = pp_init_poolpipe(path.c_str(), nullptr, PpMessages::hook, &seen);
  ASSERT_NE(pp, nullptr) << seen.all();
  // The members are noted after each record and not after each pool, as the first three steps all
  // belong to P1.
  pp->post_record_fcn = [](poolpipe *p, int32_t) {
    static_cast<Seen *>(p->msg_arg)->after.emplace_back(p->rpi->subst_date, p->rpi->subst_month);
  };
  // The hook does the work, so the body is empty. The loop ends when a read returns 1 at the end
  // of the file.
  while (pp_read_one_pool(pp, nullptr, 0, PP_READ_NEXT) == 0) {
  }
  // One entry per row, which also shows that the three pools were read to the last record.
  ASSERT_EQ(seen.after.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(seen.after[i].first, steps[i].date) << steps[i].why;
    EXPECT_EQ(seen.after[i].second, steps[i].month) << steps[i].why;
  }
  pp_free_poolpipe(&pp);
}

// The number of units takes its missing marker and its reading from the field's representation.
TEST(PoolpipeConversion, UnitsFollowTheFieldsRepresentation) {
  struct Case {
    const char *reptype;
    const char *first, *second; // the field's text on the pool's two records
    // Held as a double for both representations, so the int marker -32761 is expected as -32761.0.
    double units;
    const char *why;
  };
  // The same empty text gives two different markers, depending on INT or FLOAT. Code that tests
  // for missing units therefore has to know of both.
  const Case cases[] = {
      {"INT", "12", "", 12.0, "an int field gives whole units"},
      {"FLOAT", "2.5", "", 2.5, "a float field gives any number"},
      {"FLOAT", "", "", DP_NA_DBL, "an empty float field leaves -1e29"},
      {"INT", "", "", DP_NA_INT, "an empty int field leaves -32761"},
      {"INT", "3", "4", 4.0, "a continuation replaces the value"},
  };
  TempDir dir("pp45_conv_units");
  for (const Case &c : cases) {
    // SL_STATUS stands behind the units, so its value would come out wrong if reading the units
    // upset the columns after them.
    const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"SL_UNITS", c.reptype, 8},
                                         {"SL_STATUS", "CHAR", 1}};
    // The first case gives the rows P1|12|R and P1||, and the empty second one must leave both 12
    // and R in place.
    const std::string path = dir.put(
        "u.pp", pp_file_text(fields, {std::string("P1|") + c.first + "|R", std::string("P1|") + c.second + "|"}));
    PpReader rd(path);
    ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
    ASSERT_EQ(rd.next(), 0);
    EXPECT_EQ(rd.r()->sl_units, c.units) << c.why;
    EXPECT_EQ(rd.r()->sl_status, 'R');
    EXPECT_TRUE(rd.msgs.seen.empty()) << rd.msgs.all();
  }
  // A file without the field offers no representation to go by. This covers that case after the
  // two kinds above.
  PpReader rd(pp_fixture("deals.pp"));
  ASSERT_EQ(rd.next(), 0);
  EXPECT_EQ(rd.r()->sl_units, DP_NA_INT) << "no such field: the int marker";
}

// A pool that gives every owned text of the two groups, then one that gives none; a leak or a
// double release shows under the address sanitizer.
TEST(PoolpipeConversion, OwnedTextsAreReleasedByTheNextPoolAndTheReader) {
  // POOLNUM must stay first, because the rows start with the number and the loop below begins at
  // index 1. Another owned text also needs an entry in the list of members further down.
  const char *owned[] = {"POOLNUM",       "PROPERTY_POOLNUM", "POOLNAME",       "AMORTSCHED",
                         "INTSCHED",      "CALLSCHED",        "CALLPROT",       "DRAWLOCKOUT",
                         "STEPUPSCHED",   "STEPUPSCHEDMONTHS", "CURSERV_FORMULA", "CURWAC_FORMULA",
                         "CURPMT_FORMULA", "ADDL_ASSET_STRING", "MOSDELINQ_TABLE",
                         "FORBEARANCE_TREATMENT", "FORBEARANCE2_TREATMENT",
                         "ADDL_FORBEARANCE_METHOD", "NEXTSTAGE_MARGIN_FORMULA",
                         "SL_SAP_RATE_EXPR",      "SL_BORR_BENEFITS"};
  std::vector<PpField> fields;
  std::string full = "P1", none = "P2";
  // A length of 12 makes these fields strings. With a length of 1 they would be characters.
  for (const char *name : owned) fields.push_back({name, "CHAR", 12});
  for (size_t i = 1; i < std::size(owned); ++i) {
    // The text carries the index of its name, so MOSDELINQ_TABLE at index 14 receives text14, and
    // a value put into the wrong member is noticed.
    full += "|text" + std::to_string(i);
    none += "|";
  }
  TempDir dir("pp45_conv_owned");
  // The full row stands twice, so the second record replaces every text of the first within one
  // pool. The old copies must be released at that point, before the next pool comes.
  const std::string path = dir.put("o.pp", pp_file_text(fields, {full, full, none}));
  // The texts can be released in two ways, by the next pool or by freeing the reader, and each
  // round takes one of them.
  for (bool read_next : {true, false}) {
    PpReader rd(path);
    ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
    ASSERT_EQ(rd.next(), 0);
    EXPECT_STREQ(rd.r()->mosdelinq_table, "text14");
    EXPECT_STREQ(rd.r()->poolname, "text2");
    EXPECT_STREQ(rd.r()->addl_forbearance_method, "text17");
    if (!read_next) continue; // freeing the reader releases all of them
    ASSERT_EQ(rd.next(), 0);
    const rpi *r = rd.r();
    // Walks over the addresses of the twenty members, all of those in the list above except the
    // pool number, which P2 sets again.
    for (char *const *text : {&r->property_poolnum, &r->poolname, &r->amortsched, &r->intsched,
                              &r->callsched, &r->callprot, &r->drawlockout, &r->stepupsched,
                              &r->stepupschedmonths, &r->curserv_formula, &r->curwac_formula,
                              &r->curpmt_formula, &r->addl_asset_string, &r->mosdelinq_table,
                              &r->forbearance_treatment, &r->forbearance2_treatment,
                              &r->addl_forbearance_method, &r->nextstage_margin_formula,
                              &r->sl_sap_rate_expr, &r->sl_borr_benefits})
      EXPECT_EQ(*text, nullptr);
    EXPECT_STREQ(r->poolnum, "P2");
  }
}

// The record will release these texts, so they must be allocated copies. A string literal could
// not be freed.
char *text_copy(const char *text) { return orvexsys_cpymalloc(text, nullptr); }

// No constructor runs, so this suits plain structures alone. The zero bytes leave next pointers
// and texts null, which marks the end of a list and a text that is not there.
template <typename T>
T *zeroed() {
  return static_cast<T *>(pp_alloc_zeroed(sizeof(T)));
}

// Fills every list of the record with records that own texts and arrays, as the conversion of
// the list groups will.
void fill_lists(rpi *r) {
  // Assigning new heads over existing lists would lose the old ones, so they are released first.
  pp_free_rpi_lists(r); // what the pool just read built (its ARM base stage)
  auto *arm = zeroed<rpi_arm>();
  arm->resetcap_formula = text_copy("a");
  arm->margin_formula = text_copy("b");
  arm->lifecap_formula = text_copy("c");
  arm->lifeflr_formula = text_copy("d");
  // The second stage has no texts, so the release meets both filled and null ones and has to
  // follow next beyond the first element.
  arm->next = zeroed<rpi_arm>();
  r->arm_list = arm;
  r->armc_list = zeroed<rpi_armc>();
  r->geo_list = zeroed<rpi_geo>();
  r->geo_list->next = zeroed<rpi_geo>();
  r->balloon_ext_list = zeroed<rpi_balloon_ext>();
  auto *steps = zeroed<rpi_stepup_info>();
  // The step count matches the four arrays below, each of which has room for one element.
  steps->n_steps = 1;
  steps->stepup_rate_term = static_cast<int32_t *>(pp_alloc_zeroed(sizeof(int32_t)));
  steps->stepup_rate_date = static_cast<int32_t *>(pp_alloc_zeroed(sizeof(int32_t)));
  steps->stepup_rate_wac_value = static_cast<double *>(pp_alloc_zeroed(sizeof(double)));
  steps->stepup_rate_value = static_cast<double *>(pp_alloc_zeroed(sizeof(double)));
  r->stepup_info = steps;
  auto *expense = zeroed<rpi_wb_expense>();
  expense->wb_expense_name = text_copy("rent");
  expense->wb_expense_formula = text_copy("1+1");
  r->wb_expense_list = expense;
  auto *income = zeroed<rpi_wb_income>();
  income->wb_income_name = text_copy("lease income");
  income->wb_income_formula = text_copy("2");
  // Leases hang below an income entry, so their release is nested: the leases and their texts have
  // to go before the income that holds them.
  income->wb_lease_list = zeroed<rpi_wb_lease>();
  income->wb_lease_list->wb_income_lease_pmtcalc = text_copy("x");
  income->wb_lease_list->next = zeroed<rpi_wb_lease>();
  // An income without a name, formula or leases, which the release has to get through as well.
  income->next = zeroed<rpi_wb_income>();
  r->wb_income_list = income;
}

// Puts lists into a record by hand and lets the reader release them, once through the next pool
// and once through its own end. The checks cover the first way, and the second is there for the
// address sanitizer.
TEST(PoolpipeConversion, ListsAreReleasedByTheNextPoolAndTheReader) {
  for (bool read_next : {true, false}) {
    PpReader rd(pp_fixture("pools.pp"));
    ASSERT_NE(rd.pp, nullptr);
    ASSERT_EQ(rd.next(), 0);
    // The lists go in after the pool is read, since reading a pool would release them again.
    fill_lists(rd.r());
    if (!read_next) continue;
    ASSERT_EQ(rd.next(), 0);
    const rpi *r = rd.r();
    // Without ARMFLAG the ARM group runs and the new pool makes its own base stage.
    ASSERT_NE(r->arm_list, nullptr);
    // The planted list had two stages and a margin formula. A single stage without one must be the
    // new pool's own.
    EXPECT_EQ(r->arm_list->next, nullptr);
    EXPECT_EQ(r->arm_list->margin_formula, nullptr);
    EXPECT_EQ(r->armc_list, nullptr);
    EXPECT_EQ(r->geo_list, nullptr);
    EXPECT_EQ(r->balloon_ext_list, nullptr);
    EXPECT_EQ(r->stepup_info, nullptr);
    EXPECT_EQ(r->wb_expense_list, nullptr);
    EXPECT_EQ(r->wb_income_list, nullptr);
    // A001 left three records in the list and A002 has one, so the loan data was released along
    // with the other lists.
    EXPECT_EQ(loandata_count(r), 1) << "only the new pool's record";
  }
}

} // namespace
