// A click handler that leaks, fired through a real mouse click so that Qt Core, Gui and Widgets
// frames are on the allocation's stack as in any of our handlers. LeakSanitizer must report it:
// if a suppression hid it, leaks in the program's own handlers would be hidden too.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <cstring>

namespace {

// Keeps the allocation from being optimised away; cleared so that nothing still points at it.
char* volatile last_note = nullptr;

void LeakyClickHandler() {
  char* note = new char[4242];
  std::memset(note, 'x', 4242);
  last_note = note;
  last_note = nullptr;
}

TEST(LeakCanary, ClickHandlerLeakIsReported) {
  QPushButton button(QStringLiteral("Leak"));
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&clicks] {
    ++clicks;
    LeakyClickHandler();
  });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
