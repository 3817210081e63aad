// Shared by the tests that run on a real desktop.
#pragma once

#include <gtest/gtest.h>

namespace zelmora::forms::test {

// False when the tests run offscreen because no desktop was given.
bool HaveDesktop();

}  // namespace zelmora::forms::test

// Skips the current test when there is no desktop to run on.
#define SKIP_WITHOUT_DESKTOP()                                                \
  do {                                                                        \
    if (!::zelmora::forms::test::HaveDesktop()) GTEST_SKIP() << "no desktop"; \
  } while (false)
