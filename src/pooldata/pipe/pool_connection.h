// The services of the agency pool-data connection (`mpl`, master_pool_list.h) that the pool
// history readers and the pool-pipe reader's owner use: the message rule, the file opener and
// the fixed-field reader of records.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pooldata/masterlist/master_pool_list.h"

// Adds a message to the connection's buffer: appended while the buffer would then hold fewer
// than kMplMsgLimit characters; past that an "ERROR" text replaces the whole buffer and any
// other text is dropped. The flag is set either way.
void mpl_add_msg(mpl *m, const char *text);

// Opens a file of the connection through the lower-casing file opener.
FILE *mpl_fopen(mpl *m, const char *path, const char *mode);

// Copies n characters from the cursor into the target, adds a terminating zero and advances the
// cursor by n. The target holds at least n + 1 characters.
void pool_read_str(const char **cursor, char *target, int32_t n);
