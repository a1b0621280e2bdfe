#pragma once

#include "transfer/transferqueue.h"

#include <QWidget>
#include <functional>
#include <map>

class QLabel;
class QProgressBar;
class QPushButton;
class QStyle;
class QVBoxLayout;

namespace ftpbrowse {

// The browser's transfer list: one line per transfer with its name, a progress bar, what it
// has moved and how fast, its end, and a button that cancels it; a button that cancels all.
// It shows the queue's events and sends the cancels; it owns nothing of the queue.
class TransferList : public QWidget {
public:
  TransferList(qm::TTransferQueue &queue, QWidget *parent);

  // Shows a transfer the queue has taken.
  void Add(int id);
  // Runs after a transfer has ended, with how.
  std::function<void(const qm::TTransferInfo &info)> OnFinished;

  int LineCount() const { return static_cast<int>(FLines.size()); }
  QProgressBar *Bar(int id) const;
  QPushButton *CancelButton(int id) const;
  QPushButton *CancelAllButton() const { return FCancelAll; }
  QString StateText(int id) const;

private:
  struct Line {
    QLabel *Name = nullptr;
    QProgressBar *Bar = nullptr;
    QLabel *State = nullptr;
    QPushButton *Cancel = nullptr;
  };
  void ShowProgress(const qm::TTransferProgress &progress);
  void ShowEnd(const qm::TTransferInfo &info);
  const Line *Find(int id) const;

  qm::TTransferQueue &FQueue;
  QVBoxLayout *FLinesLayout = nullptr;
  QPushButton *FCancelAll = nullptr;
  QStyle *FBarStyle = nullptr; // owned as a child
  std::map<int, Line> FLines;
};

} // namespace ftpbrowse
