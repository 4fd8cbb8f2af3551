// The servicing-fee query that the gross collateral rates add, built with the group's fee
// queries; here until they join.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The servicing fee `months` periods back: with `amount` the amount, else the annual rate; with
// `due`, on the due-basis vectors.
double cmo_coll_serv_fee_lagmon(cmop deal, int32_t groupno, int32_t amount, int32_t months,
                                int32_t due);
