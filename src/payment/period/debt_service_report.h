// The debt-service report: a plain-text file "<deal>.<ext>" opened at run start when the caller
// selects it, with a one-line header of the run's assumptions, the collateral lines ("...") of
// each period and the class writedown lines ("Wdn") the period's writedown step adds. Every line starts with the deal name cut or padded
// to 8 characters, so that the columns of all periods line up.
#pragma once

#include <cstdio>

#include "deal/record/deal.h"

extern const char CMO_MSG_UNABLE_TO_OPEN_REPORT[]; // "Unable to open report file"

// Opens "<deal name>.<ext>" for writing (truncating; lower-case name) and writes the header
// from the deal's pool memory block: the prepayment speed, then with default assumptions the
// default rate (start and end months for the 'Z' type) and the severity. A file that cannot be
// made is a fatal error.
FILE *cm_create_report_file(cmop deal, const char *ext);

// Opens the run's debt-service report ("dsr"), closing one a previous run left open.
void cm_open_debt_service_report(cmop deal);

// The period's collateral line of the debt-service report (group 0: balance at the start of the
// period, interest, principal, its scheduled, prepaid, liquidated, recovered and writedown
// parts, cash flow), after the column headers in the run's first period; nothing when the
// report is not open or in a present-value sub-run.
void write_debt_service_crec(cmop deal);

// The period's class writedown line of the debt-service report, after the column headers in
// the run's first period; nothing when the report is not open or in a present-value sub-run.
void write_debt_service_wrec(cmop deal);

// Closes the run's report files and clears their handles.
void cm_close_all_debug_files(cmop deal);
