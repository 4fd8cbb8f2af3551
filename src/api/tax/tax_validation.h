// The validation of a deal's tax information before taxable cash flows: defaults first, then
// each trust's shape, and each tranche's issue price, issue yield and tax method, the missing
// ones priced on the tax issue deal.
#pragma once

#include <cstdint>

#include "deal/items/tax_info.h"

// Completes and validates the deal's tax information, then closes the tax issue deal.
void cm_validate_taxinfo(cmop deal, int32_t unused);
void cm_validate_tax_trust(cmop deal, const tax_trust &t);
// Completes a regular tranche's tax record; nothing for a tranche without one.
void cm_validate_tax_tranche(cmop deal, int32_t trno);
void cm_validate_residual_tr_taxinfo(cmop deal, const tax_trust &t);
void cm_validate_collat_taxinfo(cmop deal, const tax_trust &t);
// Fills the issue values the tranche's tax record lacks from a statistics request on the tax
// issue deal.
void cm_calc_tr_issue_yield(cmop deal, trp t);
// 1 when a block of the tranche accrues its interest (an ACCRUE rule accretes it); 0 for a
// tranche without blocks.
int cm_is_accrue_tranche(cmop deal, trp t);
// Installs the validation into the parse driver's slot and the tax deal's closer into the
// deal's teardown.
void cm_install_tax_services();
