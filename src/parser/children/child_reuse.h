// The reuse of parsed children. One deal tree often references the same child deal many times;
// a reference first looks for a copy of that child parsed earlier in the tree and reuses it when
// it fits: its update history covers the dates the referencing deal needs, it serves every
// tranche the reference needs and its CDO plug level suits.
//
// Copies that do not fit are superseded only in partitioned runs of a deal tree, where they sit
// in a partition of their own; this engine parses every deal outside any partition, where a
// copy that does not fit simply stays beside the new one.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CHILD_PAYDATE_DISCREPANCY[]; // "Child deal %.200s requires multiple payments ..."

// Fit-test results: the dates, the tranches and the CDO plug level do not fit.
constexpr int32_t CMO_CHILD_MISFIT_DATES = 1;
constexpr int32_t CMO_CHILD_MISFIT_TRANCHES = 2;
constexpr int32_t CMO_CHILD_MISFIT_PLUG = 4;

// A parsed copy of the reference's child that may serve it, or NULL. The copy made for this
// very reference is taken first (not a copy made for a recursive reference when
// `skip_recursive`); with `no_share` no other copy is taken; otherwise the first copy that fits,
// which is then adopted by the reference. Every copy of the child met, when the reference is no
// worker copy's, marks the top deal's shared_child_seen.
cmop cm_get_previously_parsed_child(cmop deal, cmo_dealref *ref, int32_t no_share,
                                    int32_t skip_recursive);

// 0 when the copy fits the reference, else an OR of the CMO_CHILD_MISFIT_* bits.
int32_t cmo_is_parsed_child_ok_for_parent_dealref(cmop deal, const cmo_dealref *ref, cmop copy);
