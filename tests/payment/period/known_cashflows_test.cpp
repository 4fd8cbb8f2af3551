// The action and state halves of a tranche period record by kind of tranche, and the posting
// of known periods: markers and the store checks.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "deal/items/blocks.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/period/known_cashflows.h"
#include "payment/period/period_fixture.h"
#include "support/taking_trap.h"

namespace {

// The fields of each half, written out field by field as the store's field table lists them.
const std::set<int> kCollatAction = {
    0,  1,  2,  4,  5,  6,  7,  8,  10, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
    49, 51, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 64, 65, 66, 67, 68, 69, 70, 72, 73,
    74, 75, 76, 78, 79, 80, 81, 82, 83, 84, 93};
// No field is in both of a kind's halves, and some are in neither, such as 32 and 71 for
// collateral; those must stay untouched in either mode.
const std::set<int> kCollatState = {3, 9, 11, 13, 14, 28, 50, 52, 63, 77, 85};
const std::set<int> kRegularAction = {0,  1,  2,  4,  5,  6,  7,  8,  10, 12, 13, 14, 16, 17,
                                      19, 20, 21, 22, 23, 24, 25, 27, 28, 30, 32, 33, 37, 38,
                                      88, 89, 90, 92, 93};
const std::set<int> kRegularState = {3, 9, 11, 15, 18, 26, 29, 31, 34, 35, 85, 86, 87};
// The same field number can fall in different halves by kind: 6 is an action field here but a
// state field of a credit tranche.
const std::set<int> kExpenseAction = {1, 6, 93};
const std::set<int> kExpenseState = {3, 4};
const std::set<int> kCreditAction = {0, 1, 2, 4, 7, 12, 13, 16, 18, 19, 20, 37, 38, 93};
const std::set<int> kCreditState = {3, 6, 8, 9, 11, 14, 17};

enum class Kind { collateral, regular, expense, credit, symvar };

// One call of cm_cpy_action_cfs and the fields it may change; every other field must keep its old
// value.
struct CopyCase {
  // Only picks which item pointers the test hangs on the tranche; the code under test sees t_kind.
  Kind kind;
  int8_t t_kind;
  // 0 takes the action half, any other value the state half.
  int32_t mode;
  // A null source sets the half's fields to 0 instead of copying them.
  bool null_src;
  const std::set<int> *fields; // the fields that change; nullptr: none
  const char *why;
};

} // namespace

// Runs each case over a whole record and checks all CMO_DSKIO_NFLDS fields, so a field wrongly
// added to a half fails just as a missing one does.
TEST(KnownCashflows, CopiesTheHalfOfTheTranchesKind) {
  cmo_expense expense;
  cmo_credit credit;
  const CopyCase cases[] = {
      {Kind::collateral, CMO_TK_COLLATERAL, 0, false, &kCollatAction, "COLLAT action fields"},
      {Kind::collateral, CMO_TK_COLLAT_IO, 1, false, &kCollatState,
       "COLLAT_IO state: forbearance accumulation 63 travels with the balances"},
      {Kind::collateral, CMO_TK_XRS_GROUP, 0, true, &kCollatAction, "kind 14 cleared"},
      {Kind::regular, CMO_TK_ORDINARY, 0, false, &kRegularAction, "regular action fields"},
      {Kind::regular, CMO_TK_EXCHANGE, 2, false, &kRegularState, "any mode but 0 is the state"},
      {Kind::expense, CMO_TK_EXPENSE, 1, true, &kExpenseState, "expense state cleared: 3 and 4"},
      {Kind::expense, CMO_TK_EXPENSE, 0, false, &kExpenseAction, "expense action fields"},
      {Kind::credit, CMO_TK_CREDIT, 0, false, &kCreditAction, "credit action fields"},
      {Kind::credit, CMO_TK_CREDIT, 1, false, &kCreditState, "credit state fields"},
      {Kind::symvar, CMO_TK_SYMVAR, 0, false, nullptr, "kind 8 is never touched"},
      {Kind::symvar, CMO_TK_SYMVAR, 1, true, nullptr, "not even cleared"},
  };
  for (const CopyCase &c : cases) {
    tranche t;
    t.t_kind = c.t_kind;
    if (c.kind == Kind::expense) t.t_expp = &expense;
    if (c.kind == Kind::credit) {
      t.t_credp = &credit;
      t.t_expp = &expense; // a credit tranche takes the credit row whatever else it names
    }
    double dst[CMO_DSKIO_NFLDS], src[CMO_DSKIO_NFLDS];
    // The two fills never meet and neither holds 0, so kept, copied and cleared fields can be told
    // apart: field 3 starts as 1003 in dst and -4 in src.
    for (int f = 0; f < CMO_DSKIO_NFLDS; ++f) {
      dst[f] = 1000.0 + f;
      src[f] = -1.0 - f;
    }
    cm_cpy_action_cfs(nullptr, &t, dst, c.null_src ? nullptr : src, c.mode);
    for (int f = 0; f < CMO_DSKIO_NFLDS; ++f) {
      const bool changes = c.fields && c.fields->count(f);
      // For field 3 this gives -4 when copied, 0 when cleared and 1003 when the case leaves it
      // alone. Whole numbers this small are exact in a double, so EXPECT_EQ needs no tolerance.
      const double want = !changes ? 1000.0 + f : c.null_src ? 0.0 : -1.0 - f;
      EXPECT_EQ(dst[f], want) << c.why << ", field " << f;
    }
  }
}

