// ZIP codes and statistical areas: the ZIP table (ZIP code to MSA, CBSA and division numbers,
// from ZIPCODE.IDL) and the MSA table (area number to description, region, CBSA rank and area
// type, from MSACODE.IDL), loaded once per deal environment, and the lookups that the pool
// symbols and the handle's home-price-index set-up make through them. Both tables are indexed
// directly by the code's number, so a lookup never searches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "deal/items/loan_data_values.h"
#include "deal/record/deal.h"

// Codes index the tables from 1 to 99999.
constexpr int32_t CMO_AREA_CODE_MAX = 99999;
// Lookup modes of cm_conv_zipcode_to_msa.
enum : int32_t {
  CMO_ZIP_TO_MSA = 0,       // (and 1) the MSA number of a ZIP code
  CMO_ZIP_TO_AREAS = 2,     // every area value of a ZIP code, as result items
  CMO_AREA_DESCRIBED = 3,   // the number is an area number: its description as result items
};
// The room of a caller's text buffer for a region, an MSA number or a description (longer
// texts are cut).
constexpr int32_t CMO_AREA_TEXT_SIZE = 200;
// The result items of a lookup in mode 2 or 3, in the order they are chained.
constexpr int32_t CMO_N_AREA_ITEMS = 9;

struct cmo_zip_entry {
  std::string zip_code;
  int32_t msa_num = 0;
  int32_t cbsa_num = 0;
  int32_t div_num = 0;
};

// An area's texts; absent when the row gave none.
struct cmo_msa_entry {
  std::string msa_num;
  std::optional<std::string> description, region, cbsa_rank, area_type;
};

struct cmo_area_tables {
  std::vector<std::unique_ptr<cmo_zip_entry>> zip; // empty until loaded
  std::vector<std::unique_ptr<cmo_msa_entry>> msa; // empty until loaded
  std::vector<cmo_loandata_item> items;            // the result items, made on first need
};

// Message texts.
extern const char CMO_MSG_AREA_MISSING_FILE[];  // "Missing or bad file: \"%s\""
extern const char CMO_MSG_AREA_MISSING_FIELD[]; // "Missing field \"%s\" in file \"%s\""
extern const char CMO_MSG_ZIP_INVALID[];        // "Invalid zipcode value \"%s\" in file \"%s\""
extern const char CMO_MSG_ZIP_DUPLICATE[];      // "Duplicate zipcode value \"%s\" in file \"%s\""
extern const char CMO_MSG_MSA_INVALID[];        // "Invalid MSA value \"%s\" in file \"%s\""
extern const char CMO_MSG_MSA_DUPLICATE[];      // "Duplicate MSA value \"%s\" in file \"%s\""
extern const char CMO_MSG_CBSA_INVALID[];       // "Invalid CBSA value \"%s\" in file \"%s\""
extern const char CMO_MSG_DIV_INVALID[];        // "Invalid Div value \"%s\" in file \"%s\""

// Load the table into the deal's environment unless it is there. A missing file or required
// field (reported at check level 12 or more) leaves the table absent, to be tried again.
void cm_load_zip_codes(cmop deal);
void cm_load_msa_codes(cmop deal);

// Looks a ZIP code (a ZIP+4 code counts by its first five digits) up in the handle's deal, by
// mode; the MSA number goes to *msa (0 when none). Modes 2 and 3 chain the result items on the
// handle's ocmo_zipcode_info. Returns 0, or 1 without a handle or without a table the mode needs.
int32_t cm_conv_zipcode_to_msa(OCMO *handle, const char *zip, int32_t mode, int32_t *msa);

// The description of area `number` (NULL when none), with its region text copied into `region`
// (CMO_AREA_TEXT_SIZE characters of room) when given (emptied first).
const char *cm_conv_msa_to_name(cmop deal, int32_t number, char *region);

// The MSA number text of an area, or NULL.
const char *cm_msa_num_text(cmop deal, int32_t number);

// Releases the environment's tables and result items.
void cmo_free_area_tables(cmop deal, cmoenv *env);
