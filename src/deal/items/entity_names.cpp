// Printable names of the deal's entities.
#include "deal/items/entity_names.h"

#include "deal/errors/not_supported.h"

std::string cm_entity_name(cmop deal, int32_t type, int32_t number) {
  if (type == CMO_ENTITY_GROUP) return "GROUP " + std::to_string(number);
  cm_not_supported(deal, "Entity type", std::to_string(type).c_str());
  return "";
}
