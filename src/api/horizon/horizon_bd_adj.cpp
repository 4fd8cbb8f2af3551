// Moving a horizon date onto the business-day adjusted pay date it falls short of.
#include "api/horizon/horizon_bd_adj.h"

#include "api/ocmo_dates.h"

int32_t cmo_horizon_YyyyMmDd_bd_adj(OCMO *h, const blockinfo *info, int32_t date) {
  if (!info || info->bi_businessday[0] == OCMO_BUSINESSDAY_NONE) return date;
  const int32_t pay_day = info->bi_first_paydate % 100;
  if (pay_day < 1) return date;
  int32_t nominal = ocmo_YyyyMmDd_ddset(date, pay_day);
  if (pay_day > date % 100) nominal = ocmo_YyyyMmDd_addmo(nominal, -1);
  const int32_t adjusted = ocmo_YyyyMmDd_businessday_adj(
      h, nominal, info->bi_businessday[1], info->bi_businessday[0], info->bi_business_center);
  return nominal <= date && date <= adjusted ? adjusted : date;
}
