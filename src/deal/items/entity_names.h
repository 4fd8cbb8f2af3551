// Printable names of the deal's entities for messages: so far collateral groups ("GROUP %d").
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

// Entity types of cm_entity_name.
constexpr int32_t CMO_ENTITY_GROUP = 1;

// The printable name of the entity of that type and number: "GROUP %d" for a group. Another
// type raises "Entity type <n> is not supported yet" and gives an empty text when that error
// comes back.
std::string cm_entity_name(cmop deal, int32_t type, int32_t number);
