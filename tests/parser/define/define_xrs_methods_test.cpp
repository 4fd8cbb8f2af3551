// DEFINE XRSFRAC (strip numbers, the check mode, the redefinition report) and the RPL, LPL and
// FCP methods (flags, treatments, writeup bits and their modifiers, the duplicate report).
#include "parser/define/define_xrs_methods.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/define/define_fixture.h"
#include "parser/tranches/xrs_groups.h"
#include "support/taking_trap.h"

namespace {

// Level at which a second XRSFRAC for the same strip is refused; one below it the repeat is
// accepted.
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;

// Group 1 has two XRS strips.
struct XrsDeal : DefineDeal {
  // Points into the deal, which the base class has already built when the constructor body looks
  // the group up. The pointer must not be used after the deal is gone.
  group *g1;
  explicit XrsDeal(int32_t level = kExtended) : DefineDeal(level) {
    g1 = cm_group_at(&deal, 1);
    // Each band adds one strip, so these two calls give the gp_nxrs of 2 that the strip numbers in
    // the tests rely on.
    cm_add_group_band(&deal, g1, 0.25);
    cm_add_group_band(&deal, g1, 0.5);
  }
  // Records count strips from 1 and the vector from 0, so strip 2 is element 1. The argument must
  // lie between 1 and gp_nxrs. The result is null until a formula has been given.
  const char *frac(int32_t strip) { return g1->gp_vxrs[strip - 1]->xrs_frac_expr; }
};

} // namespace

TEST(XrsfracDefine, StripsAndCheckMode) {
  XrsDeal d;
  ASSERT_EQ(d.g1->gp_nxrs, 2);
  ASSERT_EQ(d.dispatch("DEFINE XRSFRAC GROUP \"G1\" XRS 2 = 0.5\n"), 0) << d.msg();
  EXPECT_NE(d.frac(2), nullptr);
  EXPECT_EQ(d.frac(1), nullptr);
  EXPECT_EQ(d.g1->gp_xrsfrac_mode, 1) << "checked by default";
  ASSERT_EQ(d.dispatch("DEFINE XRSFRAC NO_CHECK GROUP \"G1\" XRS 1 = 0.25\n"), 0) << d.msg();
  // The mode belongs to the group and not to the strip: NO_CHECK on strip 1 also changes it for
  // strip 2, which was defined with checking.
  EXPECT_EQ(d.g1->gp_xrsfrac_mode, 2);
  EXPECT_NE(d.dispatch("DEFINE XRSFRAC GROUP \"G1\" XRS 1 = 0.3\n"), 0)
      << "a strip defined twice is reported at EXTENDED";
  EXPECT_NE(d.msg().find("XRSFRAC for group 1 xrs 1 defined twice"), std::string::npos)
      << d.msg();
  EXPECT_EQ(d.g1->gp_xrsfrac_mode, 2) << "NO_CHECK on any strip holds for the group";
}

TEST(XrsfracDefine, RefusedStrips) {
  // With two strips, 0 and 3 lie just outside the valid range on either side. Strip 1 without a
  // GROUP gets the same message, so the number is judged against the group the record names.
  for (const char *record : {"DEFINE XRSFRAC GROUP \"G1\" XRS 0 = 1\n", "DEFINE XRSFRAC GROUP \"G1\" XRS 3 = 1\n",
                             "DEFINE XRSFRAC XRS 1 = 1\n"}) {
    XrsDeal d;
    EXPECT_NE(d.dispatch(record), 0) << record;
    EXPECT_NE(d.msg().find("bad XRS number"), std::string::npos) << record << ": " << d.msg();
  }
  XrsDeal d;
  EXPECT_NE(d.dispatch("DEFINE XRSFRAC GROUP \"G1\" STRIP 1 = 1\n"), 0);
  EXPECT_NE(d.msg().find("Expecting: whole word of \"XRS\""), std::string::npos) << d.msg();
  // One level lower is enough to silence the report, which pins the threshold at EXTENDED itself.
  XrsDeal quiet(kExtended - 1);
  ASSERT_EQ(quiet.dispatch("DEFINE XRSFRAC GROUP \"G1\" XRS 1 = 1\nDEFINE XRSFRAC GROUP \"G1\" XRS 1 = 2\n"),
            0)
      << quiet.msg();
  EXPECT_NE(quiet.frac(1), nullptr) << "below EXTENDED the later formula replaces the first";
}

