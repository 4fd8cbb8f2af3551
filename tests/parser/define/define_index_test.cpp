// DEFINE INDEX: deal-specific indexes, the old MISC_n form, known names, proxies and fixed rates
// with and without the extended index list, FLOOR, and the refusals.
#include "parser/define/define_index.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/index_env_fixture.h"
#include "deal/record/index_registry.h"
#include "parser/define/define_fixture.h"
#include "support/idl_text.h"
#include "support/temp_dir.h"

namespace {

// Levels handed to the deal's constructor. Repeated definitions are reported at EXTENDED and FLOOR
// at SERIOUS; at the default level 0 the same records pass.
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;
constexpr int32_t kSerious = CMO_ERRCHK_SERIOUS;

// A DEFINE deal on a full index environment; `extended` is the deal's extended-index switch.
struct IndexDefDeal : DefineDeal {
  // Being a member of the derived struct, it is built after the base deal it attaches to and
  // destroyed before ~DefineDeal runs.
  IndexEnv index_env;
  IndexDefDeal(bool extended, int32_t level = 0) : DefineDeal(level), index_env(deal, extended) {}
  // Hides the fixture's own env member, so the tests here reach the full index environment through
  // this call.
  cmoenv &env() { return *index_env.full; }
  // Finds an index number by exact, case-sensitive name. The bound is inclusive, as env_nindexes
  // is taken as the last number in use and not as a count; empty slots are skipped, and -1 means
  // the name is not there.
  int32_t number(const char *name) {
    for (int32_t i = 0; i <= env().env_nindexes; ++i)
      if (env().env_vindex_names[i] && std::string(env().env_vindex_names[i]) == name) return i;
    return -1;
  }
  // No range check: a -1 from number() must be caught before it is passed here.
  cmo_vindex_info *rec(int32_t k) { return deal.vindex_info[k]; }
  // The index's proxy, NULL when it has none.
  const cmo_index_proxy *proxy(int32_t k) {
    // The flag decides, not the contents of ix_proxy. The pointer leads into the index's own
    // record, so it shows later changes and stays good only as long as that record.
    return rec(k)->fc.ix_has_proxy ? &rec(k)->fc.ix_proxy : nullptr;
  }
};

} // namespace

// Parses one record per row, finds the index it made, and then checks that the proxy, its saved
// copy and the use marks agree, or that all of them are clear when no proxy was kept.
TEST(DefineIndex, NonstandardIndexesAndTheirProxies) {
  struct Case {
    const char *record;
    const char *name;
    bool extended;
    int32_t proxy_index; // -1: no proxy record kept
    // For a named proxy this is the signed amount after it, so CMT_1YR - 0.5 gives -0.5. A fixed
    // rate has no index: PROXY 5.5 is kept as index -999 with the rate 5.5 in the spread.
    double spread;
    const char *reason;
  };
  const Case cases[] = {
      {"DEFINE INDEX _MYIDX PROXY LIBOR_1MO + 0.25\n", "_MYIDX", true, 0, 0.25, "an index and a spread"},
      {"DEFINE INDEX _MYIDX ESTIMATE_REF CMT_1YR - 0.5\n", "_MYIDX", true, 5, -0.5, "a negative spread"},
      {"DEFINE INDEX _MYIDX PROXY PRIME\n", "_MYIDX", true, 10, 0.0, "no spread"},
      {"DEFINE INDEX _FIX PROXY 5.5\n", "_FIX", true, -999, 5.5, "a fixed rate"},
      {"DEFINE INDEX _MYIDX PROXY LIBOR_1MO + 0.25\n", "_MYIDX", false, -1, 0.0,
       "without the extended list the proxy is read and dropped"},
      {"DEFINE INDEX _MYIDX\n", "_MYIDX", true, -1, 0.0, "no option"},
  };
  for (const Case &c : cases) {
    IndexDefDeal d(c.extended);
    ASSERT_EQ(d.dispatch(c.record), 0) << c.reason << ": " << d.msg();
    // Without the extended list the new index stands for UNKNOWN.
    const int32_t k = c.extended ? d.number(c.name) : CMO_INDEX_UNKNOWN;
    // Stops the row before rec(k) is indexed with the -1 of a failed lookup.
    ASSERT_GE(k, CMO_INDEX_UNKNOWN) << c.reason;
    EXPECT_EQ(d.rec(k)->cmi_defined, 1) << c.reason;
    // With no proxy the flag, the pointer of the use marks and the mode must all be clear; a
    // leftover in one of them would suggest a proxy that does not exist.
    if (c.proxy_index == -1) {
      EXPECT_EQ(d.proxy(k), nullptr) << c.reason;
      EXPECT_EQ(d.rec(k)->use.cmi_proxyp, nullptr) << c.reason;
      EXPECT_EQ(d.rec(k)->cmi_proxy_mode, 0) << c.reason;
      continue;
    }
    const cmo_index_proxy *p = d.proxy(k);
    ASSERT_NE(p, nullptr) << c.reason;
    EXPECT_EQ(p->ixp_index, c.proxy_index) << c.reason;
    EXPECT_EQ(p->ixp_spread, c.spread) << c.reason;
    // Right after parsing, the saved pair holds the same values as the current pair.
    EXPECT_EQ(p->ixp_saved_index, c.proxy_index) << c.reason;
    EXPECT_EQ(p->ixp_saved_spread, c.spread) << c.reason;
    // Compares addresses: the mark has to point at ixp_index inside this very record, not at an
    // equal value elsewhere.
    EXPECT_EQ(d.rec(k)->use.cmi_proxyp, &p->ixp_index) << "the use marks follow the proxy";
    EXPECT_EQ(d.rec(k)->cmi_proxy_mode, 1) << c.reason;
  }
}

