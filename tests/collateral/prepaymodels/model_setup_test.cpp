// The selection of a deal's prepayment model at deal opening: the record on the top deal's
// handle with the demonstration model, the indexes each model type declares under each rate
// type, the refused settings, the outside libraries that are absent from this machine (each
// reported with its model's message), the prepay-definition state, re-selection and teardown.
#include <gtest/gtest.h>

#include <set>

#include "collateral/prepaymodels/model_setup.h"
#include "collateral/prepaymodels/model_teardown.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/index_subnames.h"
#include "model_deal.h"

namespace {

std::set<int32_t> declared_indexes(OCMO *h) {
  std::set<int32_t> out;
  for (int32_t i = 0; i < 60; ++i)
    if (ocmo_ppmdl_index_dep(h, i)) out.insert(i);
  return out;
}

TEST(PrepayModelSetup, DemonstrationModelDeclaresTheSevenYearTreasury) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ppi_pmdl *r = d.record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ocmo_ppmdl_speed_type(d.h), OCMOSPDT_PPMDL_DEMO);
  EXPECT_EQ(declared_indexes(d.h), std::set<int32_t>{7});
  EXPECT_EQ(r->index_table_len, d.deal()->cmo_nindex_info + 15);
  EXPECT_EQ(r->speed_vect.size(), 361u);
  EXPECT_NE(r->rate_vects[7], nullptr);
  EXPECT_EQ(r->rate_vects[8], nullptr);
  const cmo_vindex_info *cmt7 = d.deal()->vindex_info[7];
  ASSERT_NE(cmt7, nullptr);
  EXPECT_EQ(cmt7->use.cmi_used, 1);
  EXPECT_TRUE(cmt7->use.cmi_referenced_by_flag & CMI_USE_PREPAY) << "used by the model";
  EXPECT_EQ(d.deal()->run.prepay_def_setup, CMO_PPDEF_MODEL);
}

TEST(PrepayModelSetup, DealWithoutModelHasNoRecordAndAnswersZero) {
  ModelDeal d(0);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_EQ(d.h->ocmo_ppmdl_infop, nullptr);
  EXPECT_EQ(ocmo_ppmdl_speed_type(d.h), 0);
  EXPECT_EQ(ocmo_ppmdl_index_dep(d.h, 7), 0);
}

// Every model type's indexes, set up on an opened deal with its errors switched off (the outside
// libraries are absent here, so their load errors would otherwise end the set-up).
TEST(PrepayModelSetup, IndexesDeclaredByModelAndRateType) {
  struct Case {
    int32_t type, rate;
    std::set<int32_t> indexes;
  } cases[] = {
      {OCMOSPDT_PPMDL_DEMO, ALTU_PPMRATE_TSY, {7}},
      {OCMOSPDT_PPMDL_ESPIEL, ALTU_PPMRATE_TSY, {11, 6, 8}},
      {OCMOSPDT_PPMDL_ORVEXPPF, ALTU_PPMRATE_TSY, {8}},
      {OCMOSPDT_PPMDL_ADCO_ABS, ALTU_PPMRATE_TSY, {5, 8, 2, 12}},
      {OCMOSPDT_PPMDL_ADCO_ABS, ALTU_PPMRATE_SWAP, {5, 8, 2, 20, 21}},
      {OCMOSPDT_PPMDL_ADCO_50, ALTU_PPMRATE_TSY, {5, 8, 2, 12}},
      {OCMOSPDT_PPMDL_ADCO_CREDIT, ALTU_PPMRATE_SWAP, {5, 8, 2, 20, 21}},
      {OCMOSPDT_PPMDL_AFT_DEFAULT, ALTU_PPMRATE_TSY, {11, 6, 8}},
      {OCMOSPDT_PPMDL_AFT_DEFAULT, ALTU_PPMRATE_SWAP, {}},
      {OCMOSPDT_PPMDL_AFT_DEFAULT, ALTU_PPMRATE_MTGS, {}},
  };
  ModelDeal d(0);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " rate type " << c.rate);
    d.deal()->altu->altu_ppmdl_ratetype = c.rate;
    {
      ChecksOff off(d.deal());
      EXPECT_EQ(ppmdl_init(d.h, c.type), 0);
    }
    ASSERT_NE(d.record(), nullptr) << "the record is made whatever the library did";
    EXPECT_EQ(d.record()->model_type, c.type);
    EXPECT_EQ(declared_indexes(d.h), c.indexes);
  }
}

// ADCO MBS entry points missing end the process (the load message itself is not raised here).
TEST(PrepayModelSetupDeathTest, MissingAdcoMortgageEntryPointsAreFatal) {
  ModelDeal d(0);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  for (int32_t type : {OCMOSPDT_PPMDL_ADCO_MBS, OCMOSPDT_PPMDL_ADCO_MBS_ABS}) {
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          ChecksOff off(d.deal());
          ppmdl_init(d.h, type);
        },
        testing::ExitedWithCode(1), "OCMO subroutines quitting due to: Error loading  ADCO functions.")
        << type;
  }
}