TEST(MethodDefines, FieldsOfTheMethodRecord) {
  struct Case {
    const char *records;
    cmo_rpl_method expected;
    uint8_t include_paiddown; // the deal's include-paid-down writeup mark
    const char *reason;
  };
  // Builds an expected record from a default one by changing just the fields a case names. All ten
  // fields are compared afterwards, so a keyword that disturbs an unrelated field fails the case
  // too.
  auto with = [](auto set) {
    cmo_rpl_method m;
    set(m);
    return m;
  };
  const Case cases[] = {
      {"DEFINE RPL_METHOD NET_WITH_LPL TURBO_AMB TURBO_NON_PO ALWAYS_REDUCE_LOSS_ACCUM\n",
       with([](cmo_rpl_method &m) {
         // Each flag keyword sets a field of its own, so they combine freely in one record, unlike
         // the TREAT_AS words, which share one field.
         m.rpl_net_with_lpl = m.rpl_turbo_amb = m.rpl_turbo_non_po = 1;
         m.rpl_always_reduce_loss_accum = 1;
       }),
       0, "the RPL flags"},
      {"DEFINE RPL_METHOD TREAT_AS_CASH TREAT_AS_INTEREST\n",
       with([](cmo_rpl_method &m) { m.rpl_treat = 5; }), 0, "the last treatment wins"},
      {"DEFINE RPL_METHOD TREAT_AS_NEG_LOSS\n", with([](cmo_rpl_method &m) { m.rpl_treat = 1; }),
       0, "the first treatment"},
      {"DEFINE RPL_METHOD WRITEUP_LOSS_BLOCKS UNLIMIT_COMBINE_CLASS\n",
       with([](cmo_rpl_method &m) { m.rpl_writeup = 5; }), 0,
       "bits 0 and 2 without the paid-down mark"},
      {"DEFINE RPL_METHOD WRITEUP_LOSS_BLOCKS INC_PAIDDOWN TREAT_AS_SCHED\n",
       with([](cmo_rpl_method &m) {
         // WRITEUP_LOSS_BLOCKS gives 1 and INC_PAIDDOWN adds 2, making 3. In the case before,
         // UNLIMIT_COMBINE_CLASS adds 4 instead, making 5. TREAT_AS_SCHED is no modifier, so it
         // must end the modifier list and still be handled as a keyword.
         m.rpl_writeup = 3;
         m.rpl_treat = 4;
       }),
       1, "a modifier, then the next keyword"},
      {"DEFINE RPL_METHOD WRITEUP_LOSS_BLOCKS_INCLUDING_PAIDDOWN\n",
       with([](cmo_rpl_method &m) { m.rpl_writeup = 3; }), 1, "paid-down blocks too"},
      {"DEFINE LPL_METHOD NET_WITH_RPL TURBO_AMB TREAT_AS_NEG_PREP_AND_ADDL_LOSS\n",
       with([](cmo_rpl_method &m) {
         // LPL treatments have their own numbering and field. The value 1 is TREAT_AS_NEG_REC here
         // but TREAT_AS_NEG_LOSS for RPL, so the two must not be mixed.
         m.lpl_net_with_rpl = m.lpl_turbo_amb = 1;
         m.lpl_treat = 3;
       }),
       0, "the LPL fields"},
      {"DEFINE LPL_METHOD TREAT_AS_NEG_REC\nDEFINE FCP_METHOD TREAT_AS_MISC_INTEREST "
       "TREAT_AS_MISC_INTEREST\n",
       with([](cmo_rpl_method &m) {
         // The FCP record comes second and must add to the existing method record: had it started
         // a new one, the lpl_treat of 1 would be lost. Giving the FCP keyword twice in one record
         // is accepted.
         m.lpl_treat = 1;
         m.fcp_treat_as_misc_interest = 1;
       }),
       0, "the kinds share the record"},
  };
  for (const Case &k : cases) {
    DefineDeal d(kExtended);
    ASSERT_EQ(d.dispatch(k.records), 0) << k.reason << ": " << d.msg();
    // Must stop the test on failure, because the next line dereferences the record.
    ASSERT_TRUE(d.deal.define.rpl_method) << k.reason;
    const cmo_rpl_method &m = *d.deal.define.rpl_method;
    const cmo_rpl_method &e = k.expected;
    EXPECT_EQ(m.rpl_net_with_lpl, e.rpl_net_with_lpl) << k.reason;
    EXPECT_EQ(m.rpl_turbo_amb, e.rpl_turbo_amb) << k.reason;
    EXPECT_EQ(m.rpl_turbo_non_po, e.rpl_turbo_non_po) << k.reason;
    EXPECT_EQ(m.rpl_writeup, e.rpl_writeup) << k.reason;
    EXPECT_EQ(m.rpl_treat, e.rpl_treat) << k.reason;
    EXPECT_EQ(m.rpl_always_reduce_loss_accum, e.rpl_always_reduce_loss_accum) << k.reason;
    EXPECT_EQ(m.lpl_net_with_rpl, e.lpl_net_with_rpl) << k.reason;
    EXPECT_EQ(m.lpl_turbo_amb, e.lpl_turbo_amb) << k.reason;
    EXPECT_EQ(m.lpl_treat, e.lpl_treat) << k.reason;
    EXPECT_EQ(m.fcp_treat_as_misc_interest, e.fcp_treat_as_misc_interest) << k.reason;
    // The paid-down mark is kept with the deal's blocks and not in the method record, so it needs
    // its own expected value.
    EXPECT_EQ(d.deal.blocks.cmo_writeup_incl_paiddown, k.include_paiddown) << k.reason;
  }
}

