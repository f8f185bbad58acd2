// qx250vt-emu: stands in for the tester on a TAP interface.
#include <cstdio>

int main() {
    std::puts("qx250vt-emu: not built yet");
    return 1;
}
