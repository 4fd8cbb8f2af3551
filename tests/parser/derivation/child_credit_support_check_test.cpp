// The check of credit support that a top deal's tranches take from tranches of a child deal: a
// top deal TOP with a master-trust child SERIES, built by hand and linked through the child-deal
// reference of the tranches' CREDIT_SUPPORT_FROM_CHILD_DEAL. Each case sets up what the two
// sides declare and expects the level-12 reports it makes, in order.
#include "parser/derivation/child_credit_support_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/exchanges.h"
#include "support/taking_trap.h"

namespace {

void set_name(cmo_itemname &field, const char *name) {
  std::strncpy(field.text, name, sizeof field.text - 1);
}

// A deal's tranches, numbered from 1 in the order added; the deal's list is cleared at the end.
struct Tranches {
  cmo &deal;
  std::deque<tranche> list;
  explicit Tranches(cmo &d) : deal(d) {}
  ~Tranches() {
    for (tranche &t : list) {
      t.t_csi_dealname = nullptr;
      t.t_cs_childref = nullptr;
      t.t_cs_childref_trname = nullptr;
      t.t_next = nullptr;
    }
    deal.items.cmo_trp_list = nullptr;
  }
  Tranches(const Tranches &) = delete;
  Tranches &operator=(const Tranches &) = delete;
  tranche &add(const char *name, int8_t kind = CMO_TK_ORDINARY) {
    tranche &t = list.emplace_back();
    set_name(t.t_name, name);
    t.t_kind = kind;
    t.t_trno = static_cast<int16_t>(list.size());
    if (list.size() > 1) list[list.size() - 2].t_next = &t;
    deal.items.cmo_trp_list = &list.front();
    return t;
  }
};

// TOP with tranche A1 taking its credit support from SERIES's tranche "S1" (by name), SERIES a
// master-trust deal whose S1 says it corresponds to TOP's A1.
struct MasterTrust {
  ReaderDeal top{CMO_ERRCHK_EXTENDED};
  TestDeal series{"SERIES"};
  Tranches top_tranches{top.deal}, series_tranches{series.deal};
  cmo_dealref ref;
  char top_name[4] = "TOP";
  char s1_name[3] = "S1";
  std::vector<cmo_exchange> exchanges;
  std::vector<cmo_exchange *> vexchanges;
  tranche *a1, *s1;

  MasterTrust() {
    top.deal.deal_name = "TOP";
    series.deal.errp = top.deal.errp; // a child reports through its tree's error record
    series.deal.hdr.master_trust = 1;
    ref.dr_name = "SERIES";
    ref.dr_child = &series.deal;
    a1 = &top_tranches.add("A1");
    a1->t_cs_childref = &ref;
    a1->t_cs_childref_trname = s1_name;
    s1 = &series_tranches.add("S1");
    s1->t_csi_dealname = top_name;
    set_name(s1->t_csi_trname, "A1");
  }
  ~MasterTrust() { top.deal.pseudo.cmo_vexchanges = nullptr; }
  MasterTrust(const MasterTrust &) = delete;
  MasterTrust &operator=(const MasterTrust &) = delete;

  // An exchange of TOP: the original tranche given (right-hand) for the exchange tranche
  // received (left-hand), by number.
  void exchange(std::vector<int32_t> originals, std::vector<int32_t> received) {
    cmo_exchange &x = exchanges.emplace_back();
    x.xd_vright = std::move(originals);
    x.xd_vleft = std::move(received);
  }
  std::vector<std::string> check() {
    vexchanges.clear();
    for (cmo_exchange &x : exchanges) vexchanges.push_back(&x);
    vexchanges.push_back(nullptr);
    top.deal.pseudo.cmo_vexchanges = vexchanges.data();
    TakingTrap trap(&top.deal, true);
    cm_validate_credit_support_from_child(&top.deal);
    return trap.messages;
  }
};

const char kOnClass[] =
    "In deal, TOP, class A1: classes can't have CREDIT_SUPPORT_FROM_CHILD_DEAL applied to it";
const char kClassAsCsi[] = "In backing deal, SERIES, class S1: classes can't be assigned as a "
                           "CORRESPONDING_SERIES_ISSUANCE_TRANCHE";
const char kNoCsi[] =
    "Tranche A1 in deal TOP has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche S1 in underlying deal "
    "SERIES, but that tranche does not have a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement";
const char kOtherDeal[] =
    "Tranche A1 in deal TOP has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche S1 in underlying deal "
    "SERIES, but that tranche has a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement to a "
    "different deal (OTHER)";
const char kOtherTranche[] =
    "Tranche A1 in TOP has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche S1 in underlying deal "
    "SERIES, but that tranche has a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement to a "
    "different tranche (A1X)";

} // namespace

