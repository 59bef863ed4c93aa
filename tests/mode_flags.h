// A fixture that starts and ends every test with the process-wide mode
// flags (g_auto_layout, g_path_context) at their initial values.
#ifndef CLIPRN_TEST_MODE_FLAGS_H
#define CLIPRN_TEST_MODE_FLAGS_H

#include <gtest/gtest.h>

#include "cli_print.h"

// The library never resets the flags, so a toggle would carry into the
// next test.
class ModeFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { reset_flags(); }
    void TearDown() override { reset_flags(); }
    static void reset_flags()
    {
        g_auto_layout = 1;
        g_path_context = 0;
    }
};

#endif
