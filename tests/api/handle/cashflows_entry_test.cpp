// The public cash-flow run on the plain fixture deal opened through the public interface, with
// the neighbours' run services (run initialisation, collateral run, period loop, run end and
// completion) replaced by doubles that log their calls: the order of the phases, the refusals
// with their messages, what a failed or stopped run leaves behind, and the scenarios a run keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "api/handle/cashflows_steps.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_speeds.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "deal/errors/errdie.h"
#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/taking_trap.h"

namespace {

std::vector<std::string> g_log;
int32_t g_collat_periods = 0;
int32_t g_progress_answer = 0;
std::vector<int32_t> g_progress_codes;

void log_payinit(cmop, int32_t known) { g_log.push_back("payinit " + std::to_string(known)); }
int32_t log_collat(cmop, cmo_pool_speed_fcn fcn, int32_t aggregate) {
  g_log.push_back(std::string("collat ") + (fcn ? "speed_fcn " : "") + std::to_string(aggregate));
  return g_collat_periods;
}
void log_payloop(cmop, int32_t known) { g_log.push_back("payloop " + std::to_string(known)); }
void log_payfini(cmop) { g_log.push_back("payfini"); }
void log_complete(cmop) { g_log.push_back("complete"); }

int32_t progress(OCMO *, int32_t a, int32_t code, int32_t b, int32_t top, int32_t c, int32_t d,
                 int32_t e, int32_t f, int32_t g) {
  g_progress_codes.push_back(code);
  EXPECT_EQ(a + b + c + d + e + f + g, 0);
  EXPECT_EQ(top, 1);
  g_log.push_back("progress");
  return g_progress_answer;
}

// The plain deal, opened, with the doubles installed for its lifetime.
struct OpenedRun : OpenedDeal {
  cmo_cashflow_steps saved = cmo_cashflow_steps_table();
  double speeds[2] = {0.0, 6.0};

