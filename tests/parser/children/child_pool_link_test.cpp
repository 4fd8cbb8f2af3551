// The linking of a parent's pools with the child deal that backs them, and the validation of a
// child against its reference. The parent is a deal opened through the public interface whose
// pools are turned into holdings of tranche A of CHILDD by hand (the collateral lines that name
// another deal's tranche are opened in reremic_open_test); the child-deal driver then parses
// CHILDD, validates it and links the pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "clock/index_inheritance.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/items/tranche_index_deps.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/arm_coupons.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/child_pool_link.h"
#include "parser/children/child_pool_values.h"
#include "parser/children/child_validation.h"
#include "parser/children/fixed_child_collat.h"
#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/children/deal_data_child_checks.h"
#include "parser/children/trapped_parent.h"
#include "parser/define/define_child_data.h"
#include "parser/define/define_queries.h"
#include "parser/lexer/item_names.h"

namespace {

constexpr double kTrancheA = 600000.0; // tranche A's original balance in CHILDD

// The trapped parent whose pools the tests turn into holdings of CHILDD's tranche A.
struct Parent : TrappedParent {
  pool *pool_at(int32_t i) const {
    pool *p = deal()->run.pools;
    while (p && i-- > 0) p = p->pi_next;
    return p;
  }
  // The pool becomes a holding of `face` of CHILDD's tranche A, as a collateral line naming the
  // tranche makes it.
  cmo_dealref *hold_tranche_a(pool *pip, double face, bool no_check = false,
                              const char *child = "CHILDD") {
    deal()->run.cmo_coll_has_cmo = 1;
    std::snprintf(pip->pi_pooltype, sizeof pip->pi_pooltype, "%s", "A");
    pip->pi_origbal = face;
    pip->pi_gtpm_val2 = no_check ? CMO_PI_NO_CHECK_MARK : 0.0;
    return cm_addto_dealref(deal(), child, "A", pip, 1);
  }
  // The first pool becomes a holding of 300,000 of tranche A and the child is parsed: the
  // child's tranche A, or NULL.
  trp linked_tranche_a() {
    cmo_dealref *ref = hold_tranche_a(pool_at(0), 300000.0);
    cm_pars_all_dealref(deal(), 0);
    return ref->dr_child ? get_tranche_trp_choice(ref->dr_child, "A") : nullptr;
  }
};

TEST(ChildPoolLink, PoolsNamingTheChildAreLinkedToIt) {
  Parent p;
  ASSERT_NE(p.h, nullptr) << p.error();
  cmop deal = p.deal();
  pool *f1 = p.pool_at(0);
  pool *f2 = p.pool_at(1);
  cmo_dealref *ref = p.hold_tranche_a(f1, 300000.0);
  EXPECT_EQ(deal->shared_child_seen, 0);
  EXPECT_EQ(p.hold_tranche_a(f2, 150000.0), ref);
  EXPECT_EQ(deal->shared_child_seen, 1) << "a second line on the same child";
  cm_pars_all_dealref(deal, 0);
  cmop child = ref->dr_child;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(f1->pi_cmop, child);
  EXPECT_EQ(f2->pi_cmop, child);
  EXPECT_EQ(child->up_pip, f1) << "the first pool linked";
  const trp a = get_tranche_trp_choice(child, "A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->backs_parent, 1);
  EXPECT_EQ(child->backing_count, 1) << "marked by the parse and by every link, counted once";
  EXPECT_EQ(child->backing_trno, a->t_trno);
  ASSERT_TRUE(deal->v_picmop.has_value());
  EXPECT_EQ(*deal->v_picmop, (std::vector<pool *>{f1, f2}));
  // A's blocks are at their original balance: the holding's factor is 1 (the tranche record's own
  // balance and factor are filled only by a run).
  EXPECT_DOUBLE_EQ(f1->pi_factor, 1.0);
  EXPECT_DOUBLE_EQ(f1->pi_curbal, 300000.0);
  EXPECT_EQ(deal->credsupp_recalc, 1);
  // The child's pools carry the larger share the two holdings offer.
  for (const pool *q = child->run.pools; q; q = q->pi_next)
    EXPECT_DOUBLE_EQ(q->deal_share, 300000.0 / kTrancheA);
  // Terms and coupon come from the child's weighted-average pool behind tranche A (the child's
  // collateral: 600000 at 5 and 400000 at 6, 358 and 236 months left), the pay day from A's block.
  trp t = nullptr;
  const pool *w = cm_get_tranche_wavg_pip(child, "A", &t);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(t, a);
  EXPECT_NEAR(f1->pi_wac, 5.4, 1e-12) << "balance-weighted 5 and 6";
  EXPECT_DOUBLE_EQ(f1->pi_servfee, 0.25);
  EXPECT_EQ(f1->pi_remterm, std::min(w->pi_remterm, child->store.max_life_per));
  EXPECT_EQ(f1->pi_origterm, 360) << "the child's longest original term";
  EXPECT_EQ(f1->pi_wala, w->pi_wala);
  ASSERT_NE(f1->pi_loanattrp, nullptr);
  EXPECT_EQ(f1->pi_loanattrp->la_payday, 25) << "A's block pays on the 25th";
  // From the tranche itself: A has no maturity, so it runs the child's longest life, at A's
  // coupon, without spreads.
  ASSERT_NE(child->cmo_altercollatp, nullptr);
  child->cmo_altercollatp->altc_reremic_info_from = 1;
  pi_from_underlying_cmo(deal, f1);
  EXPECT_EQ(f1->pi_remterm, child->store.max_life_per);
  EXPECT_DOUBLE_EQ(f1->pi_wac, 5.0);
  EXPECT_DOUBLE_EQ(f1->pi_servfee, 0.0);
  EXPECT_EQ(f1->pi_origterm, f1->pi_remterm + f1->pi_wala);
  EXPECT_FALSE(p.trap->took("Attempt to use face"));
}

// With a cutoff date the parent learns how many of the backing tranche's coupon dates fall on or
// before it, counted from the child's settlement period (tranche A's dates are the 25th of each
// month, the first of them 25 February 2024, the one before its first payment): the count goes
// to the pool's servicing record, marked as set by the engine, and the holding keeps its factor
// (the child has no history past its settlement). No date by the cutoff leaves no count.
TEST(ChildPoolLink, PaymentsBeforeTheCutoffAreCounted) {
  const struct {
    int32_t cutoff;
    int32_t pays;
  } cases[] = {{20240215, 0}, {20240301, 1}, {20240325, 2}, {20240430, 3}, {20240624, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cutoff);
    Parent p;
    ASSERT_NE(p.h, nullptr) << p.error();
    cmop deal = p.deal();
    pool *f1 = p.pool_at(0);
    cmo_dealref *ref = p.hold_tranche_a(f1, 300000.0);
    deal->hdr.cutoff_date = c.cutoff;
    cm_pars_all_dealref(deal, 0);
    ASSERT_NE(ref->dr_child, nullptr);
    EXPECT_FALSE(p.trap->took("Payments before the cutoff")) << "counted, not refused";
    const cmpiserv *serv = f1->pi_cmpiservp;
    EXPECT_EQ(serv ? serv->cmpiserv_pays_before_cutoff : 0, c.pays);
    if (c.pays > 0) {
      ASSERT_NE(serv, nullptr);
      EXPECT_NE(serv->cmpiserv_flags & CMO_SERV_INFO, 0u);
    }
    EXPECT_DOUBLE_EQ(f1->pi_factor, 1.0);
    EXPECT_DOUBLE_EQ(f1->pi_curbal, 300000.0);
  }
}

// When the child's update data reach past its settlement, the count of payments before the
// cutoff also moves the holding to the tranche's balance in the child's history that many
// periods on (the update date the parent's cutoff needs, never past the child's latest one):
// its factor is that balance over A's original 600,000 (the balance itself for a tranche
// without an original balance), its balance the face times the factor, or the factor alone for
// a line without a face. A's history here: 600,000 at the settlement, then 570,000, 540,000 and
// 510,000. A cutoff of 30 April counts three coupon dates (the 25th of February to April),
// which need April's update, one child period past the settlement's (March's); one of 31 May
// counts four and needs May's, two periods on. A child whose data end earlier stands at its
// latest update; one whose data go further stands at the update the cutoff needs.
TEST(ChildPoolLink, PaymentsBeforeTheCutoffMoveTheHoldingThroughTheChildsHistory) {
  struct Case {
    const char *why;
    int32_t cutoff;
    int32_t child_latest; // the child's latest update date (0: none past its settlement)
    double face;          // the line's face (0: the whole tranche)
    bool no_origbal;      // A states no original balance
    int32_t shift;        // the child periods moved
    double factor, curbal;
  } cases[] = {
      {"no update past the settlement", 20240430, 0, 300000.0, false, 0, 1.0, 300000.0},
      {"the settlement's own update", 20240430, 20240301, 300000.0, false, 0, 1.0, 300000.0},
      {"one payment counts nothing", 20240301, 20240701, 300000.0, false, 0, 1.0, 300000.0},
      {"three payments, April's update", 20240430, 20240401, 300000.0, false, 1, 0.95, 285000.0},
      {"three payments, history past April", 20240430, 20240701, 300000.0, false, 1, 0.95, 285000.0},
      {"four payments, May's update", 20240531, 20240501, 300000.0, false, 2, 0.9, 270000.0},
      {"four payments, history ends in April", 20240531, 20240401, 300000.0, false, 1, 0.95, 285000.0},
      {"the whole tranche", 20240531, 20240601, 0.0, false, 2, 0.9, 0.9},
      {"a tranche without an original balance stands at the balance", 20240531, 20240601, 0.0,
       true, 2, 540000.0, 540000.0},
  };


  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Parent p;
    ASSERT_NE(p.h, nullptr) << p.error();
    cmop deal = p.deal();
    pool *f1 = p.pool_at(0);
    const trp a = p.linked_tranche_a();
    ASSERT_NE(a, nullptr);
    cmop child = f1->pi_cmop;
    ASSERT_NE(child, nullptr);
    // The child's update history, as its history stage leaves it.
    cmo_release(child, a->t_hist_bals);
    a->t_hist_bals = cmo_alloc_vector<double>(child, 12);
    ASSERT_NE(a->t_hist_bals, nullptr);
    a->t_nhist_entries = 4;
    for (int32_t e = 0; e < 4; ++e) a->t_hist_bals[3 * e] = kTrancheA - 30000.0 * e;
    child->clock.latest_cdu_date = c.child_latest;
    deal->hdr.cutoff_date = c.cutoff;
    f1->pi_origbal = c.face;
    f1->pi_factor = 1.0;
    f1->pi_curbal = c.face;
    const double origbal = a->t_origbal;
    if (c.no_origbal) a->t_origbal = 0.0;
    int32_t pays = 0, shift = -1;
    cm_child_nextpay_shift(deal, child, a, 0, &pays, &shift);
    EXPECT_EQ(shift, c.shift);
    cm_take_child_pays_before_cutoff(deal, f1, child, a);
    a->t_origbal = origbal;
    EXPECT_NEAR(f1->pi_factor, c.factor, 1e-12);
    EXPECT_NEAR(f1->pi_curbal, c.curbal, 1e-6);
  }
}

// The indexes the backing tranche depends on pass to the parent at the link while the child is
// not paid down: the parent uses each as the child does, with the child-deal use, takes the
// child's history of it and its mark that a history was loaded, and the pool's group depends on
// it once (a second link adds nothing), under the tranche's sub-series name. A number the child
// does not know is refused; a paid-down child passes nothing.
TEST(ChildPoolLink, BackingTranchesIndexesPassToTheParent) {
  constexpr int32_t kIndex = 4;
  struct Case {
    const char *why;
    bool paid_down, unknown_number, passes;
  } cases[] = {
      {"an index the child uses", false, false, true},
      {"a paid-down child", true, false, false},
      {"a number beyond the child's", false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Parent p;
    ASSERT_NE(p.h, nullptr) << p.error();
    cmop deal = p.deal();
    pool *f1 = p.pool_at(0);
    const trp a = p.linked_tranche_a();
    ASSERT_NE(a, nullptr);
    cmop child = f1->pi_cmop;
    ASSERT_NE(child, nullptr);
    cmihist *h = nullptr;
    cm_set_index_used2(child, kIndex, "1M", nullptr, CMI_USE_COUPON, &h);
    ASSERT_NE(h, nullptr);
    const double months[] = {1.0, 2.0};
    cmo_merge_vectors_with_start_dates(child, &h->cmihist_vvals, &h->cmihist_nvals,
                                       &h->cmihist_first_date, &h->cmihist_last_date, months,
                                       20230101, 20230201, CMO_MERGE_LARGER);
    child->clock.idx_hist_loaded = 1;
    cmo_push_index_dependency(child, a, kIndex, "1M");
    ASSERT_GT(a->t_nidx_deps, 0);
    const int32_t number = c.unknown_number ? child->cmo_nindex_info + 1 : kIndex;
    a->t_idx_deps[a->t_nidx_deps - 1] = number;
    if (c.paid_down) child->clock.paiddown_cdu_date = child->clock.latest_cdu_date = 20240101;
    p.trap->messages.clear();
    cm_link_pip_with_pi__cmop(deal, f1, child);
    cm_link_pip_with_pi__cmop(deal, f1, child);

    EXPECT_EQ(p.trap->took("Bad index# " + std::to_string(number)), c.unknown_number);
    const group *g = cm_group_at(deal, f1->pi_groupno);
    ASSERT_NE(g, nullptr);
    const int32_t *deps = g->gp_index_deps, *deps_end = deps + g->gp_nindex_deps;
    const auto at = std::find(deps, deps_end, kIndex);
    EXPECT_EQ(std::count(deps, deps_end, kIndex), c.passes ? 1 : 0);
    const cmo_vindex_info *rec = cm_get_cmip(deal, kIndex);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->use.cmi_used != 0, c.passes);
    EXPECT_EQ(deal->clock.idx_hist_loaded, c.passes ? 1 : 0);
    if (!c.passes) continue;
    EXPECT_EQ(g->gp_index_dep_names[static_cast<size_t>(at - deps)], "1M");
    EXPECT_EQ(rec->use.cmi_referenced_by_flag & CMI_USE_CHILD, CMI_USE_CHILD);
    const cmihist *t = cm_subname_to_cmihist(deal, kIndex, "1M");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->cmihist_nvals, 2);
    EXPECT_EQ(t->cmihist_vvals[1], 2.0);
    EXPECT_EQ(t->cmihist_first_date, 20230101);
  }
}

