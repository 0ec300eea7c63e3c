#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include "single_instance.h"

TEST(SingleInstance, ASecondStartHandsItsFileToTheFirst) {
  const QString name = QStringLiteral("twv-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  TOneInstance nobody(name);
  EXPECT_FALSE(nobody.SignalFirstInstance(QStringLiteral("/x.bas"), 200));  // no editor runs yet

  TOneInstance first(name);
  QStringList handed;
  ASSERT_TRUE(first.BecomeFirstInstance([&](const QString& f) { handed.append(f); }));
  TOneInstance second(name);
  // Both ends live in this one process, so the answer cannot come while the
  // second waits; the request is still delivered once events run.
  EXPECT_TRUE(second.SignalFirstInstance(QStringLiteral("/work/prog.bas"), 200));
  QElapsedTimer t;
  t.start();
  while (handed.isEmpty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(handed, QStringList{QStringLiteral("/work/prog.bas")});
}
