// Printable names of the deal's entities (groups, blocks, classes, tranches) for messages and
// traces.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

extern const char CMO_MSG_ENTITY_TYPE[]; // "CM_ENTITY_NAME: bad entity_type!"

// Entity types of cm_entity_name (and of the credit enhancements' ON items).
constexpr int32_t CMO_ENTITY_GROUP = 1;
constexpr int32_t CMO_ENTITY_BLOCK = 2;
constexpr int32_t CMO_ENTITY_CLASS = 3;
constexpr int32_t CMO_ENTITY_TRANCHE = 4;

// "GROUP \"name\"" (a group without a name: "GROUP n"; a negative number is group 0), the
// block's debugger name (prefixed "BLOCK " unless it begins with "Block "), "CLASS \"name\"",
// "TRANCHE \"name\"". A missing record raises its number error; another type raises the fatal
// "CM_ENTITY_NAME: bad entity_type!". Empty when such an error comes back.
std::string cm_entity_name(cmop deal, int32_t type, int32_t number);
