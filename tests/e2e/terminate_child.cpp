// Connects and ends the process through the library, as the program does at shutdown.
#include "api/qx250vtapi.h"

int main() {
    char desc[1024];
    if (!Torvo_SYS_DetectTorvoDevice(desc) || !Torvo_SYS_ConnectToTorvoDevice())
        return 3;
    Torvo_SYS_Init(nullptr);
    Torvo_SYS_ChangeToTAPMode();
    Torvo_SYS_TerminateProcess();
}
