// Holiday calendars of business centres: the reader of a centre's holiday file and the table of
// business centres of a deal environment, which finds a centre by name or adds it and loads its
// holidays.
//
// A holiday file is a datapipe file with the fields HOLDATE (a yyyymmdd date as text) and
// SOFTHOL (empty for a hard holiday). It is named "%sHOL_%s.IDL" from the deal's reference-table
// directory and the centre's name.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "util/business_days.h"

// The most hard holidays one calendar holds.
constexpr int32_t CM_MAX_HOLIDAYS = 2000;

// Reads the holiday file named by the calendar's `filename` into the calendar: the hard holidays
// in increasing order closed by 99999999, their count, and their bits in the day masks. Rows with
// an empty HOLDATE or one beginning with "!" are skipped; rows with a SOFTHOL value are checked
// but not loaded. Returns 0; -1 when the file cannot be opened; -2 when its content is refused
// (missing fields, a bad date, dates not strictly increasing, more than CM_MAX_HOLIDAYS). A
// failure writes its message into `msgbuf` (CMO_MSGBUF_SIZE bytes) when one is given, raises
// nothing, and leaves the holidays and count unset (mask bits of rows read before stay).
// The deal, when given, supplies the allocation context of the read.
int32_t cm_pars_hol_idl_file(cmop deal, bdcalendar *calendar, char *msgbuf);

// Set-up modes of cm_setup_bdcenter_TS.
enum : int32_t {
  SETUP_BDCENTER_MUST_EXIST = 0,  // the centre must be in the table
  SETUP_BDCENTER_ALLOW_NEW = 1,   // add it and load its holiday file
  SETUP_BDCENTER_ALLOW_NEW_NOHOL = 2, // add it without holidays
  SETUP_BDCENTER_ALLOW_NEW_DEFINE = 3, // create its calendar uncounted, for the caller to finish
};

// The calendar of the named business centre in the environment (NULL: the calling thread's),
// adding it by the mode when it is not there. Errors of the deal (fatal): an unknown centre in
// mode 0, a 256th centre, an unknown mode, a name holding a path separator, and the holiday
// reader's failure message.
bdcalendar *cm_setup_bdcenter_TS(cmoenv *env, cmop deal, const char *name, int32_t mode);

// The number of the named centre, or -1 when the table is empty or does not hold it.
int32_t cm_bdcno_from_bdcname(cmop deal, cmoenv *env, const char *name);

// The deal's default business-centre name, set to "NYC" when the deal has none yet.
const char *cm_deal_bdcenter(cmop deal);
