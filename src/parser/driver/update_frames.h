// The frames of update (CDU) files and their collections (CDA files): the update file's first
// line (VERSION, PARTIAL, PORTFOLIO), its AS OF line, its closing variance line, the reading of a
// month's update file from its own file or from the deal's CDA collection, and the positioning
// in and dates of a CDA collection.
//
// A CDA collection holds the update files of many months in one file, each preceded by a header
// line "!CDA <DEAL> <yymm> [KIND n]" (cmo_build_cda_header); a section runs to the next header.
// It is the file <update directory>/HISTORY/<DEAL>.CDA.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_CDU_INCORRECT[];     // "For deal %.200s incorrect for CDU %ld "
extern const char CMO_MSG_CDU_NOT_OPENED[];    // "For deal %.200s CDU file %s cannot be opened"
extern const char CMO_MSG_PARTIAL_NOT_CLOSED[];
extern const char CMO_MSG_PARTIAL_NO_GROUP[];
extern const char CMO_MSG_ASOF_CONFLICT[];
extern const char CMO_MSG_CDU_INCOMPLETE[];
extern const char CMO_MSG_CDA_NOT_FOUND[];     // "CM_POSITION_CDA: %04d CDU not found in %s CDA file"

// The variance kinds in code order (OK 0 ... EECOL 6), NULL-terminated.
extern const char *const cmo_cdu_variance_kinds[];

// Reads the deal's update file of the month (yyyymm01): its own file when it exists, else the
// month's section of the deal's CDA collection. The reader state of the input being read is
// parked and restored around it. The frame is checked: first line, AS OF month, variance line
// last. The CDU_START and CDU_END stages run around the records. After the records, the month's
// CDU_SUP_INFO texts whose control number is above the file's CTRLNO are parsed as records of
// the file, and a two-in-one file gets its second pass (cm_pars_cdu_two_in_one_addl_pmts).
void cm_pars_cdu(cmop deal, int32_t cdu_date);

// Parses, as records of the update file being read, the texts of the month's (yyyymmdd)
// CDU_SUP_INFO entries whose control number is greater than the file's own, in arrival order.
void cm_pars_cdu_sup_infos(cmop deal, int32_t cdu_date);

// Two-in-one update files carry a second update between "CDU_START: _" and "CDU_END:".
// cmo_two_in_one_cdu is 1 when an update file starts and 2 once CDU_START: is met. The
// dispatcher keeps the TRANCHE FACTOR records of that section as read (cm_keep_two_in_one_factor);
// at the end of the file, when cmo_two_in_one_cdu is still 2, they are read a second time and
// handed to their slot with two_in_one_pass set: the handler reads them in mode 3 (additional
// payments of the tranches). The pass uses the kept records up, so it runs once a file: the
// CDU_END stage that follows finds nothing left to read again. A TRANCHE_ADDLPMT_INFO record
// sets cmo_two_in_one_cdu to 0 (the dispatcher does it after the record's handler), so a file
// that gives its additional payments itself gets no second pass.
void cm_keep_two_in_one_factor(cmop deal);
void cm_pars_cdu_two_in_one_addl_pmts(cmop deal);

// The frame parts (current record): the first line "! NAME.CDU [VERSION n] [PARTIAL FOR g ...
// GROUPS] [PORTFOLIO]", and "[!] AS OF date [(date)] [DETERMINATION date]", whose date must lie
// in the month of the update file.
void cm_pars_cdu_first_line(cmop deal);
void cm_pars_cdu_asof(cmop deal, int32_t cdu_date);
// The variance record "CDU VARIANCE amount [kind] [MAX_TRANCHE_PCT tranche value]".
int cm_pars_cdu_variance(cmop deal, int32_t rectype);

// The path of the deal's CDA collection.
std::string cm_cda_filename(cmop deal);
// 1 when the record text is a CDA section header.
bool cm_is_cda_header(const char *text);
// Writes the upper-case section header of the month (yyyymmdd) into buffer (at least 256 bytes)
// and returns its length.
int32_t cmo_build_cda_header(cmop deal, char *buffer, int32_t month);

// Reads the current input (a CDA collection) on to the header of the month (yyyymmdd), which is
// left as the current record, and returns 0. When the month is missing: mode 0 raises
// "CM_POSITION_CDA: %04d CDU not found in %s CDA file", mode 1 returns 1; *found (may be NULL)
// tells which.
int32_t cm_position_cda(cmop deal, int32_t mode, int32_t yyyymmdd, int32_t *found);

// The months of the deal's CDA collection: *latest the last month held, *earliest the first
// month of the unbroken run of months that ends there, kind-3 months not taken; returns 1 when
// the month lies between them. A collection that cannot be opened gives 0 for both and 0.
int32_t cm_get_cda_dates(cmop deal, int32_t month, int32_t *latest, int32_t *earliest);