  OpenedRun() {
    g_log.clear();
    g_collat_periods = 0;
    g_progress_answer = 0;
    g_progress_codes.clear();
    cmo_cashflow_steps &t = cmo_cashflow_steps_table();
    t.payinit = log_payinit;
    t.collat_cf = log_collat;
    t.payloop = log_payloop;
    t.payfini = log_payfini;
    t.complete_cfrun = log_complete;
  }
  ~OpenedRun() { cmo_cashflow_steps_table() = saved; }
  void run(int32_t storage = OCMOCFS_NOWHERE, int32_t speed_type = OCMOSPDT_CPR) {
    ocmo_cashflows(h, 0, speed_type, 1, speeds, nullptr, nullptr, storage, nullptr);
  }
};

TEST(Cashflows, PhasesRunInOrderToStageFour) {
  OpenedRun r;
  ASSERT_NE(r.h, nullptr);
  ASSERT_EQ(r.h->ocmo_run_stage, 1);
  g_collat_periods = 1000; // more than the collateral set-up counted
  r.h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(&progress);
  r.run();
  EXPECT_EQ(r.last_error(), "");
  EXPECT_EQ(r.h->ocmo_run_stage, 4);
  const std::vector<std::string> expected = {"payinit 0", "progress", "collat 1", "payloop 1",
                                             "payfini", "complete"};
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(g_progress_codes, std::vector<int32_t>{OCMO_PROGRESS_BEFORE_COLLATERAL});
  EXPECT_EQ(r.h->ocmo_ncfper, 1000);
  // The handle shows the run's assumptions.
  EXPECT_EQ(r.h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_CPR);
  EXPECT_EQ(r.h->ocmo_cfassum.cfa_n_speeds, 1);
  EXPECT_EQ(r.h->ocmo_cfassum.cfa_vspeeds, r.speeds);
  // The store the run chose keeps nothing.
  EXPECT_EQ(r.deal()->store.pay_tranches_where, CMO_PAY_TRANCHES_NOWHERE);
  EXPECT_STREQ(r.deal()->store.fn_dskio, "FakeMemStore");
}

TEST(Cashflows, SpeedCountIsCutToTheVectorSize) {
  OpenedRun r;
  ASSERT_NE(r.h, nullptr);
  const int32_t size = r.deal()->vect_len;
  ASSERT_GT(size, 0);
  std::vector<double> many(static_cast<size_t>(size) + 100, 6.0);
  ocmo_cashflows(r.h, 0, OCMOSPDT_CPR, size + 99, many.data(), nullptr, nullptr, OCMOCFS_NOWHERE,
                 nullptr);
  EXPECT_EQ(r.last_error(), "");
  EXPECT_EQ(r.h->ocmo_cfassum.cfa_n_speeds, size);
}

// A run that is refused or fails leaves the run stage, the conversion switch and the
// credit-model words as they were before the call.
TEST(Cashflows, RefusalsLeaveTheHandleAsBefore) {
  struct Case {
    const char *name;
    void (*set)(OpenedRun &);
    const char *message;
    bool reaches_run_start; // the run start was called before the refusal
  } cases[] = {
      {"bad speed type", [](OpenedRun &r) { r.run(OCMOCFS_NOWHERE, 28); },
       "OCMO_CASHFLOWS: illegal speed_type argument ", false},
      {"forced day-count vector",
       [](OpenedRun &r) {
         r.h->ocmo_cashflows_force_daycount_method = 7;
         r.run();
       },
       "OCMO_CASHFLOWS:  Can't run with forced daycount method as OCMO_DAYCOUNT_VECTOR. Reset "
       "ocmo_cashflows_force_daycount_method",
       true},
      {"payment-by-payment mode",
       [](OpenedRun &r) {
         r.h->ocmo_pmt_to_pmt_mode = 1;
         r.run();
       },
       "OCMO_CASHFLOWS:  Can't be called by Pmt_to_pmt mode. Call OCMO_PAY_1PERIOD instead.",
       true},
      {"rump handle",
       [](OpenedRun &r) {
         r.h->ocmo_parent_ocmop = r.h;
         r.run();
         r.h->ocmo_parent_ocmop = nullptr;
       },
       "OCMO_CASHFLOWS: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo.", false},
      {"re-securitisation parsed top only",
       [](OpenedRun &r) {
         r.deal()->topdeal_only = 1;
         r.deal()->coll.dealrefs.push_back(std::make_unique<cmo_dealref>());
         r.run();
         r.deal()->coll.dealrefs.clear();
       },
       "OCMO_CASHFLOWS: Not allowed for re-remic deal PLAINDEAL with ocmomisc_pars_topdeal_only=1 ",
       false},
      {"first run of scenario 1",
       [](OpenedRun &r) {
         r.h->ocmo_ith_scenario = 1;
         r.run();
       },
       "for first cashflows run ocmo_ith_scenario(1) must be 0", false},
      {"negative scenario",
       [](OpenedRun &r) {
         r.h->ocmo_ith_scenario = -3;
         r.run();
       },
       "for cashflows run ocmo_ith_scenario(-3) must be >=0", false},
      {"base case without a prepayment model",
       [](OpenedRun &r) {
         r.h->ocmo_ith_scenario = OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO;
         r.run();
       },
       "For cashflows run ocmo_ith_scenario=OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO could be used "
       "only if ocmomisc_alteruse.altu_ppmdl_type is set",
       false},
      {"tranche above the last", [](OpenedRun &r) { r.run(9); }, "Bad tranche# 9 ", false},
      {"tranche-only rerun before any run", [](OpenedRun &r) { r.run(OCMOCFS_ONLYTRANCHES); },
       "OCMO_CASHFLOWS with OCMOCFS_ONLYTRANCHES could be called only for reuse previously "
       "calculated cashflows ",
       true},
      {"bad vector default",
       [](OpenedRun &r) {
         r.h->ocmo_select_ocmot_vect_default = 3;
         r.run();
       },
       "bad ocmo_select_ocmot_vect_default value", true},
      {"aggregate loss type",
       [](OpenedRun &r) {
         r.h->ocmo_cfassum.cfa_loss_type = 21;
         r.run();
       },
       " ocmop->ocmo_cfassum.cfa_loss_vdefaults  vector should be allocated before "
       "ocmo_cashflows() or ocmo_set_pmt_to_pmt_mode()",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenedRun r;
    ASSERT_NE(r.h, nullptr);
    r.h->ocmo_cfassum.cfa_words2[1] = 77;
    c.set(r);
    EXPECT_EQ(r.last_error(), c.message);
    EXPECT_EQ(r.h->ocmo_run_stage, 1);
    EXPECT_EQ(r.h->ocmo_cashflows_force_conv2pmt, 0);
    EXPECT_EQ(r.h->ocmo_cfassum.cfa_words2[1], 77);
    const bool started = !g_log.empty() && g_log.front() == "payinit 0";
    EXPECT_EQ(started, c.reaches_run_start);
    for (const std::string &call : g_log) EXPECT_NE(call.rfind("collat", 0), 0u) << call;
  }
}

// An error in the collateral run reaches the caller; the conversion switch the run set is put
// back, and so is the stage.
TEST(Cashflows, FailedCollateralRunPutsTheSwitchesBack) {
  OpenedRun r;
  ASSERT_NE(r.h, nullptr);
  cmo_cashflow_steps_table().collat_cf = [](cmop deal, cmo_pool_speed_fcn, int32_t) -> int32_t {
    deal->ocmop->ocmo_cashflows_force_conv2pmt = 5;
    deal->ocmop->ocmo_cfassum.cfa_words2[2] = 99;
    cm_errdie(deal, 0, nullptr, "collateral failed", "", "");
    return 0;
  };
  r.h->ocmo_cfassum.cfa_words2[2] = 3;
  r.run();
  EXPECT_EQ(r.last_error(), "collateral failed");
  EXPECT_EQ(r.h->ocmo_run_stage, 1);
  EXPECT_EQ(r.h->ocmo_cashflows_force_conv2pmt, 0);
  EXPECT_EQ(r.h->ocmo_cfassum.cfa_words2[2], 3);
  // The next run on the handle runs as the first.
  cmo_cashflow_steps_table().collat_cf = log_collat;
  g_log.clear();
  r.run();
  EXPECT_EQ(r.last_error(), "");
  EXPECT_EQ(r.h->ocmo_run_stage, 4);
}

// A progress callback that answers non-zero stops the run quietly before the collateral run.
TEST(Cashflows, ProgressCallbackStopsQuietlyAtStageTwo) {
  OpenedRun r;
  ASSERT_NE(r.h, nullptr);
  int errors = 0;
  static int *count = nullptr;
  count = &errors;
  ocmo_set_deal_errfcn(r.h, [](OCMO *, ERRINFO *) { ++*count; });
  r.h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(&progress);
  r.h->ocmo_cashflows_force_conv2pmt = 0;
  g_progress_answer = 1;
  r.run();
  EXPECT_EQ(r.h->ocmo_run_stage, 2);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(r.last_error(), "");
  const std::vector<std::string> expected = {"payinit 0", "progress"};
  EXPECT_EQ(g_log, expected);
}

TEST(Cashflows, DeclinedSettingsAreNamed) {
  struct Case {
    const char *name;
    void (*set)(OpenedRun &);
    const char *message;
    int32_t storage = OCMOCFS_NOWHERE;
  } cases[] = {
      {"taxable run",
       [](OpenedRun &r) { r.deal()->altu->altu_run_taxable_cf = 1; },
       "OCMO_CASHFLOWS: currently, taxable CF must be run with settings: speed_type = "
       "OCMOSPDT_PPMDL_PRICING, n_speeds = 0, index_fcn = NULL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenedRun r;
    ASSERT_NE(r.h, nullptr);
    ASSERT_NE(r.deal()->altu, nullptr);
    c.set(r);
    r.run(c.storage);
    EXPECT_EQ(r.last_error(), c.message);
    EXPECT_EQ(r.h->ocmo_run_stage, 1);
  }
}

// A period loop that posts one record: tranche 1's balance before its first period.
constexpr double kPostedBalance = 4321.0;
void post_balance(cmop deal, int32_t known) {
  log_payloop(deal, known);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_trno != 1) continue;
    cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
    m.first_payper = static_cast<uint16_t>(deal->clock.startper);
    m.first_prin_per = 1;
    m.last_prin_relper = 4;
    m.last_int_relper = 6;
    m.last_prin_per = deal->clock.startper + 3;
    m.last_int_per = deal->clock.startper + 5;
    std::fill(std::begin(deal->store.dskio_rec), std::end(deal->store.dskio_rec), 0.0);
    deal->store.dskio_rec[DSKIOFLD_BALANCE] = kPostedBalance;
    cm_write_tranche(deal, 1, deal->clock.startper - 1);
  }
}

// A run that stores every tranche completes and leaves its storage code and the stored
// tranches' results in the handle.
TEST(Cashflows, StoredTrancheResultsReachTheHandle) {
  OpenedRun r;
  ASSERT_NE(r.h, nullptr);
  cmo_cashflow_steps_table().payloop = post_balance;
  r.run(OCMOCFS_MEMSTORE);
  EXPECT_EQ(r.last_error(), "");
  EXPECT_EQ(r.h->ocmo_run_stage, 4);
  EXPECT_EQ(r.h->ocmo_cashflow_storagetype, OCMOCFS_MEMSTORE);
  const int32_t startper = r.deal()->clock.startper;
  const int32_t marks[6] = {r.h->ocmo_tr_vfirst_per[1],      r.h->ocmo_tr_vlast_prin_per[1],
                            r.h->ocmo_tr_vlast_int_per[1],   r.h->ocmo_tr_vlast_cf_per[1],
                            r.h->ocmo_tr_vlast_prin_dealper[1], r.h->ocmo_tr_vlast_int_dealper[1]};
  const int32_t expected[6] = {1, 4, 6, 6, startper + 3, startper + 5};
  EXPECT_TRUE(std::equal(std::begin(marks), std::end(marks), std::begin(expected)));
  EXPECT_EQ(r.h->ocmo_tr_start_bal[1], kPostedBalance);
  EXPECT_EQ(r.h->ocmo_tr_accrued[1], 0.0); // no interest posted for its next payment
  EXPECT_EQ(r.h->ocmo_tr_start_bal[2], 0.0);
}

// Scenario 0 and 1 both stay stored while the handle keeps scenarios; a later run of scenario 0
// without keeping them frees the other.
TEST(Cashflows, ScenariosKeptAndDropped) {
  OpenedRun r;
  ASSERT_NE(r.h, nullptr);
  r.run();
  ASSERT_EQ(r.last_error(), "");
  EXPECT_EQ(ocmo_memstore_ith_scenario(r.h, 1), 0);
  r.h->ocmo_retain_scenarios = 1;
  r.h->ocmo_ith_scenario = 1;
  r.run();
  ASSERT_EQ(r.last_error(), "");
  EXPECT_EQ(r.deal()->store.ith_scen, 1);
  for (int32_t k : {0, 1}) {
    SCOPED_TRACE(k);
    r.h->ocmo_ith_scenario = k;
    EXPECT_EQ(ocmo_memstore_ith_scenario(r.h, 1), 0);
    EXPECT_EQ(r.deal()->store.ith_scen, k);
  }
  // Scenario 2 was never run: no stored results, not an error.
  r.h->ocmo_ith_scenario = 2;
  EXPECT_EQ(ocmo_memstore_ith_scenario(r.h, 0), 1);
  r.h->ocmo_retain_scenarios = 0;
  r.h->ocmo_ith_scenario = 0;
  r.run();
  ASSERT_EQ(r.last_error(), "");
  r.h->ocmo_ith_scenario = 1;
  EXPECT_EQ(ocmo_memstore_ith_scenario(r.h, 0), 1);
}

TEST(Cashflows, TopmostDealRefusesASetScenarioNumber) {
  OpenedRun r;
  ASSERT_NE(r.h, nullptr);
  r.run();
  r.h->ocmo_ith_scenario = 10002;
  TakingTrap trap(r.deal());
  EXPECT_EQ(ocmo_memstore_ith_scenario(r.h, 1), 1);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0],
            "For topmost deal PLAINDEAL incorrect scenario 10002. Must use SET_OCMO_ITH_SCENARIO");
}