struct FaceCase {
  double face;
  bool no_check;
  double face_after;
  bool refused;
  const char *why;
};

const FaceCase kFaceCases[] = {
    {600010.0, false, 600010.0, false, "10.0 above the original balance passes"},
    {600010.01, false, 600010.01, true, "more than 10.0 above stops the parse"},
    {600010.01, true, 600010.01, false, "NO_CHECK lets it pass"},
    {-1.0, false, kTrancheA, false, "USE_ALL holds the whole tranche"},
};

TEST(ChildPoolLink, FaceIsCheckedAgainstTheTranchesOriginalBalance) {
  for (const FaceCase &c : kFaceCases) {
    SCOPED_TRACE(c.why);
    Parent p;
    ASSERT_NE(p.h, nullptr);
    pool *f1 = p.pool_at(0);
    cmo_dealref *ref = p.hold_tranche_a(f1, c.face, c.no_check);
    cm_pars_all_dealref(p.deal(), 0);
    ASSERT_NE(ref->dr_child, nullptr);
    EXPECT_DOUBLE_EQ(f1->pi_origbal, c.face_after);
    EXPECT_EQ(p.trap->took("Attempt to use face of tranche backing CMO(600010.01) greater than "
                           "its orig bal(600000.00) for CHILDD,A."),
              c.refused);
  }
}

