// The cash-flow assumptions record `cfassum` (fields `cfa_*`): one scenario's speeds, defaults,
// severities, recoveries, advances, draws, delinquencies, balloon extensions, status transfers,
// rate modifications and cash-flow adjustments as period vectors, and its one copier.
//
// A vector field points to count + 1 entries, the count being the field named as its count;
// periods after the count use the last entry. The engine works on copies made by
// cm_cpymalloc_cfassump_length, which own their vectors except the three monthly delinquency
// vectors (borrowed from the source) and a CMO_ZEROVECT value of cfa_loss_vinit_severity.
#pragma once

#include <cstdint>

#include "api/ocmo_cfassum.h"
#include "deal/record/deal.h"

// The shared read-only zero vector: 1237 zero doubles.
constexpr int32_t CMO_ZEROVECT_ENTRIES = 1237;
extern double *const CMO_ZEROVECT;

// Copies `src` into `dst` (a fresh record when NULL) and returns the destination. Mode 0
// copies everything; another mode copies of each period vector only the entry of `period`.
// `len` is the destination's length record or NULL.
cfassum *cm_cpymalloc_cfassump_length(cmop deal, cfassum *dst, const cfassum *src, int32_t mode,
                                      int32_t period, cfassum *len);
// Appends to the list at `*dst_head` a copy of every node of the list at `*src_head`.
struct wad_ratemod;
void cm_cpymalloc_wad_ratemod_list(cmop deal, wad_ratemod *const *src_head, wad_ratemod **dst_head);

// Teardown of copies: every owned vector and sub-list, then the record; nulls the slot.
void cm_cfassum_free(cmop deal, cfassum **slot);
void cm_free_cfa_stlp(cmop deal, cfa_stl **slot);
void cm_free_cfa_v_addl_forb_recovp(cmop deal, cfaforb_recov_rec ***slot);
void cm_free_cfa_v_addl_ratemodp(cmop deal, cfaratemod_rec ***slot);
