// A three-deal re-REMIC tree opened through the public interface from deal files in a scratch
// directory. TOPDEAL holds tranches A and B of MIDDEAL through two pools (in groups 1 and 2);
// MIDDEAL holds tranche A of BOTDEAL through a pool in group 1 beside its own pool G2 in group 2;
// BOTDEAL has pools F1 (group 1) and F2 (group 2). In MIDDEAL and BOTDEAL, tranche A's block takes
// group 1; tranche B's takes group 0 (every pool) in MIDDEAL and group 2 in BOTDEAL.
#pragma once

#include <cstring>
#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/pools.h"
#include "support/temp_dir.h"

inline const char kReremicBot[] = R"(! BOTDEAL.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "A" SEN_SEQ
BLOCK 600000 AT 5 GROUP 1 DELAY 24 NEXT 20240325
TRANCHE "B" SEN_SEQ
BLOCK 400000 AT 5.5 GROUP 2
GROUP 0
GROUP 1
GROUP 2
COLLATERAL
GNMA 20240101 1 0
M F1 FNMA 00 5 1 600000 0.25 0.25 360 358 GROUP 1
M F2 FNMA 00 6 1 400000 0.25 0.25 240 236 GROUP 2
PAYMENT_RULES
)";

inline const char kReremicMid[] = R"(! MIDDEAL.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "A" SEN_SEQ
BLOCK 300000 AT 5 GROUP 1 DELAY 24 NEXT 20240325
TRANCHE "B" SEN_SEQ
BLOCK 400000 AT 5.5 GROUP 0
GROUP 0
GROUP 1
GROUP 2
COLLATERAL
GNMA 20240101 1 0
C BOTDEAL FNMA A 300000 GROUP 1
M G2 FNMA 00 6 1 400000 0.25 0.25 240 236 GROUP 2
PAYMENT_RULES
)";

inline const char kReremicTop[] = R"(! TOPDEAL.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "R" SEN_SEQ
BLOCK 200000 AT 5 GROUP 1 DELAY 24 NEXT 20240325
TRANCHE "S" SEN_SEQ
BLOCK 100000 AT 5 GROUP 2
GROUP 0
GROUP 1
GROUP 2
COLLATERAL
GNMA 20240101 1 0
C MIDDEAL FNMA A 200000 GROUP 1
C MIDDEAL FNMA B 100000 GROUP 2
PAYMENT_RULES
)";

struct ReremicTree {
  OpenSlots slots;
  TempDir dir{"reremic_tree"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  // `cf_threads` above 0 gives the top deal a thread control block with that many slots for a
  // threaded cash-flow run.
  explicit ReremicTree(int32_t cf_threads = 0) {
    dir.put("botdeal.cdi", kReremicBot);
    dir.put("middeal.cdi", kReremicMid);
    dir.put("topdeal.cdi", kReremicTop);
    s.ocmomisc_alteruse.altu_v_max_threads[2] = cf_threads;
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "TOPDEAL", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~ReremicTree() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  ReremicTree(const ReremicTree &) = delete;
  ReremicTree &operator=(const ReremicTree &) = delete;
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }

  cmop top() const { return h->ocmo_cmop; }
  cmop deal(const char *name) const {
    for (cmop d = top(); d; d = d->next_in_tree)
      if (d->deal_name == name) return d;
    return nullptr;
  }
  // Pool k (from 0) of the named deal.
  pool *pool_of(const char *name, int k) const {
    const cmop d = deal(name);
    pool *p = d ? d->run.pools : nullptr;
    while (k-- > 0 && p) p = p->pi_next;
    return p;
  }
};