// Each case breaks one condition of a linked child and its reference, validates, and puts the
// condition back.
struct ValidationCase {
  void (*breaks)(cmop deal, cmo_dealref *ref, cmop child);
  void (*mends)(cmop deal, cmo_dealref *ref, cmop child);
  const char *message; // part of the error; NULL: none
};

const ValidationCase kValidationCases[] = {
    {[](cmop d, cmo_dealref *, cmop) { d->run.class_pv_mode = 1; },
     [](cmop d, cmo_dealref *, cmop) { d->run.class_pv_mode = 0; },
     "Deal PLAINTOP with PV_CLASS can't have child deals"},
    {[](cmop, cmo_dealref *, cmop k) { k->parent = nullptr; },
     [](cmop d, cmo_dealref *, cmop k) { k->parent = d; },
     "child deal CHILDD has no direct parent"},
    {[](cmop, cmo_dealref *r, cmop) { r->dr_tranches.push_back("ZZ"); },
     [](cmop, cmo_dealref *r, cmop) { r->dr_tranches.pop_back(); },
     "For deal PLAINTOP referenced child's tranche \"ZZ\" is not in the child deal CHILDD "},
    {[](cmop, cmo_dealref *r, cmop k) { r->dr_make_collat_tr = 1, k->make_collat_tranche = 0; },
     [](cmop, cmo_dealref *r, cmop) { r->dr_make_collat_tr = 0; },
     "child deal CHILDD parsed without collat tr but used by a parent deal -- put \"define "
     "DEALREF CHILDD MAKE_COLLAT_TR\" in PLAINTOP.CDI"},
    {[](cmop d, cmo_dealref *, cmop k) {
       d->clock.latest_cdu_date = 20260101;
       k->clock.latest_cdu_date = k->clock.base_cdu_date;
     },
     [](cmop d, cmo_dealref *, cmop) { d->clock.latest_cdu_date = 0; },
     "Child deal CHILDD couldn't require 2601 CDU to support a parent deal PLAINTOP"},
    {[](cmop d, cmo_dealref *, cmop k) {
       d->clock.latest_cdu_date = 20260101;
       k->clock.latest_cdu_date = k->clock.paiddown_cdu_date = k->clock.base_cdu_date;
     },
     [](cmop d, cmo_dealref *, cmop k) { d->clock.latest_cdu_date = k->clock.paiddown_cdu_date = 0; },
     nullptr},
};

