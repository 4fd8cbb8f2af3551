// The deal-level facts of the collateral group declarations: the root group, the HMBS group, the
// note-group kinds declared, the counts and marks that later steps test (subset groups, balance
// targets, full associations, XRS subset groups), and the obsolete group names with the state
// of their groups while an update file is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct group;

// Root kinds (cmo_root_kind).
enum : uint8_t { CMO_ROOT_KIND_ROOT = 1, CMO_ROOT_KIND_ROOT_LIST = 5 };
// Bits of cmo_xrs_flags: the deal has XRS bands; a PASS_THRU_RATE record asked for default
// strips; an XRS subset group was declared.
enum : uint8_t { CMO_XRS_HAS_BANDS = 1, CMO_XRS_DEFAULTS_ASKED = 2, CMO_XRS_SUBSET_GROUP = 4 };

struct cmo_group_fields {
  group *cmo_root_group = nullptr;      // the ROOT or ROOT_LIST group (a reference)
  uint8_t cmo_root_kind = 0;            // CMO_ROOT_KIND_*; 0 before a root declaration
  group *cmo_hmbs_group = nullptr;      // the deal's single HMBS group (a reference)
  int32_t cmo_pnote_kinds = 0;          // bit k: a group of PNOTE kind k (2 MAIN, 3 TRUST)
  uint8_t cmo_nsubset_groups = 0;       // SUBSET declarations read
  uint8_t cmo_has_balance_targets = 0;  // some group has a BALANCE_TARGET
  uint8_t cmo_has_fully_associated = 0; // some PNOTE group is FULLY_ASSOCIATED
  uint8_t cmo_xrs_flags = 0;            // CMO_XRS_* bits
  uint8_t cmo_note_group_mode = 0;      // 1 once a PNOTE group is declared
  // Set by the collateral reader and the pool clustering, read when pool amounts go into groups.
  uint8_t cmo_pool_participation = 0;   // pools count with their participation sign and fraction
  uint8_t cmo_cluster_mode = 0;         // clustering mode; 3 lets pools leave unused subset groups
  // INDEPENDENT GROUP associations: the deal declares them, and a run skips some group's cash
  // flows (read by the optional redemption and the period driver).
  uint8_t has_independent_groups = 0;
  uint8_t some_group_skipped = 0;
  // Group slots reserved after parse for subset groups a caller adds later (their count).
  int32_t n_reserved_groups = 0;
  // Obsolete group names: names the deal no longer declares that update-file history records
  // may still name. While an update file is read each has a group of its own.
  std::vector<std::string> cmo_obsolete_group_names;
  uint8_t cmo_obsolete_groups_set_up = 0; // the obsolete names have groups now
  int8_t obsolete_saved_final = 0;        // groups_final before the update file's set-up
};