// Opening a deal whose model needs an outside library that is not installed fails with the
// model's load message (the loader's own text follows " - ").
TEST(PrepayModelSetup, AbsentOutsideLibrariesFailTheOpening) {
  struct Case {
    int32_t type, rate;
    const char *message;
  } cases[] = {
      {OCMOSPDT_PPMDL_ESPIEL, 0, "Can't load ESPIEL Library.  - libespmodel.so"},
      {OCMOSPDT_PPMDL_AFT_DEFAULT, 0, "Can't load ESPIEL Library.  - libespmodel.so"},
      {OCMOSPDT_PPMDL_ADCO_ABS, 0, "Either can't load or can't find ADCO ABS Library.  - libadabsovx.so"},
      {OCMOSPDT_PPMDL_ADCO_MBS, 0, "Either can't load or can't find ADCO Library.  - libadppovxs.so"},
      {OCMOSPDT_PPMDL_ADCO_MBS_ABS, 0, "Either can't load or can't find ADCO Library.  - libadppovxs.so"},
      {OCMOSPDT_PPMDL_ADCO_50, 0,
       "Either can't load or can't find ADCO 50 or Credit Model Library.  - libadppcwrap.so"},
      {OCMOSPDT_PPMDL_ADCO_CREDIT, 0,
       "Either can't load or can't find ADCO 50 or Credit Model Library.  - libadppcwrap.so"},
      {OCMOSPDT_PPMDL_ORVEXPPF, 0, "Can't load OrvexPPF Library."},
      {54, 0, "Incorrect ocmomisc setting of altu_ppmdl_type 54"},
      {50, 0, "Incorrect ocmomisc setting of altu_ppmdl_type 50"},
      {OCMOSPDT_PPMDL_DEMO, ALTU_PPMRATE_MTGS,
       "altu_ppmdl_ratetype ALTU_PPMRATE_MTGS only allowed with altu_ppmdl_type "
       "OCMOSPDT_PPMDL_AFT_DEFAULT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    ModelDeal d(c.type, "PLAINRUN", c.rate);
    EXPECT_EQ(d.h, nullptr);
    EXPECT_NE(d.open_error().find(c.message), std::string::npos) << d.open_error();
  }
}

// A refused type after a model: the earlier record is gone, nothing else is made.
TEST(PrepayModelSetup, RefusedTypeOrTypeZeroDropsTheEarlierRecord) {
  for (int32_t type : {0, 54}) {
    SCOPED_TRACE(type);
    ModelDeal d(OCMOSPDT_PPMDL_DEMO);
    ASSERT_NE(d.h, nullptr) << d.open_error();
    {
      ChecksOff off(d.deal());
      EXPECT_EQ(ppmdl_init(d.h, type), 0);
    }
    EXPECT_EQ(d.h->ocmo_ppmdl_infop, nullptr);
    EXPECT_EQ(ocmo_ppmdl_index_dep(d.h, 7), 0);
  }
}

TEST(PrepayModelSetup, PrepayScriptStateSurvivesTheSetUp) {
  ModelDeal d(0);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.deal()->run.prepay_def_setup = CMO_PPDEF_SCRIPT;
  ppmdl_init(d.h, OCMOSPDT_PPMDL_DEMO);
  EXPECT_EQ(d.deal()->run.prepay_def_setup, CMO_PPDEF_SCRIPT);
  d.deal()->run.prepay_def_setup = 0;
  ppmdl_init(d.h, OCMOSPDT_PPMDL_DEMO);
  EXPECT_EQ(d.deal()->run.prepay_def_setup, CMO_PPDEF_MODEL);
}

// Re-selection replaces the record (the old one released: the sanitizer build checks for
// leaks); type 70 keeps it; the teardown leaves nothing and a second one does nothing.
TEST(PrepayModelSetup, ReselectionKeepsOneRecordAndTeardownClearsIt) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ppi_pmdl *first = d.record();
  first->multiplier.take(2, std::vector<double>{0, 150, 50}.data());
  ppmdl_init(d.h, CMO_PPMDL_REDECLARE_ARM_INDEXES);
  EXPECT_EQ(d.record(), first) << "type 70 keeps the record";
  ppmdl_init(d.h, OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.record(), nullptr);
  EXPECT_FALSE(d.record()->multiplier.set) << "a fresh record";
  ppmdl_free(d.h);
  EXPECT_EQ(d.h->ocmo_ppmdl_infop, nullptr);
  ppmdl_free(d.h);
  EXPECT_EQ(d.h->ocmo_ppmdl_infop, nullptr);
  EXPECT_EQ(ocmo_ppmdl_speed_type(d.h), 0);
}

TEST(PrepayModelSetupDeathTest, BadHandleIsFatal) {
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        ppmdl_init(nullptr, OCMOSPDT_PPMDL_DEMO);
      },
      testing::ExitedWithCode(1), "quitting due to: OCMO_PPMDL_INIT: bad ocmop");
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        ocmo_ppmdl_speed_type(nullptr);
      },
      testing::ExitedWithCode(1), "quitting due to: bad ocmop");
}

} // namespace