TEST(ChildPoolLink, ChildIsValidatedAgainstItsReference) {
  Parent p;
  ASSERT_NE(p.h, nullptr);
  cmo_dealref *ref = cm_addto_dealref(p.deal(), "CHILDD", "A", nullptr, 1);
  cmop child = cm_get_dealref_cmop(p.deal(), ref);
  ASSERT_NE(child, nullptr);
  p.trap->messages.clear();
  for (const ValidationCase &c : kValidationCases) {
    SCOPED_TRACE(c.message ? c.message : "a paid-down child's history always serves");
    c.breaks(p.deal(), ref, child);
    cm_validate_dealref_cmop(p.deal(), ref);
    c.mends(p.deal(), ref, child);
    if (c.message) {
      EXPECT_TRUE(p.trap->took(c.message));
      EXPECT_EQ(p.trap->messages.size(), 1u) << "one check fails, the first";
    } else {
      EXPECT_TRUE(p.trap->messages.empty());
    }
    p.trap->messages.clear();
  }
}

// DEFINE DEAL_DATA_FROM_CHILD against the children behind the collateral: pool F1 (group 1)
// holds CHILDD, pool F2 (group 1) holds OTHERD when the case says so.
struct DataFromChildCase {
  uint8_t mode;
  int32_t groupno;       // the group that names the child
  const char *named;     // the child it names
  bool second_child;     // F2 holds OTHERD
  const char *message;   // part of the MODERATE report; NULL: none
  bool name_kept;        // a name stays while exactly one child backs the group's pools
  bool taken_over = false; // the override-asset parse callback took over assets of the tree
};