// The call-start hook sees the markers in the handle's callbacks; what it leaves there, or the
// handle's previous callbacks when it leaves the markers, become the run's, whatever the
// arguments say.
TEST(Cashflows, CallStartHookChoosesTheCallbacks) {
  struct Case {
    const char *name;
    bool hook_clears; // the hook sets the speed callback to NULL
    const char *collat_call;
  } cases[] = {
      {"hook leaves the markers", false, "collat speed_fcn 1"},
      {"hook clears the speed callback", true, "collat 1"},
  };
  static bool clears = false;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenedRun r;
    ASSERT_NE(r.h, nullptr);
    clears = c.hook_clears;
    r.deal()->altu->altu_call_start_fcn =
        reinterpret_cast<ocmo_callback_fcn>(+[](OCMOCALLSTART *rec, int32_t) {
          if (rec->cs_call_code != OCMOCALLSTART_CASHFLOWS) return; // the free's call
          cfassum &a = rec->cs_ocmop->ocmo_cfassum;
          EXPECT_EQ(a.cfa_index_fcn, &ocmo_cashflows_dummy_index_fcn);
          EXPECT_EQ(a.cfa_prepay_fcn, &ocmo_cashflows_dummy_prepay_fcn);
          if (clears) a.cfa_prepay_fcn = nullptr;
        });
    r.h->ocmo_cfassum.cfa_prepay_fcn = &ocmo_dummy_speed_fcn;
    ocmo_cashflows(r.h, 0, OCMOSPDT_CPR, 1, r.speeds, &ocmo_cashflows_dummy_prepay_fcn, nullptr,
                   OCMOCFS_NOWHERE, nullptr);
    EXPECT_EQ(r.last_error(), "");
    EXPECT_EQ(r.h->ocmo_cfassum.cfa_prepay_fcn,
              c.hook_clears ? nullptr : &ocmo_dummy_speed_fcn);
    EXPECT_EQ(r.h->ocmo_cfassum.cfa_index_fcn, nullptr);
    ASSERT_GE(g_log.size(), 3u);
    EXPECT_EQ(g_log[1], c.collat_call);
  }
}