TEST(DefineIndex, OldMiscFormAndKnownNames) {
  IndexDefDeal d(true);
  ASSERT_EQ(d.dispatch("DEFINE INDEX FULLNAME \"My Index\" NAME1 = MISC_2\n"
                       "DEFINE INDEX LIBOR_1MO = ANYTHING PROXY PRIME\n"),
            0)
      << d.msg();
  // MISC_1 has number 22 in this environment, so MISC_2 is 23. The number stays and the name
  // changes.
  EXPECT_EQ(d.number("NAME1"), 23) << "the MISC index takes the name";
  EXPECT_STREQ(d.rec(23)->cmi_name, "NAME1");
  // Compared without regard to case, so the test does not fix the case in which the full name is
  // stored.
  EXPECT_STRCASEEQ(d.rec(23)->cmi_name2, "My Index");
  EXPECT_EQ(d.rec(23)->cmi_misc_redefined, 1);
  EXPECT_EQ(d.rec(0)->cmi_defined, 1) << "a known name: the word after = is ignored";
  ASSERT_NE(d.proxy(0), nullptr);
  // 10 is the number of PRIME, as in the table of the first test; the proxy after the ignored word
  // is still read.
  EXPECT_EQ(d.proxy(0)->ixp_index, 10);
}

TEST(DefineIndex, RepeatsAndFloor) {
  {
    // A second definition replaces the proxy; at EXTENDED both repeats are reported.
    IndexDefDeal d(true);
    // At level 0 the repeat passes silently. The first proxy would be index 10; -999 shows that
    // the fixed rate 4 took its place.
    ASSERT_EQ(d.dispatch("DEFINE INDEX _X PROXY PRIME\nDEFINE INDEX _X PROXY 4\n"), 0) << d.msg();
    EXPECT_EQ(d.proxy(d.number("_X"))->ixp_index, -999);
    IndexDefDeal loud(true, kExtended);
    expect_refused(loud, [&] { return loud.dispatch("DEFINE INDEX _X\nDEFINE INDEX _X\n"); },
                   "For deal DEFDEAL: duplicated DEFINE INDEX _X ", "a second definition");
    // The repeat may also lie within one record: two PROXY options are reported with a message of
    // their own.
    IndexDefDeal loud2(true, kExtended);
    expect_refused(loud2, [&] { return loud2.dispatch("DEFINE INDEX _X PROXY PRIME PROXY 1\n"); },
                   "For deal DEFDEAL: duplicated DEFINE INDEX _X PROXY. ", "a second proxy");
  }
  IndexDefDeal d(true, kSerious);
  expect_refused(d, [&] { return d.dispatch("DEFINE INDEX _X FLOOR 1.5\n"); },
                 "For deal DEFDEAL  DEFINE INDEX..  FLOOR is not supported", "FLOOR at SERIOUS");
  IndexDefDeal quiet(true);
  ASSERT_EQ(quiet.dispatch("DEFINE INDEX _X FLOOR 1.5\n"), 0) << quiet.msg();
  const int32_t k = quiet.number("_X");
  // Rules out both -1, a name not found, and 0, which is LIBOR_1MO, before the number is used as a
  // subscript.
  ASSERT_GT(k, 0);
  EXPECT_EQ(quiet.env().env_vindex_defs[k]->floor, 1.5) << "stored in the environment's record";
}

