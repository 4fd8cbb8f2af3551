// The ESPIEL loan type and class of agency pools: the class by agency, pool type and pool id,
// and the loan type by the index of the ARM step in effect.
#include <gtest/gtest.h>

#include <cstring>

#include "collateral/prepaymodels/espiel_model.h"
#include "model_deal.h"

namespace {

// A copy of a fixture pool with the agency, pool type and id of the case (shared parts are the
// fixture's own and stay with it).
pool agency_pool(const ModelDeal &d, int32_t agency, const char *type, const char *id) {
  pool p = *d.deal()->run.pools;
  p.pi_next = nullptr;
  p.pi_armp = nullptr;
  p.pi_agency = agency;
  std::snprintf(p.pi_pooltype, sizeof p.pi_pooltype, "%s", type);
  std::snprintf(p.pi_pnum, sizeof p.pi_pnum, "%s", id);
  return p;
}

TEST(EspielLoanType, ClassByAgencyPoolTypeAndId) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  struct Case {
    int32_t agency;
    const char *type, *id;
    int32_t loan_class;
    const char *why;
  } cases[] = {
      {1, "00", "L1", 0, "FNMA"},
      {1, "RE", "L1", 8, "FNMA pool type RE"},
      {2, "00", "881234", 8, "FHLMC id 881..."},
      {2, "00", "880001", 8, "FHLMC id 880..."},
      {2, "00", "882001", 4, "FHLMC, another id"},
      {0, "00", "L1", 1, "GNMA"},
      {7, "00", "L1", 5, "GNM2"},
      {8, "00", "N31234", 8, "FHLMG id N3..."},
      {8, "00", "M21234", 8, "FHLMG id M2..."},
      {8, "00", "Q11234", 3, "FHLMG, another id"},
      {94, "00", "L1", 0, "FNEY"},
      {95, "00", "L1", 4, "FHEY"},
      {96, "00", "L1", 0, "FNSPL"},
  };
  for (const Case &c : cases) {
    pool p = agency_pool(d, c.agency, c.type, c.id);
    int32_t type = -1, cls = -1;
    wrap_espiel_pip_to_loan_type(d.h, &p, &type, &cls);
    EXPECT_EQ(type, 0) << c.why;
    EXPECT_EQ(cls, c.loan_class) << c.why;
  }
}

TEST(EspielLoanType, ArmLoanTypeByTheCurrentStepsIndex) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  struct Case {
    int32_t index;
    int32_t loan_type;
    const char *why;
  } cases[] = {
      {5, 102, "CMT_1YR"},   {0, 106, "LIBOR_1MO"}, {13, 101, "CMT_6MO"},
      {19, 135, "MONEY_MKT"}, {7, 114, "CMT_7YR: any other index"},
      {25, 114, "UNKNOWN"},  {-1, 0, "no step has an index: not an ARM to the model"},
  };
  for (const Case &c : cases) {
    pool p = agency_pool(d, 1, "00", "L1");
    pi_arm step{};
    step.piarm_index_code = c.index;
    p.pi_armp = &step;
    int32_t type = -1, cls = -1;
    wrap_espiel_pip_to_loan_type(d.h, &p, &type, &cls);
    EXPECT_EQ(type, c.loan_type) << c.why;
    EXPECT_EQ(cls, 0) << c.why;
  }
}

} // namespace
