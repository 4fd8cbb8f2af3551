// The messages of the performance data, each defined once here, and the formatter that fills
// them.
#pragma once

#include <string>

inline constexpr const char CMODB_PD_MSG_PARSING_ERROR[] = "Parsing error: %s";
inline constexpr const char CMODB_PD_MSG_MISSING_INF[] = "Missing %s.INF file";
inline constexpr const char CMODB_PD_MSG_UNKNOWN_PARSING[] = "Unknown Parsing error at %s";
inline constexpr const char CMODB_PD_MSG_UNABLE_TO_OPEN[] = "Unable to open file: %s";
inline constexpr const char CMODB_PD_MSG_NO_FORMAT_FILE[] =
    "Unable to parse file %s. Invalid or missing %s.INF format file";
inline constexpr const char CMODB_PD_MSG_BAD_FORMAT_FILE[] =
    "Unable to parse file %s: invalid format file at %s";
inline constexpr const char CMODB_PD_MSG_UNKNOWN_DEAL[] =
    "Unknown dealname when loading historical data.";
inline constexpr const char CMODB_PD_MSG_UNKNOWN_TYPE[] = "Unknown entity type (%s)";
inline constexpr const char CMODB_PD_MSG_LOAD_PROBLEM[] = "There was a problem loading %s data for %s";
inline constexpr const char CMODB_PD_MSG_NO_ENTITY_FIELD[] = "Could not find data for %s";
inline constexpr const char CMODB_PD_MSG_BAD_ENTITY[] =
    "Problem parsing %s in %s. Likely an issue with %s.INF file.";

// The message filled from its arguments (texts of ordinary length: each is cut at 2,000
// characters).
std::string cmodb_pd_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
