// The caller's predefined variables: each switch, the deal pattern of an entry, "#" names
// defined for the deal, and the refusal of an unknown "$" name.
#include "parser/driver/predefined_vars.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/input/macros.h"
#include "deal/input/reader_fixture.h"

TEST(PredefinedVars, SwitchesAndDefinitions) {
  ReaderDeal r;
  ASSERT_EQ(r.land([&] {
              cm_setup_predefined_vars(&r.deal,
                                       "$_DBG_ON=META,$_DBG_ON=NOSTOP #_IGNORE_ASSETINF_IDL "
                                       "/*/#CDOCOLLAT_BULLET_REREMIC /OTHERDEAL/$_DBG_OFF "
                                       "/TESTDEAL/$_POOL_TO_COLL_SHIFT=NO "
                                       "#_SHIFTINT_LIMIT_ALLOW_NEGTIVE $_REREMIC_ORDER_REVERSE "
                                       "$_ROLLING_IRRBAL_FOR_MAKECDU "
                                       "#_CONVERT_SPECIAL_CHAR_IN_TRNAME $_DBG_ON=IO_FCN=0x1f40");
            }),
            0)
      << r.msg();
  const cmo_predefined_vars &p = r.deal.hdr.predefined;
  EXPECT_EQ(p.dbg_on, 1) << "$_DBG_OFF was for another deal";
  EXPECT_EQ(p.dbg_meta, 1);
  EXPECT_EQ(p.dbg_nostop, 1);
  // No entry asks for this by name, yet it is expected on along with the debugger.
  EXPECT_EQ(p.dbg_lines, 1);
  // The number follows a second equals sign and is read as hex: 4096 + 3840 + 64 = 8000.
  EXPECT_EQ(p.dbg_io_fcn, 8000u) << "0x1f40";
  EXPECT_EQ(p.ignore_assetinf_idl, 1);
  EXPECT_EQ(p.shiftint_limit_allow_negative, 1);
  EXPECT_EQ(p.reremic_order_reverse, 1);
  EXPECT_EQ(p.rolling_irrbal_for_makecdu, 1);
  EXPECT_EQ(p.pool_to_coll_shift, 0) << "the pattern names this deal";
  // This switch lives in the deal's items, not among the predefined switches, though a "#" entry
  // sets it too.
  EXPECT_EQ(r.deal.items.convert_special_char, 1);
  // A "#" entry must also leave a macro behind, with or without a pattern in front.
  for (const char *name : {"#CDOCOLLAT_BULLET_REREMIC", "#_IGNORE_ASSETINF_IDL"})
    EXPECT_NE(cm_get_macro_by_name(&r.deal, name, 0), nullptr) << name << " is defined";
}

TEST(PredefinedVars, DebuggerOffAndTopDealOnly) {
  struct Case {
    const char *text;
    bool child;
    int dbg_on;
    const char *reason;
  };
  // The two TOPDEAL rows share one text, so only the parent link can account for their different
  // results.
  const Case cases[] = {
      {"$_DBG_ON $_DBG_OFF", false, 0, "the last one holds"},
      {"$_DBG_ON=TOPDEAL", false, 1, "on in the top deal"},
      {"$_DBG_ON=TOPDEAL", true, 0, "off in a child deal"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    cmo parent;
    if (c.child) r.deal.parent = &parent;
    ASSERT_EQ(r.land([&] { cm_setup_predefined_vars(&r.deal, c.text); }), 0) << r.msg();
    EXPECT_EQ(r.deal.hdr.predefined.dbg_on, c.dbg_on) << c.reason;
    // The parent is declared after r and so destroyed first; unlinking it here keeps r's teardown
    // from seeing a dangling pointer.
    r.deal.parent = nullptr;
  }
  ReaderDeal bad;
  EXPECT_NE(bad.land([&] { cm_setup_predefined_vars(&bad.deal, "$_NO_SUCH_SWITCH"); }), 0);
  EXPECT_NE(bad.msg().find("Predefined variable $_NO_SUCH_SWITCH is not supported yet"),
            std::string::npos)
      << bad.msg();
}
