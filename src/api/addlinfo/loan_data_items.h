// The requests about a deal's named loan-data items: the names the deal knows with the items a
// pool holds (codes 78 and 160), and one item of a pool by name (code 79).
#pragma once

#include "api/addlinfo/addl_info_results.h"

// Codes 78 and 160: lists names by required level, looks one up by name or number (1000 +
// index), and with a pool lists, creates or removes the pool's items of those names.
int cm_addlinfo_loandata_names(const cm_addlinfo_request &r);

// Code 79: the pool's item of the name (made with a non-zero addl_info_no), with its number and
// a copy of its text; without a name the first item of the pool's list.
int cm_addlinfo_loandata_item(const cm_addlinfo_request &r);
