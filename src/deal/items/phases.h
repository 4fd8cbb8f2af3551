// The loan phases of a deal (DEFINE PHASE): the phase names that loan lines and variables refer
// to, the phases whose balance counts as interest, and the transfers of loans from one phase to
// another under a condition. The table hangs off the deal's DEFINE fields (`define.phases`), is
// made on first use and released with the deal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The most phases a deal may name, and the longest phase name.
constexpr int32_t CMO_MAX_PHASES = 20;
constexpr int32_t CMO_MAX_PHASE_NAME = 20;

struct cmo_phase {
  std::string name;               // at most CMO_MAX_PHASE_NAME characters
  int32_t index = 0;              // position in the table, from 0
  int32_t balance_as_interest = 0; // BALANCE_AS_INTEREST: 1 when its balance counts as interest
};

// A transfer of loans from one phase to another while the condition holds.
struct cmo_phase_transfer {
  int32_t from = 0;      // phase indexes
  int32_t to = 0;
  char *cond = nullptr;  // the condition's expression handle (owned)
};

struct cmo_phase_table {
  std::vector<std::unique_ptr<cmo_phase>> phases;  // by index
  std::vector<cmo_phase_transfer> transfers;       // in definition order
  ~cmo_phase_table();
};
