// The engine's services of the upper layers, put into the service table once per process: by
// ocmo_init, or by the first open of a deal when the caller did not call it.
#pragma once

void cm_install_engine_services();
