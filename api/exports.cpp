// The exported functions (placeholder until the link lands).
#include "api/qx250vtapi.h"
#include <cstring>
extern "C" uint16_t Torvo_SYS_GetAPIVerNum(char* buffer) {
    std::memcpy(buffer, "1.3b002", 8);
    return 1;
}
