// The footnotes written behind an ABS summary or DEALSTAT item: a bare name (mode 0), "<name>"
// (mode 1) or "<COMMENT:text>" (mode 2), the list going on while "<COMMENT:" or "<" follows.
// The caller has consumed the opening marker of the first footnote.
#pragma once

#include <cstdint>

#include "deal/items/footnotes.h"

extern const char CMO_MSG_FOOTNOTE_COMMENT_OPEN[]; // "For ABS_SUMMARY_INFO or DEALSTAT ... ending ..."
extern const char CMO_MSG_FOOTNOTE_COMMENT_LT[];   // "For ABS_SUMMARY_INFO or DEALSTAT ... \"<\" "

// Footnote reading modes.
enum : int32_t { CMO_FOOTNOTE_BARE = 0, CMO_FOOTNOTE_NAME = 1, CMO_FOOTNOTE_COMMENT = 2 };

// Reads the footnotes at the cursor into a new list (possibly empty); `item` names the item in
// the messages. Names are upper-cased and looked up in FOOTNOTE.IDL; comments keep their case.
footnote *cm_pars_footnote_list(cmop deal, const char *item, int32_t mode);
