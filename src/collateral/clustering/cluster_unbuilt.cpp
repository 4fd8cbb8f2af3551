// The not-built message of the clustering steps (see collateral/clustering/cluster_unbuilt.h).
#include "collateral/clustering/cluster_unbuilt.h"

#include <string>

#include "deal/errors/not_supported.h"

int cm_cluster_unbuilt(cmop deal, const char *function) {
  const std::string what = std::string(function) + " for deal";
  return cm_not_supported(deal, what.c_str(), deal->deal_name.c_str());
}