// Posts one hand-filled record per case and reads back the tranche's three period markers.
TEST(KnownCashflows, PostingKeepsThePeriodMarkers) {
  struct Case {
    double principal, interest, balance;
    bool last_period;
    int32_t first_prin, last_prin, last_int; // offsets from the posted period; -1: unset (0)
    const char *why;
  };
  const Case cases[] = {
      {100.0, 50.0, 900.0, false, 0, 1, -1, "balance left: the next period is the last"},
      {100.0, 50.0, 0.0, false, 0, 0, -1, "paid down in the period"},
      {4e-5, 50.0, 0.0, false, -1, -1, 0, "principal below 5e-05: only the interest marker"},
      {100.0, 0.0, 900.0, true, 0, 0, -1, "the end period keeps its own principal marker"},
  };
  for (const Case &c : cases) {
    // A fresh deal for each case, so markers set by one posting cannot carry into the next.
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    trp a = d.tranche_no(1);
    ASSERT_NE(a, nullptr);
    const int32_t per = d.deal->clock.startper;
    d.deal->curper = per;
    // Ten further periods leave room for a last-principal marker at per + 1; with the end at per,
    // the same 900 balance must leave the marker on per.
    d.deal->clock.endper = c.last_period ? per : per + 10;
    double *rec = d.deal->store.dskio_rec;
    // Clears what the record held before, so the posting sees only the four fields set below.
    std::fill(rec, rec + CMO_DSKIO_NFLDS, 0.0);
    rec[0] = c.principal;
    rec[1] = c.interest;
    rec[2] = c.principal + c.interest;
    rec[3] = c.balance;
    cm_init_known_tr_cfs_per(d.deal, a, 0, 0);
    const cm_tranche_period_marks &m = cm_tranche_marks(d.deal, a);
    // Turns a case's offset into an absolute period: 1 becomes per + 1, while -1 becomes 0, the
    // unset marker.
    auto at = [&](int32_t offset) { return offset < 0 ? 0 : per + offset; };
    EXPECT_EQ(m.first_prin_per, at(c.first_prin)) << c.why;
    EXPECT_EQ(m.last_prin_per, at(c.last_prin)) << c.why;
    EXPECT_EQ(m.last_int_per, at(c.last_int)) << c.why;
  }
}

TEST(KnownCashflows, PostingRefusesAPeriodOutsideTheStore) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  trp a = d.tranche_no(1);
  struct Case {
    int32_t period;
    bool drop_store;
    const char *message;
  };
  // The cases share one deal and the emptied store is never refilled, so the case that drops it
  // has to come last.
  const Case cases[] = {
      {-1, false, "CM_INIT_KNOWN_TR_CFS_PER: Illegal CURPER (-1)"},
      {5000, false, "CM_INIT_KNOWN_TR_CFS_PER: Illegal CURPER (5000)"},
      {1, true, "CM_INIT_KNOWN_TR_CFS_PER: No DSKIOFMT structures allocated"},
  };
  for (const Case &c : cases) {
    if (c.drop_store) d.deal->store.v_scen_dskiop.clear();
    // A new trap for each case, set before the call, so a message caught earlier cannot satisfy a
    // later check.
    TakingTrap trap(d.deal);
    d.deal->curper = c.period;
    cm_init_known_tr_cfs_per(d.deal, a, 0, 0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}
