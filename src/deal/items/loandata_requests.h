// The deal's register of loan-data names and the levels at which the deal requires them. Loan
// data are the per-loan fields a deal's files carry by name ("NOI", "CUSIP", a rating agency's
// rating column); every name the deal meets gets a number, its position in the register, and a
// table entry. Formulas and declarations that read a loan-data field ask for it with a required
// level (1 to 3, the highest asked for wins), so that the loan-data readers keep only what is
// needed.
//
// The name hash (`loandata_names` of the deal record, name to number) and this table grow
// together. The table's entries own their name copies; `cmo_free_loandata_table` releases them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

struct cmo;

// One registered loan-data name.
struct cmo_loandata_entry {
  char *ld_name = nullptr;      // owned copy of the name
  int32_t ld_namelen = 0;
  int32_t ld_legend_first = 0;  // map-legend first row + 1: 0 not looked up yet, -1 no row
  int32_t ld_legend_end = 0;    // map-legend end row
  int8_t ld_req_level = 0;      // 0 not required, else the highest level asked for
  uint8_t ld_cluster_flag = 0;  // the GRP_CALC code of the asset-information table (bits of
                                // CMO_LD_GRP_CALC_MASK), with CMO_LD_IN_CLUSTER_SEPARATE when
                                // registered in such a definition
  uint8_t ld_flags = 0;         // bit value 2: a LOAN attribute argument reads the item
  uint8_t ld_bal_order = 0;     // 1 when the item is an amount (scales with the balance)
};

// Bit of `ld_flags` set when ASSET_INFO or COMMERCIAL_OP of LOAN, POOL or ASSET reads the item.
constexpr uint8_t CMO_LD_READ_BY_ATTRIBUTE = 2;

// Bit of `ld_cluster_flag`: the name was registered while a DEFINE SYMVAR definition with the
// CLUSTER mode SEPARATE was being parsed. It lies above the GRP_CALC codes (1 SUM, 2 WAVG), which
// the clustering reads through CMO_LD_GRP_CALC_MASK, so that the mark never reads as SUM.
constexpr uint8_t CMO_LD_IN_CLUSTER_SEPARATE = 128;
constexpr uint8_t CMO_LD_GRP_CALC_MASK = 127;

// The table of the deal record (`loandata`), with the deal's other loan-data facts.
struct cmo_loandata_table {
  cmo_loandata_entry *entries = nullptr; // by name number
  int32_t n = 0;                         // names registered: the next number to give
  int32_t n_req_loandata = 0;            // names required at level 1 or more
  int32_t n_req_loandata2 = 0;           // names required at level 2 or more
  uint8_t in_cluster_separate = 0;       // a CLUSTER SEPARATE definition is being parsed
  uint8_t has_ext_list = 0;              // some loan has items in its extended list
  // Loan-data texts, interned: equal texts share one copy (the set's nodes keep their place).
  std::unordered_set<std::string> strings;
  uint8_t has_rating_agency_ld = 0;      // a loan-data name named a rating agency
  uint8_t has_tenant_ld = 0;             // a TENANT... name was given
  uint8_t has_industry_ld = 0;           // INDUSTRY_MOODY, INDUSTRY_FITCH or INDUSTRY_S&P given
  std::string map_legend;                // USE_ASSET_INFO_MAP_LEGEND of DEFINE SETTINGS; "" none
};

// Registers a name the deal does not know yet (the caller makes sure of that): a hash entry with
// the next number and a zeroed table entry with a copy of the name (marked when a CLUSTER
// SEPARATE definition is being parsed); the environment's loan-data buffer grows with it.
// Returns the new number.
int32_t cmo_add_loandata_to_hash(cmo *deal, const char *name);
// Registers the name when needed and raises its required level to `level` (a lower or equal
// level changes nothing), keeping the two counters. The name's number; -1 for a null or empty
// name.
int32_t cmo_add_req_loandata(cmo *deal, const char *name, int8_t level);
// The name's number when it is known and required at level 1 or more, else -1; *out (when given)
// receives the entry, or NULL.
int32_t cmo_is_req_loandata(cmo *deal, const char *name, cmo_loandata_entry **out);
// The name's number, or -1 when the name is not registered.
int32_t cmo_find_loandata_no(cmo *deal, const char *name);
// The entry of a name number, or NULL outside the table.
cmo_loandata_entry *cmo_loandata_entry_of(cmo *deal, int32_t number);
// Releases the entries and their names and clears the table; the name hash goes with the deal's
// other tables.
void cmo_free_loandata_table(cmo *deal);
