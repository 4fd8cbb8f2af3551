// The records of a loan's loan data: a named value, the entries that hold one in a loan's packed
// block or in a list, the environment's buffer in which the values of one list are collected, and
// the environment's map-legend rows. The operations are in deal/items/loan_data.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One loan-data value, the same in every container.
struct cmo_loandata {
  double ld_value;        // the value when it is numeric
  int32_t ld_asof;        // yyyymmdd written with "ASOF", else 0
  const char *ld_strval;  // the text (interned in the deal's loan-data string table, not owned);
                          // NULL for numbers and for "NA"
  void *ld_forecast;      // run-time forecast data attached later; NULL when parsed; owned
  uint8_t ld_flags;       // CMO_LD_IN_MAP_LEGEND
  uint8_t ld_numeric;     // 1 for a number, 0 for a string or an unset value
};

// Bit of `ld_flags`: the name has rows in the map legend for the deal's legend type.
constexpr uint8_t CMO_LD_IN_MAP_LEGEND = 2;

// An entry of a loan's packed block or of a loan-data list: the value, the next entry and the
// name. A packed entry's name lies in the block itself (inline) or is the register's copy (by
// reference); a list entry owns a copy of its name.
struct cmo_loandata_item {
  cmo_loandata ld;
  cmo_loandata_item *next;
  const char *ld_name;  // the name's text
  char *ld_name_owned;  // a list entry's own copy (the same text), NULL in a packed block
  uint8_t ld_by_ref;    // a packed entry that refers to the register's name
};

// The environment's buffer of the list being read: value slots with the name number of each, and
// per name number the slot holding the name's value (-1 none) and, at EXTENDED level, whether the
// name was given on this line. Values refer to interned texts; the buffer owns nothing else.
struct cmo_loandata_tmpbuff {
  std::vector<cmo_loandata> tmpbuff_vals;    // the slots; size = capacity
  std::vector<int32_t> tmpbuff_names;        // name number of each slot; size = capacity
  std::vector<int32_t> v_hash_to_offset;     // per name number: slot or -1
  std::vector<uint8_t> v_given_on_line;      // per name number, EXTENDED level only; else empty
  int32_t vsize = 0;                         // the common size of the per-name vectors
};

// One row of the map-legend table: a raw code of a loan-data item under one legend.
struct cmo_maplegnd_row {
  std::string comm_op;      // COMM_OP: the loan-data name
  std::string raw_code;     // RAW_CODE
  std::string map_legend;   // MAP_LEGEND: the legend's name
  std::string description;  // DESCRIPTION
};
