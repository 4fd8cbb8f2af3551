// Pool-prefix lists of the agencies.
#include "pooldata/masterlist/pool_types.h"

#include <cstring>

#include "pooldata/masterlist/master_pool_list.h"

// Turns a pool prefix into an integer code, its position in the agency's table, and keeps subsets
// such as ARM and project prefixes. A caller picks a table by agency through pool_types_of or
// pool_arm_types_of and hands it to pool_type_position, which scans to the null terminator.
// Because a code is a position, inserting, removing or reordering an entry changes the codes
// behind it, so a new prefix belongs just before the terminator.
const char *const gnma_types[] = {
    "AR", "BD", "CL", "CS", "GD", "GP", "MH", "PL", "PN", "SF", "SN", "GN", "SP", "JP", "AQ", "AP",
    "AW", "FR", "FW", "GR", "GW", "SR", "SW", "AZ", "GA", "LM", "LS", "RX", "AT", "AF", "AS", "AX",
    "FB", "FS", "FT", "JM", "TL", "FL", nullptr};

// YX stands here twice. The scan stops at the first, so the second is never returned, but it still
// takes up a position: deleting it would lower every later code by one.
const char *const fnma_types[] = {
    "A1", "A2", "A3", "AA", "AB", "AC", "AD", "AF", "AJ", "AK", "AM", "AQ", "AS", "AX", "C3", "C4",
    "C5", "CA", "CI", "CL", "CS", "GC", "GG", "GL", "MA", "MI", "ML", "MX", "PA", "RE", "RL", "VL",
    "CX", "C7", "CY", "DL", "EL", "FL", "JI", "JL", "LB", "PI", "PL", "CT", "CN", "AU", "BI", "BL",
    "DI", "RI", "RX", "W1", "W2", "W3", "W5", "W7", "WA", "WC", "WD", "WE", "WF", "WG", "WH", "WJ",
    "WK", "WN", "WP", "WQ", "WS", "WT", "WU", "WX", "2I", "2S", "AG", "DX", "GA", "MN", "MT", "MY",
    "ZL", "ZX", "MB", "KL", "YX", "YY", "GO", "KI", "OI", "TK", "TT", "YL", "ZG", "TJ", "TQ", "2M",
    "YT", "YX", "2L", "GN", "MS", "GW", "GQ", "HY", "HL", "HX", "HT", "JM", "H2", "GR", "GM", "XY",
    "HN", "OL", "K2", "QI", "QN", "QT", "QY", "2Y", "K0", "K1", "2X", "HS", "K3", "X2", "YH", "YB",
    "9L", "NQ", "NP", "HA", "HR", "HI", "MD", "LA", "XN", "XX", "NO", "CK", "CZ", "CJ", "CQ", "S1",
    "WZ", "XA", "LD", "NF", "2R", "CB", "CP", "II", "IL", "MG", "NA", "NB", "NE", "NJ", "S2", "XM",
    "ZI", "ZP", "ZZ", nullptr};

// The numeric prefixes 00 to 99 come first and in order, so their code equals their number: "31"
// gives 31. The other prefixes start at 100 with 5A.
const char *const fhlmc_types[] = {
    "00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15",
    "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31",
    "32", "33", "34", "35", "36", "37", "38", "39", "40", "41", "42", "43", "44", "45", "46", "47",
    "48", "49", "50", "51", "52", "53", "54", "55", "56", "57", "58", "59", "60", "61", "62", "63",
    "64", "65", "66", "67", "68", "69", "70", "71", "72", "73", "74", "75", "76", "77", "78", "79",
    "80", "81", "82", "83", "84", "85", "86", "87", "88", "89", "90", "91", "92", "93", "94", "95",
    "96", "97", "98", "99", "5A", "7A", "7B", "G8", "0E", "1B", "1C", "1D", "1E", "1F", "F5", "H0",
    "H1", "1H", "1A", "1G", "1J", "1M", "1N", "1P", "1Q", "1R", "7C", "1L", "1K", "2B", nullptr};

// Positions here are not pool type codes: AR is 3 in this list but 0 in gnma_types.
const char *const gnma_arm_types[] = {
    "AF", "AP", "AQ", "AR", "AS", "AT", "AW", "AX", "AZ", "FB", "TL", "FT", nullptr};

const char *const fnma_arm_types[] = {
    "AS", "AC", "AM", "A1", "A2", "AF", "AJ", "AK", "LB", "PA", "W1", "W2", "W3", "W5", "W7", "WA",
    "WC", "WD", "WE", "WF", "WG", "WH", "WJ", "WK", "WN", "WP", "WQ", "WS", "WT", "WU", "WX", "AM",
    "AG", "AU", "AX", "GA", "MB", "GR", "HA", "HR", "LA", "2R", "LD", "S1", "S2", "WZ", "XA", "XM",
    nullptr};

const char *const fhlmc_arm_types[] = {
    "0E", "31", "34", "35", "37", "39", "40", "41", "42", "5A", "60", "61", "63", "64", "71", "72",
    "74", "75", "76", "77", "78", "79", "84", "86", "87", "94", "96", "97", "1B", "1C", "1D", "1E",
    "1F", "12", "1H", "1A", "1G", "1L", "1K", "1J", "1M", "1N", "1P", "1Q", "1R", "2B", nullptr};

const char *const gnma_construction_types[] = {
    "CL", "CS", nullptr};

const char *const gnma_project_types[] = {
    "LM", "LS", "PL", "PN", "RX", nullptr};

const char *const fhlmc_arm_pmt_capped_types[] = {
    "39", "42", "5A", "79", "94", "96", "1R", nullptr};

// Sorted by state name, not by code (AZ comes before AR), so a binary search on the code would
// miss entries.
const char *const valid_postal_states[] = {
    "AL", "AK", "AS", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FM", "FL", "GA", "GU", "HI", "ID",
    "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MH", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE",
    "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "MP", "OH", "OK", "OR", "PW", "PA", "PR", "RI", "SC",
    "SD", "TN", "TX", "UT", "VT", "VI", "VA", "WA", "WV", "WI", "WY", nullptr};

// The match is exact, including case and blanks. The text must not be null when the list has
// entries.
int32_t pool_type_position(const char *const *list, const char *text) {
  for (int32_t i = 0; list && list[i]; ++i)
    if (std::strcmp(list[i], text) == 0) return i;
  return -1;
}

// Both GNMA agencies share one table and so the same codes. The null for other agencies can go
// straight into pool_type_position, which then gives -1.
const char *const *pool_types_of(int32_t agency) {
  switch (agency) {
  case MPL_GNMA:
  case MPL_GNM2: return gnma_types;
  case MPL_FNMA: return fnma_types;
  case MPL_FHLMC: return fhlmc_types;
  default: return nullptr;
  }
}

const char *const *pool_arm_types_of(int32_t agency) {
  switch (agency) {
  case MPL_GNMA:
  case MPL_GNM2: return gnma_arm_types;
  case MPL_FNMA: return fnma_arm_types;
  case MPL_FHLMC: return fhlmc_arm_types;
  default: return nullptr;
  }
}
