// The scheduled fraction of a loan whose whole balance waits in the recovery pipeline: the part
// of the pipeline that would have been this period's scheduled principal, which servicer
// advancing pays and which a default of such a loan takes out of the schedule.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// The scheduled principal the pipeline X would pay in period p, over X, in *fs. A loan whose
// payment does not follow from its balance replays its schedule from the run's start; any other
// pays one payment on X. Returns 0, or the period's refusal for what is not built.
int32_t cmbs_pipeline_sched_frac(mb *block, mb_work *w, int32_t p, double X, double *fs);
