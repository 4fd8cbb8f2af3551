// DEFINE DEAL_DATA_FROM_CHILD: the child deal whose deal-level data the deal, or one of its
// collateral groups, takes over,
//   DEFINE DEAL_DATA_FROM_CHILD "child"              (deal-wide: group 0 names it)
//   DEFINE DEAL_DATA_FROM_CHILD GROUP g "child"      (per group)
//   DEFINE DEAL_DATA_FROM_CHILD GROUP AUTO
// The deal's mode (define.deal_data_from_child_mode) says which form is in force; the forms do
// not combine, and a later conflicting record is reported (MODERATE) and dropped as stated below.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_DDFC_DUPLICATE[];        // deal, child
extern const char CMO_MSG_DDFC_WITH_GROUPS[];      // deal, child
extern const char CMO_MSG_DDFC_WITH_AUTO[];        // deal
extern const char CMO_MSG_DDFC_GROUP_DUPLICATE[];  // deal, group

// The modes of define.deal_data_from_child_mode.
enum : uint8_t {
  CMO_DDFC_NONE = 0,
  CMO_DDFC_DEAL = 1,
  CMO_DDFC_GROUPS = 2,
  CMO_DDFC_AUTO = 3,
};

// The DEFINE kind (cursor after DEAL_DATA_FROM_CHILD).
void cm_pars_define_deal_data_from_child(cmop deal);
