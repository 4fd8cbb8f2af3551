// Saving and restoring a pool's subset-group membership around the transfer cohorts of a
// student loan: each cohort evaluates the exclusion formulas of the subset groups for itself,
// so the period end keeps one copy of the membership flags per cohort and swaps them in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

struct pi_subset_list;
struct pool;

// Saves the list's evaluation period (its first slot) and its flags 0..count into `period` and
// `flags`; `period` becomes -1 when the pool has no list or the list no flags.
void cm_save_subsetg_belong(cmop deal, const pool *pip, const pi_subset_list *membership,
                            int16_t *period, std::vector<uint8_t> &flags);
// Puts the saved evaluation period back and, when it names a period (not -1), the flags.
void cm_restore_subsetg_belong(cmop deal, pool *pip, pi_subset_list *membership,
                               const int16_t *period, const std::vector<uint8_t> &flags);
