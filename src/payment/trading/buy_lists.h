// Buying the entries of a trade list: the list the caller's replacement callback returns for a
// TBA purchase (callback mode) or hands in from its per-period callback (interface mode). The
// cash is split over the entries by their amounts in the funding group's currency; each entry
// buys the new pool (RBC_PIP_SAME), a pool the caller made from internal text (RBC_PIP_NEW: it
// joins the deal under the reinvestment pool's identifier, or in interface mode its own with the
// purchase month), more of a collateral pool (RBC_PIP_FROM_COLLAT), a group
// pro rata (RBC_RECOLLAT_GROUP) or holds its amount (RBC_HOLD); every record is freed.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "payment/trading/trading_state.h"

struct pool;

// List modes of cmo_buy_collat_rbc_list.
enum : int32_t { CMO_BUY_LIST_CALLBACK = 0, CMO_BUY_LIST_INTERFACE = 1 };

extern const char CMO_MSG_RBC_NOT_NORMAL[];     // "%s: rbc_pip in RBC_INFO must be OCMOPI_CONTRIB_NORMAL"
extern const char CMO_MSG_RBC_SWAP_REF[];       // "%s: rbc_pip in RBC_INFO must not be a SWAP ..."
extern const char CMO_MSG_RBC_REREMIC[];        // "%s: re-remic as rbc_pip in RBC_INFO ..."
extern const char CMO_MSG_RBC_SAME_INTERFACE[]; // "%s is not supporting RBC_PIP_SAME mode "
extern const char CMO_MSG_RBC_SAME_TWICE[];     // "Must not reinvest in RBC_PIP_SAME mode more ..."
extern const char CMO_MSG_RBC_BUY_TYPE[];       // "%s returns RBC_INFO with incorrect rbc_pip_type %d "
extern const char CMO_MSG_RBC_SAME_DEFERRED[];  // "Error for RBC_PIP_SAME mode: %s "
extern const char CMO_MSG_RBC_NEW_NOT_MADE[];   // "%s in RBC_PIP_NEW mode should return pip ..."
extern const char CMO_MSG_RBC_NEW_IN_DEAL[];    // "%s in RBC_PIP_NEW mode returned loan %s, which ..."
extern const char CMO_MSG_RBC_NEW_NOT_GROUND[]; // "OCMO_BUY_COLLAT: loan %s group %d is not ..."
extern const char CMO_MSG_RBC_NEW_GROUP[];      // "%s in RBC_PIP_NEW mode set loan %s as group ..."
extern const char CMO_MSG_RBC_NEW_SWAP_RATE[];  // "%s in RBC_PIP_NEW mode loan %s with CURRENCY ..."
extern const char CMO_MSG_RBC_NEW_SWAP_ASSET[]; // "%s in RBC_PIP_NEW mode swap asset %s could ..."
extern const char CMO_MSG_RBC_NEW_MATURITY[];   // "%s in RBC_PIP_NEW mode loan's %s maturity in ..."
extern const char CMO_MSG_RBC_NEW_NOT_TBA[];    // "%s requires loan \"%s\" (set by ocmo_make_struct) ..."

// Buys the list into group `groupno` with `cash` and the set-aside amount; `reinv` is the new
// pool of a callback purchase (NULL in interface mode). `held` receives the RBC_HOLD amounts.
// Returns 1 when an RBC_PIP_SAME entry bought the new pool (it then belongs to the deal).
int cmo_buy_collat_rbc_list(cmop deal, rbc_info *list, int32_t mode, pool *reinv,
                            int32_t groupno, double cash, double setaside, double *held);
// Frees the records of a list handed back and not bought.
void cm_free_rbc_list(cmop deal, rbc_info *list);
// More of a pool of the collateral: `amount` bought at `price` for `cash`, spending `setaside`
// of the group's set-aside cash; the groups take the balance change.
void cm_buy_more_of_pool(cmop deal, pool *pip, double amount, double price, double cash,
                         double setaside);
