// The deal record reader: turns the physical lines of the input, injected merge text, a saved
// record and the contents of multi-line macros into logical records. It joins lines that end in
// "_", expands macro references, trims trailing blanks, upper-cases the record while keeping a
// copy in the letter case as read, places the parse cursor, and optionally captures the record,
// records it for a prepayment script and echoes it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Record capacity and buffer size of the record reader.
constexpr int32_t CMO_REC_MAXLEN = 16384;

// Prepares the reader for the input named by rec_fname (file or memory body); leaves rec_no.
void cm_initialize_rdrec_from_body(cmop deal);

// Injects the owned text in rec_merge_text before the rest of the input. Mode 0 saves nothing;
// mode 1 saves the whole current record, mode 2 its rest from the cursor, to be read again after
// the merge text (its record number and capacity with it; merge lines count from 1). Merge text
// started while another one is being read goes in front of that one's unread part, and a record
// saved then is read right after the new text, so nothing of the interrupted reading is lost.
void cm_initialize_rdrec_from_merge(cmop deal, int mode);

// Reads one line of the input or merge text into buf at offset; returns the length of the whole
// text in buf trimmed of trailing blanks, or -1 at the end of the data.
int32_t cm_rdrec_from_file(cmop deal, char *buf, int32_t offset);

// Reads the next record: 0 when one was read, 1 at the end of the input. skip_blanks moves the
// cursor past leading blanks; macro_flags 0 turns expansion off, bit 0 set lets multi-line
// macros be entered. The capture may be NULL.
int cm_rdrec_v3(cmop deal, int skip_blanks, int macro_flags, rdrec_capture *capture);

// Typed readers: read the next record and one value at its cursor.
int32_t cm_int_rdrec(cmop deal);
double cm_dbl_rdrec(cmop deal);
int32_t cm_date_rdrec(cmop deal);
int32_t cm_true_false_rdrec(cmop deal);
int32_t cm_imethod_rdrec(cmop deal);
int32_t cm_freq_rdrec(cmop deal);

// Reads records while the first non-blank character is "!"; the first other record is left as
// the current one. A comment record that was the last thing of the input is fatal.
void skip_comment_recs(cmop deal);

// Appends the current record and a line end to the prepayment-script capture.
void cm_save_prepayscript_buff(cmop deal);

// Converts "a" to "z" to upper case in place up to the terminator; other bytes are unchanged.
void fastupcasestr(char *text);
