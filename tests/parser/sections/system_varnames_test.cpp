// Which "#" names are system variables: the first entry of the table that is a prefix of the
// name decides, so the table's order matters where entries share a start.
#include "parser/sections/system_varnames.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemVarnames, FirstPrefixEntryInTableOrder) {
  struct Case {
    const char *name;
    int32_t code;
    const char *reason;
  } cases[] = {
      {"#_CMOVER_3.1d1", 0, "the version test, a suffix after the entry"},
      {"#CMOVER_3.2F", 1, "the version test without the first underscore"},
      {"#CMOVER", 24, "a bare #CMOVER comes after #CMOVER_ in the table"},
      {"#CMOVER3.2", 24, "no connector: the misspelt form"},
      {"#_MAKECDU", 2, "no suffix"},
      {"#MAKECDUXX", 3, "#MAKECDU with its XX suffix"},
      {"#_MCDUAGG", 4, "MAKECDU /AGG"},
      {"#_PARSE_ONLY_FOR_TRANCHES_\"A1\"_\"A2\"", 6, "a quoted name list after the entry"},
      {"#_FEATURE_\"TERMLOAN\"", 10, "a quoted feature name"},
      {"#_OCMOMISC_ERROR_CHECKING_LEVEL", 11, "a settings field"},
      {"#_PARSING_CDU", 18, "#_PARSING_CDU before #_PARSING_LATEST_CDU is no prefix of it"},
      {"#_PARSING_LATEST_CDU", 19, "its own entry"},
      {"#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP", 31, "the longest entry"},
      {"#_ROLLING_IRRBAL", 32, "the last entry"},
      {"#_MINE", -1, "a #_ name of no entry"},
      {"#CDOCOLLAT_USE_CHILD_A", -1, "#C names outside the table"},
      {"#M", -1, "a macro-like name"},
      {"_CMOVER_3.1", -1, "no leading #"},
      {"#", -1, "the bare sign"},
      {"", -1, "empty"},
      {"#_cmover_3.1", -1, "the entries are compared as written"},
  };
  for (const Case &c : cases) EXPECT_EQ(cm_system_varname_code(c.name), c.code) << c.reason;
  EXPECT_EQ(cm_system_varname_code(nullptr), -1);
}

TEST(SystemVarnames, TableHoldsThirtyThreeEntriesInCodeOrder) {
  int32_t n = 0;
  while (define_system_varnames_list[n]) ++n;
  EXPECT_EQ(n, 33);
  for (int32_t code = 0; code < n; ++code)
    EXPECT_EQ(cm_system_varname_code(define_system_varnames_list[code]), code)
        << define_system_varnames_list[code] << ": each entry is reached by its own name";
}

} // namespace
