// An outside model library that is installed: our stand-in for the ESPIEL library, loaded by the
// test from its build folder and then opened by the loading code by its plain name (the loader
// finds the library it holds under that name). The ESPIEL model opens with it although it lacks
// the optional interface-version entry point; the AFT default model, whose entry points it lacks,
// is refused with its message; the teardown lets the library release its state once before
// closing it. The ESPIEL model's base case tests the library's versions, and its prepayment
// function hands the library the pool's input records and scales the rates the library writes
// (the stand-in's documented answers, espmodel_stub.c).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>

#include "api/ocmo_index_set.h"
#include "collateral/prepaymodels/arm_indexes.h"
#include "collateral/prepaymodels/espiel_model.h"
#include "collateral/prepaymodels/espiel_records.h"
#include "collateral/prepaymodels/library_loading.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/run_hooks.h"
#include "collateral/prepaymodels/model_teardown.h"
#include "model_deal.h"

namespace {

// The stand-in loaded for the length of the test program.
struct StandIn : testing::Environment {
  void *lib = nullptr;
  void SetUp() override { lib = dlopen(OCMO_MODEL_LIBRARY, RTLD_LAZY); }
  void TearDown() override {
    if (lib) dlclose(lib);
  }
};
StandIn *const g_stand_in =
    static_cast<StandIn *>(testing::AddGlobalTestEnvironment(new StandIn));

// Every index the run asks for is flat at 4 %.
void flat_rates(OCMO *h, int32_t index) {
  double flat[2] = {4.0, 4.0};
  ocmo_index_set(h, index, 1, flat);
}

TEST(PrepayModelLibraries, EspielModelOpensWithTheInstalledLibrary) {
  ASSERT_NE(g_stand_in->lib, nullptr) << dlerror();
  ModelDeal d(OCMOSPDT_PPMDL_ESPIEL);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ppi_pmdl *r = d.record();
  ASSERT_NE(r->main_lib.handle, nullptr);
  EXPECT_NE(ppmdl_entry_point(*r, "EsPModel"), nullptr);
  EXPECT_NE(ppmdl_entry_point(*r, "EsppVersion"), nullptr);
  EXPECT_EQ(ppmdl_entry_point(*r, "EspApiVersion"), nullptr) << "optional";
  EXPECT_EQ(ppmdl_entry_point(*r, "EsPModel_ovx"), nullptr) << "not looked up for type 53";
  std::set<int32_t> declared;
  for (int32_t i = 0; i < 40; ++i)
    if (ocmo_ppmdl_index_dep(d.h, i)) declared.insert(i);
  EXPECT_EQ(declared, (std::set<int32_t>{6, 8, 11}));

  // A run before any base case: the pools get their loan records (FNMA fixed-rate pools: loan
  // type 0, class 0) and no prepayment function is installed yet.
  double speeds[2] = {0.0, 100.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_PPMDL_ESPIEL, 1, speeds, nullptr, flat_rates, OCMOCFS_MEMSTORE,
                 nullptr);
  EXPECT_EQ(d.last_error(), "");
  const ppmdl_loan *loan = ppmdl_loan_of(*r, d.deal()->run.pools);
  ASSERT_NE(loan, nullptr);
  EXPECT_EQ(loan->loan_type, 0);
  EXPECT_EQ(loan->loan_class, 0);
  EXPECT_EQ(loan->term_class, 30);

  // The test's own reference keeps the library loaded after the teardown closes it.
  auto calls =
      reinterpret_cast<int (*)()>(dlsym(g_stand_in->lib, "espmodel_stub_release_calls"));
  ASSERT_NE(calls, nullptr);
  const int before = calls();
  ppmdl_free(d.h);
  EXPECT_EQ(calls(), before + 1) << "EsPModel(0, 0, 0) once";
  EXPECT_EQ(d.h->ocmo_ppmdl_infop, nullptr);
}

TEST(PrepayModelLibraries, AftModelNeedsItsOwnEntryPoints) {
  ASSERT_NE(g_stand_in->lib, nullptr) << dlerror();
  ModelDeal d(OCMOSPDT_PPMDL_AFT_DEFAULT);
  EXPECT_EQ(d.h, nullptr);
  EXPECT_NE(d.open_error().find("Error loading  AFT DEFAULT MODEL functions."), std::string::npos)
      << d.open_error();
}

// The stand-in's own controls and what it kept of its last call.
template <class F> F stand_in(const char *name) {
  return reinterpret_cast<F>(dlsym(g_stand_in->lib, name));
}
void set_version(const char *text) { stand_in<void (*)(const char *)>("espmodel_stub_set_version")(text); }
const espiel_loan &last_loan() { return *stand_in<const espiel_loan *(*)()>("espmodel_stub_last_loan")(); }
const espiel_penalty &last_penalty() {
  return *stand_in<const espiel_penalty *(*)()>("espmodel_stub_last_penalty")();
}
const double *last_penalty_path() {
  return stand_in<const double *(*)()>("espmodel_stub_last_penalty_path")();
}
const espiel_arm &last_arm() { return *stand_in<const espiel_arm *(*)()>("espmodel_stub_last_arm")(); }

// The interface version a test hands the model in place of the library's missing entry point.
const char *g_api_text = "";
const char *api_version() { return g_api_text; }

// An ESPIEL deal whose pools have their loan records.
struct EspielDeal : ModelDeal {
  EspielDeal() : ModelDeal(OCMOSPDT_PPMDL_ESPIEL) {
    if (h) ppmdl_count_npools(h, ppmdl_3rd_party_loan_setup);
  }
  void install_api(const char *text) {
    g_api_text = text ? text : "";
    *ppmdl_entry_slot(*record(), "EspApiVersion") =
        text ? reinterpret_cast<void *>(&api_version) : nullptr;
  }
};

// The version texts are compared byte by byte: 5.5 lies above 5.46.2, 5.100 below 5.44.
TEST(EspielModel, BaseCaseTestsTheLibraryVersionsOnce) {
  ASSERT_NE(g_stand_in->lib, nullptr) << dlerror();
  const std::string incompatible =
      "The Orvex program is incompatible with the ESPIEL model at your site;\n";
  const std::string old = incompatible +
                          " Expected ESPIEL version 5.51-BUILDAUTO_20120505_184604, but your DLL "
                          "is version ";
  const std::string no_api = incompatible + "             Your DLL is version ";
  const std::string no_api_end = ", but it does not contain the Espiel api version check function";
  struct Case {
    const char *version, *api;
    std::string message;
  } cases[] = {
      {"5.44-xyz", nullptr, ""},
      {"5.43", nullptr, old + "5.43"},
      {"5.100", nullptr, old + "5.100"},
      {"5.51-B", "5.51", ""},
      {"5.51-B", "5.50",
       "The Orvex program is incompatible with the ESPIEL model api version at your site;\n"
       "                Expected ESPIEL api version 5.51, but your DLL is api version 5.50"},
      {"5.51-B", nullptr, no_api + "5.51-B" + no_api_end},
      {"5.5", nullptr, no_api + "5.5" + no_api_end},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    EspielDeal d;
    ASSERT_NE(d.h, nullptr) << d.open_error();
    set_version(c.version);
    d.install_api(c.api);
    ocmo_ppmdl_3rd_party_base_case(d.h);
    if (c.message.empty())
      EXPECT_EQ(d.last_error(), "");
    else
      EXPECT_EQ(full_error(d.h).rfind(c.message, 0), 0u) << full_error(d.h);
    EXPECT_EQ(d.record()->versions_checked, 1);
    if (c.message.empty()) {
      EXPECT_EQ(d.record()->prepay_fcn, &wrap_espiel_prepay_fcn);
      set_version("5.43");
      ocmo_ppmdl_3rd_party_base_case(d.h);
      EXPECT_EQ(d.last_error(), "") << "a second base case tests nothing";
    }
    set_version("5.44-STANDIN");
  }
}

// A fixed-rate pool: the loan input the library gets, and its rates scaled by the caller's 50 %
// for month 1 and 200 % (its last speed) for every later month.
TEST(EspielModel, PrepaymentFunctionDescribesTheLoanAndScalesTheRates) {
  ASSERT_NE(g_stand_in->lib, nullptr) << dlerror();
  EspielDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ppi_pmdl &r = *d.record();
  r.rate_vects[11]->fill(4.0);
  r.multiplier.take(2, std::vector<double>{0, 50, 200}.data());
  pool *p = d.deal()->run.pools;
  const ppmdl_loan &loan = *ppmdl_loan_of(r, p);
  std::vector<double> speed(361, -1.0);
  wrap_espiel_prepay_fcn(d.h, p, 0, 0, 360, speed.data());
  const espiel_loan &in = last_loan();
  EXPECT_EQ(in.loan_class, 0);
  EXPECT_EQ(in.term, p->pi_wala + 360);
  EXPECT_DOUBLE_EQ(in.gross_coupon, p->pi_wac + p->pi_servfee);
  EXPECT_DOUBLE_EQ(in.age, p->pi_wala);
  EXPECT_EQ(in.start_month, loan.prepay_start_year * 100 + loan.prepay_start_month);
  EXPECT_EQ(in.start_month2, in.start_month);
  EXPECT_EQ(in.cmt3, &(*r.rate_vects[11])[1]);
  EXPECT_EQ(in.cmt10, &(*r.rate_vects[8])[1]);
  EXPECT_EQ(in.mtg_rate1, nullptr);
  EXPECT_EQ(in.arm, nullptr);
  EXPECT_EQ(in.penalty, nullptr);
  EXPECT_EQ(in.credit, nullptr);
  EXPECT_EQ(in.dirpath, r.dirpath);
  EXPECT_EQ(speed[0], 0.0);
  EXPECT_NEAR(speed[1], 0.4 * 0.5, 1e-12);
  EXPECT_NEAR(speed[2], 0.4 * 2.0, 1e-12);
  EXPECT_NEAR(speed[360], 0.4 * 2.0, 1e-12);
}

// A prepayment-penalty schedule of three periods whose last is a plain 2.5 % penalty (the first a
// lock-out, which is no percentage): the path holds month 1 to the original term of 120, the
// last entry's penalty from period 3 on.
TEST(EspielModel, PenaltyPathFromThePoolsSchedule) {
  ASSERT_NE(g_stand_in->lib, nullptr) << dlerror();
  EspielDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  pool *p = d.deal()->run.pools;
  int32_t flags[4] = {CMO_YM_LOCKOUT, CMO_YM_LOCKOUT, CMO_YM_PCT, CMO_YM_PCT};
  double penalties[4] = {0.0, 0.0, 1.0, 2.5};
  ymp schedule{};
  schedule.ym_n = 3;
  schedule.ym_flags = flags;
  schedule.ym_penalties = penalties;
  ymp *kept_ymp = p->pi_ymp;
  const int32_t kept_term = p->pi_origterm;
  p->pi_ymp = &schedule;
  p->pi_origterm = 120;
  std::vector<double> speed(361, 0.0);
  wrap_espiel_prepay_fcn(d.h, p, 0, 0, 360, speed.data());
  p->pi_ymp = kept_ymp;
  p->pi_origterm = kept_term;
  ASSERT_NE(last_loan().penalty, nullptr);
  EXPECT_EQ(last_penalty().length, 120);
  EXPECT_EQ(last_penalty().length1, 120.0);
  const double *path = last_penalty_path(); // path[0] is month 1
  EXPECT_EQ(path[0], 0.0) << "period 1: lock-out";
  EXPECT_EQ(path[1], 1.0) << "period 2";
  EXPECT_EQ(path[2], 2.5) << "period 3";
  EXPECT_EQ(path[119], 2.5) << "period 120";
}

// An ARM pool on CMT_1YR: loan type 102, its coupon vector made by the base case and handed to
// the library, and the first reset by the first step's terms.
TEST(EspielModel, ArmRecordOfAnAdjustablePool) {
  ASSERT_NE(g_stand_in->lib, nullptr) << dlerror();
  EspielDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ppi_pmdl &r = *d.record();
  pool *p = d.deal()->run.pools->pi_next;
  pi_arm step{};
  step.piarm_index_code = 5;
  step.piarm_margin = 2.0;
  step.piarm_life_cap = 11.0;
  step.piarm_reset_cap = step.piarm_reset_floor = 1.0;
  step.piarm_lookback = 45;
  step.piarm_intreset_freq = 12;
  step.piarm_orig_rate = 5.5;
  pi_arm *kept_steps = p->pi_armp;
  const int32_t kept_wala = p->pi_wala;
  p->pi_armp = &step;
  ppmdl_arm_index_setup(d.h, "", p, 2, 0, 0);
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  const ppmdl_loan &loan = *ppmdl_loan_of(r, p);
  EXPECT_EQ(loan.loan_type, 102);
  ocmo_ppmdl_3rd_party_base_case(d.h);
  EXPECT_EQ(d.last_error(), "");
  ASSERT_NE(loan.arm_coup_vect, nullptr);
  r.rate_vects[11]->fill(4.0);
  r.rate_vects[5]->fill(3.0);

  struct Case {
    int32_t init_resetper;
    uint8_t teaser;
    int32_t till, age, first_reset;
    const char *why;
  } cases[] = {
      {60, 0, 4, 10, 60, "the initial reset period"},
      {-999, 1, 7, 5, 12, "teaser: months to reset plus the age"},
      {-999, 0, 20, 2, 22, "more months to reset than the reset period"},
      {-999, 0, 3, 30, 9, "(3 + 30) mod 12"},
  };
  std::vector<double> speed(361, 0.0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    step.piarm_init_resetper = c.init_resetper;
    step.piarm_teaser = c.teaser;
    step.piarm_ntill_intreset = c.till;
    p->pi_wala = c.age;
    wrap_espiel_prepay_fcn(d.h, p, 0, 0, 360, speed.data());
    const espiel_arm &arm = last_arm();
    EXPECT_EQ(arm.first_reset, c.first_reset);
    EXPECT_EQ(arm.index_code, 2);
    EXPECT_DOUBLE_EQ(arm.orig_rate, 5.5);
    EXPECT_DOUBLE_EQ(arm.gross_margin, 2.0 + p->pi_servfee);
    EXPECT_EQ(arm.lookback, 45);
    EXPECT_EQ(arm.reset_period, 12);
    EXPECT_DOUBLE_EQ(arm.life_cap, 11.0);
    EXPECT_DOUBLE_EQ(arm.periodic_cap, 1.0);
    EXPECT_EQ(arm.coupon_path, loan.arm_coup_vect->data());
    EXPECT_NEAR(speed[1], 0.4 + 0.01 * (*loan.arm_coup_vect)[0], 1e-12);
  }
  p->pi_armp = kept_steps;
  p->pi_wala = kept_wala;
}

// A whole run after the base case, and the library's own message landing at the caller.
TEST(EspielModel, RunsEndToEndAndReportsTheLibraryMessage) {
  ASSERT_NE(g_stand_in->lib, nullptr) << dlerror();
  EspielDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ocmo_ppmdl_3rd_party_base_case(d.h);
  ASSERT_EQ(d.last_error(), "");
  double speeds[2] = {0.0, 100.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_PPMDL_ESPIEL, 1, speeds, nullptr, flat_rates, OCMOCFS_MEMSTORE,
                 nullptr);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_run_stage, 4);
  // The library was asked for the last pool, from the forecast the run supplied (the restore
  // has since put the caller's speeds back into the record's speed vector).
  const ppi_pmdl &r = *d.record();
  const pool *last = d.deal()->run.pools->pi_next;
  EXPECT_EQ(last_loan().term, last->pi_wala + std::min(last->pi_remterm, 360));
  EXPECT_EQ(last_loan().cmt3, &(*r.rate_vects[11])[1]);
  EXPECT_DOUBLE_EQ((*r.rate_vects[11])[1], 4.0);

  d.record()->dirpath = "REFUSE";
  ocmo_cashflows(d.h, 0, OCMOSPDT_PPMDL_ESPIEL, 1, speeds, nullptr, flat_rates, OCMOCFS_MEMSTORE,
                 nullptr);
  EXPECT_EQ(d.last_error().rfind("stand-in refuses the loan", 0), 0u) << d.last_error();
}

} // namespace
