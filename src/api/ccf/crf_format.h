// The CRF file's record fields, record types and the messages of its writer and reader.
#pragma once

#include <cstdint>

// Record fields, in record order.
constexpr const char *CRF_FLD_RATEKEY = "RATEKEY";
constexpr const char *CRF_FLD_RATETYPE = "RATETYPE";
constexpr const char *CRF_FLD_RATEFULLN = "RATEFULLN";
constexpr const char *CRF_FLD_ANCHORDATE = "ANCHORDATE";
constexpr const char *CRF_FLD_LASTUPDATE = "LASTUPDATE";
constexpr const char *CRF_FLD_DATAVAL = "DATAVAL";
constexpr int32_t CRF_N_FIELDS = 6;
extern const char *const crf_field_names[CRF_N_FIELDS];

// RATETYPE values.
enum : int32_t {
  INDEXVAL = 1, // an index-rate vector
  YCVAL = 2,    // the rates of a yield curve
  YCNODE = 3,   // the nodes of a yield curve, in months
};

// The width of DATAVAL: a longer value text would not read back whole.
constexpr int32_t CRF_DATAVAL_WIDTH = 15000;

extern const char CRF_MSG_WRITE_NULL_OCMO[];     // "OCMO_WRITE_CRF: Null OCMO pointer "
extern const char CRF_MSG_READ_NULL_OCMO[];      // "OCMO_READ_CRF: Null OCMO pointer "
extern const char CRF_MSG_HEADER_COUNT[];        // "... Incorrect header lines count "
extern const char CRF_MSG_OPEN_FOR_WRITING[];    // "Unable to open file %s for writing "
extern const char CRF_MSG_WRITE_RECORD[];        // "Unable to write into file %s "
extern const char CRF_MSG_DATAVAL_TOO_LONG[];    // a value text wider than DATAVAL
extern const char CRF_MSG_SEPARATOR_IN_TEXT[];   // a key or name that would split its record
extern const char CRF_MSG_RUMP_OCMO[];           // a child deal's handle
extern const char CRF_MSG_MANDATORY_FIELDS[];    // a field missing from the file's format
extern const char CRF_MSG_RATES_NODES[];         // "File %s: %s has different # of rates ..."

struct cmo;

// Formats a message into the message buffer of the deal's error record (the calling thread's
// slot when the deal runs with threads), cut to the buffer; returns the buffer.
const char *crf_deal_message(cmo *deal, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
