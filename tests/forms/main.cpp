// Runs the window tests on a QApplication; listing the tests needs none.
#include <QApplication>
#include <gtest/gtest.h>

#include "Application.h"

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  zelmora::forms::PrepareApplication();
  QApplication app(argc, argv);
  zelmora::forms::SetUpApplication();
  return RUN_ALL_TESTS();
}
