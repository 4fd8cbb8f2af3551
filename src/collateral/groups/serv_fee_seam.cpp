// The servicing-fee query is not built here: "Servicing fee query cmo_coll_serv_fee_lagmon is not
// supported yet".
#include "collateral/groups/serv_fee_seam.h"

#include "deal/errors/not_supported.h"

double cmo_coll_serv_fee_lagmon(cmop deal, int32_t, int32_t, int32_t, int32_t) {
  cm_not_supported(deal, "Servicing fee query", "cmo_coll_serv_fee_lagmon");
  return 0.0;
}