std::vector<int32_t> g_indexes_asked;

void answer_index(OCMO *h, int32_t index) {
  g_indexes_asked.push_back(index);
  double rates[2] = {0.0, 5.0};
  ocmo_index_set(h, index, 1, rates);
}

// The run asks the index callback for the referenced indexes unless no stored tranche needs
// them: with every tranche stored and no tranche on an index, the indexes take their initial
// values instead.
TEST(Cashflows, IndexCallbackOnlyWhenStoredTranchesNeedIt) {
  struct Case {
    int32_t storage;
    std::vector<int32_t> asked;
    const char *message;
  } cases[] = {
      {OCMOCFS_NOWHERE, {3}, ""},
      {OCMOCFS_MEMSTORE, {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.storage);
    OpenedRun r;
    ASSERT_NE(r.h, nullptr);
    cmo_vindex_info *rec = cm_get_cmip(r.deal(), 3);
    ASSERT_NE(rec, nullptr);
    rec->use.cmi_used = 1;
    rec->cmi_init_value = 4.25;
    g_indexes_asked.clear();
    ocmo_cashflows(r.h, 0, OCMOSPDT_CPR, 1, r.speeds, nullptr, answer_index, c.storage, nullptr);
    EXPECT_EQ(r.last_error(), c.message);
    EXPECT_EQ(g_indexes_asked, c.asked);
  }
}

} // namespace
