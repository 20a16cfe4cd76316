#include <gtest/gtest.h>

#include <QCoreApplication>

// QProcess and the folder of this program (where the child tool lies) want an application.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
