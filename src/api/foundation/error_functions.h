// The fault-injection functions of the tests: a process-wide random seed and the draw that
// decides whether an error is to be injected into a deal.
#pragma once

#include <atomic>
#include <cstdint>

#include "deal/record/deal.h"

// The seed in use; 0 (fault injection off) until cmo_set_random_seed is called. Atomic: every
// thread's error routine reads it, and the caller may seed at any time.
extern std::atomic<unsigned> cmo_random_seed;

// Seeds the C random generator with `seed`, or with the current time when it is 0, keeps the
// seed in cmo_random_seed and returns it.
unsigned cmo_set_random_seed(unsigned seed);

// 1 when an error is to be injected into the deal now, with its text written into `buffer`
// (which holds CMO_MSGBUF_SIZE bytes); else 0. Every call while injection is on counts in the
// deal's counter. With a target deal in the deal's settings only that deal's call number
// `random_target_count` is hit; otherwise a draw that is a multiple of `n`.
int cmo_random_sample(cmop deal, char *buffer, int32_t n);
