// The update history's saved values: the shadow copies of a tranche's update-file values put
// back field by field, the latest-update start values with the services they are handed to,
// the acceptance of a PARTIAL latest update, the settlement date in use and the pools' altered
// original balances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clock/clock_fixture.h"
#include "clock/update_history.h"
#include "deal/items/blocks.h"
#include "deal/items/cdu_shadow.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "support/taking_trap.h"
#include "util/alloc.h"

namespace {

// A deal with one tranche holding update-file values and two rating slots; the tranche, with
// its shadow copies, is freed with cmo_free_tranche.
struct ShadowDeal : ClockDeal {
  trp t = nullptr;
  ShadowDeal() : ClockDeal(20050125) {
    // The tranche and its vectors come from the deal's allocators because cmo_free_tranche
    // releases them. The three vectors have two entries each, in step with t_nrating_slots.
    t = cmo_alloc_record<tranche>(&deal);
    deal.items.cmo_trp_list = t;
    t->t_nrating_slots = 2;
    t->t_cdu_ratings = cmo_alloc_vector<char *>(&deal, 2);
    t->t_paydate_ratings = cmo_alloc_vector<char *>(&deal, 2);
    t->t_cdu_rating_dates = cmo_alloc_vector<int32_t>(&deal, 2);
  }
  ~ShadowDeal() {
    // The list head is cleared first, so the deal never points to a freed tranche.
    deal.items.cmo_trp_list = nullptr;
    cmo_free_tranche(&deal, &t);
  }
  // A slot owns its text: the old one is released before the new copy goes in, and a null text
  // empties the slot.
  void set_rating(char **v, int32_t slot, const char *text) {
    orvexsys_free(v[slot], 0, &deal.ctx);
    v[slot] = text ? orvexsys_cpymalloc(text, &deal.ctx) : nullptr;
  }
  // The tranche's update-file values as one text, to compare states.
  std::string state() const {
    // The text covers the fields that update() changes, with one element each of the longer
    // vectors, t_reported and t_dist. An empty rating slot shows as "-", so losing a rating
    // changes the text as much as replacing one.
    std::string s = std::to_string(t->t_bal) + " " + std::to_string(t->t_factor) + " " +
                    std::to_string(t->t_rep_coupon) + " " + std::to_string(t->t_reported[1]) +
                    " " + std::to_string(t->t_dist[22]) + " " + std::to_string(t->t_has_dist) +
                    " " + std::to_string(t->t_factor_date);
    for (int32_t i = 0; i < 2; ++i) {
      s += std::string(" ") + (t->t_cdu_ratings[i] ? t->t_cdu_ratings[i] : "-") + "/" +
           (t->t_paydate_ratings[i] ? t->t_paydate_ratings[i] : "-") + "@" +
           std::to_string(t->t_cdu_rating_dates[i]);
    }
    return s;
  }
  // One update file's worth of changes.
  void update(double factor, const char *rating, int32_t date) {
    // The amounts scale with the factor, so two updates with different factors differ in each of
    // them: 0.7 gives a balance of 700, a reported coupon of 3.5, a reported value of 70 and a
    // distribution of 7. The two rating vectors are filled at different slots, so a mix-up of
    // vectors or slots would show.
    t->t_bal = 1000.0 * factor;
    t->t_factor = factor;
    t->t_rep_coupon = 5.0 * factor;
    t->t_reported[1] = 100.0 * factor;
    t->t_dist[22] = 10.0 * factor;
    t->t_has_dist = 1;
    t->t_factor_date = date;
    set_rating(t->t_cdu_ratings, 0, rating);
    set_rating(t->t_paydate_ratings, 1, rating);
    t->t_cdu_rating_dates[0] = date;
  }
};

TEST(UpdateHistory, ShadowCopiesPutTheValuesBackFieldByField) {
  ShadowDeal s;
  s.update(1.0, "AAA", 20050110);
  const std::string before = s.state();
  // The last argument chooses the direction: 0 saves the tranche's values into the named copy, 1
  // puts them back.
  cm_save_restore_cdu_info(&s.deal, CMO_CDU_SHADOW_BEFORE_UPDATES, 0);
  s.update(0.7, "BB", 20050310);
  // Putting the first copy back must therefore empty this slot; a restore that skipped empty
  // entries would leave the "C" standing.
  s.set_rating(s.t->t_cdu_ratings, 1, "C"); // a slot the first copy had empty
  const std::string latest = s.state();
  cm_save_restore_cdu_info(&s.deal, CMO_CDU_SHADOW_LATEST, 0);
  ASSERT_NE(before, latest);

  // The live values now match neither copy, so a restore that did nothing could not pass.
  s.update(0.2, "D", 20050410);
  cm_save_restore_cdu_info(&s.deal, CMO_CDU_SHADOW_BEFORE_UPDATES, 1);
  EXPECT_EQ(s.state(), before) << "the second rating slot is emptied again";
  cm_save_restore_cdu_info(&s.deal, CMO_CDU_SHADOW_LATEST, 1);
  EXPECT_EQ(s.state(), latest);
  // A copy that gave its rating texts away on the first restore would have nothing left for this
  // second one.
  cm_save_restore_cdu_info(&s.deal, CMO_CDU_SHADOW_BEFORE_UPDATES, 1);
  EXPECT_EQ(s.state(), before) << "restoring leaves the copy for the next time";

  ShadowDeal fresh;
  fresh.update(0.5, "A", 20050510);
  const std::string now = fresh.state();
  cm_save_restore_cdu_info(&fresh.deal, CMO_CDU_SHADOW_LATEST, 1);
  EXPECT_EQ(fresh.state(), now) << "a slot never saved changes nothing";
  // Number 2 names neither copy, and saving to it is ignored. The empty first entry also shows
  // that the restore just before it made no copy.
  cm_save_restore_cdu_info(&fresh.deal, 2, 0);
  EXPECT_EQ(fresh.t->t_cdu_shadows[0], nullptr) << "no third slot";
}

// Services that log their calls.
std::vector<std::string> &calls() {
  // The services are plain functions and can hold no state, so they share this log. It outlives a
  // single case and must be cleared before each one.
  static std::vector<std::string> log;
  return log;
}
void excess(cmop) { calls().push_back("excess"); }
void support(cmop, int32_t mode) { calls().push_back("support " + std::to_string(mode)); }
void taxpv(cmop, int32_t date, int32_t slot) {
  calls().push_back("taxpv " + std::to_string(date) + " " + std::to_string(slot));
}

TEST(UpdateHistory, LatestUpdateValuesAndTheirServices) {
  const cm_history_services none{};
  const cm_history_services excess_only{&excess, nullptr, nullptr};
  const cm_history_services no_tax{&excess, &support, nullptr};
  const cm_history_services all{&excess, &support, &taxpv};
  struct Case {
    const cm_history_services *services;
    int32_t taxable;
    bool child;
    const char *message;
    std::vector<std::string> calls;
  };
  // The services are asked in a fixed order, and a missing one stops the run with its own message
  // after the earlier ones have been logged. Having no table at all gives the same message as a
  // table of nulls. The tax service is asked for only with taxable cash flows on a top deal, so
  // the child with the same setting passes without it.
  const Case cases[] = {
      {nullptr, 0, false, "Service cm_calc_excess_interest is not supported yet", {}},
      {&none, 0, false, "Service cm_calc_excess_interest is not supported yet", {}},
      {&excess_only, 0, false, "Service cm_set_tranche_credit_support is not supported yet",
       {"excess"}},
      {&no_tax, 0, false, "", {"excess", "support 4"}},
      {&no_tax, 1, false, "Service cm_calc_missing_cdu_taxpv is not supported yet",
       {"excess", "support 4"}},
      {&no_tax, 1, true, "", {"excess", "support 4"}},
      {&all, 1, false, "",
       {"excess", "support 4", "taxpv 20050101 0", "taxpv 20050201 1", "taxpv 20050301 2"}},
  };
  for (const Case &c : cases) {
    ClockDeal top(20050125), d(20050125);
    cmo &deal = c.child ? d.deal : top.deal;
    if (c.child) {
      d.deal.parent = d.deal.matriarch = &top.deal;
      top.deal.clock.hist_services = c.services; // a child takes its top deal's
    } else {
      deal.clock.hist_services = c.services;
    }
    cmo_altu_settings altu;
    altu.altu_run_taxable_cf = c.taxable;
    deal.altu = &altu;
    // Two history months and the latest one, March, give the three tax calls, numbered 0 to 2 in
    // date order.
    deal.clock.hist_cdu_dates = {20050101, 20050201};
    // The two dates must be equal for the values to be saved; the last part of the test sets them
    // apart.
    deal.clock.latest_cdu_date = deal.clock.cdu_date = 20050301;
    block b;
    b.blk_curbal = 300.0;
    b.blk_factor = 0.3;
    deal.items.cmo_blkp_list = &b;
    calls().clear();
    const std::string msg = (c.child ? d : top).run([&] { cm_save_hist_deal_info(&deal); });
    EXPECT_EQ(msg, c.message);
    EXPECT_EQ(calls(), c.calls) << c.message;
    // These checks also hold in the cases that stop with a message: a missing service does not
    // keep the latest balance and factor from being stored.
    EXPECT_DOUBLE_EQ(b.blk_latest_bal, 300.0);
    EXPECT_DOUBLE_EQ(b.blk_latest_factor, 0.3);
    // The block and the settings are locals that are destroyed before the deals, so the deal lets
    // go of both first.
    deal.items.cmo_blkp_list = nullptr;
    deal.altu = nullptr;
  }
  ClockDeal other(20050125);
  // No services are given here, so going on to ask for one would produce a message instead of the
  // empty text.
  other.deal.clock.latest_cdu_date = 20050301;
  other.deal.clock.cdu_date = 20050201;
  EXPECT_EQ(other.run([&] { cm_save_hist_deal_info(&other.deal); }), "")
      << "a history month before the latest: nothing is saved, nothing asked";
}

TEST(UpdateHistory, PartialLatestUpdateAcceptedOrRefused) {
  struct Case {
    uint8_t partial;
    std::vector<int32_t> file_groups;
    int32_t deal_groups; // the deal holds groups 1 .. n, group 2 left out when negative
    uint8_t state;
    const char *message;
  };
  // The file's groups are compared with those the deal really holds. Groups 1 and 3 are enough for
  // a deal without a group 2, but not for one with groups 1 to 3. The order in the file does not
  // matter, as 3, 1, 2 shows.
  const Case cases[] = {
      {0, {}, 3, CMO_PARTIAL_CDU_NONE, ""},
      {1, {1, 3}, -3, CMO_PARTIAL_CDU_ACCEPTED, ""},
      {1, {3, 1, 2}, 3, CMO_PARTIAL_CDU_ACCEPTED, ""},
      {1, {1, 3}, 3, CMO_PARTIAL_CDU_REFUSED,
       "For deal PDEAL the PARTIAL update file of 0503 leaves out group 2 "},
  };
  for (const Case &c : cases) {
    ClockDeal d(20050125);
    d.deal.deal_name = "PDEAL";
    d.deal.clock.latest_cdu_date = 20050301;
    cmo_cdu_frame &f = d.deal.hdr.cdu;
    f.partial = c.partial;
    f.n_partial_groups = static_cast<int32_t>(c.file_groups.size());
    std::copy(c.file_groups.begin(), c.file_groups.end(), f.partial_groups);
    // The test only asks whether a group's slot is taken.
    char taken = 0;
    // Groups are numbered from 1, so slot 0 stays empty and four slots serve the largest case of
    // three groups.
    group *slots[4] = {};
    const int32_t n = c.deal_groups < 0 ? -c.deal_groups : c.deal_groups;
    for (int32_t g = 1; g <= n; ++g)
      if (!(c.deal_groups < 0 && g == 2)) slots[g] = reinterpret_cast<group *>(&taken);
    d.deal.v_groups = slots;
    d.deal.top_groupno = static_cast<int16_t>(n);
    EXPECT_EQ(d.run([&] { cm_accept_partial_latest_cdu(&d.deal); }), c.message);
    EXPECT_EQ(d.deal.clock.partial_cdu_state, c.state) << c.message;
    EXPECT_EQ(d.deal.clock.latest_cdu_partial, c.partial);
    // The clock keeps the groups in the file's own order, and keeps them for a refused update too.
    EXPECT_EQ(d.deal.clock.partial_cdu_groups, c.file_groups);
    // The slots are a local array that the deal does not own, so it is detached before the deal is
    // destroyed.
    d.deal.v_groups = nullptr;
    d.deal.top_groupno = -1;
  }
}

TEST(UpdateHistory, SettlementDateInUse) {
  struct Case {
    uint8_t from_request;
    int32_t requested, deal_file, expected;
    const char *reason;
  };
  // The requested date wins if the flag is set and the date is not 0; otherwise the deal file's
  // date is taken if there is one. In the last case neither applies, since the request is ignored
  // with the flag cleared, and the date already in place stays.
  const Case cases[] = {
      {1, 20050310, 20050130, 20050310, "the requested date"},
      {0, 20050310, 20050130, 20050130, "cleared: the deal file's"},
      {1, 0, 20050130, 20050130, "nothing requested: the deal file's"},
      {0, 20050310, 0, 20050401, "no deal-file date: kept"},
  };
  for (const Case &c : cases) {
    ClockDeal d(20050125);
    // This date differs from the requested and the deal-file dates, so a date that was kept can be
    // told from one that was chosen.
    d.deal.settle_date = 20050401;
    d.deal.clock.settle_from_request = c.from_request;
    d.deal.bond_settle_date = c.requested;
    d.deal.hdr.deal_file_settle_date = c.deal_file;
    EXPECT_EQ(cm_determine_settle_date(&d.deal), c.expected) << c.reason;
    EXPECT_EQ(d.deal.settle_date, c.expected) << c.reason;
  }
}

TEST(UpdateHistory, AlteredOriginalBalancesPutBackOverTheTree) {
  ClockDeal top(20050125), child(20050125);
  // The two deals form one tree: the top leads to the child through next_in_tree, and the child
  // back to the top through its matriarch. The last reset, started from the child, relies on both
  // being in the same tree.
  top.deal.next_in_tree = &child.deal;
  child.deal.parent = child.deal.matriarch = &top.deal;
  pool a{}, b{};
  a.pi_origbal = 100.0;
  b.pi_origbal = 200.0;
  cm_alter_pi_origbal(&top.deal, &a, 150.0);
  // Had this second change saved the balance it found, the reset would give 150 instead of the
  // parsed 100.
  cm_alter_pi_origbal(&top.deal, &a, 175.0); // the parsed balance is kept once
  cm_alter_pi_origbal(&child.deal, &b, 50.0);
  EXPECT_EQ(top.deal.coll.origbals_altered, 1);
  EXPECT_DOUBLE_EQ(a.pi_origbal, 175.0);
  // This reset covers the one deal it is given, so the child's pool keeps its altered 50.
  cm_reset_altered_pi_origbals(&top.deal);
  EXPECT_DOUBLE_EQ(a.pi_origbal, 100.0);
  EXPECT_EQ(top.deal.coll.origbals_altered, 0);
  EXPECT_DOUBLE_EQ(b.pi_origbal, 50.0) << "the child's are its own";
  // Altering the pool again after a reset shows that the parsed balance is saved anew; the child's
  // change from before is still pending at this point.
  cm_alter_pi_origbal(&top.deal, &a, 1.0);
  cm_reset_collat_to_step_parse(&child.deal);
  EXPECT_DOUBLE_EQ(a.pi_origbal, 100.0) << "the whole tree from any of its deals";
  EXPECT_DOUBLE_EQ(b.pi_origbal, 200.0);
  EXPECT_EQ(child.deal.coll.origbals_altered, 0);
}

} // namespace
