// What a collateral line that names another deal becomes (a reference whose child is parsed, or
// a placeholder), the IMPORT names that keep a "CFMAX 0." line parsed, the offer to the
// override-asset parse callback, and the re-REMIC deal's clock check against
// USE_CHILD_FIRSTPAY_DATE.
#include "parser/children/underlying_collat_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_record.h"
#include "parser/children/override_asset_fixture.h"
#include "parser/collateral/pool_basic_terms.h"
#include "util/error_record.h"

namespace {

// A pool line holding tranche A of CHILD in group 1.
struct Line : ReaderDeal {
  pool *pip = nullptr;
  definevar import{};
  char import_deal[8] = "CHILD";
  explicit Line(int32_t level = 0) : ReaderDeal(level) {
    pip = cm_new_pip(&deal);
    std::strcpy(pip->pi_pnum, "CHILD");
    std::strcpy(pip->pi_pooltype, "A");
    pip->pi_origbal = 1000.0;
    pip->pi_groupno = 1;
    import.kind = CMO_DEFVAR_IMPORT;
    import.dv_import_deal = import_deal;
  }
  ~Line() {
    deal.definevars = nullptr;
    cm_free_pip(&deal, pip);
  }
};

struct ModeCase {
  bool cfmax;          // the line says "CFMAX 0."
  bool imported;       // DEFINE IMPORT names CHILD
  bool ignore_paiddown; // alto_ignore_paiddown_collat
  int32_t depth;       // topdeal_only
  int32_t paiddown_cdu; // paid down at this update (latest 20240101); 0 not
  cm_underlying_mode mode;
  const char *why;
};

const ModeCase kModes[] = {
    {false, false, false, 0, 0, CM_UNDERLYING_PARSE, "an ordinary line parses its child"},
    {true, false, false, 0, 0, CM_UNDERLYING_PARSE, "CFMAX 0. alone does not skip"},
    {true, false, true, 0, 0, CM_UNDERLYING_SKIP, "CFMAX 0. with paid-down collateral ignored"},
    {true, true, true, 0, 0, CM_UNDERLYING_PARSE, "an imported deal's CFMAX is cleared"},
    {true, false, false, 1, 0, CM_UNDERLYING_SKIP, "CFMAX 0. in a deal parsed alone"},
    {false, false, false, 1, 0, CM_UNDERLYING_TOPDEAL_ONLY, "a deal parsed alone"},
    {false, false, false, 0, 20240101, CM_UNDERLYING_SKIP, "a paid-down deal"},
    {false, false, false, 0, 20240201, CM_UNDERLYING_PARSE, "paid down only later"},
};

TEST(UnderlyingCollatLine, ModeOfTheLine) {
  for (const ModeCase &c : kModes) {
    SCOPED_TRACE(c.why);
    Line l;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_paiddown_collat = c.ignore_paiddown ? 1 : 0;
    l.deal.alteropt = &opt;
    if (c.imported) l.deal.definevars = &l.import;
    if (c.cfmax) l.pip->pi_cftype32_val = CMO_CFMAX_PAID_DOWN_MARK;
    l.deal.topdeal_only = c.depth;
    l.deal.clock.latest_cdu_date = 20240101;
    l.deal.clock.paiddown_cdu_date = c.paiddown_cdu;
    EXPECT_EQ(cm_underlying_cmo_mode(&l.deal, l.pip), c.mode);
    if (c.cfmax && c.imported) {
      EXPECT_EQ(l.pip->pi_cftype32_val, 0.0);
    }
    l.deal.alteropt = nullptr;
  }
}

TEST(UnderlyingCollatLine, ImportNamesAreMatchedExactly) {
  Line l;
  EXPECT_EQ(cm_is_import_dealname(&l.deal, "CHILD"), 0) << "no define-var list";
  l.deal.definevars = &l.import;
  EXPECT_EQ(cm_is_import_dealname(&l.deal, "CHILD"), 1);
  EXPECT_EQ(cm_is_import_dealname(&l.deal, "CHIL"), 0);
  l.import.kind = CMO_DEFVAR_EXPORT;
  EXPECT_EQ(cm_is_import_dealname(&l.deal, "CHILD"), 0) << "only IMPORT records count";
}

// A parsed line becomes a collateral reference to the child holding the pool.
TEST(UnderlyingCollatLine, ParsedLineJoinsTheReferences) {
  Line l;
  EXPECT_EQ(l.land([&] { process_underlying_cmo(&l.deal, l.pip, 0); }), 0) << l.msg();
  ASSERT_EQ(l.deal.coll.dealrefs.size(), 1u);
  const cmo_dealref &ref = *l.deal.coll.dealrefs.front();
  EXPECT_EQ(ref.dr_name, "CHILD");
  EXPECT_EQ(ref.dr_tranches, std::vector<std::string>{"A"});
  EXPECT_EQ(ref.dr_kinds, 1);
  EXPECT_EQ(ref.dr_pools[0], l.pip);
  EXPECT_EQ(l.pip->pi_cmop_override, 0);
}

struct PlaceholderCase {
  const char *why;
  uint8_t file;       // the input being read: CMO_PARSE_DEAL_FILE or CMO_PARSE_UPDATE_FILE
  bool paid_down;     // the deal is paid down at its latest update
  bool ignore_cfmax;  // a "CFMAX 0." line with paid-down collateral ignored
  int32_t depth;      // topdeal_only
  bool outside;       // the line's group is outside a partial update
  double face;        // -1: the whole tranche
  int32_t origterm;
  double want_face, want_curbal, want_factor;
  int32_t want_terms; // remaining, original and life terms
  bool skipped;       // the deal's collateral counts as skipped
};

// Deal amount 7000; group 1's weighted-average pool 5000 at factor 0.5; the line's factor 0.3
// and coupon 5 before.
const PlaceholderCase kPlaceholders[] = {
    {"a paid-down deal keeps the face as the balance", CMO_PARSE_DEAL_FILE, true, false, 0,
     false, 1000.0, 0, 1000.0, 1000.0, 0.3, 0, false},
    {"a paid-down CFMAX 0. line holds nothing", CMO_PARSE_DEAL_FILE, false, true, 0, false,
     1000.0, 0, 1000.0, 0.0, 0.0, 0, false},
    {"a deal parsed alone: the whole tranche holds nothing for a month", CMO_PARSE_DEAL_FILE,
     false, false, 1, false, -1.0, 0, 1e-21, 1e-21, 1.0, 1, true},
    {"a deal parsed alone: a face lives a month", CMO_PARSE_DEAL_FILE, false, false, 1, false,
     1000.0, 0, 1000.0, 1000.0, 1.0, 1, true},
    {"outside a partial update: the group's balance", CMO_PARSE_UPDATE_FILE, false, false, 0,
     true, -1.0, 0, 2500.0, 2500.0, 1.0, 1, false},
    {"a line with its own terms keeps them", CMO_PARSE_UPDATE_FILE, false, false, 0, true,
     1000.0, 360, 1000.0, 0.0, 0.3, 0, false},
};

TEST(UnderlyingCollatLine, PlaceholderPools) {
  for (const PlaceholderCase &c : kPlaceholders) {
    SCOPED_TRACE(c.why);
    Line l;
    group *g = cm_setup_group(&l.deal, 1);
    ASSERT_NE(g, nullptr);
    g->gp_wavg_pip = cm_new_pip(&l.deal);
    g->gp_wavg_pip->pi_origbal = 5000.0;
    g->gp_wavg_pip->pi_factor = 0.5;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_paiddown_collat = c.ignore_cfmax ? 1 : 0;
    l.deal.alteropt = &opt;
    l.deal.parse_status = c.file;
    l.deal.hdr.deal_amount = 7000.0;
    l.deal.topdeal_only = c.depth;
    l.deal.clock.latest_cdu_date = 20240101;
    if (c.paid_down) l.deal.clock.paiddown_cdu_date = 20240101;
    if (c.ignore_cfmax) l.pip->pi_cftype32_val = CMO_CFMAX_PAID_DOWN_MARK;
    if (c.outside) {
      l.deal.hdr.cdu.partial = 1;
      l.deal.hdr.cdu.n_partial_groups = 1;
      l.deal.hdr.cdu.partial_groups[0] = 2;
    }
    l.pip->pi_origbal = c.face;
    l.pip->pi_origterm = c.origterm;
    l.pip->pi_factor = 0.3;
    l.pip->pi_wac = 5.0;
    EXPECT_EQ(l.land([&] { process_underlying_cmo(&l.deal, l.pip, 0); }), 0) << l.msg();
    l.deal.alteropt = nullptr;
    EXPECT_TRUE(l.deal.coll.dealrefs.empty()) << "a placeholder names no child to parse";
    EXPECT_EQ(l.pip->pi_cmop, nullptr);
    EXPECT_EQ(l.pip->pi_cmop_override, 1) << "the skip mark";
    EXPECT_DOUBLE_EQ(l.pip->pi_origbal, c.want_face);
    EXPECT_DOUBLE_EQ(l.pip->pi_curbal, c.want_curbal);
    EXPECT_DOUBLE_EQ(l.pip->pi_factor, c.want_factor);
    EXPECT_EQ(l.pip->pi_remterm, c.want_terms);
    EXPECT_EQ(l.pip->pi_lifeterm, c.want_terms);
    if (!c.origterm) {
      EXPECT_EQ(l.pip->pi_origterm, c.want_terms);
    }
    EXPECT_EQ(l.pip->pi_wac, c.ignore_cfmax ? 0.0 : 5.0);
    EXPECT_EQ(l.deal.coll.collat_skipped, c.skipped ? 1 : 0);
  }
}

// Two whole-tranche lines of one group read from an update file: a deal parsed alone keeps
// both without a face; skipped lines give the group's balance to the first and none to the
// second.
TEST(UnderlyingCollatLine, GroupBalanceGoesToTheFirstPlaceholder) {
  struct Case {
    const char *why;
    int32_t depth;
    double first_face, second_face, second_factor;
  };
  const Case cases[] = {{"parsed alone", 1, 1e-21, 1e-21, 1.0},
                        {"skipped by a partial update", 0, 2500.0, 0.0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Line l;
    group *g = cm_setup_group(&l.deal, 1);
    g->gp_wavg_pip = cm_new_pip(&l.deal);
    g->gp_wavg_pip->pi_origbal = 5000.0;
    g->gp_wavg_pip->pi_factor = 0.5;
    l.deal.parse_status = CMO_PARSE_UPDATE_FILE;
    l.deal.topdeal_only = c.depth;
    l.deal.hdr.cdu.partial = 1;
    l.deal.hdr.cdu.n_partial_groups = c.depth ? 0 : 1;
    l.deal.hdr.cdu.partial_groups[0] = 2;
    pool *second = cm_new_pip(&l.deal);
    std::strcpy(second->pi_pnum, "CHILD");
    std::strcpy(second->pi_pooltype, "B");
    second->pi_groupno = 1;
    for (pool *p : {l.pip, second}) {
      p->pi_origbal = -1.0;
      EXPECT_EQ(l.land([&] { process_underlying_cmo(&l.deal, p, 0); }), 0) << l.msg();
    }
    EXPECT_DOUBLE_EQ(l.pip->pi_origbal, c.first_face);
    EXPECT_DOUBLE_EQ(second->pi_origbal, c.second_face);
    EXPECT_DOUBLE_EQ(second->pi_factor, c.second_factor);
    EXPECT_DOUBLE_EQ(second->pi_curbal, c.second_face);
    cm_free_pip(&l.deal, second);
  }
}

struct OfferCase {
  const char *why;
  int32_t depth;     // topdeal_only
  bool mega;         // the line carries FULL, MEGA or GIANT
  int32_t flag;      // the callback's answer
  size_t offers;     // times the callback was called
  bool referenced;   // the line joins the child references
  bool not_parsed;   // the pool carries the taken-over mark
  int32_t terms;     // the placeholder's terms (0: not filled)
};

const OfferCase kOffers[] = {
    {"taken over: a placeholder without the child", 0, false, OCMOOVRDPS_TAKE_OVER_ALWAYS, 1,
     false, true, 0},
    {"declined: the child is parsed", 0, false, OCMOOVRDPS_USE_PARSE, 1, true, false, 0},
    {"a mega line is never offered", 0, true, OCMOOVRDPS_TAKE_OVER_ALWAYS, 0, true, false, 0},
    {"a deal parsed alone offers its placeholders", 1, false, OCMOOVRDPS_TAKE_OVER_ALWAYS, 1,
     false, false, 1},
};

TEST(UnderlyingCollatLine, OfferedToTheParseCallback) {
  for (const OfferCase &c : kOffers) {
    SCOPED_TRACE(c.why);
    Line l; // group 1 is made by the line itself
    OverrideScript script;
    script.flag = c.flag;
    OverrideScriptScope scope(&l.deal, script);
    l.deal.topdeal_only = c.depth;
    l.pip->pi_mega = c.mega ? 1 : 0;
    EXPECT_EQ(l.land([&] { process_underlying_cmo(&l.deal, l.pip, 0); }), 0) << l.msg();
    EXPECT_EQ(script.seen.size(), c.offers);
    EXPECT_EQ(l.deal.coll.dealrefs.size(), c.referenced ? 1u : 0u);
    EXPECT_EQ(l.pip->pi_cmop_override, c.referenced ? 0 : 1);
    EXPECT_EQ(cm_pool_taken_over_by_parse_fcn(&l.deal, l.pip), c.not_parsed);
    EXPECT_EQ(l.pip->pi_remterm, c.terms);
  }
}

struct ClockCase {
  int32_t determ_day;
  const char *expected; // the date the message asks for
};

// Issue update of January 2024, deal pay day 25: a determination day after the pay day falls in
// the issue month, one on or before it in the month after.
TEST(UnderlyingCollatLine, ReremicClockNeedsExplicitFirstPayDate) {
  const ClockCase cases[] = {{15, "20240215"}, {28, "20240128"}};
  for (const ClockCase &c : cases) {
    Line l(CMO_ERRCHK_EXTENDED);
    l.deal.deal_name = "PARENT";
    l.deal.clock.dci.dci_collat_determination_day = c.determ_day;
    l.deal.clock.dci.dci_collat_determination_day_given = 1;
    l.deal.clock.first_paydate = 20240125;
    l.deal.clock.issue_cdu_date = 20240101;
    EXPECT_NE(l.land([&] { process_underlying_cmo(&l.deal, l.pip, 0); }), 0);
    const std::string want = "Re-remic deal PARENT with COLLAT_DETERMINATION_DAY=" +
                             std::to_string(c.determ_day) +
                             " requires explicit USE_CHILD_FIRSTPAY_DATE " + c.expected + " ";
    EXPECT_NE(l.msg().find(want), std::string::npos) << l.msg();
  }
  Line below(CMO_ERRCHK_MODERATE);
  below.deal.clock.dci.dci_collat_determination_day = 15;
  below.deal.clock.dci.dci_collat_determination_day_given = 1;
  EXPECT_EQ(below.land([&] { process_underlying_cmo(&below.deal, below.pip, 0); }), 0)
      << "an extended check";
}

} // namespace
