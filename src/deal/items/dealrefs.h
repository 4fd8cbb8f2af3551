// The references through which a parent deal holds its child deals: one record per child deal,
// with the tranche names of the child that the parent holds, the kinds of reference that were
// made, whether the link is in use with the fraction it carries, and the parent's pool records
// that hold the child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/items/collat_fields.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The most tranche names and pool references one record holds.
constexpr int32_t CMO_DEALREF_N_TRANCHES = 100;
constexpr int32_t CMO_DEALREF_MAX_POOLS = 100;
// The most child deals one record holds allocated and not yet linked.
constexpr int32_t MAX_N_DEALREF_PENDING_CMOPS = 2;
// The reference kind of a collateral line naming a tranche of the child.
constexpr int32_t DEALREF_KIND_COLLAT = 1;
// The reference kind of DEFINE IMPORT of variables the child exports.
constexpr int32_t DEALREF_KIND_IMPORT = 4;
// The reference kind of SAMEAS.
constexpr int32_t CMO_DEALREF_KIND_SAMEAS = 8;
// The reference kind of a pool worker's copy of the deal itself.
constexpr int32_t CMO_DEALREF_KIND_POOLSCF = 16;
// The reference kind of CREDIT_SUPPORT_FROM_CHILD_DEAL.
constexpr int32_t CMO_DEALREF_KIND_CS_FROM_CHILD = 0x40;

extern const char CMO_MSG_DEALREF_N_TRANCHES[]; // "DEALREF_N_TRANCHES exceeded"

struct cmo_dealref {
  std::string dr_name;                 // the child deal's name
  std::vector<std::string> dr_tranches; // tranche names of the child, each once
  int32_t dr_kinds = 0;                // bits of the reference kinds made
  uint8_t dr_in_use = 0;
  uint8_t dr_inactive = 0;             // set once a worker copy left the deal tree
  uint8_t dr_excluded = 0;             // passed over when a pool drops its references
  double dr_frac = 0.0;                // the fraction of the child the link carries
  int32_t dr_curper_offset = 0;        // the child's period offset, stored when it is linked
  pool *dr_pools[CMO_DEALREF_MAX_POOLS] = {}; // ends at the first empty slot
  cmo *dr_child = nullptr;             // the parsed child deal (not owned: the deal tree holds it)
  // The referencing deal (not owned), and the mark that the child was detached from this record
  // with its pools cleared: the record is not parsed again until a new tranche name arrives.
  cmo *owner = nullptr;
  uint8_t unlinked = 0;
  cmo *dr_kept_child = nullptr;        // a worker copy after its move to the worker-copy list
  // Child deals allocated for this record whose parse is not linked yet (not owned): a slot is
  // emptied when its child is linked or detached; n_pending counts the slots ever opened.
  int16_t n_pending = 0;
  cmo *pending[MAX_N_DEALREF_PENDING_CMOPS] = {};
  // Options of a DEFINE DEALREF record.
  uint8_t dr_make_collat_tr = 0;       // MAKE_COLLAT_TR
  uint8_t dr_cdp_use_actfactor = 0;    // CDP_USE_ACTFACTOR
  uint8_t dr_use_pricing_settings = 0; // USE_PRICING_SETTINGS
  int32_t dr_cdp_date = 0;             // CDP_DATE, yyyymmdd; 0 when not given
};

// Finds or adds the record of the child deal `name` and adds the tranche name (when given and
// new), the pool (when given and new) and the reference kind. More than 100 tranche names of one
// child: "DEALREF_N_TRANCHES exceeded". A worker copy's reference (kind 16) never matches: each
// call adds a record of its own. Returns the record; NULL when that error comes back.
cmo_dealref *cm_addto_dealref(cmop deal, const char *name, const char *tranche, pool *pip,
                              int32_t kind, int32_t zero = 0);
// The record of the child deal `name` (worker copies' references passed over), or NULL.
cmo_dealref *cm_find_dealref(const cmo *deal, const char *name);
// Every record drops its references to the pool (records marked excluded are passed over).
void cm_dealrefs_drop_pool(cmop deal, const pool *pip);
// The deal's first reference to another deal, or NULL: the references of the pool workers'
// copies name the deal itself and do not count.
const cmo_dealref *cm_first_child_dealref(const cmo *deal);
// Whether the deal holds a reference to another deal (worker copies' references not counted).
bool cm_has_child_dealrefs(const cmo *deal);
// Whether `from` or a deal after it on the tree chain holds a reference to another deal.
bool cm_tree_has_child_deals(const cmo *from);
