// Deal utilities of the input layer, gathered for the callers that use both: file location
// through the deal's alternate paths and file-name cache, and the pool of temporary buffers.
#pragma once

#include "deal/input/file_location.h"
#include "deal/input/temp_buffers.h"
