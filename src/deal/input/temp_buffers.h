// Temporary buffers: 32,772-byte scratch strings for the length of one operation, kept in a pool
// of the environment (an in-use list and a free list) instead of large local arrays or one
// allocation each time. The outermost public entry point gives back, when it finishes, every
// buffer still taken, so a buffer lost on an error path does not leak.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Takes a buffer (the newest free one, else a new zero-filled one). A reused buffer keeps what
// its previous user wrote.
char *cm_alloc_tmpbuff(cmop deal);

// Gives the caller's buffer back and clears the pointer; NULL slot or pointer is ignored. A
// buffer that is not in use is left alone and reported at error-check level 12.
void cm_free_tmpbuff(cmop deal, char **slot);

// Returns every buffer in use to the free list at once, when called by the outermost public call:
// with a public call or a caller's callback still in progress on the error record it does
// nothing, so a nested call does not take the buffers of the call around it.
void cm_free_active_tmpbuffs(cmop deal);
