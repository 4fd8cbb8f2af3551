// Record types of deal and update files: the keyword table that classifies a record by its
// leading words, the context-sensitive keys that make sections of a file apply or not (IFDEF,
// IFNDEF, PRICING, CLOSING, SKIPTO, IFEVAL, TAX, NOT_TAX, ENDSKIP), and the collateral-section
// tests of the collateral readers.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "parser/driver/drive_slots.h"

// Message texts.
extern const char CMO_MSG_UNKNOWN_RECORD[];   // "Unknown CDI/CDU record. ... Line %d"
extern const char CMO_MSG_SKIP_LABEL_NOT_FOUND[]; // "SKIP label not found: %s"

// Flags of a record-type entry.
enum : uint8_t {
  CMO_RTF_UPDATE_GATED = 1, // in update files only at or after the history date, not simulating
  CMO_RTF_HEADER = 2,       // a header record: the deal's vectors are made after the last one
  CMO_RTF_PREPHIST = 4,     // skipped while older than the saved update date or simulating
};

struct cmo_rectype_entry {
  const char *words; // one or two upper-case words, blank-separated
  int32_t code;
  uint8_t flags;
};
// The record-type table, ended by an entry with NULL words.
extern const cmo_rectype_entry cmo_rectype_table[];
// The flags of a record type.
uint8_t cm_rectype_flags(int32_t rectype);

// Classifies the current record: a record type (0 or more; the cursor is moved past its
// keywords), -1 for a comment or the end of the data, -2 for an unknown record, -3 for a
// context-sensitive key whose section applies and -4 for one whose section does not apply (the
// skip is prepared). A record is only classified, never read.
int32_t cm_rectype_resolve(cmop deal);

// The record type of the current record, reading on past comments and context-sensitive keys
// (skipping the sections that do not apply): 0 or more, -1 at the end of the data, -5 for a blank
// record. An unknown record is fatal: "Unknown CDI/CDU record. If a comment, start the record
// with ! Line %d", with the caret at the record's first word.
int32_t cm_rectype(cmop deal, int32_t zero = 0);

// The kind of the current record without moving the cursor, for the collateral readers: 11 for a
// record whose first word is COLLATERAL (also after a leading "!", so "!  Collateral factor date:"
// counts), 55 DEAL_USERSTR, 9 SCHEDULE, 19 CPR, 20 STATE, 58 for "! COLLAT_CONTEXSEN", -1 none or
// blank, -2 no known kind (pool lines).
int32_t cm_test_rectype(cmop deal);

// 0 while the record kind still belongs to a collateral section (-2, -1, 9, 19, 20, 58), else 1.
int cmo_test_end_of_collat(cmop deal, int32_t rectype);

// At the cursor: recognises a context-sensitive key; returns 1 when one was found (cursor past
// it and its argument), with *skip set to 1 when the section it opens does not apply, else 0
// with the cursor unmoved. An unfilled IFEVAL or TAX slot is a "not supported yet" error.
int cm_have_context_sens_key(cmop deal, int *skip);

// Skips the section that the last key opened and that does not apply: records are read up to the
// next one that begins with "!" (for SKIPTO, up to the ENDSKIP record of the same label, "SKIP
// label not found: %s" at the end of the data). Returns 1 when that record is now the current
// one, 0 when the end of the data was reached.
int cm_skip_contexsen_section(cmop deal);

// Reads the next record (blanks skipped, macros on); 0 when one was read, 1 at the end of the
// data, which is remembered for cm_rectype.
int cm_drive_next_record(cmop deal);
