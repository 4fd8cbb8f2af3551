// OCMOADDLINFO_GROUP_TERMINATION_VALUE: the refusals of its inputs and of its moment, and, in a
// run paid month by month, the value of the group's pools sold at par at the end of each month,
// which leaves the run as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/addlinfo/unset_results.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "deal/items/group_record.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/period/period_steps.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

// TERMCALL: two loans of 6 and 4 millions in group 0, terminated once the bonds are down to a
// tenth, which no month before the eighth comes near.
constexpr int32_t kMonths = 8;

struct Asked {
  int rc = -1;
  double value = 0.0, again = 0.0, balance = 0.0;
  std::string msg;
};

// At the end of each month: the request for group 0, asked twice, beside the group's balance.
struct EndWatch {
  static inline std::vector<Asked> months;
  static int call(OCMO *h, int32_t, int32_t curper, int32_t, int32_t, int32_t) {
    cmop deal = h->ocmo_cmop;
    if (months.size() <= static_cast<size_t>(curper)) months.resize(curper + 1);
    Asked &a = months[curper];
    OCMO_ADDL_INFO &info = *h->ocmo_addl_infop;
    info.inpval_int = OCMO_ASOF_PERIOD;
    a.rc = ocmo_addl_info(h, OCMOADDLINFO_GROUP_TERMINATION_VALUE, 0);
    a.value = info.retval_dbl;
    a.msg = info.retval_msg ? info.retval_msg : "";
    info.inpval_int = OCMO_ASOF_PERIOD;
    ocmo_addl_info(h, OCMOADDLINFO_GROUP_TERMINATION_VALUE, 0);
    a.again = info.retval_dbl;
    a.balance = deal->v_groups[0]->run.gp_mb.mb_vbalance[deal->clock.collatper];
    return 0;
  }
};

double one_and_a_half_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.015; }

void pay_months(RedemptionDeal &d, int32_t months) {
  EndWatch::months.clear();
  d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&EndWatch::call);
  d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_END;
  ocmo_set_pmt_to_pmt_mode(d.h, 0, one_and_a_half_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  for (int m = 1; m <= months; ++m)
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
  d.h->ocmo_info_1period_fcn = nullptr;
}

// Each month's value is what the month left of the loans, at par; asking again gives the same,
// and the loans run on: each month's balance is below the one before.
TEST(GroupTerminationValue, EachMonthThePoolsAtPar) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  pay_months(d, kMonths);
  ASSERT_EQ(d.last_error(), "");
  double before = 10000000.0;
  int32_t seen = 0;
  for (const Asked &a : EndWatch::months) {
    if (a.rc < 0) continue; // no month of that number
    ++seen;
    ASSERT_EQ(a.rc, 0) << a.msg;
    EXPECT_GT(a.value, 0.0);
    EXPECT_NEAR(a.value, a.balance, 1e-6) << "sold at par";
    EXPECT_EQ(a.again, a.value) << "asking sells nothing";
    EXPECT_LT(a.balance, before) << "the loans run on";
    before = a.balance;
  }
  EXPECT_EQ(seen, kMonths);
}

// The refusals: inputs other than inpval_int, an as-of other than the period, a request outside
// the end step of the information callback, and a group the deal does not have. Outside a run
// paid month by month the request at the end step succeeds with nothing to tell, whatever group
// it names.
TEST(GroupTerminationValue, Refusals) {
  struct Case {
    int32_t inpval_int;
    double inpval_dbl;
    int32_t phase; // 0: outside the callback
    bool paying;   // a run paid month by month
    int no;
    int rc;
    const char *message; // nullptr: succeeds with the result unset
  } cases[] = {
      {OCMO_ASOF_PERIOD, 1.0, OCMOINFO_1PER_WHEN_END, true, 0, 1, "inpval_dbl must be 0"},
      {0, 0.0, OCMOINFO_1PER_WHEN_END, true, 0, 1,
       "OCMOADDLINFO_GROUP_TERMINATION_VALUE supports only inpval_int = OCMO_ASOF_PERIOD "},
      {OCMO_ASOF_PERIOD, 0.0, 0, true, 0, 1,
       "OCMOADDLINFO_GROUP_TERMINATION_VALUE with OCMO_ASOF_PERIOD could be called only within "
       "ocmo_info_1period_fcn at OCMOINFO_1PER_WHEN_END"},
      {OCMO_ASOF_PERIOD, 0.0, OCMOINFO_1PER_WHEN_BEFORE_RULES, true, 0, 1,
       "OCMOADDLINFO_GROUP_TERMINATION_VALUE with OCMO_ASOF_PERIOD could be called only within "
       "ocmo_info_1period_fcn at OCMOINFO_1PER_WHEN_END"},
      {OCMO_ASOF_PERIOD, 0.0, OCMOINFO_1PER_WHEN_END, true, 7, 1, "can't find GROUP# 7 "},
      {OCMO_ASOF_PERIOD, 0.0, OCMOINFO_1PER_WHEN_END, false, 7, 0, nullptr},
  };
  for (const Case &c : cases) {
    RedemptionDeal d("TERMCALL");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    cmo_period_run &pr = cm_period_run(d.deal());
    pr.info_1period_date = c.phase ? 20240325 : 0;
    pr.info_1period_phase = c.phase;
    OCMO_ADDL_INFO &info = *d.h->ocmo_addl_infop;
    info.inpval_int = c.inpval_int;
    info.inpval_dbl = c.inpval_dbl;
    d.h->ocmo_pmt_to_pmt_mode = c.paying ? 1 : 0;
    EXPECT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_GROUP_TERMINATION_VALUE, c.no), c.rc);
    if (c.message) {
      ASSERT_NE(info.retval_msg, nullptr);
      EXPECT_EQ(std::string(info.retval_msg).substr(0, std::string(c.message).size()), c.message);
    } else {
      expect_all_unset(info);
    }
    pr.info_1period_date = 0;
    pr.info_1period_phase = 0;
    d.h->ocmo_pmt_to_pmt_mode = 0;
  }
}

} // namespace
