// The steps of the post-parse drivers not in this tree yet (see parser/derivation/pending_steps.h).
#include "parser/derivation/pending_steps.h"

#include "deal/errors/not_supported.h"

namespace {

constexpr const char *kWhat = "Post-parse step";

} // namespace

void cm_validate_orig_bals(cmop deal) { cm_not_supported(deal, kWhat, "cm_validate_orig_bals"); }
