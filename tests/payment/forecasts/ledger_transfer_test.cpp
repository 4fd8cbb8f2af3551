// The ledger-transfer forecast on the sub-ledgers of a root class's ledger: the record made from
// the ledgers, the refusals of a caller's record, the cumulative targets, and the phases of a
// period (target, one transfer bounded by the from balance, the remainder) over a run.
#include "payment/forecasts/ledger_transfer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/classes.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/test_deal.h"

namespace {

// The root class (number 3) with its CLASS ledger "TOP" and the sub-ledgers "Interest Funds"
// (variable #INT, holding 500) and "PRINCIPAL FUNDS" (#PRN, holding 0), and a ledger of
// another kind in between.
struct LedgerDeal {
  // root sits beside the deal because the deal keeps only a pointer to it, so the two must live
  // equally long and a copied fixture would still point at the first one's root.
  TestDeal t;
  cmo_class root;
  int32_t int_var = 0, prn_var = 0;
  LedgerDeal() {
    root.class_no = 3;
    t.deal.items.cmo_root_classp = &root;
    int_var = cm_addnew_symvar(&t.deal, "#INT", 500.0);
    prn_var = cm_addnew_symvar(&t.deal, "#PRN", 0.0);
    // number means a class number for the CLASS ledger (3, matching root) and a symbol variable's
    // index for the sub-accounts. These references stay good while more ledgers are added, since
    // the vector holds pointers and its growth moves only those.
    wtrledger &top = add("TOP", CMO_LEDGER_CLASS, 3);
    wtrledger &other = add("N", CMO_LEDGER_NOTIONAL, int_var);
    // The notional ledger sits between the two sub-accounts, so numbering by plain position would
    // give PRINCIPAL FUNDS 3 instead of 2.
    top.subledgers = {&add("Interest Funds", CMO_LEDGER_SUBACCOUNT, int_var), &other,
                      &add("PRINCIPAL FUNDS", CMO_LEDGER_SUBACCOUNT, prn_var)};
  }
  wtrledger &add(const char *name, int32_t kind, int32_t number) {
    auto l = std::make_unique<wtrledger>();
    l->name = name;
    l->kind = kind;
    l->number = number;
    t.deal.items.rules.wtr.ledgers.push_back(std::move(l));
    return *t.deal.items.rules.wtr.ledgers.back();
  }
  cmop deal() { return &t.deal; }
  // Returns the variable's own entry, so a test can pay money into a ledger by adding to the
  // result.
  double &balance(int32_t var) { return cm_symvar_entry(deal(), var)->sv_value; }
  // Usable only once the record and its settings exist; a setup call on this deal creates both,
  // even when it refuses the caller's record.
  ocmolxf &settings() { return *deal()->cmo_ledger_xfer->lxf_settings; }
};

TEST(LedgerTransfer, TheRecordNumbersTheRootLedgersSubLedgers) {
  LedgerDeal d;
  cmo_ledger_xferp &r = cm_create_cmo_ledger_xferp(d.deal());
  ASSERT_EQ(r.lxf_n_subledgers, 2) << "only sub-account ledgers count";
  const auto &ledgers = d.deal()->items.rules.wtr.ledgers;
  // The mark goes on the root class's own ledger, which was added first and so is entry 0.
  EXPECT_EQ(ledgers[0]->xfer_fcast_mark, 1);
  EXPECT_EQ(r.lxf_v_subledgers[1]->name, "Interest Funds");
  EXPECT_EQ(r.lxf_v_subledgers[1]->subledger_no, 1);
  EXPECT_EQ(r.lxf_v_subledgers[1]->fund_kind, 1) << "names are matched upper-cased";
  EXPECT_EQ(r.lxf_v_subledgers[2]->fund_kind, 2);
  ASSERT_TRUE(r.lxf_settings && r.lxf_copy);
  EXPECT_EQ(r.lxf_settings->ocmolxf_n_ledgers, 2);
  // The settings' ledger table points at the same entries as the record, both counted from 1.
  EXPECT_EQ(r.lxf_settings->ocmolxf_v_ledgers[2], r.lxf_v_subledgers[2]);
  EXPECT_EQ(&cm_create_cmo_ledger_xferp(d.deal()), &r) << "made once";
}

TEST(LedgerTransfer, ADealWithoutSubLedgersIsRefused) {
  TestDeal t;
  std::string message;
  // The target count of 0 would be refused as well, so the message below shows that the deal's
  // support is checked first.
  ocmolxf rec{1, 2, 0, nullptr, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(cm_ledger_xfer_fcast_setup(&t.deal, &rec, message), 0);
  EXPECT_EQ(message, "deal does not support LEDGER_XFER_FCAST");
  // The record is made even for a deal it can't serve; the absent settings are what tell the two
  // apart.
  ASSERT_TRUE(t.deal.cmo_ledger_xfer);
  EXPECT_FALSE(t.deal.cmo_ledger_xfer->lxf_settings);
}

TEST(LedgerTransfer, RefusalsChangeNothing) {
  LedgerDeal d;
  // Entry 0 is unused, so one target takes two elements.
  std::vector<double> targets{0, 100.0};
  struct Case {
    ocmolxf rec;
    const char *message;
  } cases[] = {
      {{0, 2, 1, targets.data(), 0, 0, 0, 0, nullptr}, "invalid ocmolxf_from_ledgerno"},
      {{1, 3, 1, targets.data(), 0, 0, 0, 0, nullptr}, "invalid ocmolxf_to_ledgerno"},
      {{2, 2, 1, targets.data(), 0, 0, 0, 0, nullptr},
       "ocmolxf_from_ledgerno same as ocmolxf_to_ledgerno"},
      {{1, 2, 0, targets.data(), 0, 0, 0, 0, nullptr}, "invalid ocmolxf_n_targetamts"},
  };
  // The cases share one deal, so anything a refused record left behind would carry into the next
  // case.
  for (const Case &c : cases) {
    std::string message;
    EXPECT_EQ(cm_ledger_xfer_fcast_setup(d.deal(), &c.rec, message), 0) << c.message;
    EXPECT_EQ(message, c.message);
    // From the second case on the refused record asks for ledger 1 or 2, so a 0 here proves that
    // it was not copied.
    EXPECT_EQ(d.settings().ocmolxf_from_ledgerno, 0) << c.message;
    EXPECT_EQ(d.deal()->cmo_ledger_xfer->lxf_n_cum, 0) << c.message;
  }
}

TEST(LedgerTransfer, CumulativeTargets) {
  struct Case {
    std::vector<double> targets;
    // With targets 100 and 50 the 50 goes on repeating, so the table runs to its full 1237
    // entries. A last amount of 0 or below stops it at the caller's own count: 100, -40, 30, -1
    // gives 4 entries.
    int32_t n_cum;
    std::vector<double> first; // cumulative entries 1.. as far as given
    const char *why;
  } cases[] = {
      {{0, 100, 50}, 1237, {100, 150, 200, 250}, "a positive last amount repeats"},
      {{0, 100, 0}, 2, {100, 100}, "a last amount of 0 ends the forecast"},
      {{0, 100, -40, 30, -1}, 4, {100, 100, 130, 130}, "negative targets add nothing"},
  };
  for (const Case &c : cases) {
    // Each case gets a new deal, because the record is made once per deal and would otherwise
    // carry over.
    LedgerDeal d;
    ocmolxf rec{1, 2, static_cast<int32_t>(c.targets.size()) - 1,
                const_cast<double *>(c.targets.data()), 0, 0, 0, 0, nullptr};
    std::string message;
    ASSERT_EQ(cm_ledger_xfer_fcast_setup(d.deal(), &rec, message), 1) << message;
    const cmo_ledger_xferp &r = *d.deal()->cmo_ledger_xfer;
    EXPECT_EQ(r.lxf_n_cum, c.n_cum) << c.why;
    // The expected list counts from 0 and the table from 1, hence the shift.
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(r.lxf_v_cum[i + 1], c.first[i]) << c.why;
    // Setup turns the ledger numbers 1 and 2 into the variables behind them, and the transfers
    // then move money between those.
    EXPECT_EQ(r.lxf_from_var, d.int_var);
    EXPECT_EQ(r.lxf_to_var, d.prn_var);
  }
}

// Targets of 300 a period from #INT, which holds 500 and receives 100 before each transfer:
//   p1: target 300, moved 300 (500 - 300 = 200 left);
//   p2: 300 + 100 held: target 300, moved 300 (0 left);
//   p3: 100 held: target 300, moved 100, 200 remain, reported during p4;
//   p4: cumulative 1,200 less 700 moved: target 500; the rules run no ledger action: 500
//       remain, not carried as such: p5's target, 1,500 - 700 = 800, makes it up once 700
//       more arrive.
TEST(LedgerTransfer, PeriodsOfARun) {
  LedgerDeal d;
  // The single amount repeats, so the cumulative target of period p is 300 * p.
  std::vector<double> targets{0, 300.0};
  ocmolxf rec{1, 2, 1, targets.data(), 0, 0, 0, 0, nullptr};
  std::string message;
  ASSERT_EQ(cm_ledger_xfer_fcast_setup(d.deal(), &rec, message), 1) << message;
  cmo_ledger_xferp &r = *d.deal()->cmo_ledger_xfer;
  struct Case {
    int32_t p;
    double added;
    bool action;
    // prev_remain is the shortfall of the period before, and moved_total counts from the start of
    // the run.
    double prev_remain, target, moved_total, remain;
  } cases[] = {
      {1, 0.0, true, 0.0, 300.0, 300.0, 0.0},
      {2, 100.0, true, 0.0, 300.0, 600.0, 0.0},
      {3, 100.0, true, 0.0, 300.0, 700.0, 200.0},
      {4, 100.0, false, 200.0, 500.0, 700.0, 500.0},
      {5, 700.0, true, 500.0, 800.0, 1500.0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.p);
    // The phases take the period from the deal's clock, so it must be set before the first of
    // them.
    d.t.deal.clock.collatper = c.p;
    // The money arrives before the transfer, which can move no more than the balance: in period 5
    // the 100 left from period 4 and these 700 just cover the target of 800.
    d.balance(d.int_var) += c.added;
    cm_handle_ledger_xfer_fcast(d.deal(), CM_LXF_PERIOD_START);
    EXPECT_DOUBLE_EQ(d.settings().ocmolxf_prev_remain, c.prev_remain);
    EXPECT_DOUBLE_EQ(d.settings().ocmolxf_cur_target, c.target);
    // Read after the period start and before any transfer, so the difference checked below is what
    // this period moved.
    const double from = d.balance(d.int_var), to = d.balance(d.prn_var);
    if (c.action) {
      cm_handle_ledger_xfer_fcast(d.deal(), CM_LXF_TRANSFER);
      // Period 1 is the telling case: 200 is still held after the first action, so an empty from
      // ledger is not what stops the second.
      cm_handle_ledger_xfer_fcast(d.deal(), CM_LXF_TRANSFER); // a second action moves nothing
    }
    // Runs without an action too; in period 4 this is where the whole target of 500 becomes the
    // remainder.
    cm_handle_ledger_xfer_fcast(d.deal(), CM_LXF_PERIOD_END);
    EXPECT_DOUBLE_EQ(d.settings().ocmolxf_cum_xfer, c.moved_total);
    EXPECT_DOUBLE_EQ(r.lxf_remain, c.remain);
    EXPECT_DOUBLE_EQ(from - d.balance(d.int_var), d.balance(d.prn_var) - to) << "moved, not made";
  }
  // All that #INT ever held: 500 at the start plus 100 + 100 + 100 + 700.
  EXPECT_DOUBLE_EQ(d.balance(d.prn_var), 1500.0);
  cm_handle_ledger_xfer_fcast(d.deal(), CM_LXF_RUN_START);
  EXPECT_EQ(d.settings().ocmolxf_cum_xfer, 0.0) << "a run starts from nothing moved";
}

// Request 237 on a deal without ledgers: its refusals come back through retval_int.
struct NoLedgers : OpenedDeal {
  NoLedgers()
      : OpenedDeal("CDORESET", std::string(OCMO_TEST_DATA) + "/payment/forecasts " +
                                   std::string(OCMO_TEST_DATA) + "/payment/forecasts") {}
  int ask(int no, void *ptr = nullptr) {
    OCMO_ADDL_INFO &i = *cm_addlinfo_record_of(h);
    // The input fields belong to the handle's record and outlast a request, so they are cleared to
    // keep one case's input out of the next.
    i.inpval_int = i.inpval_date = 0;
    i.inpval_dbl = 0.0;
    i.inpval_str = nullptr;
    i.inpval_ptr = ptr;
    return ocmo_addl_info(h, OCMOADDLINFO_LEDGER_XFER_FCAST, no);
  }
  std::string msg() {
    // A request may leave no message, and building a string from a null pointer is undefined.
    const char *m = cm_addlinfo_record_of(h)->retval_msg;
    return m ? m : "";
  }
};

TEST(LedgerTransfer, RequestRefusals) {
  NoLedgers d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  OCMO_ADDL_INFO &info = *cm_addlinfo_record_of(d.h);
  ocmolxf rec{1, 2, 0, nullptr, 0, 0, 0, 0, nullptr};
  struct Case {
    int no;
    void *ptr;
    // result is what the call returns and retval what it leaves in retval_int. A refusal still
    // returns 0 and shows only as retval_int 0, while an unknown number returns 1.
    int result, retval;
    const char *message;
  } cases[] = {
      {2, &rec, 0, 0, "LEDGER_XFER_FCAST not initailized"},
      {1, nullptr, 0, 0, "inpval_ptr can't be NULL"},
      {1, &rec, 0, 0, "deal does not support LEDGER_XFER_FCAST"},
      {0, nullptr, 0, 1, ""},
      {4, nullptr, 1, 1, "unknown addl_info_no"},
  };
  // The order matters: request 2 is asked before any request 1 has tried to set up the forecast.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.no);
    EXPECT_EQ(d.ask(c.no, c.ptr), c.result);
    EXPECT_EQ(info.retval_int, c.retval);
    if (*c.message) {
      // The text need only occur within the message, unlike the exact match on the setup
      // function's own message.
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    }
    EXPECT_EQ(info.retval_ptr2, nullptr) << "no copy to hand out";
  }
}

} // namespace
