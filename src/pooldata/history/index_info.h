// The monthly index-information files of the pool history tree (root/YYYY/YYMM): ARM,
// geographic, quartile, buy-out, programme and www information of one pool for one month, and
// the searches back from the as-of month to the issue month for the first month that has a file.
#pragma once

#include <cstdint>

#include "pooldata/pipe/pool_connection.h"

// One month (YYMM) of one kind of information; each acts only while the kind's state is 1. The
// connection's directory is the year directory root/YYYY of the as-of month. `issue_month` is
// non-zero when the month is the pool's issue month (its files carry other names).
void telhist_read_onx_arm_info(mpl *m, int32_t yymm);
void telhist_read_onx_geo_info(mpl *m, int32_t yymm, int32_t issue_month);
void telhist_read_onx_qtl_info(mpl *m, int32_t yymm, int32_t issue_month);
void telhist_read_onx_bo_info(mpl *m, int32_t yymm, int32_t issue_month);
void telhist_read_onx_prg_info(mpl *m, int32_t yymm, int32_t issue_month);
void telhist_read_onx_www_info(mpl *m, int32_t yymm, int32_t issue_month);

// Reads back from running month `month` to the pool's issue month until a month is found; the
// kind's counter tells how many months older than `month` that was.
void telhist_get_geo_info(mpl *m, int32_t month);
void telhist_get_qtl_info(mpl *m, int32_t month);
void telhist_get_bo_info(mpl *m, int32_t month);
void telhist_get_prg_info(mpl *m, int32_t month);
