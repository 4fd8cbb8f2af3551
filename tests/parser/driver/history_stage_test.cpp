// The update history of a deal stepped through by the driver's LATEST_CDU and HISTORY_CDUS
// stages, on a small database: update files of January, February and March 2005 in month
// folders (history/), and the same three months as a CDA collection (historycda/). Two tranches,
// of 1000 and 500, get their factors from the files' TRANCHE FACTOR records (read here by a
// small handler of the test: "TRANCHE FACTOR <number> <factor>"): January 0.9 and 0.8, February
// 0.8 for tranche 1 only, March 0.7 and 0.5.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/update_history.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/record/tranche_store_fields.h"
#include "parser/driver/drive_fixture.h"
#include "parser/driver/history_stage.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "support/taking_trap.h"

namespace {

// The months the factor handler read, in order, and a month on which it fails.
struct FactorLog {
  std::vector<int32_t> months;
  int32_t fail_month = 0;
};
FactorLog &factor_log() {
  static FactorLog log;
  return log;
}

int factor_handler(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  const int32_t trno = pars_longint(deal);
  pars_skip_blanks(deal);
  const double factor = pars_dbl(deal);
  factor_log().months.push_back(deal->clock.cdu_date);
  if (deal->clock.cdu_date == factor_log().fail_month)
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, "factor refused", "", "");
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_trno != trno) continue;
    t->t_factor = factor;
    t->t_bal = t->t_origbal * factor;
  }
  return 0;
}

// What the latest-update services were asked.
std::vector<std::string> &service_log() {
  static std::vector<std::string> log;
  return log;
}
const cm_history_services kServices = {
    [](cmop) { service_log().push_back("excess interest"); },
    [](cmop, int32_t mode) { service_log().push_back("credit support " + std::to_string(mode)); },
    nullptr,
};

// A deal of the database whose period 1 pays on 25 January 2005, with its two tranches (the
// residual at the head of the list has none of its own here), the latest update March 2005
// and `use_hist` months of history.
struct HistoryDeal {
  TestSlots slots;
  DriveDeal d;
  HistoryDeal(const std::string &db, int32_t use_hist) : d(db) {
    slots.table.record[CMO_RT_TRANCHE_FACTOR] = &factor_handler;
    slots.attach(d.deal);
    factor_log() = FactorLog{};
    service_log().clear();
    cmo_clock &c = d.deal.clock;
    c.clock_first_paydate = 20050125;
    cm_setup_deal_abs_clock_info(&d.deal);
    c.latest_cdu_date = c.base_cdu_date = c.cur_cdu_date = 20050301;
    c.cdu_dates_determined = 1;
    c.hist_services = &kServices;
    d.deal.use_hist = use_hist;
    d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    add_tranche(2, 500.0);
    add_tranche(1, 1000.0);
  }
  ~HistoryDeal() {
    while (trp t = d.deal.items.cmo_trp_list) {
      d.deal.items.cmo_trp_list = t->t_next;
      cmo_free_tranche(&d.deal, &t);
    }
  }
  void add_tranche(int16_t trno, double bal) {
    trp t = cmo_alloc_record<tranche>(&d.deal);
    t->t_trno = trno;
    t->t_origbal = t->t_bal = bal;
    t->t_factor = 1.0;
    t->t_next = d.deal.items.cmo_trp_list;
    d.deal.items.cmo_trp_list = t;
  }
  trp tranche_no(int32_t trno) {
    for (trp t = d.deal.items.cmo_trp_list; t; t = t->t_next)
      if (t->t_trno == trno) return t;
    return nullptr;
  }
  int run_stages() {
    return d.land([&] {
      cm_drive_latest_cdu(&d.deal);
      cm_drive_history_cdus(&d.deal);
    });
  }
  // A tranche's saved balances by history entry, rounded to cents (a factor times a balance
  // is not exact in binary).
  std::vector<double> entries(int32_t trno) {
    trp t = tranche_no(trno);
    std::vector<double> out;
    for (int32_t e = 0; e < t->t_nhist_entries; ++e)
      out.push_back(std::round(t->t_hist_bals[3 * e] * 100.0) / 100.0);
    return out;
  }
  // The balance field of the period record saved with each history entry, rounded the same way.
  std::vector<double> saved_records(int32_t trno) {
    trp t = tranche_no(trno);
    std::vector<double> out;
    for (size_t at = 3; at < t->t_hist_recs.size(); at += CMO_DSKIO_NFLDS)
      out.push_back(std::round(t->t_hist_recs[at] * 100.0) / 100.0);
    return out;
  }
};

