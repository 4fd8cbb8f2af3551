// A deal with cash-flow assumptions and one pool record, and a connection whose master record
// holds a fixed-rate FNMA pool of 360 months, 2 months old: for the tests of the agency pool
// conversion.
#pragma once

#include <cstring>

#include "collateral/agencypools/agency_pool_record.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_lists.h"
#include "pooldata/connection_fixture.h"

// A master record of a fixed-rate FNMA pool: 360 months, 2 months old.
inline void fill_master(mpl *m, char *poolnum) {
  m->mpl_poolnum = poolnum;
  m->mpl_agency = MPL_FNMA;
  std::strcpy(m->mpl_prefix, "CI");
  m->mpl_origbal = 1000000.0;
  m->mpl_origterm = 360;
  m->mpl_netcpn = 6.0;
  m->mpl_curserv = 0.5;
  m->mpl_curwam_pi = m->mpl_wam_pi = 358;
  m->mpl_curwala_pi = m->mpl_wala_pi2 = 2;
}

struct AgencyPoolDeal : PoolDeal {
  test_connection c;
  char poolnum[21] = "123456    ";
  pool *pip = nullptr;
  void SetUp() override {
    PoolDeal::SetUp();
    fill_master(c.m, poolnum);
    pip = make({"X", 1, 0.0, 1.0, 0.0, 0.0, 360, 360, 0, 100.0, 100.0});
  }
  void TearDown() override {
    cm_free_pool_list(deal, pip);
    PoolDeal::TearDown();
  }
  int convert(double factor) { return d.run([&] { cm_mpl_to_pip(deal, c.m, pip, factor); }); }
};
