// The index references a parser collects while it reads a zone (a block's coupon terms, a
// trigger, a collateral line, a payment rule...): one record per index number, in the order of
// first reference, with whether a reference carried a subname and the last lag given.
//
// Zone protocol: a parser that opens a zone keeps the deal's current list and its collect switch
// (cmo_zone_indref_frame below does it), starts an empty list with the switch on, parses, takes
// what it needs from the list, and closes the zone with cm_append_zone_indref, which merges what
// was collected into the kept list; so what an inner zone collected also reaches the outer one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct cmo;

// Lag codes: a lag L is carried as L + 10000, so that 0 stays free for "no lag".
constexpr int32_t CMO_INDEX_LAG_BASE = 10000;

// One index reference of a zone.
struct indref {
  int32_t index = 0;        // index number
  int32_t subname_flag = 0; // 1 when a reference to the index in the zone carried a subname
  int32_t lag_code = 0;     // 0 without a lag, else the lag plus CMO_INDEX_LAG_BASE
};
using indref_list = std::vector<indref>;

// Empties the list.
void cm_free_indref_list(cmo *deal, indref_list *list);
// Frees the deal's current zone list `cmo_indrefs` (error recovery and teardown).
void cm_free_temp_zone_indrefp(cmo *deal);

// Records one reference in the current zone list; nothing for a negative index. A record of the
// same index takes the subname flag when it is 1 (it is never cleared) and the new lag code, 0
// included; a new index is appended.
void cm_set_zone_indref(cmo *deal, int32_t index, int32_t subname_flag, int32_t lag_code);

// Makes the kept list the current one again and records in it, in order, every reference of the
// list that was current, which is then dropped.
void cm_append_zone_indref(cmo *deal, indref_list kept);

// Adds every index number of 0 or more of the current zone list to the set *vector (*count
// entries), each once; returns the first list entry's number that is 0 or more (the last
// entry's when none is), or -1 for an empty list.
int32_t cmo_check_zone_index_dependency(cmo *deal, int32_t **vector, int32_t *count);

// A zone: on construction the deal's current list and collect switch are kept and an empty list
// with the switch on is started. close() merges the collected references into the kept list and
// puts the switch back; leaving the scope without close() (an error) drops the half-built list
// and puts the kept list and the switch back as they were.
class cmo_zone_indref_frame {
 public:
  explicit cmo_zone_indref_frame(cmo *deal);
  ~cmo_zone_indref_frame();
  cmo_zone_indref_frame(const cmo_zone_indref_frame &) = delete;
  cmo_zone_indref_frame &operator=(const cmo_zone_indref_frame &) = delete;
  void close();

 private:
  cmo *deal_;
  indref_list kept_;
  uint8_t kept_switch_;
  bool open_ = true;
};
