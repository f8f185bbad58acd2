// The process's library, on the host's adapters.
#include "api/library.h"

namespace qx::api {

Library& library() {
    static Library lib(captureAdapters());
    return lib;
}

} // namespace qx::api
