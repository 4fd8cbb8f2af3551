// The CRF field names and messages.
#include "api/ccf/crf_format.h"

#include <cstdarg>
#include <cstdio>

#include "deal/threads/thread_access.h"
#include "util/error_record.h"

// Reader and writer both look up field numbers by walking this array and then use fixed positions,
// from 0 for the key to 5 for DATAVAL, so its order must stay the record order.
const char *const crf_field_names[CRF_N_FIELDS] = {
    CRF_FLD_RATEKEY, CRF_FLD_RATETYPE, CRF_FLD_RATEFULLN,
    CRF_FLD_ANCHORDATE, CRF_FLD_LASTUPDATE, CRF_FLD_DATAVAL};

// The texts without a conversion go into crf_errmsg as they are; with a NULL handle there is no
// deal whose buffer could take a formatted one.
const char CRF_MSG_WRITE_NULL_OCMO[] = "OCMO_WRITE_CRF: Null OCMO pointer ";
const char CRF_MSG_READ_NULL_OCMO[] = "OCMO_READ_CRF: Null OCMO pointer ";
const char CRF_MSG_HEADER_COUNT[] = "OCMO_WRITE_CRF: Internal error: Incorrect header lines count ";
const char CRF_MSG_OPEN_FOR_WRITING[] = "Unable to open file %s for writing ";
const char CRF_MSG_WRITE_RECORD[] = "Unable to write into file %s ";
// The 15000 is spelled out here and has to follow CRF_DATAVAL_WIDTH.
const char CRF_MSG_DATAVAL_TOO_LONG[] =
    "Unable to write into file %s - DATAVAL of %s exceeds 15000 characters ";
const char CRF_MSG_SEPARATOR_IN_TEXT[] =
    "Unable to write into file %s - key or full name %s holds \"=\" or a line break ";
const char CRF_MSG_RUMP_OCMO[] =
    "OCMO_READ_CRF: attempt to use \"rump\" ocmo for %s;  may only use topmost deal ocmo.";
const char CRF_MSG_MANDATORY_FIELDS[] =
    "File %s lacks a mandatory field: a CRF file has the fields RATEKEY, RATETYPE, RATEFULLN, "
    "ANCHORDATE, LASTUPDATE and DATAVAL ";
// A curve holding 3 rates that then gets 2 nodes ends in "( 3 <> 2 )".
const char CRF_MSG_RATES_NODES[] = "File %s: %s has different # of rates and nodes ( %d <> %d ) ";

const char *crf_deal_message(cmo *deal, const char *format, ...) {
  // The result is this shared buffer, not a copy, so a later message formatted into the same
  // record replaces the text.
  char *buffer = cm_thread_get_cmoerrp(deal)->msgbuf;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, CMO_MSGBUF_SIZE, format, args);
  va_end(args);
  return buffer;
}
