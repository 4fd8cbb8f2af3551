// ONX files: the fixed-width agency pool records (fixed-rate pool header, ARM and geographic
// records), their readers and writers, and the fetch of one pool with its ARM records.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

// Reads the pool of `mpl_poolnum` from the open ONX file, then its ARM records for an ARM pool:
// 0 read, 2 not in the file, 22 no ONX reader for the agency, or the result of the POOLPIPE
// reader for a POOLPIPE file.
int32_t pool_get_onx(mpl *m, mplfile *slot);
// Reads the pool's ARM records from the open ARM file into `mpl_armp`; 0, or the POOLPIPE
// reader's result for a POOLPIPE file.
int32_t pool_get_onx_arm(mpl *m, mplfile *slot);
// Reads all geographic records of the pool into `mpl_geop`; always 0.
int32_t pool_get_onx_geo(mpl *m, mplfile *slot);

// Decoders and encoders of one record; always 0 except as noted.
int32_t pool_read_mpl_onx_fix(mpl *m, const char *record);
int32_t pool_read_mpl_onx_arm(mpl *m, const char *record);
int32_t pool_read_mpl_onx_geo(mpl *m, const char *record);
// Writes the fixed-rate record (72 or 74 characters and a NUL; the buffer holds 75 bytes).
int32_t pool_write_mpl_onx_fix(mpl *m, char *buffer);
// Writes the first ARM entry as a 160-character record (no NUL); 1 without an entry or buffer.
int32_t pool_write_mpl_onx_arm(mpl *m, char *buffer);

// GNMA construction code: a non-zero `direction` encodes the letter of `code` into `*rate`
// (99.1 "C", 99.2 "M", 99.3 "X"), zero decodes a 99.x rate into `code` (2 bytes or more).
void onxcnn_code_gnma_type(mpl *m, char *code, double *rate, int32_t direction);
// Completes an FNMA ARM entry from its ARM plan code; 0.
int32_t pool_fnm_arm_info(mpl *m, mpl_arm_entry *arm, const char *plan);
// Rescales the ARM entries' sub-pool percentages to total 100: 0, or 1 with an empty list or a
// total that is not positive.
int32_t pool_fhl_arm_sub_pct_fix(mpl *m);

// True when the record writers' fields are FNMA's four-decimal form of August 1994 on.
bool onx_fnma_wide(const mpl *m);