const DataFromChildCase kDataFromChildCases[] = {
    {CMO_DDFC_DEAL, 0, "CHILDD", false, nullptr, true},
    {CMO_DDFC_DEAL, 0, "NOSUCH", false,
     "For deal PLAINTOP: DEFINE DEAL_DATA_FROM_CHILD \"NOSUCH\" refers to a child not presented "
     "in the collateral", true},
    {CMO_DDFC_DEAL, 0, "CHILDD", true,
     "For deal PLAINTOP: DEFINE DEAL_DATA_FROM_CHILD \"CHILDD\" is used but collateral has more "
     "than one child deal", false},
    // A child whose lines were all taken over is never referenced; more than one child still
    // tells.
    {CMO_DDFC_DEAL, 0, "NOSUCH", false, nullptr, true, true},
    {CMO_DDFC_DEAL, 0, "NOSUCH", true,
     "For deal PLAINTOP: DEFINE DEAL_DATA_FROM_CHILD \"NOSUCH\" is used but collateral has more "
     "than one child deal", false, true},
    {CMO_DDFC_GROUPS, 1, "CHILDD", false, nullptr, true},
    {CMO_DDFC_GROUPS, 1, "OTHERD", false,
     "DEFINE DEAL_DATA_FROM_CHILD GROUP 1 \"OTHERD\" refers to a child not presented in the "
     "collateral for this group", true},
    {CMO_DDFC_GROUPS, 1, "CHILDD", true,
     "DEFINE DEAL_DATA_FROM_CHILD GROUP 1 \"CHILDD\" is used but collateral has more than one "
     "child deal for this group", false},
};

