/*
 * Builds the one shared service table on first call, so static initialisation order cannot matter.
 */
#include "deal/runstate/engine_services.h"

cm_engine_services &cm_engine_services_table() {
  static cm_engine_services table;
  return table;
}
