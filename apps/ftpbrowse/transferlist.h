#pragma once

#include "transfer/transferqueue.h"

#include <QWidget>
#include <functional>
#include <map>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStyle;
class QVBoxLayout;

namespace ftpbrowse {

// The browser's transfer list: one line per transfer with its name, a progress bar, what it
// has moved, how fast and how long it has left, its end, and a button that cancels it; a
// failed transfer keeps its line with the reason and a Retry button. The list scrolls to each
// new transfer; Clear finished removes the lines of transfers that are done or cancelled;
// Cancel all cancels every one under way. It shows the queue's events and sends the cancels
// and retries; it owns nothing of the queue.
class TransferList : public QWidget {
public:
  TransferList(qm::TTransferQueue &queue, QWidget *parent);

  // Shows a transfer the queue has taken.
  void Add(int id);
  // Removes the lines of the transfers that are done or cancelled.
  void ClearFinished();
  // Queues a failed transfer again; its line goes, the new transfer's comes.
  void Retry(int id);
  // Runs after a transfer has ended, with how.
  std::function<void(const qm::TTransferInfo &info)> OnFinished;
  // Runs after a transfer has ended when no other is waiting or running.
  std::function<void()> OnIdle;

  int LineCount() const { return static_cast<int>(FLines.size()); }
  QProgressBar *Bar(int id) const;
  QPushButton *CancelButton(int id) const;
  QPushButton *RetryButton(int id) const;
  QPushButton *CancelAllButton() const { return FCancelAll; }
  QPushButton *ClearFinishedButton() const { return FClearFinished; }
  QScrollArea *Lines() const { return FScroll; }
  QWidget *Row(int id) const;
  QString StateText(int id) const;

private:
  struct Line {
    QWidget *Row = nullptr;
    QLabel *Name = nullptr;
    QProgressBar *Bar = nullptr;
    QLabel *State = nullptr;
    QPushButton *Cancel = nullptr;
    QPushButton *Retry = nullptr;
    qm::TTransferState Ended = qm::TTransferState::Waiting; // as the last event told
  };
  void ShowProgress(const qm::TTransferProgress &progress);
  void ShowEnd(const qm::TTransferInfo &info);
  void Remove(int id);
  const Line *Find(int id) const;

  qm::TTransferQueue &FQueue;
  QScrollArea *FScroll = nullptr;
  QVBoxLayout *FLinesLayout = nullptr;
  QPushButton *FClearFinished = nullptr;
  QPushButton *FCancelAll = nullptr;
  QStyle *FBarStyle = nullptr; // owned as a child
  std::map<int, Line> FLines;
  int FNewest = 0; // the line added last, scrolled into view as the lines grow; 0 when none
};

} // namespace ftpbrowse
