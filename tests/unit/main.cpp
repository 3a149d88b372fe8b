// The unit tests' program: the family table is installed as the executable installs it, so every
// game a test makes has all the built-in functions.
#include <gtest/gtest.h>

#include "runner/families.h"
#include "script/functions.h"

int main(int argc, char** argv) {
    brindle::Builtins_Install(brindle::Builtins_Tables());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