TEST(ChildPoolLink, DealDataFromChildNamesTheChildBehindTheCollateral) {
  for (const DataFromChildCase &c : kDataFromChildCases) {
    SCOPED_TRACE(c.message ? c.message : c.named);
    Parent p;
    ASSERT_NE(p.h, nullptr);
    cmop deal = p.deal();
    p.hold_tranche_a(p.pool_at(0), 300000.0);
    if (c.second_child) cm_addto_dealref(deal, "OTHERD", "A", p.pool_at(1), 1);
    deal->define.deal_data_from_child_mode = c.mode;
    group *g = deal->v_groups[c.groupno];
    g->deal_data_child_name = c.named;
    deal->override_asset_applied = c.taken_over ? 1 : 0;
    cm_thread_get_cmoerrp(deal)->errchk_level = CMO_ERRCHK_MODERATE;
    // Without payment rules the fixture counts as information-only and skips non-fatal reports.
    deal->cmo_no_payrules = 0;
    TakingTrap graded(deal, true);
    cm_check_deal_data_from_child(deal);
    if (c.message) {
      EXPECT_TRUE(graded.took(c.message));
    }
    EXPECT_EQ(graded.messages.size(), c.message ? 1u : 0u);
    EXPECT_EQ(g->deal_data_child_name == c.named, c.name_kept);
  }
}

constexpr char kSetUpSeam[] =
    "Collateral set-up after the fix-up of child deal CHILDD is not supported yet";
constexpr char kMismatch[] = "Number of pools in CDP does not match CDU of deal F1 which backs PLAINTOP";

