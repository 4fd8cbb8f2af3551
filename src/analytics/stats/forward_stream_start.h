// The start of a tranche's statistics stream after the settlement moved forward past the
// run's first period: the stream then starts at the tranche's first period after the new
// settlement, so that price, yield and risk measures see only what a buyer on that date gets.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

// The period a tranche's statistics stream starts at: the period its run results start at (its
// entitled period, else its first pay period, else period 1), or its first period after the
// deal's settlement (`t_settle_per`) when that is later.
int32_t cm_stats_stream_start(cmop deal, const tranche *t);

// For the life of one statistics request, every tranche whose first period after the deal's
// settlement (`t_settle_per`) lies after the period its run results start at counts its
// statistics from there: its entitled period and the first period of its run markers are moved
// to it and its run-relative markers counted again. The destructor puts the run's periods back
// and counts the relative markers from them, so the run's own state is as it was.
class cm_stats_forward_start {
public:
  explicit cm_stats_forward_start(cmop deal);
  ~cm_stats_forward_start();
  cm_stats_forward_start(const cm_stats_forward_start &) = delete;
  cm_stats_forward_start &operator=(const cm_stats_forward_start &) = delete;

private:
  struct moved {
    trp t;
    uint16_t entitled, first_payper;
  };
  cmop deal_;
  std::vector<moved> moved_;
};
