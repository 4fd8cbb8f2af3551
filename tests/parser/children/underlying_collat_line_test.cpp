// What a collateral line that names another deal becomes (a reference whose child is parsed, or
// a placeholder), the IMPORT names that keep a "CFMAX 0." line parsed, and the re-REMIC deal's
// clock check against USE_CHILD_FIRSTPAY_DATE.
#include "parser/children/underlying_collat_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/pool_record.h"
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
    if (c.cfmax && c.imported) EXPECT_EQ(l.pip->pi_cftype32_val, 0.0);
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

// A parsed line becomes a collateral reference to the child holding the pool; a placeholder
// needs the pool's skip mark, which is not built.
TEST(UnderlyingCollatLine, ParsedLineJoinsTheReferences) {
  Line l;
  EXPECT_EQ(l.land([&] { process_underlying_cmo(&l.deal, l.pip, 0); }), 0) << l.msg();
  ASSERT_EQ(l.deal.coll.dealrefs.size(), 1u);
  const cmo_dealref &ref = *l.deal.coll.dealrefs.front();
  EXPECT_EQ(ref.dr_name, "CHILD");
  EXPECT_EQ(ref.dr_tranches, std::vector<std::string>{"A"});
  EXPECT_EQ(ref.dr_kinds, 1);
  EXPECT_EQ(ref.dr_pools[0], l.pip);
  Line skipped;
  skipped.deal.clock.latest_cdu_date = skipped.deal.clock.paiddown_cdu_date = 20240101;
  EXPECT_NE(skipped.land([&] { process_underlying_cmo(&skipped.deal, skipped.pip, 0); }), 0);
  EXPECT_NE(skipped.msg().find("Placeholder pool of collateral line CHILD is not supported yet"),
            std::string::npos)
      << skipped.msg();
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
