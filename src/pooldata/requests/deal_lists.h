// Issuers' deal lists: the file "<issuer>DEALS.LST" maps series keys to deal names, and a series
// name belongs to the deal whose key is its longest prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct mpl;

// The size of the deal-name and series-key tables; a list holds at most one entry less.
constexpr int32_t MAX_DEALS_TO_SERIES = 1200;

// A loaded deal list, kept by the caller between look-ups; empty until loaded.
struct deal_list_cache {
  bool loaded = false;
  std::vector<std::string> names;
  std::vector<std::string> keys;
};

// The index of the longest key that the text (leading blanks and control characters skipped)
// begins with; -1 when none does. Empty keys never match; of equal lengths the first wins.
int32_t find_cross_ref(const char *text, const std::vector<std::string> &keys);

// Reads the issuer's deal list into the two tables: 0, or 1 after an error line.
int32_t get_deal_list(const char *issuer, mpl *m, std::vector<std::string> &names,
                      std::vector<std::string> &keys);

// The deal of a series, loading the list into the cache on first use (the cache then answers
// for every issuer): 0 with the deal name or an empty text in `result`, 1 when the list could
// not be loaded.
int32_t get_deal_from_series(mpl *m, deal_list_cache &cache, const char *issuer,
                             const char *series, std::string &result);
