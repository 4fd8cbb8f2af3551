// The deal fields of the pseudo tranches and of the set-up steps that run around a deal's parse:
// the once-per-deal marks of the pseudo-tranche makers, the single-tranche request saved when it
// is replaced by a tranche's short name, the vector of exchanges the class credit model reads,
// and the deal-tree facts of the default prepayment ramps.
#pragma once

#include <cstdint>

struct cmo_exchange; // deal/items/exchanges.h

struct cmo_pseudo_fields {
  uint8_t cmo_pseudo_tranches_made = 0; // the collateral, credit, expense, IRR and hedge ones
  uint8_t cmo_class_pseudo_made = 0;    // the class pseudo tranches
  uint8_t cmo_create_xrs_groups = 0;    // the deal file's CREATE_XRS_GROUPS setting
  uint8_t cmo_use_modified_netrate_for_xrs = 0; // USE_MODIFIED_NETRATE_FOR_XRS setting
  uint8_t cmo_use_unmodified_netrate_for_xrs_wac_io = 0; // USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO setting
  uint8_t cmo_xrs_interest_sequential = 0;               // XRS_INTEREST_SEQUENTIAL setting
  // The single-tranche request as the caller gave it, kept when the request is replaced by the
  // short name of the tranche whose full name it gives (owned; NULL until then).
  char *cmo_partial_tranche_list_saved = nullptr;
  cmo_exchange *cmo_exchange_list = nullptr; // the exchange section's records (not owned here)
  // NULL-terminated vector of the deal's exchanges (owned vector; the records are the exchange
  // section's and the classes'); NULL when the deal has none.
  cmo_exchange **cmo_vexchanges = nullptr;
  uint8_t cmo_has_reverse_mortgage = 0; // the deal's collateral holds reverse mortgages
  // Set by the DEFINE section: the deal has CONSTANT, or EXPORT, DEFINE variables.
  uint8_t cmo_has_constant_definevars = 0;
  uint8_t cmo_has_export_definevars = 0;
};
