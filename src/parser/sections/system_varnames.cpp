// The system-variable name table and its prefix match (see parser/sections/system_varnames.h).
#include "parser/sections/system_varnames.h"

#include <cstring>

#include "deal/errors/not_supported.h"

const char *const define_system_varnames_list[] = {
    "#_CMOVER_",                                // 0 defined at or below the library version
    "#CMOVER_",                                 // 1 the same test
    "#_MAKECDU",                                // 2 predefined by the parse set-up
    "#MAKECDU",                                 // 3 predefined by the parse set-up
    "#_MCDUAGG",                                // 4 predefined by the parse set-up
    "#_CDI_UFCN",                               // 5 predefined by the parse set-up
    "#_PARSE_ONLY_FOR_TRANCHES_",               // 6 the single-tranche request's names
    "#_CDI_MISSING_",                           // 7 a listed deal file is missing
    "#_CLEANUP_ACCURACY_REQUIRED",              // 8 settings flag
    "#_MKABS_NPREP",                            // 9 predefined by the parse set-up
    "#_FEATURE_",                               // 10 a language feature of the library
    "#_OCMOMISC_",                              // 11 a settings field
    "#_WAVG_MODE",                              // 12 the deal is opened in WAVG mode
    "#_WAVG_PRECALC_MODE",                      // 13 ... in WAVG pre-calculation mode
    "#_BOND_SETTLE_DATE",                       // 14 the bond settlement date
    "#_LATEST_CDU_DATE",                        // 15 the latest update-file date
    "#_BASE_CDU_DATE",                          // 16 the base update-file date
    "#_PARSING_CDI",                            // 17 a deal file is being parsed
    "#_PARSING_CDU",                            // 18 an update file is being parsed
    "#_PARSING_LATEST_CDU",                     // 19 the latest update file is being parsed
    "#_IS_TOPDEAL",                             // 20 the deal is the top deal
    "#_TOPDEAL_DEALNAME",                       // 21 the top deal's name
    "#_TOPDEAL_PRICING",                        // 22 the top deal is opened for pricing
    "#_CHILD_LEVEL",                            // 23 the parent links above the deal
    "#CMOVER",                                  // 24 the misspelt version test, never defined
    "#_VCMOWRAP",                               // 25 closing-schedule case 10 or 11
    "#_NO_CDU_FOUND",                           // 26 no update file was found
    "#_PATH_CDI",                               // 27 the deal-file directory
    "#_PATH_CDU",                               // 28 the update-file directory
    "#_PATH_PARSING_FILE",                      // 29 the directory of the file being parsed
    "#_PARSING_FILENAME",                       // 30 the name of the file being parsed
    "#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP", // 31 the requested tranches share a group
    "#_ROLLING_IRRBAL",                         // 32 the rolling IRR-balance setting
    nullptr,
};

int32_t cm_system_varname_code(const char *name) {
  if (!name || name[0] != '#' || name[1] == '\0' || !std::strchr("_CM", name[1])) return -1;
  for (int32_t code = 0; define_system_varnames_list[code]; ++code) {
    const char *entry = define_system_varnames_list[code];
    if (std::strncmp(name, entry, std::strlen(entry)) == 0) return code;
  }
  return -1;
}

int cm_refuse_system_varname(cmop deal, const char *name) {
  if (cm_system_varname_code(name) < 0) return 0;
  cm_not_supported(deal, "System variable", name);
  return 1;
}
