#pragma once

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

namespace ftpbrowse {

// Writes a picture of the widget into the build tree's screenshots folder, as NAME.png.
inline void Screenshot(QWidget &widget, const std::string &name) {
  QDir().mkpath(QM_SCREENSHOTS);
  EXPECT_TRUE(
      widget.grab().save(QString(QM_SCREENSHOTS) + "/" + QString::fromStdString(name) + ".png"))
      << name;
}

} // namespace ftpbrowse