// In the rows with two records the first has to be accepted, because it sets up the clash that the
// second is refused for.
TEST(DefineIndex, Refusals) {
  struct Case {
    const char *records;
    bool extended;
    const char *message;
  };
  const Case cases[] = {
      {"DEFINE INDEX MISC_9\n", true,
       "Defined index name MISC_9 should not begin with MISC_, please, choose another name"},
      {"DEFINE INDEX MYIDX\n", false,
       " DEFINE INDEX MYIDX could be used only for nonstandard index with name starting with  '_' "
       "( underscore) "},
      {"DEFINE INDEX NEWNAME = LIBOR_1MO\n", true, "Only MISC_n indexes may be redefined"},
      {"DEFINE INDEX NAME1 = MISC_2\nDEFINE INDEX NAME2 = MISC_2\n", true,
       " MISC_2 index defined twice in deal DEFDEAL "},
      {"DEFINE INDEX _X PROXY ?\n", true,
       "For deal DEFDEAL: Incorrect proxy index name in DEFINE INDEX _X PROXY"},
      {"DEFINE INDEX _A\nDEFINE INDEX _B PROXY _A\n", true,
       "For deal DEFDEAL: DEFINE INDEX _B PROXY could not use another defined index _A as a proxy "},
      {"DEFINE INDEX _X CAP 5\n", true, "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    // The level is left at its default 0, so these refusals do not depend on the reporting level.
    IndexDefDeal d(c.extended);
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
}

// A name of the index table INDEXES.IDL is a standard index: with the extended list it needs no
// DEFINE INDEX (reported at EXTENDED, nothing defined); without the list it is no name of the
// deal's own.
TEST(DefineIndex, NamesOfTheIndexTable) {
  // Declared before the deals, so it outlives all of them while they read the table in its
  // directory.
  TempDir tables("ocmo_define_index_tables");
  tables.put("indexes.idl",
             idl_text_head("Index table", {"NAME", "FULLNAME", "HISTORY"}) + "SOFR_30D|SOFR 30 day||\n");
  // The closing slash belongs to the value, as it does in kDefineHolidayDir.
  const std::string dir = tables.dir.string() + "/";
  {
    IndexDefDeal d(true, kExtended);
    // Replaces the holiday directory set by DefineDeal's constructor, and has to do so before the
    // dispatch that looks the name up.
    d.deal.conv.idl_dir = dir;
    expect_refused(d, [&] { return d.dispatch("DEFINE INDEX SOFR_30D PROXY PRIME\n"); },
                   " INDEX SOFR_30D is a standard index name from INDEXES.IDL file. Should not "
                   "have DEFINE INDEX ",
                   "reported at EXTENDED");
  }
  {
    IndexDefDeal d(true);
    d.deal.conv.idl_dir = dir;
    ASSERT_EQ(d.dispatch("DEFINE INDEX SOFR_30D PROXY PRIME\nDEFINE INDEX SOFR_30D = MISC_1\n"), 0)
        << d.msg();
    EXPECT_EQ(d.number("SOFR_30D"), -1) << "the statements end without defining anything";
    // Unlike in OldMiscFormAndKnownNames, the MISC index keeps its own name here, because SOFR_30D
    // is already a standard name.
    EXPECT_STREQ(d.env().env_vindex_names[22], "MISC_1");
    EXPECT_EQ(d.rec(22)->cmi_misc_redefined, 1) << "the old form still marks its MISC index";
  }
  // Without the extended list, being in the table does not help: SOFR_30D meets the same
  // underscore rule as MYIDX in Refusals.
  IndexDefDeal d(false);
  d.deal.conv.idl_dir = dir;
  expect_refused(d, [&] { return d.dispatch("DEFINE INDEX SOFR_30D\n"); },
                 "could be used only for nonstandard index", "without the extended list");
}
