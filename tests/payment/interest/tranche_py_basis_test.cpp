// The price/yield basis of a tranche under the handle's basis settings: which kind each setting
// picks, the amounts it reads from the handle's per-tranche arrays, and the bad settings.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "payment/interest/face_fraction.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_py_basis.h"
#include "support/taking_trap.h"

namespace {

// Tranche 1 of original face 800 and original notional 300; tranche 2 an ORIG_PY_BAL formula
// basis of 500; tranche 3 a formula basis on tranche 1's balance.
struct BasisDeal : StoreDeal {
  // These arrays are indexed by tranche number, and four entries match the highest number 3 given
  // to the handle. The handle holds pointers to them, so a test can change an entry after
  // construction and the code under test sees it.
  double orig_face[4] = {0.0, 800.0, 0.0, 0.0};
  double orig_notional[4] = {0.0, 300.0, 0.0, 0.0};
  double cur_bal[4] = {0.0, 640.0, 0.0, 0.0};
  BasisDeal() : StoreDeal("RRRR") {
    handle.ocmo_max_trancheno = 3;
    handle.ocmo_tr_orig_face = orig_face;
    handle.ocmo_tr_orig_notional = orig_notional;
    handle.ocmo_tr_cur_bal = cur_bal;
    tranches[1].t_py_basis_kind = CMO_PY_BASIS_NOTIONAL_BAL;
    tranches[2].t_py_basis_kind = CMO_PY_BASIS_FORMULA;
    // With no source set on this tranche, its formula basis comes from this amount.
    tranches[2].t_orig_py_bal = 500.0;
    tranches[3].t_py_basis_kind = CMO_PY_BASIS_FORMULA;
    tranches[3].t_py_basis_source = 4; // TRANCHE_BAL of tranche 1
    tranches[3].t_py_basis_ref = 1;
  }
  ~BasisDeal() {
    // Base destructors run after this object's arrays are gone, so the handle must not keep
    // pointers into them.
    handle.ocmo_tr_orig_face = handle.ocmo_tr_orig_notional = handle.ocmo_tr_cur_bal = nullptr;
  }
};

// The argument after the tranche asks for the original basis, and the amounts are scaled by the
// factor: 800 x 0.5 = 400 for the face, 300 x 0.5 = 150 for the notional, 500 x 0.5 = 250 for the
// formula.
TEST(TranchePyBasis, OriginalBasisBySetting) {
  struct Case {
    int32_t use_original_face;
    int32_t trno;
    double expect; // at factor 0.5
    const char *why;
  } cases[] = {
      {0, 1, 400.0, "0: the principal face whatever the tranche's kind"},
      {1, 1, 150.0, "1: the tranche's own kind, here its notional"},
      {2, 1, 150.0, "2: the notional"},
      {1, 2, 250.0, "own formula kind: ORIG_PY_BAL"},
      {1, 3, 400.0, "own formula kind on a tranche balance: that tranche's face"},
  };
  for (const Case &c : cases) {
    BasisDeal d;
    d.handle.ocmo_py_basis_use_original_face = c.use_original_face;
    EXPECT_DOUBLE_EQ(cmo_get_tranche_py_basis(&d.handle, &d.deal, &d.tranches[c.trno], 1, 0.5, 0),
                     c.expect)
        << c.why;
  }
}

// A GROUP_BAL basis: the original balance of the group it names (its override when set), times
// the factor.
TEST(TranchePyBasis, OriginalGroupBasisIsTheGroupsOriginalBalance) {
  struct Case {
    bool override_set;
    double expect; // at factor 0.5
    const char *why;
  } cases[] = {
      {false, 600.0, "the group's original balance 1200"},
      {true, 500.0, "the group's override 1000 replaces it"},
  };
  for (const Case &c : cases) {
    BasisDeal d;
    // The tranche still has its ORIG_PY_BAL of 500, which would give 250 at this factor, so 600 or
    // 500 shows that the group was used.
    d.tranches[2].t_py_basis_source = 3; // GROUP_BAL of group 1
    d.tranches[2].t_py_basis_ref = 1;
    // StoreDeal's constructor has already set up group 1, so the entry exists here.
    group *g = d.deal.v_groups[1];
    g->gp_orig_bal = 1200.0;
    g->grp_origbal_override_set = c.override_set;
    // Written in both cases; the flag alone decides whether it counts, so the first case must
    // still use 1200.
    g->grp_origbal_override = 1000.0;
    d.handle.ocmo_py_basis_use_original_face = 1;
    EXPECT_DOUBLE_EQ(cmo_get_tranche_py_basis(&d.handle, &d.deal, &d.tranches[2], 1, 0.5, 0),
                     c.expect)
        << c.why;
  }
}

// The current notional and formula bases are the first entries of the tranche vectors the run
// stored (NOTIONAL_BAL, PY_BASIS_BAL), without the factor; a formula basis of 0 falls back on
// the current balance times the factor.
TEST(TranchePyBasis, CurrentNotionalAndFormulaBasesComeFromTheStoredVectors) {
  struct Case {
    int32_t trno;
    bool stored;
    double value;
    double expect; // at factor 0.5
    const char *why;
  } cases[] = {
      {1, true, 75.0, 75.0, "notional: the stored notional balance, no factor"},
      {1, false, 0.0, 0.0, "notional without a stored vector: nothing"},
      {2, true, 42.0, 42.0, "formula: the stored basis, no factor"},
      {2, true, 0.0, 100.0, "formula stored as 0: the current balance 200 times the factor"},
      {2, false, 0.0, 100.0, "formula without a stored vector: the current balance"},
  };
  for (const Case &c : cases) {
    BasisDeal d;
    // The fixture leaves this tranche's current balance at 0; 200 x 0.5 = 100 makes the fallback
    // visible.
    d.cur_bal[2] = 200.0;
    // The second entry is a marker: if any period but the first were read, 999 would show up in
    // the result.
    const double stored[2] = {c.value, 999.0};
    const int32_t kind = c.trno == 1 ? 8 : 45; // NOTIONAL_BAL, PY_BASIS_BAL
    if (c.stored) d.handle.ocmot_vkind[kind] = stored;
    EXPECT_DOUBLE_EQ(
        cmo_get_tranche_py_basis(&d.handle, &d.deal, &d.tranches[c.trno], 0, 0.5, 0), c.expect)
        << c.why;
    // The vector is local to this pass of the loop and goes away before the deal does, so the
    // handle must let go of it.
    d.handle.ocmot_vkind[kind] = nullptr;
  }
}

// Setting 0 follows the tranche's own kind, which is notional for tranche 1, so 0 and 1 agree
// here; 2 overrides it with the principal. The amount then follows the kind: 640 x 0.5 = 320.
TEST(TranchePyBasis, KindByBalanceSetting) {
  struct Case {
    int32_t use_bal;
    int32_t expect;
  } cases[] = {
      {0, CMO_PY_BASIS_NOTIONAL_BAL}, {1, CMO_PY_BASIS_NOTIONAL_BAL}, {2, CMO_PY_BASIS_PRINC_BAL}};
  for (const Case &c : cases) {
    BasisDeal d;
    d.handle.ocmo_py_basis_use_bal = c.use_bal;
    EXPECT_EQ(cmo_get_tranche_py_basis_type(&d.handle, &d.deal, &d.tranches[1], 0), c.expect)
        << c.use_bal;
  }
  BasisDeal d;
  d.handle.ocmo_py_basis_use_bal = 2;
  EXPECT_DOUBLE_EQ(cmo_get_tranche_py_basis(&d.handle, &d.deal, &d.tranches[1], 0, 0.5, 0), 320.0)
      << "current principal basis: the current balance times the factor";
}

TEST(TranchePyBasis, BadSettingsReport) {
  struct Case {
    void (*arrange)(BasisDeal &);
    bool orig;
    int32_t check;
    std::string message;
  } cases[] = {
      {[](BasisDeal &d) { d.handle.ocmo_py_basis_use_original_face = 3; }, true, 0,
       "Incorrect setting for ocmo_py_basis_use_original_face 3"},
      {[](BasisDeal &d) { d.handle.ocmo_py_basis_use_bal = 4; }, false, 0,
       "Incorrect setting for ocmo_py_basis_use_bal 4"},
      {[](BasisDeal &d) { d.handle.ocmo_py_basis_use_bal = 1; }, false, 1,
       "Setting ocmo_py_basis_use_bal=OCMO_PY_BASIS_USE_NOTIONAL_BAL requires (direct or indirect) "
       "setting of ocmo_select_ocmot_vectors[OCMOTV_notional_bal]=TRUE"},
      {[](BasisDeal &d) { d.tranches[1].t_py_basis_kind = 0; }, true, 0,
       "CMO_GET_TRANCHE_PY_BASIS: bad PY_BASIS type"},
  };
  for (const Case &c : cases) {
    BasisDeal d;
    // Starts from a valid setting that follows the tranche's own kind; the last case depends on
    // it, since a kind of 0 matters only when that kind is consulted. It comes before arrange so
    // that a case can replace it.
    d.handle.ocmo_py_basis_use_original_face = 1;
    c.arrange(d);
    // Has to be in place before the call, because the test looks at the message it catches and
    // ignores the returned amount.
    TakingTrap trap(&d.deal);
    // With the check argument at 1, a notional basis without a stored vector is an error; with 0
    // the same situation quietly yields 0, as the stored-vector test expects.
    cmo_get_tranche_py_basis(&d.handle, &d.deal, &d.tranches[1], c.orig ? 1 : 0, 1.0, c.check);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

// The fraction is face over basis, 200 / 800 = 0.25. A basis of 0 gives 1.0 instead of a division
// by zero.
TEST(FaceFraction, FaceOverTheOriginalBasis) {
  struct Case {
    double orig_face;
    double face;
    double expect;
    const char *why;
  } cases[] = {
      {800.0, 200.0, 0.25, "a quarter of the original face"},
      {0.0, 200.0, 1.0, "no basis: the whole tranche"},
  };
  for (const Case &c : cases) {
    BasisDeal d;
    d.orig_face[1] = c.orig_face;
    EXPECT_DOUBLE_EQ(cmo_face_to_frac_of_tranche(&d.deal, &d.tranches[1], c.face, 0), c.expect)
        << c.why;
  }
  BasisDeal d;
  // Differs from the handle's face of 800 so that the source shows in the result: 200 / 1000 =
  // 0.2, where the face would give 0.25.
  d.tranches[1].t_origbal = 1000.0;
  EXPECT_DOUBLE_EQ(cmo_face_to_frac_of_tranche(&d.deal, &d.tranches[1], 200.0, 1), 0.2)
      << "use_orig: the tranche's original balance";
}

} // namespace
