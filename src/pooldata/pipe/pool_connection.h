// The agency pool-data connection `mpl` and its open-file slot `mplfile`: the least of both that
// the pool history readers and the pool-pipe reader's owner need. The connectors that open files,
// search records and turn raw pool records into their pool record add their own members here.
#pragma once

#include <cstdint>
#include <cstdio>

struct poolpipe;

// Capacity of the message buffer: a message is appended only while the buffer holds fewer than
// kMplMsgLimit characters.
constexpr int32_t kMplMsgBufSize = 5002;
constexpr int32_t kMplMsgLimit = 5000;

// Agency codes of pool data.
enum : int32_t {
  MPL_GNMA = 0,
  MPL_FNMA = 1,
  MPL_FHLMC = 2,
  MPL_GNM2 = 7,
  MPL_BDC = 9,
  MPL_FNEY = 94,
  MPL_FHEY = 95,
};

// One open file of a connection.
struct mplfile {
  int32_t file_agency;
  char *file_dir;        // owned, or null
  char *file_name;       // owned
  FILE *file_fp;
  const char *file_mode; // open mode text
  int32_t lrecl;         // record length
  int32_t key_offset;    // offset of the key in a record
  int32_t format_version;
  uint8_t scramble_flag; // 1 when the records are stored scrambled
  int8_t asof_mm;        // last month of the year with data, 0 none
  uint8_t is_poolpipe;   // the file is in POOLPIPE form
  poolpipe *pp_reader;   // the slot's pool-pipe reader when it is
};

// The connection with the current pool's record. Buffers are the creator's; the history arrays
// hold `hist_nmonths` months, element 0 the latest.
struct mpl {
  int32_t mpl_agency;
  char *mpl_poolnum;      // pool number text; for a CUSIP-table request the CUSIP
  char *mpl_dir;          // directory of the current request, writable
  char *mpl_msgbuf;       // kMplMsgBufSize bytes
  int32_t mpl_msgflag;    // 1 once a message was added
  int32_t hist_nmonths;
  double *hist_factor;    // 0.0 no data, 1e-20 paid down
  double *hist_wac;       // these four only when want_fullhist is set
  double *hist_netrate;
  int32_t *hist_wam;
  int32_t *hist_wala;     // 999 none
  int32_t want_fullhist;
  int32_t poolnum_value;
  char pool_prefix[3];
  int32_t issue_month;      // running month counts (year * 12 + month - 1)
  int32_t orig_issue_month; // 0 none
  int32_t matur_month;
  double netrate;
  int32_t curwam_iss;
  int32_t origwam;
  double curwac;
  double origwac;
  int32_t curwala;          // 999 none
  double origbal;
  char pool_cusip[10];
  int32_t asof_date;        // yyyymmdd
  int32_t asof_month;       // running month count
  char *cusiptbl_name;      // caller-supplied buffers
  char *cusiptbl_name2;
  char *pool_state;         // 6-byte buffer with the two-letter state
};

// Adds a message to the connection's buffer: appended while the buffer would then hold fewer
// than kMplMsgLimit characters; past that an "ERROR" text replaces the whole buffer and any
// other text is dropped. The flag is set either way.
void mpl_add_msg(mpl *m, const char *text);

// Opens a file of the connection through the lower-casing file opener.
FILE *mpl_fopen(mpl *m, const char *path, const char *mode);

// Copies n characters from the cursor into the target, adds a terminating zero and advances the
// cursor by n. The target holds at least n + 1 characters.
void pool_read_str(const char **cursor, char *target, int32_t n);
