// What the history readers do with a found pool: the record copy the connector's search hands
// back, freed on every way out, and the taking over of a POOLPIPE file's pool from its reader.
#pragma once

#include <cstdlib>
#include <memory>

#include "pooldata/masterlist/master_pool_list.h"

struct found_record_deleter {
  void operator()(char *p) const { std::free(p); }
};
using found_record = std::unique_ptr<char, found_record_deleter>;

// Takes the pool that the slot's POOLPIPE reader read last over into the connection.
void take_poolpipe_record(mpl *m, mplfile *slot);
