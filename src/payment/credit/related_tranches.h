// The tranches related to a tranche through the class credit model: the tranches that support it
// (kind 1), those it supports (kind 2), those ranking pari passu with it (kind 3) and those
// senior to it (kind 4), with the support amounts that go with the answer, and its structural
// balances (kind 5).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Kinds of cm_get_related_tranches.
enum : int32_t {
  CMO_RELATED_SUPPORTING = 1,
  CMO_RELATED_SUPPORTED = 2,
  CMO_RELATED_PARI_PASSU = 3,
  CMO_RELATED_SENIOR = 4,
  CMO_RELATED_STRUCTURAL = 5,
};

extern const char CMO_MSG_UNKNOWN_RELATED_KIND[]; // "Unknown type in cm_get_related_tranches"

// The answer for tranche T: 0 answered (the list in *list with its count, amounts added into
// v[8]), 1 no answer for this tranche (outputs untouched). With *list NULL a list with room for
// twice the deal's tranche count is made from the deal's allocation context; the caller
// releases it (cmo_release). A tranche with a referenced tranche number of its own deal answers
// for that tranche.
int32_t cm_get_related_tranches(cmop deal, trp t, int32_t *count, int32_t **list, OCMO **ocmop,
                                int32_t depth, double v[8], int32_t kind, int32_t group_flag);

int32_t cm_get_supporting_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count,
                                   int32_t **list, OCMO **ocmop, double v[8]);
int32_t cm_get_supported_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count,
                                  int32_t **list, OCMO **ocmop);
int32_t cm_get_pari_passu_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count,
                                   int32_t **list, OCMO **ocmop, double v[8]);
int32_t cm_get_senior_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count, int32_t **list,
                               OCMO **ocmop, double v[8]);
int32_t cm_get_tr_structural_balances(cmop deal, trp t, double v[7]);