// The five findings, alone and together; a child that is no master trust may leave the
// statement out, and every finding lets the walk go on to the next.
TEST(CreditSupportFromChild, TheFiveFindings) {
  char other[] = "OTHER";
  struct Case {
    const char *why;
    void (*set)(MasterTrust &m, char *other);
    std::vector<const char *> expected;
  } cases[] = {
      {"both sides agree", [](MasterTrust &, char *) {}, {}},
      {"the top tranche is a class", [](MasterTrust &m, char *) { m.a1->t_kind = CMO_TK_CLASS; },
       {kOnClass}},
      {"the child tranche is a class", [](MasterTrust &m, char *) { m.s1->t_kind = CMO_TK_CLASS; },
       {kClassAsCsi}},
      {"no statement in a master trust",
       [](MasterTrust &m, char *) { m.s1->t_csi_dealname = nullptr; }, {kNoCsi}},
      {"no statement in a child that is no master trust",
       [](MasterTrust &m, char *) {
         m.s1->t_csi_dealname = nullptr;
         m.series.deal.hdr.master_trust = 0;
       },
       {}},
      {"a statement to another deal",
       [](MasterTrust &m, char *o) { m.s1->t_csi_dealname = o; }, {kOtherDeal}},
      {"a statement to another tranche",
       [](MasterTrust &m, char *) { set_name(m.s1->t_csi_trname, "A1X"); }, {kOtherTranche}},
      {"every finding at once, in order",
       [](MasterTrust &m, char *o) {
         m.a1->t_kind = CMO_TK_CLASS;
         m.s1->t_kind = CMO_TK_CLASS;
         m.s1->t_csi_dealname = o;
         set_name(m.s1->t_csi_trname, "A1X");
       },
       {kOnClass, kClassAsCsi, kOtherDeal, kOtherTranche}},
      {"the class findings go on to the missing statement",
       [](MasterTrust &m, char *) {
         m.a1->t_kind = CMO_TK_CLASS;
         m.s1->t_csi_dealname = nullptr;
       },
       {kOnClass, kNoCsi}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    MasterTrust m;
    c.set(m, other);
    const std::vector<std::string> got = m.check();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.expected[i]) << i;
  }
}

// A1 names the child's A1X while one exchange of TOP trades A1 one for one for A1X: accepted
// only for an EXCHANGE tranche, and only for an exchange of exactly one tranche a side with the
// names the right way round.
TEST(CreditSupportFromChild, TheOneForOneExchangeException) {
  struct Case {
    const char *why;
    int8_t kind;
    std::vector<int32_t> originals, received; // 1 A1, 2 A1X, 3 B
    bool accepted;
  } cases[] = {
      {"EXCHANGE tranche, A1 for A1X", CMO_TK_EXCHANGE, {1}, {2}, true},
      {"an ordinary tranche", CMO_TK_ORDINARY, {1}, {2}, false},
      {"the sides the other way round", CMO_TK_EXCHANGE, {2}, {1}, false},
      {"two originals", CMO_TK_EXCHANGE, {1, 3}, {2}, false},
      {"two received", CMO_TK_EXCHANGE, {1}, {2, 3}, false},
      {"another tranche received", CMO_TK_EXCHANGE, {1}, {3}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    MasterTrust m;
    m.a1->t_kind = c.kind;
    m.top_tranches.add("A1X");
    m.top_tranches.add("B");
    set_name(m.s1->t_csi_trname, "A1X");
    m.exchange({3}, {3}); // an exchange of other tranches before the one that matters
    m.exchange(c.originals, c.received);
    const std::vector<std::string> got = m.check();
    if (c.accepted) {
      EXPECT_TRUE(got.empty()) << got.front();
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], kOtherTranche);
    }
  }
}

// Nothing is checked for NO_CHECK, for a reference whose child was not parsed, for a deal that is
// itself a child (it has a parent), nor below check level 12; a child tranche the declared name
// does not find is left to the credit-support calculation.
TEST(CreditSupportFromChild, WhatIsNeverChecked) {
  TestDeal parent{"PARENT"};
  struct Case {
    const char *why;
    void (*set)(MasterTrust &m, cmo *parent);
  } cases[] = {
      {"NO_CHECK", [](MasterTrust &m, cmo *) { m.a1->t_cs_child_no_check = 1; }},
      {"child not parsed", [](MasterTrust &m, cmo *) { m.ref.dr_child = nullptr; }},
      {"a deal with a main parent", [](MasterTrust &m, cmo *p) { m.top.deal.parent = p; }},
      {"check level 10", [](MasterTrust &m, cmo *) { m.top.err()->errchk_level = 10; }},
      {"no child tranche of that name",
       [](MasterTrust &m, cmo *) { set_name(m.s1->t_name, "S9"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    MasterTrust m;
    m.a1->t_kind = CMO_TK_CLASS;   // every finding there is to make
    m.s1->t_kind = CMO_TK_CLASS;
    m.s1->t_csi_dealname = nullptr;
    c.set(m, &parent.deal);
    EXPECT_TRUE(m.check().empty());
    m.top.deal.parent = nullptr;
  }
}

// A known child tranche number picks the child tranche instead of the name; a number the child
// does not have fails through the tranche look-up.
TEST(CreditSupportFromChild, TheChildTrancheByNumber) {
  {
    MasterTrust m;
    m.series_tranches.add("S2").t_kind = CMO_TK_CLASS;
    m.a1->t_cs_src_trancheno = 2;
    const std::vector<std::string> got = m.check();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "In backing deal, SERIES, class S2: classes can't be assigned as a "
                      "CORRESPONDING_SERIES_ISSUANCE_TRANCHE");
  }
  MasterTrust m;
  m.a1->t_cs_src_trancheno = 7;
  EXPECT_NE(m.top.land([&] { m.check(); }), 0);
  EXPECT_NE(m.top.msg().find("trno not found"), std::string::npos) << m.top.msg();
}
