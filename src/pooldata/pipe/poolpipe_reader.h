// The pool-pipe reader: opens a POOLPIPE file (a datapipe file whose field names are the POOLPIPE
// keywords), maps its field names to keyword codes once, and reads it pool by pool: a read finds
// a pool's first record, converts it and every following record of the same pool into the
// reader's raw pool-info record and leaves the datapipe at the next pool's first record.
//
// The reader keeps no state outside itself and takes no locks. Its messages, the datapipe's
// included, go to the owner's message hook; without a hook nothing is said.
#pragma once

#include <cstdint>

#include "datapipe/datapipe.h"
#include "pooldata/pipe/poolpipe_keywords.h"
#include "pooldata/pipe/raw_pool_info.h"

struct poolpipe;
// Message hook: (reader, message text).
using pp_msg_fcn_t = void (*)(poolpipe *pp, const char *message);
// Post-record hook: (reader, continuation flag), called after every converted record.
using pp_post_record_fcn_t = void (*)(poolpipe *pp, int32_t continuation);

// Read modes of pp_read_one_pool.
enum : int32_t {
  PP_READ_NEXT = 0,     // the next pool
  PP_READ_BY_NUMBER = 1, // the pool with the number in the buffer
  PP_READ_AT_OR_AFTER = 2, // the first pool at or after the number in the buffer
};

// Allocated zero-filled; the owner may set the filters, `post_record_fcn` and `one_rec_per_pool`
// between calls. The filter texts are the owner's.
struct poolpipe {
  poolpipe *next;      // the next reader of the owner's chain; pp_free_poolpipe frees the chain
  char *fname;         // owned copy of the data file's name
  datapipe *dpp;       // the open datapipe
  struct rpi *rpi;     // owned, overwritten by each read
  int32_t fldno[PP_N_KEYWORDS]; // datapipe field number per keyword code, -1 when absent
  pp_msg_fcn_t msg_fcn;
  void *msg_arg;       // the owner's context for the hook; never read by the reader
  pp_post_record_fcn_t post_record_fcn;
  const char *dealname_filter;
  const char *dealname_prefix; // consulted only while dealname_filter is set
  const char *alternate_id_filter;
  int32_t one_rec_per_pool;    // nonzero: every record is a pool by itself
  int32_t has_loandata;        // the file has an "@LD_" or "@LDX_" field
  int32_t has_loanval;         // the file has an "@LV_" field
  // Owned copy of the number of the pool being read: the key its continuation records must
  // carry, kept here so that the match never depends on the size of the caller's buffer.
  char *cur_poolnum;
};

// Opens a reader: the format comes from the format file when `fmt_fname` is given, else from
// the format text `fmt_text` when given, else from the head of the data file. Null when the file
// is not accessible, the datapipe does not open, a loan-data or loan-value field name is too
// long, `POOLNUM` is missing or a field is one the conversion cannot take yet.
poolpipe *pp_init_poolpipe_full(const char *fname, const char *fmt_text, const char *fmt_fname,
                                pp_msg_fcn_t msg_fcn, void *msg_arg);
// pp_init_poolpipe_full with no format file.
poolpipe *pp_init_poolpipe(const char *fname, const char *fmt_text, pp_msg_fcn_t msg_fcn,
                           void *msg_arg);

// Reads one pool into the reader's `rpi`: 0 when a pool was read, 1 when there was none (the
// `rpi` is then unchanged). `poolnum` holds the number sought in modes 1 and 2; in modes 0 and 2
// it receives the number read, cut to `poolnum_size` - 1 characters. In mode 0 it may be null.
int32_t pp_read_one_pool(poolpipe *pp, char *poolnum, int32_t poolnum_size, int32_t mode);

// Frees the reader and every reader chained behind it and clears the caller's pointer; a null
// address or reader does nothing.
void pp_free_poolpipe(poolpipe **slot);

// The conversion of the datapipe's current record into the reader's `rpi`: continuation 0 for
// a pool's first record, 1 for each further record of the same pool.
void pp_dpp_to_rpi(poolpipe *pp, int32_t continuation);

// The datapipe's get-value rule for a field that must give a text: the text (a character value
// as a text of one character) or null when missing, with the datapipe's message for a bad field
// number or a value of another kind.
const char *pp_get_text_value(poolpipe *pp, int32_t fldno);
