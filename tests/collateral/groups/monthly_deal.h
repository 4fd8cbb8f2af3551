// A set-up deal for the group queries with a monthly distribution: per-period vectors of 10
// periods, a run that starts at deal period 1, payment rules every period, and collateral group
// 1 made by the group set-up; parent groups on request.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/run_fixture.h"

struct MonthlyDeal : RunFixture {
  group *g = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    deal->clock.startper = 1;
    deal->clock.first_pay_per = 0;
    deal->clock.dci.dci_freq = 1;
    deal->clock.max_clock_months = 1;
    ASSERT_EQ(d.run([&] { g = cm_setup_group(deal, 1); }), 0) << d.msg();
  }
  // A group made of the given subgroups.
  group *add_parent(int32_t no, std::initializer_list<int16_t> subs) {
    group *p = nullptr;
    EXPECT_EQ(d.run([&] { p = cm_setup_group(deal, no); }), 0) << d.msg();
    p->gp_nsubgroups = static_cast<int16_t>(subs.size());
    p->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, p->gp_nsubgroups);
    std::copy(subs.begin(), subs.end(), p->gp_vsubgroups);
    return p;
  }
};
