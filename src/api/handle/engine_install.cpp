#include "api/handle/engine_install.h"

#include <mutex>

#include "collateral/conversion/collateral_services.h"

void cm_install_engine_services() {
  static std::once_flag installed;
  std::call_once(installed, [] { cm_install_collateral_services(); });
}
