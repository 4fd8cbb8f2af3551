// The selection of a deal's prepayment model when the deal is opened: the checks of the two
// settings (`altu_ppmdl_type`, `altu_ppmdl_ratetype`), the prepay-model record on the top deal's
// public handle with its outside library, the declaration of the rate indexes the model needs
// and of the indexes every pool's adjustable-rate steps float on.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Values of the deal's prepay-definition state byte (`run.prepay_def_setup`).
constexpr uint8_t CMO_PPDEF_DECLARING = 1; // the model declares its indexes
constexpr uint8_t CMO_PPDEF_MODEL = 2;     // a model is set up
constexpr uint8_t CMO_PPDEF_SCRIPT = 3;    // the deal carries a prepayment script

// The set-up of model type `type` on h (the top deal's handle): a previous record is freed, a
// new one made and its indexes declared; type 0 only frees; type 70 keeps the record and
// declares the pools' adjustable-rate indexes again. Returns 0.
int ppmdl_init(OCMO *h, int32_t type);

// The deal-time entry of the index set-up: nothing for a child deal, else ppmdl_init on
// the handle of the deal's top deal.
int cmo_ppmdl_init(cmop deal, int32_t type);

// Installs the deal-time hooks into the engine's services.
void cm_install_prepay_models();
