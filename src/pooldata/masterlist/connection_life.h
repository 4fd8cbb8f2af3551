// Creating, cleaning and releasing the master pool list connection, and the message helpers
// that every pool data connector shares.
#pragma once

#include <cstdint>
#include <string>

#include "pooldata/masterlist/master_pool_list.h"

// The connection: with null a new zero-filled record, otherwise the zero-filled record handed
// in. Allocates the message, path, factor, state and ZIP buffers and the 60 file slots, gives
// the ARM list its first entry and marks `mpl_actfactor` not given.
mpl *pool_init_conn(mpl *m);
// Prepares the record for the next request (the fields its pool read sets); always 0.
int32_t pool_clean_mpl(mpl *m);
// pool_clean_mpl and then the per-pool settings, the ARM list and the balloon extensions.
void pool_clean_mpl_all(mpl *m);
// Closes every file slot, releases everything the record holds and clears the reference; a
// null reference or a reference to null is accepted. Always 0.
int32_t pool_fini_conn(mpl **ref);
// The head of the ARM list, creating its first entry (MARGIN not given) when the list is empty.
mpl_arm_entry *pool_mpl_armp(mpl *m);
// The pool's whole-loan status record, created zero-filled; and its release.
mpl_wl_status *wl_status(mpl *m);
void free_wl_status(mpl *m);

// A copy of the text from the C heap (null for null); running out of memory ends the program.
char *mpl_copy_text(const char *text);

// Writes `text` over the whole message buffer, leaving the message flag as it is: the form of
// the errors that replace what the buffer held.
void mpl_set_msg(mpl *m, const std::string &text);
// printf-style text, for the message lines of the connectors.
std::string mpl_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The error of a path the connectors leave for later: "<what> is not supported yet".
[[noreturn]] void mpl_not_supported(const std::string &what);
