// Release of the CRF information record and of its index and yield-curve lists. Every text and
// vector of these records was allocated through the allocation context of the deal they were
// made with, so they are released through that deal's context.
#pragma once

#include <cstdint>

#include "api/ocmo_crf.h"

struct cmo;

// Frees every index record from *first on with its key and values, and sets *first to NULL; a
// NULL pointer or an empty list does nothing.
void cmo_free_crf_index_list(cmo *deal, CRF_INDEX **first);

// Frees every curve from *first on with its key, full name, rates and nodes, and sets *first to
// NULL; a NULL pointer or an empty list does nothing.
void cmo_free_crf_yldcrv_list(cmo *deal, CRF_YLDCRV **first);

// Frees both lists of the record; with free_record set also the record, clearing *info.
void cm_free_crf_info(cmo *deal, CRF_INFO **info, int32_t free_record);
