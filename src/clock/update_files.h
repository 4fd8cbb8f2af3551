// Where a deal's update (CDU) files are and which of them exist: the name of the update file of
// a month, the search for the latest update month and the walk back to the earliest one, and the
// opening of a month's update file.
//
// Naming rule: the update file of the month yyyymm01 is named by the deal's update-file
// directory, the deal name, the extension "CDU" and the month as a four-digit yymm, as a
// subdirectory ('db/cdu/0812/DEAL.CDU') or, for a directory setting ending in '*', as a suffix
// ('db/cdu/DEAL.CDU.0812'); an optional subdirectory comes before the month
// ('db/cdu/PARTIAL/0812/DEAL.CDU').
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

// How far the month walks go without a bound: 50 years of months.
constexpr int32_t CMO_CDU_SEARCH_MONTHS = 600;

// The path of the deal's update file for the month of the date (subdirectory optional).
std::string cm_cdu_filename(cmop deal, int32_t cdu_date, const char *subdirectory = nullptr);
// 1 when the deal's update file of the month exists and is not withdrawn, else 0.
int32_t cm_cdu_file_exists(cmop deal, int32_t cdu_date);

// Finds the latest update month: walks back month by month from the search start (the deal's
// `cdu_limit_date`, else the month of its settlement date, else this month), not past the
// earliest-update bound or the issue update date, at most CMO_CDU_SEARCH_MONTHS months, and
// takes the first month whose update file exists. With `cdu_uses_asof_date` (the setting
// CDU_USES_ASOF_DATE) update files are located by their AS OF date: a month is taken only when
// its file's AS OF date is not after the search start date. Sets `latest_cdu_date` and
// `has_cdu_files` and returns the month (yyyymm01), or 0 when no update file was found. When
// the caller gives the update files through the INSTRUCT tranche-update callback, the latest
// month is the settings' INSTRUCT latest update month (yymm; 0 none) and no file is looked for.
int32_t cm_find_latest_cdu_date(cmop deal);
// The AS OF date of the month's own update file (the date on its "AS OF" line); 0 when the
// month has no file of its own or the file has no such line. A month held only in the CDA
// collection is not read here.
int32_t cm_cdu_asof_date(cmop deal, int32_t cdu_date);

// The AS OF dates of the deal's update files of the months first .. last (yyyymmdd, any day):
// for each month with an AS OF date, oldest first, the date in *asof_dates and the month
// (yyyymm01) in *months. Both lists are new and the caller frees them with cmo_release; both
// stay NULL when there is none. Returns their count.
int32_t cm_addlinfo_cdu_asof_dates(cmop deal, long **asof_dates, int32_t **months, int32_t first,
                                   int32_t last, int32_t unused = 0);

// Walks back month by month from the month before the date and returns the last month reached
// whose update file exists, stopping at the first missing month (0 when the month before is
// missing); a walk that reaches the deal's earliest-update bound returns that bound.
int32_t cm_earliest_cdu_date(cmop deal, int32_t date);

// Determines the deal's update dates: the latest update month by the search, then the
// settlement clock (base update date, start period, collateral clock); the current update date
// becomes the base one and the update-dates switch is set.
void cm_determine_cdu_dates(cmop deal);

// Opens the deal's update file of the month as an input file (plain or LZ4); its path is kept in
// `cdu_filename` and the month in `cdu_date`. NULL when it cannot be opened. The caller releases
// the handle with cmo_orvexfile_free.
orvexfile *cm_open_cdu_file(cmop deal, int32_t cdu_date);
