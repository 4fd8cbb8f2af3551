#include "api/handle/engine_install.h"

#include <mutex>

#include "analytics/bondpools/pi_bond_calc.h"
#include "analytics/cdotests/cdo_test_driver.h"
#include "api/agencyloop/pool_line_loop.h"
#include "api/handle/rump_handles.h"
#include "api/instruct/instruct_install.h"
#include "api/support/standard_child_cf.h"
#include "api/tax/tax_validation.h"
#include "api/utility/loan_data_values.h"
#include "collateral/clustering/cluster_handle_fill.h"
#include "collateral/conversion/collateral_services.h"
#include "collateral/loanmodels/loan_forecast_reader.h"
#include "collateral/prepaymodels/model_setup.h"
#include "parser/children/child_relink.h"
#include "payment/support/payment_services.h"

void cm_install_engine_services() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    cm_install_collateral_services();
    cm_install_child_relink();
    cm_install_payment_services();
    cm_install_prepay_models();
    cm_install_cdo_tests();
    cm_install_pi_bond_calc();
    cm_install_tax_services();
    cm_install_instruct_services();
    cm_install_standard_child_cf();
    cm_install_agency_pool_connectors();
    cm_set_loan_forecast_reader(&cm_property_to_loan_forecast);
    cm_set_cluster_handle_fill(&cmoi_fill_rump_ocmop);
  });
}
