// RESERVE and COLLARS through the dispatcher: the skipped reserve layout, the three COLLARS
// forms with their units, the collar switch of update files and the refusals.
#include "parser/records/reserve_records.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/runstate/loan_work.h"
#include "parser/records/records_fixture.h"

namespace {

// Tranches A and B.
struct CollarDeal : RecordDeal {
  // One group and two tranches, added in this order because a() and b() find them by position. The
  // level decides how an unknown tranche name is treated: at 10 it is refused, at the default 0
  // its numbers are read and dropped.
  explicit CollarDeal(int32_t level = 0) : RecordDeal(level) {
    add_group(0);
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
  }
  // Tranche numbers count from 1 but the array from 0, so number 1, named A, is at index 0.
  tranche &a() { return tranches[0]; }
  tranche &b() { return tranches[1]; }
};

// The four values are two pairs: c0 and c1 are the PSA band, c2 and c3 the band in the alternative
// unit, and unit names that second one. For "PSA 100 300 CPR 6 18" they are 100, 300, 6, 18 with
// CMO_PRP_CPR.
void expect_collars(const tranche &t, double c0, double c1, double c2, double c3, int8_t unit,
                    const char *why) {
  EXPECT_EQ(t.t_collars[0], c0) << why;
  EXPECT_EQ(t.t_collars[1], c1) << why;
  EXPECT_EQ(t.t_collars[2], c2) << why;
  EXPECT_EQ(t.t_collars[3], c3) << why;
  EXPECT_EQ(t.t_collar_speed_type, unit) << why;
}

} // namespace

TEST(ReserveRecords, ReserveSkipsItsEightRecords) {
  CollarDeal d;
  // The eight records after RESERVE belong to it, even when they look like records.
  std::string text = "RESERVE\n";
  // If read as a record, such a line would ask for every band and store 8888888.0. Skipping one
  // line too many would swallow the AS_OF record instead, and its 9999999.0 and CPR would be
  // absent.
  for (int i = 0; i < 8; ++i) text += "COLLARS WANTED\n";
  ASSERT_EQ(d.dispatch(text + "COLLARS AS_OF 20200101 CPR\n"), 0) << d.msg();
  expect_collars(d.a(), 9999999.0, 9999999.0, 9999999.0, 9999999.0, CMO_PRP_CPR,
                 "only the record after the reserve layout is read");
  CollarDeal end;
  // Only two of the eight lines are there; reaching the end of the text inside the layout is not
  // an error.
  ASSERT_EQ(end.dispatch("RESERVE\n1\n2\n"), 0) << "a reserve layout cut short ends the input";
}

TEST(ReserveRecords, CollarForms) {
  // The a values, with the PSA pair first, and a_unit are read back from tranche A, while as_of is
  // a value of the deal and stays 0 when no AS_OF record was given.
  struct Case {
    const char *text;
    double a[4];
    int8_t a_unit;
    int32_t as_of;
    const char *reason;
  };
  // The last case gives its pairs in the order CPR, PSA, CPR. The PSA pair still goes to the first
  // two slots, and 6 18, the first CPR pair, keeps the other two against 7 19.
  const Case cases[] = {
      {"COLLARS WANTED\n", {8888888.0, 8888888.0, 8888888.0, 8888888.0}, CMO_PRP_PSA, 0,
       "every band asked for, in PSA"},
      {"COLLARS AS_OF 20200101 PSA CPR\n", {9999999.0, 9999999.0, 9999999.0, 9999999.0},
       CMO_PRP_CPR, 20200101, "leading PSA passed over; CPR the alternative unit"},
      {"COLLARS AS_OF 20200101\n", {9999999.0, 9999999.0, 9999999.0, 9999999.0}, CMO_PRP_PSA,
       20200101, "no unit: PSA"},
      {"COLLARS AS_OF 20200101 CPR\nCOLLARS A PSA 100 300 CPR 6 18\n", {100.0, 300.0, 6.0, 18.0},
       CMO_PRP_CPR, 20200101, "both bands of A in its alternative unit"},
      {"COLLARS A 90 250\n", {90.0, 250.0, 0.0, 0.0}, CMO_PRP_PSA, 0, "the first unit is PSA"},
      {"COLLARS AS_OF 1 CPR\nCOLLARS A CPR 6 18 PSA 100 300 CPR 7 19\n", {100.0, 300.0, 6.0, 18.0},
       CMO_PRP_CPR, 1, "a further alternative pair is read and dropped"},
  };
  for (const Case &c : cases) {
    // A new deal for each case, because an AS_OF record leaves its date and alternative unit on
    // the deal. Carried over, the date 20200101 of the fourth case would break the 0 expected by
    // the fifth.
    CollarDeal d;
    ASSERT_EQ(d.dispatch(c.text), 0) << c.reason << ": " << d.msg();
    expect_collars(d.a(), c.a[0], c.a[1], c.a[2], c.a[3], c.a_unit, c.reason);
    EXPECT_EQ(d.deal.sect.cmo_collars_as_of, c.as_of) << c.reason;
  }
}

TEST(ReserveRecords, CollarsSwitchedOffInUpdateFiles) {
  // The same record is dispatched twice to the same deal and only the switch changes in between,
  // so the step from 0.0 to 90.0 can come from nothing else. With the switch on, the record is
  // passed over without an error.
  CollarDeal d;
  d.deal.sect.cmo_collars_off = 1;
  ASSERT_EQ(d.dispatch("COLLARS A 90 250\n", CMO_PARSE_UPDATE_FILE), 0) << d.msg();
  EXPECT_EQ(d.a().t_collars[0], 0.0) << "the deal switches collars off";
  d.deal.sect.cmo_collars_off = 0;
  ASSERT_EQ(d.dispatch("COLLARS A 90 250\n", CMO_PARSE_UPDATE_FILE), 0) << d.msg();
  EXPECT_EQ(d.a().t_collars[0], 90.0);
}

TEST(ReserveRecords, CollarRefusals) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
  };
  // The first case needs level 10, since a lower level accepts the name. In the other two the
  // AS_OF record makes CPR the alternative unit: a tranche that then gives SMM does not match it,
  // and one that gives only a PSA pair leaves it unfilled.
  const Case cases[] = {
      {"COLLARS ZZ 90 250\n", 10, "Not a tranche name ZZ in COLLARS record"},
      {"COLLARS AS_OF 1 CPR\nCOLLARS A PSA 1 2 SMM 3 4\n", 0,
       "Mismatched alternative prepayment speed models in COLLARS record"},
      {"COLLARS AS_OF 1 CPR\nCOLLARS A PSA 1 2\n", 0,
       "Alternative collars type specified in COLLARS record not provided for tranche"},
  };
  for (const Case &c : cases) {
    CollarDeal d(c.level);
    expect_refused(d, [&] { return d.dispatch(c.text); }, c.message, c.text);
  }
  // Below level 10 the unknown tranche's numbers are read and stored nowhere.
  CollarDeal d;
  ASSERT_EQ(d.dispatch("COLLARS ZZ 90 250\n"), 0) << d.msg();
  // Four zeros and PSA are the state of a tranche that no COLLARS record has touched.
  expect_collars(d.a(), 0.0, 0.0, 0.0, 0.0, CMO_PRP_PSA, "an unknown tranche stores nothing");
}