// The deals on the tree's chain, the top deal included.
int32_t tree_size(cmop top) {
  int32_t n = 0;
  for (cmop d = top; d; d = d->next_in_tree) ++n;
  return n;
}

std::vector<std::string> line_names(const cmo *deal) {
  std::vector<std::string> names;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) names.emplace_back(p->pi_pnum);
  return names;
}

// The loan data a line of the child holds, read through the child: NOI's value (-1 none) and
// CITYNAME's text, which must be one of the child's own texts ("" none, "?" another deal's).
std::pair<double, std::string> loan_data_of(cmop child, const pool *line) {
  const cmo_loandata_item *noi = cmo_find_pi_loandatap(child, line, -1, "NOI");
  const cmo_loandata_item *city = cmo_find_pi_loandatap(child, line, -1, "CITYNAME");
  std::string text;
  if (city && city->ld.ld_strval) {
    const bool own = std::any_of(child->loandata.strings.begin(), child->loandata.strings.end(),
                                 [&](const std::string &s) { return s.c_str() == city->ld.ld_strval; });
    text = own ? city->ld.ld_strval : "?";
  }
  return {noi ? noi->ld.ld_value : -1.0, text};
}

// The fix-up of a child's collateral re-parses the child, puts the re-parsed lines in place of
// the child's and sets the child's collateral up on them: group 0's weighted-average pool is made
// from the new lines, the vector of child-backed pools is dropped, the vectors are sized; the new
// lines' loan data read through the child's own names and texts. A missing set-up stops it
// before any line changes hands. The re-parsed child is freed with the lines put aside on every
// way out: afterwards the tree holds the deals it held before, the parent's children are the
// same, and (under the address sanitizer) nothing leaks or is read after it is freed, the loan
// data read below among them.
TEST(ChildPoolLink, CollateralFixUpSetsTheChildUpOnItsNewLines) {
  struct Case {
    const char *why;
    const char *child;
    bool extra_line; // the child holds a line more than its re-parse: the count check stops it
    cm_child_fixup_hooks hooks;
    std::vector<std::string> messages;
    bool lines_change;
  } cases[] = {
      {"the lines match", "CHILDD", false, {cm_reparse_ch__cmop, cm_setup_fixed_child_collat},
       {}, true},
      {"a line more in the child", "CHILDD", true,
       {cm_reparse_ch__cmop, cm_setup_fixed_child_collat}, {kMismatch}, true},
      {"no set-up", "CHILDD", false, {cm_reparse_ch__cmop, nullptr}, {kSetUpSeam}, false},
      {"lines with loan data", "LDCHILD", false,
       {cm_reparse_ch__cmop, cm_setup_fixed_child_collat}, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Parent p;
    ASSERT_NE(p.h, nullptr) << p.error();
    cmop deal = p.deal();
    pool *f1 = p.pool_at(0);
    cmo_dealref *ref = p.hold_tranche_a(f1, 300000.0, false, c.child);
    cm_pars_all_dealref(deal, 0);
    cmop child = ref->dr_child;
    ASSERT_NE(child, nullptr) << (p.trap->messages.empty() ? "" : p.trap->messages.front());
    p.trap->messages.clear();
    const int32_t deals = tree_size(deal);
    const std::vector<cmop> children = deal->children;
    pool *lines = child->run.pools;
    ASSERT_NE(lines, nullptr);
    const auto before = loan_data_of(child, lines);
    if (c.extra_line) {
      pool *last = lines;
      while (last->pi_next) last = last->pi_next;
      last->pi_next = cm_new_pip(child);
      std::snprintf(last->pi_next->pi_pnum, sizeof last->pi_next->pi_pnum, "%s", "EXTRA");
    }
    child->run.collat_needs_fix = 1;
    cm_build_v_picmop(child);
    // Re-parsed as of the top deal's first update, a month before its latest, the lines are
    // aged a month.
    deal->clock.latest_cdu_date = 20240201;
    deal->run.first_cdu_month = 20240101;
    const int32_t remterm = lines->pi_remterm;
    cm_fix_tax_collat(deal, child, f1, c.hooks);
    ASSERT_EQ(p.trap->messages.size(), c.messages.size())
        << (p.trap->messages.empty() ? "" : p.trap->messages.front());
    for (size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_NE(p.trap->messages[i].find(c.messages[i]), std::string::npos) << p.trap->messages[i];
    EXPECT_EQ(child->run.pools != lines, c.lines_change);
    if (c.lines_change) {
      group *g0 = cm_group_at(child, 0);
      ASSERT_NE(g0, nullptr);
      ASSERT_NE(child->clus.cmo_wavg_pip, nullptr) << "made again from the new lines";
      EXPECT_EQ(child->clus.cmo_wavg_pip, g0->gp_wavg_pip);
      EXPECT_FALSE(child->v_picmop.has_value()) << "it named the lines put aside";
      EXPECT_EQ(child->alloc_vect_len, child->vect_len);
    }
    if (c.lines_change && !c.extra_line) {
      EXPECT_EQ(line_names(child), (std::vector<std::string>{"F1", "F2"}));
      EXPECT_EQ(child->run.pools->pi_remterm, remterm - 1);
      const double w = child->clus.cmo_wavg_pip->pi_remterm;
      EXPECT_LE(w, remterm - 1) << "the average of the aged lines";
      EXPECT_EQ(loan_data_of(child, child->run.pools), before) << "F1's loan data, by the child";
    }
    EXPECT_EQ(tree_size(deal), deals) << "the re-parsed child left the tree";
    EXPECT_EQ(deal->children, children);
  }
  // LDCHILD's F1 holds NOI 125000 and CITYNAME "Akron" in its deck.
  Parent p;
  ASSERT_NE(p.h, nullptr) << p.error();
  cmo_dealref *ref = p.hold_tranche_a(p.pool_at(0), 300000.0, false, "LDCHILD");
  cm_pars_all_dealref(p.deal(), 0);
  ASSERT_NE(ref->dr_child, nullptr);
  EXPECT_EQ(loan_data_of(ref->dr_child, ref->dr_child->run.pools),
            (std::pair<double, std::string>{125000.0, "Akron"}));
}

// The set-up makes the collateral vectors again, a period longer, when the child has balloon
// loans only since its fix-up (so that they take the balloon vectors); vectors of the same length
// are otherwise kept.
TEST(ChildPoolLink, FixedChildWithNewBalloonsGetsItsVectorsAgain) {
  const struct {
    const char *why;
    bool had, has;
    int32_t grows;
  } cases[] = {
      {"balloons since the fix-up", false, true, 1},
      {"balloons before and after", true, true, 0},
      {"no balloons", false, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    Parent p;
    ASSERT_NE(p.h, nullptr) << p.error();
    cmop deal = p.deal();
    cmo_dealref *ref = p.hold_tranche_a(p.pool_at(0), 300000.0);
    cm_pars_all_dealref(deal, 0);
    cmop child = ref->dr_child;
    ASSERT_NE(child, nullptr);
    p.trap->messages.clear();
    const int32_t allocated = child->alloc_vect_len;
    ASSERT_EQ(child->vect_len, allocated);
    child->run.cmo_coll_has_balloons = c.has;
    cm_setup_fixed_child_collat(deal, child, c.had);
    EXPECT_TRUE(p.trap->messages.empty()) << p.trap->messages.front();
    EXPECT_EQ(child->alloc_vect_len, allocated + c.grows);
    EXPECT_EQ(child->vect_len, child->alloc_vect_len);
    EXPECT_EQ(cm_group_at(child, 0)->run.gp_mb.mb_vballoon != nullptr, c.grows > 0)
        << "only vectors made again take the balloon vector";
  }
}

} // namespace

