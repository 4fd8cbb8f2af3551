// The fixture deal B#MASTER with a bond block taken over into its pool, and a bond read from a
// bond data file into a block of its own, for the bond-data deal tests.
#pragma once

#include <string>
#include <vector>

// The deal headers come first: a business-day enum behind them has a member named like the
// bond calculator's BD_NONE macro.
#include "api/handle/opened_deal.h"
#include "deal/items/pibond_vects.h"
#include "deal/items/pool_bond.h"
#include "deal/items/pools.h"

#include "analytics/bondpools/pibond_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pibond.h"
#include "api/ocmo_speeds.h"
#include "pooldata/bond_data_fixture.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/requests/pool_requests.h"
#include "support/temp_dir.h"

// B#MASTER settles on 30 January 2024; its pool takes the bond block handed in.
struct BondDeal {
  OpenedDeal d{"B#MASTER", std::string(OCMO_TEST_DATA) + "/bondpools"};
  pool *pip = nullptr;

  explicit BondDeal(pibond *block) {
    if (d.h) pip = d.deal()->run.pools;
    if (pip) cm_take_pibond(d.deal(), pip, block);
    cm_free_pibond(block); // not taken
  }
  // The 6 % bond of one million dated 15 February 2023, first coupon 15 August 2023,
  // maturing 15 February 2026.
  BondDeal() : BondDeal(hand_block()) {}

  static pibond *hand_block() {
    pibond *p = cm_new_pibond();
    *p = domestic_corporate(20230215, 20230815, 20260215);
    return p;
  }

  std::string run() {
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return d.last_error();
  }
};

// The block of bond `pool` read from a bond data file of `records` (January 2024, the deal's
// settlement date as as-of and deal date), taken out of the connection; NULL when not read.
inline pibond *read_bond(const std::vector<std::string> &records, std::string pool) {
  TempDir dir("ocmo_bond_deal");
  dir.put("bdc2401.dat", bdc_file(records));
  const std::string path = dir.dir.string();
  test_connection c;
  c->mpl_deal_date = c->mpl_asof_date = 20240130;
  if (pool_get_data(c.m, nullptr, 3, MPL_BDC, path.c_str(), pool.data(), 0) != POOL_READ)
    return nullptr;
  pibond *block = c->mpl_pibond;
  c->mpl_pibond = nullptr;
  return block;
}
