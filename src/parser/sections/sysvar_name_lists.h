// The system variables that carry a list of quoted names after their entry: the partial-parse
// tests ("#_PARSE_ONLY_FOR_TRANCHES_\"A1\"_\"A2\"", defined when the deal is parsed only for
// listed tranches), the missing-deal test ("#_CDI_MISSING_\"DEALA\"", defined when a listed deal
// file is missing) and the feature test ("#_FEATURE_\"TERMLOAN\""), with the independent-group
// test that reads the same partial-parse request.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Most parts of the lists, by entry: 320 tranche names, 30 deal names, one feature name.
constexpr int32_t CMO_SYSVAR_TRANCHE_LIST_PARTS = 640;
constexpr int32_t CMO_SYSVAR_DEAL_LIST_PARTS = 60;
constexpr int32_t CMO_SYSVAR_FEATURE_PARTS = 2;

// Splits the text of the name after the entry at its double quotes into at most `max_parts`
// parts, each trimmed of blanks; adjacent quotes and the ends of the text yield no part. Names
// stand at the even positions, and every part at an odd position must be "_". A list that
// reaches `max_parts` parts is the fatal "For deal %.200s: line %s has too many elements in list.
// Allowed only %d." (max_parts / 2), another separator the fatal "For deal %.200s: in %s tranche
// names should be in \" and separated by underscore ". Returns the vector of parts (released with
// Orvexsys_free_vector_of_strings and *count), or NULL with *count 0 when an error came back.
char **cm_pars_make_systemvar_names_list(cmop deal, const char *name, const char *entry,
                                         int32_t max_parts, int32_t *count);

// "#_PARSE_ONLY_FOR_TRANCHES_": true when the deal is parsed only for some tranches and every
// one of them is listed (with "OTHER_THAN_" before the list: none is). Sets the deal's
// parse_only_for_tranches when true.
bool cm_sysvar_parse_only_for_tranches(cmop deal, const char *name, const char *entry);
// "#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP": whether the requested tranches share their
// collateral groups. Undefined without a partial-parse request; with one, the groups of a
// tranche come from the child-deal services, which are not built.
bool cm_sysvar_single_independent_group(cmop deal);
// "#_CDI_MISSING_": true when the deal file of at least one listed deal is missing from the
// deal-file directory. A listed name that holds "/" or ".." is refused, fatal, with "For deal
// %.200s: in %s deal name \"%s\" must not hold \"/\" or \"..\"", so that the deal text cannot
// make the test look at a file outside that directory.
bool cm_sysvar_cdi_missing(cmop deal, const char *name, const char *entry);
// "#_FEATURE_": true when the one quoted name is a feature of define_systemvar_features_list.
bool cm_sysvar_feature(cmop deal, const char *name, const char *entry);
