// Deal statistics (DEALSTATS): named values per collateral group, in three lists by the file
// they came from (the deal file, the latest and the base update file) and up to twelve ADVANCED
// lists of the latest update file; the look-up by exact name that also creates a statistic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct cmo;

// A statistic's value until a record gives one, and the value of a statistic given as NR (not
// reported).
constexpr double CMO_DEALSTAT_UNSET = 8888888.0;
constexpr double CMO_DEALSTAT_NR = 999999.0;
// The most ADVANCED lists.
constexpr int32_t CMO_MAX_DEALSTATS_ADVANCED = 12;

struct cmo_dealstat {
  std::unique_ptr<cmo_dealstat> next;
  std::string name;
  double value = CMO_DEALSTAT_UNSET;
};

// The lists of one group.
enum : int32_t { CMO_DEALSTATS_CDI = 0, CMO_DEALSTATS_LATEST = 1, CMO_DEALSTATS_BASE = 2 };
struct cmo_group_dealstats {
  std::unique_ptr<cmo_dealstat> lists[3];
  std::vector<std::unique_ptr<cmo_dealstat>> advanced; // 12 lists once one ADVANCED record came
  int32_t n_advanced = 0;                              // the highest ADVANCED number seen
};

// The statistic of that name (exact, letter case included) in the list; when missing and
// `create` is set, a new one {name, 8888888.0} appended at the end and the deal marked as
// having created statistics (`hdr.dealstats_created`); else NULL. The last two arguments are
// unused.
cmo_dealstat *cmo_name_to_dealstp(cmo *deal, std::unique_ptr<cmo_dealstat> *head,
                                  const char *name, int create, int32_t unused1 = 0,
                                  int32_t unused2 = 0);