TEST(MethodDefines, DuplicateTreatmentAndBadKeywords) {
  DefineDeal d(CMO_ERRCHK_MODERATE);
  // Collects the messages raised on the deal. At MODERATE the duplicate is reported but parsing
  // goes on, which is why the dispatch below still returns 0 and the message has to be looked for
  // here.
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.dispatch("DEFINE RPL_METHOD TURBO_AMB\nDEFINE RPL_METHOD TREAT_AS_PREPAY\n"), 0);
  // The first record set only a flag, so the stored treatment was still unset when the second
  // arrived. What counts is a treatment already stored, not an earlier RPL_METHOD record.
  EXPECT_TRUE(trap.messages.empty()) << "no treatment before the second record";
  ASSERT_EQ(d.dispatch("DEFINE RPL_METHOD NET_WITH_LPL\n"), 0);
  EXPECT_TRUE(trap.took("For deal DEFDEAL duplicated DEFINE RPL_METHOD TREAT_AS_X"))
      << "a record without a treatment after one that set it";
  // TREAT_AS_PREPAY is 2, and the reported record leaves it in place.
  EXPECT_EQ(d.deal.define.rpl_method->rpl_treat, 2);
  // Keywords are checked against the method they follow: NEG_REC is valid for LPL only, CASH and
  // INTEREST for RPL only. A bare FCP_METHOD is refused too, so at least one keyword is needed
  // there.
  for (const char *record : {"DEFINE RPL_METHOD TREAT_AS_NEG_REC\n", "DEFINE LPL_METHOD TREAT_AS_CASH\n",
                             "DEFINE FCP_METHOD\n", "DEFINE FCP_METHOD TREAT_AS_INTEREST\n"}) {
    DefineDeal e(0);
    EXPECT_NE(e.dispatch(record), 0) << record;
    EXPECT_NE(e.msg().find("Not a valid keyword"), std::string::npos) << record << ": " << e.msg();
  }
}