TEST(HistoryStage, StepsThroughTheHistoryInDateOrderBothWays) {
  for (const char *db : {"history", "historycda"}) {
    SCOPED_TRACE(db);
    HistoryDeal h(db, 2);
    ASSERT_EQ(h.run_stages(), 0) << h.d.msg();
    const cmo_clock &c = h.d.deal.clock;
    EXPECT_EQ(factor_log().months,
              (std::vector<int32_t>{20050301, 20050301, 20050101, 20050101, 20050201}))
        << "the latest first (LATEST_CDU), then the history oldest first; March not again";
    EXPECT_EQ(c.hist_cdu_dates, (std::vector<int32_t>{20050101, 20050201}));
    EXPECT_EQ(c.n_hist_pers, 2);
    EXPECT_EQ(c.first_hist_per, 1) << "January's update is the update of period 1";
    EXPECT_EQ(c.cdu_hist_months, 2) << "January to March";
    EXPECT_EQ(h.entries(1), (std::vector<double>{900.0, 800.0, 700.0}));
    EXPECT_EQ(h.entries(2), (std::vector<double>{400.0, 500.0, 250.0}))
        << "February starts from the deal file's values: tranche 2 keeps its 500";
    EXPECT_EQ(h.saved_records(1), h.entries(1)) << "one saved record per entry";
    EXPECT_EQ(h.saved_records(2), h.entries(2));
    EXPECT_DOUBLE_EQ(h.tranche_no(1)->t_factor, 0.7) << "left as the latest update left it";
    EXPECT_DOUBLE_EQ(h.tranche_no(2)->t_bal, 250.0);
    EXPECT_EQ(c.cdu_date, 20050301);
    EXPECT_EQ(h.d.deal.hdr.history_date, 0);
    EXPECT_EQ(h.d.deal.rec_file_kind, CMO_PARSED);
    EXPECT_EQ(service_log(), (std::vector<std::string>{"excess interest", "credit support 4"}));
  }
}

TEST(HistoryStage, HistoryMonthsFollowTheHistoryUse) {
  struct Case {
    int32_t use_hist;
    std::vector<int32_t> months;
    const char *reason;
  };
  const Case cases[] = {
      {0, {}, "no history"},
      {1, {20050201}, "one month back"},
      {6, {20050101, 20050201}, "December 2004 has no update: the run ends"},
  };
  for (const Case &c : cases) {
    HistoryDeal h("history", c.use_hist);
    EXPECT_EQ(cm_history_cdu_dates(&h.d.deal), c.months) << c.reason;
  }
  HistoryDeal h("history", 6);
  h.d.deal.clock.earliest_cdu_bound = 20050201;
  EXPECT_EQ(cm_history_cdu_dates(&h.d.deal), std::vector<int32_t>{20050201})
      << "the earliest-update bound";
}

TEST(HistoryStage, NewerUpdateThanTheLatest) {
  struct Case {
    int32_t latest;
    uint8_t newer;
    const char *reason;
  };
  const Case cases[] = {
      {20050201, 1, "March has an update file"},
      {20050301, 0, "April has none"},
  };
  for (const Case &c : cases) {
    HistoryDeal h("history", 0);
    h.d.deal.clock.latest_cdu_date = c.latest;
    ASSERT_EQ(h.d.land([&] { cm_drive_latest_cdu(&h.d.deal); }), 0) << h.d.msg();
    EXPECT_EQ(h.d.deal.clock.newer_cdu_exists, c.newer) << c.reason;
  }
}

