// The single error path of the ADCO model libraries: the status an ADCO call ends in becomes the
// deal's error message, chosen by the library (MBS, ABS or the 5.0 wrapper) and the status code.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// The three ADCO libraries.
enum : int32_t {
  CMO_ADCO_LIB_MBS = 0,  // libadppovxs.so
  CMO_ADCO_LIB_ABS = 1,  // libadabsovx.so
  CMO_ADCO_LIB_50 = 2,   // libadppcwrap.so, whose error record carries its own text
};

// Raises the message of `code` from library `kind` through the standard error macro on h's deal
// (a status of 0 from the MBS and ABS libraries raises nothing); for the 5.0 wrapper the message
// is `text` itself. The year and month fill the start-date message, `dirpath` the missing-data
// message, `text` the version and unknown-code messages. Messages are cut at 199 characters. A
// bad handle is fatal with "ADCO_ERRDIE: bad ocmop".
void adco_errdie(OCMO *h, int32_t kind, int32_t code, int32_t year, int32_t month,
                 const char *dirpath, const char *text);
