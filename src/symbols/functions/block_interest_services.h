// The interest step's services that the block functions call when a formula asks for a block's
// interest, coupon or coupon-cap shortfall before the step has reached the block: they belong
// to the payment layer, which installs them here as the engine starts. Until then a block
// function that needs one raises "The block interest services ... is not supported yet".
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

struct cm_block_interest_services {
  // The block's earnings of the period (cmo_earnings_on_block: deal, block, days, mode).
  double (*earnings_on_block)(cmop deal, blkp block, int32_t days, int32_t mode) = nullptr;
  // The block's earnings of the period when it pays this period, the run has started and the
  // interest step has not computed them yet (cm_block_earnings_if_due: deal, block).
  void (*earnings_if_due)(cmop deal, blkp block) = nullptr;
  // The block's coupon-cap shortfall of the period, stored and stamped on the block.
  void (*couponcap_shortfall)(cmop deal, blkp block) = nullptr;
  // The block's coupon of the period (cmo_get_block_coupon: deal, block, force).
  double (*block_coupon)(cmop deal, blkp block, int32_t force) = nullptr;
  // 1 when the block pays interest in the current period.
  int32_t (*block_is_due)(cmop deal, blkp block) = nullptr;
};

// Installs the services (NULL removes them); the record must outlive every evaluation.
void cm_install_block_interest_services(const cm_block_interest_services *services);
// The installed services; NULL (after raising the not-supported error for `fcn`) when there are
// none.
const cm_block_interest_services *cm_block_interest_services_for(cmop deal, const char *fcn);
