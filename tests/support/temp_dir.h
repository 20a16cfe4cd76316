#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace halcyra::test {

// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir() { EXPECT_TRUE(dir_.isValid()); }
  QString path() const { return dir_.path(); }
  QString File(const QString& name) const { return dir_.filePath(name); }
  // Creates the file (and its folders) with the given bytes; returns its path.
  QString Write(const QString& name, const QByteArray& bytes = "x") const {
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
  }
  QString Mkdir(const QString& name) const {
    EXPECT_TRUE(QDir().mkpath(File(name)));
    return File(name);
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace halcyra::test
