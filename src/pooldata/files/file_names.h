// Names of the pool data files: by request kind and agency the data file (or its two candidate
// names), the issuer factor files and the override files; the POOLPIPE probe; the bad-agency
// message.
#pragma once

#include <cstdint>
#include <string>

#include "pooldata/masterlist/master_pool_list.h"

// The data file name of the connection's request, or null with the naming error written over
// the message text. Sets `mpl_n_file_cands` and `mpl_file_cands` (1 and none, or 2 and the two
// names tried in turn). The name is a constant or this thread's name buffer, which the next
// name formation overwrites.
const char *pool_get_file_fn(mpl *m);
// The issuer factor file of `code` for the month number `number`: 0 with the name in `dest`
// (at least 100 bytes), 1 for a code without such files (dest untouched).
int32_t pool_get_tfac_fn(char *dest, int32_t code, int32_t number);
// The override file name of index 0 to 5 in `dir`; empty for an index without a file.
std::string pool_form_override_fn(mpl *m, int32_t index, const char *dir);
// Sets the slot's POOLPIPE flag when the file at `path` begins with "! POOLPIPE: ".
void pool_detect_poolpipe_format(mpl *m, mplfile *slot, const char *path);
// "ERROR: agency type %s not supported in %s\n" (or the bad-agency form) over the message text.
void pool_bad_agency_msg(mpl *m, const char *word);
// A deal name becomes part of a file name in the data directory: it must be a plain name (not
// empty, no '/', '\\' or ".."), so that outside input cannot lead an open out of that directory.
bool pool_plain_file_part(const char *name);
// pool_plain_file_part of `mpl_deal_name`; otherwise the message text becomes
// "ERROR: deal name (%s) is not a plain file name\n" and the answer is false.
bool pool_check_deal_file_part(mpl *m);
// The agency's name for codes 0 to 99, "" otherwise.
const char *mpl_agency_name(int32_t agency);
