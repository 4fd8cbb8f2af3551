// A student loan listed in four subset groups of a set-up deal: plain groups 2, 3 and 4 with
// membership codes 1 (in both periods), 2 (leaving) and 3 (joining), and the band-1 strip 5
// with the loan's band fractions (0.4, 0.6).
#pragma once

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pools.h"
#include "deal/runstate/run_fixture.h"
#include "parser/tranches/xrs_groups.h"

struct StlSubsetGroups {
  double frac[CMO_PI_XRS_SLOTS] = {0.4, 0.6};
  cmop deal = nullptr;
  pool *pip = nullptr;

  void list(RunFixture &f, pool &p) {
    deal = f.deal;
    pip = &p;
    p.pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
    p.pi_xrs_frac = frac;
    ASSERT_EQ(f.d.run([&] {
      const int8_t codes[] = {1, 2, 3};
      for (int32_t no = 2; no <= 4; ++no) {
        group *s = cm_setup_group(deal, no);
        s->gp_kind = CMO_GROUP_SUBSET;
        cm_add_pip_to_subset_group(deal, pip, s, codes[no - 2]);
      }
      group *strip = cm_setup_group(deal, 5);
      strip->gp_kind = CMO_GROUP_XRS;
      cm_add_group_band(deal, strip, 6.0)->xrs_bandno = 1;
      cm_add_pip_to_subset_group(deal, pip, strip, 1);
    }), 0) << f.d.msg();
    deal->grp.cmo_nsubset_groups = 4;
  }
  ~StlSubsetGroups() {
    if (!pip) return;
    pip->pi_xrs_frac = nullptr;
    cm_release_temporary_subset_list(deal, pip);
    deal->grp.cmo_nsubset_groups = 0;
  }
};
