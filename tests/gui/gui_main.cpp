// Window tests run inside one QApplication that lives for the whole of main (offscreen platform
// under ctest); this main replaces gtest's own.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
