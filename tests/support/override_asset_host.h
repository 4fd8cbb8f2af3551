// A host's override-asset function for the tests: it supplies four monthly payments of a
// 2,000,000 asset, 500,000 of principal each with interest falling from 10,000 by 2,500, paid
// on the 25th from February 2024 (entry 0, the asset's standing before them, is January's), and
// has the engine use them. It counts its calls.
#pragma once

#include <cstdint>

#include "api/ocmo_override_asset.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"

struct AssetHost {
  static inline int32_t calls = 0;
  static int32_t supply(OCMO *h, void *asset) {
    ++calls;
    pool *pip = static_cast<pool *>(asset);
    const double principal[] = {0, 500000, 500000, 500000, 500000};
    const double interest[] = {0, 10000, 7500, 5000, 2500};
    const double balance[] = {2000000, 1500000, 1000000, 500000, 0};
    const double dates[] = {20240125, 20240225, 20240325, 20240425, 20240525};
    cm_collat_run(pip->pi_owner).ovrd.ctrl->oactl_asset_provided_base_paydate = 20240125;
    double cashflow[5];
    for (int i = 0; i < 5; ++i) cashflow[i] = principal[i] + interest[i];
    const double zeros[5] = {};
    ocmo_ovrdset_asset_vect(h, pip, OCMOOVRDCF_VPAYDATES, dates, 4);
    ocmo_ovrdset_asset_vect(h, pip, OCMOOVRDCF_VPRINCIPAL, principal, 4);
    ocmo_ovrdset_asset_vect(h, pip, OCMOOVRDCF_VINTEREST, interest, 4);
    ocmo_ovrdset_asset_vect(h, pip, OCMOOVRDCF_VCASHFLOW, cashflow, 4);
    ocmo_ovrdset_asset_vect(h, pip, OCMOOVRDCF_VBALANCE, balance, 4);
    for (int32_t code : {OCMOOVRDCF_VSCHEDPRINCIPAL, OCMOOVRDCF_VOPTIMALINTEREST,
                         OCMOOVRDCF_VDAYS_ACCRUED, OCMOOVRDCF_VCOUPON})
      ocmo_ovrdset_asset_vect(h, pip, code, zeros, 4);
    cm_collat_run(pip->pi_owner).ovrd.ctrl->ovrdcf_ctrl_flag = OCMOOVRDCF_USE_OVERRIDE;
    return 0;
  }
};
