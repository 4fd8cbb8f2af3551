// The analysed tranche shown in the handle: which kinds point at which vectors (the utility
// block's basic vectors or the scenario's per-field vectors), which are blanked to the shared
// zero vector, the fixed vectors and the scalars handed back. The deal is the statistics block
// fixture: tranche 1 a bond, 2 a credit enhancement, 3 collateral in group 1.
#include <gtest/gtest.h>

#include <cstring>

#include "api/support/tranche_info.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "payment/interest/utilmb_fixture.h"
#include "support/taking_trap.h"

namespace {

// The position of a name in the null-terminated list is its kind code, the index into both
// ocmot_vkind and vect_level. An unknown name fails the test but still returns 0, so the caller
// carries on with a valid index.
int32_t code(const char *name) {
  for (int32_t k = 0; ocmotv_name_list[k]; ++k)
    if (std::strcmp(ocmotv_name_list[k], name) == 0) return k;
  ADD_FAILURE() << name;
  return 0;
}

// Adds the outputs of cm_itranche_info to the fixture. They start at -1 or null, values that the
// tests do not expect from a successful call, so an output that was never written stands out.
struct InfoDeal : UtilDeal {
  struct Out {
    double basis = -1, face = -1, actual = -1, netmoney = -1;
    int32_t days_accrued = -1, days_next = -1, explicit_basis = -1;
    const double *surplus = nullptr;
  } out;

  // Differs from the original balance of 1000, so a basis taken from the wrong one is noticed.
  InfoDeal() { tr_cur_bal[1] = 800.0; }

