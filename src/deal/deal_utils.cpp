// Deal utilities of the input layer (file-name resolution, temporary buffers).
#include "deal/deal_utils.h"

const char *cmo_maybe_altfile(cmop, const char *, int, void *) { return nullptr; }

void cm_free_active_tmpbuffs(cmop) {}
