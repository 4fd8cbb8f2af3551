// The teardown's calls into the layers above the deal record, installed by those layers: the
// release of a deal's pending INSTRUCT records (api/instruct) and of its agency-pool state
// (collateral/agencypools). A hook that is not installed has
// nothing to release: only its layer makes what it releases.
#pragma once

#include "deal/record/deal.h"

using cm_teardown_hook = void (*)(const cmo *deal);

// Stage 20 of the teardown calls the hook with the deal.
void cm_set_instruct_release_hook(cm_teardown_hook hook);

using cm_teardown_release = void (*)(cmo *deal);

// Stage 13 of the teardown calls the hook with the deal when the deal has agency-pool state.
void cm_set_mbspool_release_hook(cm_teardown_release hook);
