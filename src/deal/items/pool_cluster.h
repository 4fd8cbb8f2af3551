// The cluster record of a pool that stands for other pools (`pi_cluster`, on the pool's
// pi_clusterp): its member pools, the cluster user callback's data word and its release
// function, the balance-weighted coupon, servicing fee and remaining term of its members, its
// amortisation schedule, and the mark that none of the pools it averages had principal.
#pragma once

#include <cstdint>
#include <vector>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct pool;

struct pi_cluster {
  pool *picl_members = nullptr;            // owned, chained through pi_next, newest first
  void *picl_user_data = nullptr;          // the cluster user callback's data word
  ocmo_callback_fcn picl_user_free = nullptr; // its release function: (data, 0)
  double picl_wavg_coupon = 0.0;
  double picl_wavg_servfee = 0.0;
  int32_t picl_wavg_remterm = 0;
  int32_t picl_all_io = 0;                 // 1: no averaged pool had a principal percentage
  // The members' scheduled principal by month from the run's start (entry m, m from 1; entry 0
  // the payments of members with balloons) and the highest month filled; 0 without a schedule.
  // The vector's size is kept apart from the length: it grows to what is written.
  int32_t picl_sched_len = 0;
  std::vector<double> picl_sched;
};

// The pool's cluster record, made zero-filled when missing; NULL when the allocation fails and
// the context returns.
pi_cluster *cm_pi_cluster_of(cmop deal, pool *pip);
// Hands the record's user data to its release function (when both are set) and clears both.
void cm_release_picluster_userdata(pi_cluster *c);
// Frees the record with its member pools and user data, and nulls the slot.
void cm_free_pi_clusterp(cmop deal, pi_cluster *&slot);
