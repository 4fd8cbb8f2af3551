// An outside model library that is installed: our stand-in for the ESPIEL library, loaded by the
// test from its build folder and then opened by the loading code by its plain name (the loader
// finds the library it holds under that name). The ESPIEL model opens with it although it lacks
// the optional interface-version entry point; the AFT default model, whose entry points it lacks,
// is refused with its message; a run reaches the ESPIEL loan type, which is not built; and the
// teardown lets the library release its state once before closing it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>

#include "collateral/prepaymodels/library_loading.h"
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

  double speeds[2] = {0.0, 100.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_PPMDL_ESPIEL, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE,
                 nullptr);
  EXPECT_EQ(d.last_error(), "ESPIEL loan type wrap_espiel_pip_to_loan_type is not supported yet");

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

} // namespace
