// The CDO opname table: which loan-data names of CDO and commercial collateral are brought into
// standard form, from which reference table (INDNAMES, RATINGS, TENANTS), by which key and value
// fields, and the derivation of one item's value positions through it. An industry code becomes
// the agency's industry name, one agency's rating text becomes the standard RATING_CODE, a raw
// tenant name becomes its STANDARD_NAME.
//
// The table lives for one derivation call (parser/derivation/cdo_data.h). The reference tables
// it opens belong to the environment's reference-table cache and are never closed here; their
// paths are always the deal's reference-table directory and one of the three fixed table names,
// never a text taken from loan data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datapipe/datapipe.h"
#include "deal/record/deal.h"

struct cmo_loandata_item;

// Kinds of derivation (`kind` of a row).
enum : uint8_t {
  CDOOP_INDUSTRY = 1, // the item's value (an industry code) -> text: the agency's industry name
  CDOOP_RATING = 2,   // the item's text (one agency's rating) -> value: the standard RATING_CODE
  CDOOP_TENANT = 3,   // the item's text (a raw tenant name) -> text: its STANDARD_NAME
};

// Rows the table may hold; one more is the fatal "MAX_N_CDO_OPNAMES exceeded".
constexpr int32_t MAX_N_CDO_OPNAMES = 500;

// One derived loan-data name.
struct cdo_opname_row {
  std::string opname;      // the loan-data name this row derives
  std::string table;       // reference table name (file "<table>.IDL")
  std::string key_field;   // field looked up with the raw value
  std::string value_field; // field whose value is the result
  uint8_t kind = 0;        // CDOOP_*
  dpp dp = nullptr;        // the open table, borrowed from the cache; NULL until first use
  bool unavailable = false; // the table or one of its fields proved missing in this call
  int32_t key_fldno = -1;
  int32_t value_fldno = -1;
};

// The table of one call. `opnames` is the NULL-terminated list of the rows' names searched by
// prefix; once `released` no name matches, while the rows keep their open tables and field
// numbers for the item in hand.
struct cdo_opname_table {
  std::vector<cdo_opname_row> rows;
  std::vector<const char *> opnames;
  std::string filename; // the reference-table path of the last row prepared
  bool released = false;
};

// The value positions 0 to n of one item that a derivation reads and writes: in pool mode the
// item's own value and text (n = 0), in forecast mode the vectors of its forecast.
struct cdo_view {
  double *values = nullptr;      // n + 1 numbers, or NULL
  const char **texts = nullptr;  // n + 1 texts, or NULL
  bool has_num = false;
  bool has_text = false;
  uint8_t *numflag = nullptr;    // set to 2 when a number is derived
  // Makes both vectors exist, of n + 1 entries (a missing one zero-filled), where the source
  // keeps them, and points the view at them; NULL when the source always has both (pool mode).
  void (*make_vectors)(cmop deal, cdo_view &view) = nullptr;
  cmo_loandata_item *item = nullptr; // whose own value and text fill earlier positions
};

// Builds the rows: the three industry rows, one rating row per rating agency with a
// commercial-op name (the calling thread's agency table, loaded on first need), one per
// additional rating name, and the TENANT row when the deal's settings ask for standard tenant
// names (altc_tenantname_info 1).
void cm_build_cdo_opnames(cmop deal, cdo_opname_table &t);

// The row that derives the loan-data name, or -1: the first row whose name is a prefix of it;
// an industry or rating row must equal it whole (and then no later row is tried), the TENANT
// row takes every name that begins with "TENANT".
int32_t cm_match_cdo_opname(const cdo_opname_table &t, const char *name);

// Opens the row's table and finds its two fields on first use; false when the row is
// unavailable (a missing table or field, reported at level SERIOUS).
bool cm_prepare_cdo_opname(cmop deal, cdo_opname_table &t, int32_t row);

// Derives positions 0 to n of the view through the prepared row, when the view qualifies for the
// row's kind: an industry needs a number and no text, a rating or tenant needs a text.
void cm_derive_cdo_view(cmop deal, cdo_opname_table &t, int32_t row, cdo_view &view, int32_t n);

// Frees the names of every row and the current file name: from then on no name matches. The
// open tables stay with the cache.
void cm_release_cdo_opnames(cdo_opname_table &t);