TEST(HistoryStage, FailureMidHistoryPutsTheStateBack) {
  HistoryDeal h("history", 2);
  factor_log().fail_month = 20050201;
  ASSERT_NE(h.run_stages(), 0);
  EXPECT_NE(h.d.msg().find("factor refused"), std::string::npos) << h.d.msg();
  const cmo_clock &c = h.d.deal.clock;
  EXPECT_EQ(c.cdu_date, 20050301) << "the update date as the stage found it";
  EXPECT_EQ(c.cur_cdu_date, 20050301);
  EXPECT_EQ(h.d.deal.hdr.history_date, 0);
  EXPECT_EQ(h.d.deal.rec_file_kind, CMO_PARSED);
  EXPECT_DOUBLE_EQ(h.tranche_no(1)->t_factor, 0.7) << "the tranches as the latest update left";
  EXPECT_TRUE(service_log().empty()) << "nothing saved as latest-update values";

  // When the error comes back the stepping goes on, and ends as it does without an error.
  HistoryDeal taken("history", 2);
  factor_log().fail_month = 20050201;
  TakingTrap trap(&taken.d.deal);
  ASSERT_EQ(taken.run_stages(), 0);
  EXPECT_TRUE(trap.took("factor refused"));
  EXPECT_EQ(taken.entries(1), (std::vector<double>{900.0, 800.0, 700.0}));
  EXPECT_EQ(taken.d.deal.rec_file_kind, CMO_PARSED);
}

TEST(HistoryStage, PaidDownDealIsSimulated) {
  // Paid down on the February pay date: its update month February is before the latest (March).
  HistoryDeal h("history", 2);
  h.d.deal.paid_down_date = 20050225;
  ASSERT_EQ(h.run_stages(), 0) << h.d.msg();
  const cmo_clock &c = h.d.deal.clock;
  EXPECT_EQ(c.paiddown_cdu_date, 20050201);
  EXPECT_EQ(c.simulated_cdu_date, 20050301) << "the latest update date";
  EXPECT_EQ(factor_log().months, (std::vector<int32_t>{20050101, 20050101}))
      << "March simulated, January's two records read, February simulated";
  EXPECT_EQ(h.entries(1), (std::vector<double>{900.0, 0.0, 0.0}));
  EXPECT_EQ(h.d.deal.hdr.simulating_paiddown, 0);
  EXPECT_EQ(h.d.deal.rec_file_kind, CMO_PARSED);

  // No update file at all: the paid-down month stands as the latest update.
  HistoryDeal none("history", 0);
  none.d.deal.clock.latest_cdu_date = 0;
  none.d.deal.paid_down_date = 20050225;
  ASSERT_EQ(none.d.land([&] { cm_drive_latest_cdu(&none.d.deal); }), 0) << none.d.msg();
  EXPECT_EQ(none.d.deal.clock.simulated_cdu_date, 20050201);
  EXPECT_EQ(none.d.deal.clock.latest_cdu_date, 20050201);
  EXPECT_DOUBLE_EQ(none.tranche_no(2)->t_bal, 0.0);
}

TEST(HistoryStage, PartialLatestUpdateAcceptedOrRefused) {
  // The March 2024 update of partial/ carries groups 1 and 3.
  struct Case {
    std::vector<int32_t> deal_groups;
    const char *message;
    uint8_t state;
  };
  const Case cases[] = {
      {{1, 3}, "", CMO_PARTIAL_CDU_ACCEPTED},
      {{1, 2, 3}, "For deal DRIVEDEAL the PARTIAL update file of 2403 leaves out group 2 ",
       CMO_PARTIAL_CDU_REFUSED},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    DriveDeal d("partial");
    slots.attach(d.deal);
    d.deal.clock.clock_first_paydate = 20240125;
    cm_setup_deal_abs_clock_info(&d.deal);
    d.deal.clock.latest_cdu_date = 20240301;
    d.deal.clock.cdu_dates_determined = 1;
    char taken = 0;
    group *groups[4] = {}; // the acceptance asks only whether a group's slot is taken
    for (int32_t g : c.deal_groups) groups[g] = reinterpret_cast<group *>(&taken);
    d.deal.v_groups = groups;
    d.deal.top_groupno = 3;
    const int jumped = d.land([&] { cm_drive_latest_cdu(&d.deal); });
    EXPECT_EQ(jumped != 0, *c.message != 0) << d.msg();
    if (jumped) {
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    }
    EXPECT_EQ(d.deal.clock.latest_cdu_partial, 1);
    EXPECT_EQ(d.deal.clock.partial_cdu_groups, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(d.deal.clock.partial_cdu_state, c.state);
    d.deal.v_groups = nullptr;
    d.deal.top_groupno = -1;
  }
}

} // namespace