  // The block is built by make before the handle is filled, because the handle is to point at that
  // block's vectors. The block is returned so that a test can compare addresses with it. Calling
  // this again on the same deal analyses another tranche.
  const mb *expose(int32_t trno, double face = 0.0, double factor = 1.0) {
    const mb *m = make(trno);
    cm_itranche_info(&handle, trno, face, factor, &out.basis, &out.face, &out.days_accrued,
                     &out.days_next, &out.actual, &out.netmoney, &out.surplus,
                     &out.explicit_basis);
    return m;
  }
  // Tests compare this pointer with the one from field or from the block: the question is which
  // vector is shown, not what it holds.
  const double *shown(const char *kind) const { return handle.ocmot_vkind[code(kind)]; }
  const double *field(int32_t f) const { return deal.store.v_scen_dskiop[0]->scen_fld_vect[f]; }
};

// The same field number means different things by tranche: field 6 is the writedown of a bond, the
// gross servicing of collateral and the payout cap of a credit enhancement.
TEST(TrancheInfo, KindsPointAtTheirPathsVectors) {
  struct Case {
    int32_t trno;
    const char *kind;
    int32_t field; // -1..-4: the block's principal, interest, cash flow, balance
    const char *why;
  } cases[] = {
      {1, "PRINCIPAL", -1, "regular: basic principal"},
      {1, "BALANCE", -4, "regular: basic balance"},
      {1, "UNSCHEDPRINCIPAL", 12, "regular: field 12"},
      {1, "WRITEDOWN", 6, "regular: field 6 is the writedown"},
      {1, "PRINCSHORTPAIDBACK", 33, "regular: field 33"},
      {3, "COLLAT_SERV_GROSS", 6, "collateral: field 6 is the gross servicing"},
      {3, "COLLAT_CURBAL", 11, "collateral: field 11"},
      {3, "INTEREST", -2, "collateral: basic interest"},
      {2, "CREDIT_TOTAL_PAYOUT_CAP", 6, "credit: field 6 is the payout cap"},
      {2, "CASHFLOW", -3, "credit: basic cash flow"},
  };
  for (const Case &c : cases) {
    InfoDeal d;
    const mb *m = d.expose(c.trno);
    const double *want = c.field == -1   ? m->mb_vprincipal
                         : c.field == -2 ? m->mb_vinterest
                         : c.field == -3 ? m->mb_vcashflow
                         : c.field == -4 ? m->mb_vbalance
                                         : d.field(c.field);
    // Kinds that were not set are null too, so a null here would let a missing pointer pass as a
    // match.
    ASSERT_NE(want, nullptr) << c.why;
    EXPECT_EQ(d.shown(c.kind), want) << c.why;
  }
  // One field, a different kind per path, and the other path's kinds stay null.
  InfoDeal d;
  // Collateral first and then the bond on one deal: the second call must both set its own kind and
  // drop the one left by the first.
  d.expose(3);
  EXPECT_EQ(d.shown("WRITEDOWN"), nullptr);
  d.expose(1);
  EXPECT_EQ(d.shown("COLLAT_SERV_GROSS"), nullptr) << "the next call clears the earlier kinds";
  EXPECT_EQ(d.shown("WRITEDOWN"), d.field(6));
}

TEST(TrancheInfo, AKindNotSelectedStaysNull) {
  InfoDeal d;
  // Level 1 keeps the vector stored without handing it out, so the kind is null although field 12
  // has data.
  d.deal.store.vect_level[code("UNSCHEDPRINCIPAL")] = 1; // needed by the engine, not returned
  d.expose(1);
  EXPECT_EQ(d.shown("UNSCHEDPRINCIPAL"), nullptr);
  EXPECT_NE(d.field(12), nullptr) << "the data exist";
  EXPECT_EQ(d.shown("SCHEDPRINCIPAL"), d.field(4));
}

// A blanked kind points at the shared zero vector, so it can be read like any other, whereas a
// kind that was not selected is null. The first two rows differ in the loss switch alone and show
// both outcomes for field 16.
TEST(TrancheInfo, BlankingShowsTheZeroVector) {
  struct Case {
    int32_t trno;
    const char *kind;
    bool losses;         // the deal models collateral losses
    bool blanked;        // else the field's own vector
    int32_t field;
    const char *why;
  } cases[] = {
      {3, "COLLAT_LIQUIDATED", false, true, 16, "no losses: the zero vector, not null"},
      {3, "COLLAT_LIQUIDATED", true, false, 16, "losses: the field"},
      {3, "COLLAT_CFREINV", true, true, 29, "group 1 takes no part in reinvestment"},
      {3, "COLLAT_GROSSMARGIN", true, true, 19, "no gross-margin reporting"},
      {1, "ACCUM_DEFERCLAIM_DUE", false, true, 34, "no deferred claims"},
      {2, "CREDIT_ACCUM_DEFERCLAIM", false, true, 8, "no claim buckets"},
  };
  for (const Case &c : cases) {
    InfoDeal d;
    d.deal.store.with_losses = c.losses ? 1 : 0;
    d.expose(c.trno);
    // In a blanked row the field number is not used; it just records which vector would be shown
    // otherwise.
    EXPECT_EQ(d.shown(c.kind), c.blanked ? cZEROVECT : d.field(c.field)) << c.why;
  }
}

TEST(TrancheInfo, CouponCapRateOnlyWithACouponCap) {
  for (const bool cpcap : {false, true}) {
    InfoDeal d;
    d.tranches[1].t_has_cpcap = cpcap ? 1 : 0;
    d.expose(1);
    // Without a cap this kind is null and not the zero vector, unlike the blanked kinds above.
    EXPECT_EQ(d.shown("COUPONCAPRATE"), cpcap ? d.field(92) : nullptr) << cpcap;
  }
}

// Each row after the first turns on one blanking rule. Propagate value 1 in the last two rows
// blanks nothing by itself, so their effect comes from the interest or payback setting alone.
TEST(TrancheInfo, ClassSettingsBlankTheirKinds) {
  struct Case {
    uint8_t propagate, earn_int, payback;
    bool sched_blanked, accum_blanked, payback_blanked;
  } cases[] = {
      {0, 0, 0, false, false, false},
      {2, 0, 0, true, false, false}, // PROPAGATE_SCHED_UNSCHED FALSE
      {1, 3, 0, false, true, false}, // SHORTFALL_EARN_INT NO_ACCUM for COUPONCAP
      {1, 0, 2, false, false, true}, // SHORTFALL_PAYBACK FALSE for COUPONCAP
  };
  for (const Case &c : cases) {
    InfoDeal d;
    cmo_class cls;
    cls.class_propagate_sched_unsched = c.propagate;
    cls.class_shortfalls_earn_int[CMO_SHORTFALL_COUPONCAP] = c.earn_int;
    cls.class_shortfalls_payback[CMO_SHORTFALL_COUPONCAP] = c.payback;
    block &b = d.add_block(d.tranches[1], 1000, 1000);
    // The rules are read from the class of the tranche's block, so the block has to be linked
    // before expose is called.
    b.blk_classp = &cls;
    d.expose(1);
    auto is_zero = [&](const char *k) { return d.shown(k) == cZEROVECT; };
    EXPECT_EQ(is_zero("SCHEDPRINCIPAL"), c.sched_blanked);
    EXPECT_EQ(is_zero("UNSCHEDPRINCIPAL"), c.sched_blanked);
    EXPECT_EQ(is_zero("ACCUMCPCAPSHORT"), c.accum_blanked);
    // The payback setting blanks two kinds, the shortfall and its payback, but leaves the
    // accumulated shortfall to the interest setting.
    EXPECT_EQ(is_zero("COUPONCAPSHORT"), c.payback_blanked);
    EXPECT_EQ(is_zero("PAYBACKCPCAPSHORT"), c.payback_blanked);
    // The fixed scheduled-principal slot follows the blanked kind.
    EXPECT_EQ(d.handle.ocmot_vschedprincipal, c.sched_blanked ? cZEROVECT : d.field(4));
    // A closing-schedule case exempts the tranche from the class rules.
    d.deal.closing_sched_case = 1;
    d.expose(1);
    EXPECT_EQ(d.shown("SCHEDPRINCIPAL"), d.field(4));
    // cls is destroyed before d, so the tranche drops its blocks while the class they point to
    // still exists.
    d.tranches[1].t_blocks = nullptr;
  }
}

// Tranche 2 is turned from a credit enhancement into an expense by swapping its kind and its
// record. A reference tranche number below 1 means there is none, and the balance is blanked; with
// 1 the block's own balance is shown.
TEST(TrancheInfo, ExpenseWithoutReferenceTrancheBlanksItsBalance) {
  for (const int32_t ref : {0, 1}) {
    InfoDeal d;
    cmo_expense e;
    e.exp_ref_trancheno = ref;
    d.tranches[2].t_credp = nullptr;
    d.tranches[2].t_kind = CMO_TK_EXPENSE;
    d.tranches[2].t_expp = &e;
    const mb *m = d.expose(2);
    EXPECT_EQ(d.shown("BALANCE"), ref < 1 ? cZEROVECT : m->mb_vbalance) << ref;
    EXPECT_EQ(d.shown("EXPENSE_CURPAID"), m->mb_vinterest);
    EXPECT_EQ(d.shown("EXPENSE_CURDUE"), d.field(6));
    // The expense is a local that goes away before the deal, so the pointer to it is taken back
    // here.
    d.tranches[2].t_expp = nullptr;
  }
}

// These slots of the handle are separate from the table of kinds and must agree with it. For this
// bond the excess slot is the zero vector, while the status slot stays null.
TEST(TrancheInfo, FixedVectorsAndPayDates) {
  InfoDeal d;
  const mb *m = d.expose(1);
  const OCMO &h = d.handle;
  EXPECT_EQ(h.ocmot_vprincipal, m->mb_vprincipal);
  EXPECT_EQ(h.ocmot_vinterest, m->mb_vinterest);
  EXPECT_EQ(h.ocmot_vcashflow, m->mb_vcashflow);
  EXPECT_EQ(h.ocmot_vbalance, m->mb_vbalance);
  EXPECT_EQ(h.ocmot_vunschedprincipal, d.field(12));
  EXPECT_EQ(h.ocmot_vwritedown, d.field(6));
  EXPECT_EQ(h.ocmot_vwritedownaccum, d.field(18));
  EXPECT_EQ(h.ocmot_vprepaypenalty, d.field(10));
  EXPECT_EQ(h.ocmot_vexcessdefint, cZEROVECT);
  EXPECT_EQ(h.ocmot_vtaxpv, d.field(85));
  EXPECT_EQ(h.ocmot_vpaydates, d.deal.stats.stats_vpaydates.data());
  EXPECT_EQ(h.ocmot_vstl_status, nullptr);
  // The out-pointer and the SURPLUS kind must agree; both show the zero vector in this deal.
  EXPECT_EQ(d.out.surplus, cZEROVECT);
  EXPECT_EQ(d.shown("SURPLUS"), cZEROVECT);
  EXPECT_EQ(d.deal.stats.stats_trno, 1);
  // The kept per-field vector shows the position's records (field 12 of every period).
  for (int32_t k = 1; k <= 4; ++k)
    EXPECT_DOUBLE_EQ(h.ocmot_vunschedprincipal[k], UtilDeal::kUnsched) << k;
}

TEST(TrancheInfo, WithoutAScenarioRecordEveryStoredKindIsZero) {
  InfoDeal d;
  // The block is made while the scenario still has its record; only the display call runs without
  // it.
  const mb *m = d.make(1);
  // Only the count is lowered. The record stays in its slot, and the count is put back at the end
  // to match it.
  d.deal.store.n_scen_dskiop = 0; // the current scenario has no record
  double basis, face, actual, net;
  int32_t days, next, flag;
  const double *surplus;
  cm_itranche_info(&d.handle, 1, 0.0, 1.0, &basis, &face, &days, &next, &actual, &net, &surplus,
                   &flag);
  // Kinds kept per field fall back to the zero vector, while the principal comes from the block
  // and is still shown.
  for (const char *k : {"SCHEDPRINCIPAL", "UNSCHEDPRINCIPAL", "WRITEDOWN", "COUPON"})
    EXPECT_EQ(d.shown(k), cZEROVECT) << k;
  EXPECT_EQ(d.shown("PRINCIPAL"), m->mb_vprincipal);
  EXPECT_EQ(d.handle.ocmot_vwritedown, cZEROVECT);
  d.deal.store.n_scen_dskiop = 1;
}

// A CAB basis wins over the current balance and sets the flag: 250 times 0.5 gives 125. Without
// one, 800 times 0.5 gives 400 and the flag is 0. The face is the caller's only when it is
// positive; 0 and -5 both fall back to the original balance.
TEST(TrancheInfo, BasisFaceDaysAndFactors) {
  struct Case {
    double cab, factor, face_given;
    double basis, face;
    int32_t explicit_basis;
    const char *why;
  } cases[] = {
      {250.0, 0.5, 0.0, 125.0, UtilDeal::kOrigBal, 1, "CAB basis times the factor"},
      {0.0, 0.5, 0.0, 400.0, UtilDeal::kOrigBal, 0, "current balance 800 times the factor"},
      {0.0, 1.0, 300.0, 800.0, 300.0, 0, "a face given is the face"},
      {0.0, 1.0, -5.0, 800.0, UtilDeal::kOrigBal, 0, "a negative face: the tranche's own"},
  };
  for (const Case &c : cases) {
    InfoDeal d;
    d.tranches[1].t_cab_basis = c.cab;
    d.tranches[1].t_days_accrued = 17;
    d.tranches[1].t_days_to_next_pay = 13;
    // Differs from the current balance of 800, so an actual factor of 0.75 can only come from this
    // field. Neither this factor nor the net money one is scaled by the factor passed in: rows
    // with 0.5 and 1.0 expect the same results.
    d.tranches[1].t_bal = 750.0; // actual factor: 750 over the original 1000
    d.tranches[1].t_settle_factor = 0.8;
    d.expose(1, c.face_given, c.factor);
    EXPECT_DOUBLE_EQ(d.out.basis, c.basis) << c.why;
    EXPECT_DOUBLE_EQ(d.out.face, c.face) << c.why;
    EXPECT_EQ(d.out.explicit_basis, c.explicit_basis) << c.why;
    EXPECT_EQ(d.out.days_accrued, 17) << c.why;
    EXPECT_EQ(d.out.days_next, 13) << c.why;
    EXPECT_DOUBLE_EQ(d.out.actual, 0.75) << c.why;
    EXPECT_DOUBLE_EQ(d.out.netmoney, 0.8) << c.why;
  }
}

// Tranche 1 is prepared as usual, so the number 9 is the only thing wrong with the call. The
// outputs must keep their start values, which shows that the number is checked before anything is
// handed back.
TEST(TrancheInfo, BadTrancheNumberHandsBackNothing) {
  InfoDeal d;
  d.make(1);
  TakingTrap trap(&d.deal);
  double basis = -1, face = -1, actual = -1, net = -1;
  int32_t days = -1, next = -1, flag = -1;
  const double *surplus = nullptr;
  cm_itranche_info(&d.handle, 9, 0.0, 1.0, &basis, &face, &days, &next, &actual, &net, &surplus,
                   &flag);
  EXPECT_TRUE(trap.took("Bad tranche# 9"));
  EXPECT_EQ(basis, -1);
  EXPECT_EQ(surplus, nullptr);
}

} // namespace
