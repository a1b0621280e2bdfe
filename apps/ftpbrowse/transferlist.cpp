#include "transferlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ftpbrowse {

namespace {

// The bar counts thousandths: a byte count of a large file overflows its int range.
constexpr int kBarSteps = 1000;

QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The last part of a path, either kind of separator.
std::string ShortName(const std::string &path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  const std::size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// "40 s left", "3 min left", "2 h 5 min left"; empty while the rate or the size is unknown.
QString TimeLeftText(const qm::TTransferProgress &progress) {
  if (progress.BytesPerSecond <= 0 || progress.BytesExpected < progress.BytesDone)
    return QString();
  const double seconds =
      std::ceil(double(progress.BytesExpected - progress.BytesDone) / progress.BytesPerSecond);
  if (seconds < 60)
    return QString("%1 s left").arg(seconds, 0, 'f', 0);
  const auto minutes = static_cast<long long>(std::ceil(seconds / 60));
  if (minutes < 60)
    return QString("%1 min left").arg(minutes);
  return QString("%1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

QString MovedText(const qm::TTransferProgress &progress) {
  const QLocale locale;
  QString text = locale.formattedDataSize(progress.BytesDone);
  if (progress.BytesExpected >= 0)
    text += " of " + locale.formattedDataSize(progress.BytesExpected);
  if (progress.BytesPerSecond > 0)
    text += ", " + locale.formattedDataSize(static_cast<qint64>(progress.BytesPerSecond)) + "/s";
  return text;
}

bool UnderWay(qm::TTransferState state) {
  return state == qm::TTransferState::Waiting || state == qm::TTransferState::Running;
}

QString EndText(const qm::TTransferInfo &info) {
  switch (info.State) {
  case qm::TTransferState::Done:
    return "done, " + MovedText(info.Progress) +
           (info.Skipped.empty() ? QString()
                                 : QString(", %1 skipped (exist)").arg(info.Skipped.size()));
  case qm::TTransferState::Failed:
    return "failed: " + FromUtf8(info.FailureText);
  case qm::TTransferState::Cancelled:
    return "cancelled";
  case qm::TTransferState::Running:
    return "running";
  case qm::TTransferState::Waiting:
    break;
  }
  return "waiting";
}

} // namespace

TransferList::TransferList(qm::TTransferQueue &queue, QWidget *parent)
    : QWidget(parent), FQueue(queue) {
  // The plain style fills the bar with rectangles; the application's style (Fusion) paints its
  // gradients on the raster engine's thread pool, twenty times a second per transfer.
  FBarStyle = QStyleFactory::create("Windows");
  if (FBarStyle)
    FBarStyle->setParent(this);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto *header = new QHBoxLayout;
  auto *caption =
      new QLabel("Transfers (drag files between the FTP and the local boxes, or Ctrl+D, Ctrl+U)");
  // Cut short rather than widen a window that must fit a small screen.
  caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(caption, 1);
  FClearFinished = new QPushButton("C&lear finished", this);
  header->addWidget(FClearFinished);
  FCancelAll = new QPushButton("Cancel &all", this);
  header->addWidget(FCancelAll);
  column->addLayout(header);

  FScroll = new QScrollArea(this);
  FScroll->setWidgetResizable(true);
  auto *lines = new QWidget(FScroll);
  FLinesLayout = new QVBoxLayout(lines);
  FLinesLayout->addStretch(1);
  FScroll->setWidget(lines);
  column->addWidget(FScroll, 1);

  // The new row is in view once the lines' layout has made room for it.
  connect(FScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    if (const Line *newest = Find(FNewest))
      FScroll->ensureWidgetVisible(newest->Row);
  });
  connect(FClearFinished, &QPushButton::clicked, this, [this] { ClearFinished(); });
  connect(FCancelAll, &QPushButton::clicked, this, [this] { FQueue.CancelAll(); });
  FQueue.OnProgress = [this](const qm::TTransferProgress &progress) { ShowProgress(progress); };
  FQueue.OnDone = [this](const qm::TTransferInfo &info) { ShowEnd(info); };
}

void TransferList::Add(int id) {
  const qm::TTransferInfo info = FQueue.Info(id);
  const bool download = info.Request.Direction == qm::TTransferDirection::Download;
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  Line line;
  line.Name =
      new QLabel((download ? "\u2193 " : "\u2191 ") + FromUtf8(ShortName(info.Request.Source)));
  line.Name->setTextFormat(Qt::PlainText); // server names are shown, never interpreted
  line.Bar = new QProgressBar;
  line.Bar->setRange(0, kBarSteps);
  line.Bar->setValue(0);
  line.Bar->setTextVisible(false); // the state beside it tells the bytes
  line.Bar->setStyle(FBarStyle);
  line.State = new QLabel(EndText(info));
  line.State->setTextFormat(Qt::PlainText);
  line.Cancel = new QPushButton("Cancel");
  line.Retry = new QPushButton("Retry");
  line.Retry->setVisible(false); // until it failed
  line.Row = row;
  layout->addWidget(line.Name, 2);
  layout->addWidget(line.Bar, 2);
  layout->addWidget(line.State, 3);
  layout->addWidget(line.Cancel);
  layout->addWidget(line.Retry);
  // Above the stretch, newest last.
  FLinesLayout->insertWidget(FLinesLayout->count() - 1, row);
  connect(line.Cancel, &QPushButton::clicked, this, [this, id] { FQueue.Cancel(id); });
  connect(line.Retry, &QPushButton::clicked, this, [this, id] { Retry(id); });
  FLines[id] = line;
  FNewest = id;
}

void TransferList::Remove(int id) {
  const auto found = FLines.find(id);
  if (found == FLines.end())
    return;
  delete found->second.Row;
  FLines.erase(found);
}

void TransferList::ClearFinished() {
  std::vector<int> finished;
  for (const auto &[id, line] : FLines)
    if (line.Ended == qm::TTransferState::Done || line.Ended == qm::TTransferState::Cancelled)
      finished.push_back(id);
  for (const int id : finished)
    Remove(id);
  FNewest = 0; // the user looks at what is left
}

void TransferList::Retry(int id) {
  const qm::TTransferInfo info = FQueue.Info(id);
  if (info.Id == 0 || info.State != qm::TTransferState::Failed)
    return;
  Remove(id);
  Add(FQueue.Add(info.Request));
}

const TransferList::Line *TransferList::Find(int id) const {
  const auto found = FLines.find(id);
  return found == FLines.end() ? nullptr : &found->second;
}

void TransferList::ShowProgress(const qm::TTransferProgress &progress) {
  const Line *line = Find(progress.Id);
  if (!line)
    return;
  if (progress.BytesExpected > 0)
    line->Bar->setValue(static_cast<int>(progress.BytesDone * kBarSteps / progress.BytesExpected));
  const QString left = TimeLeftText(progress);
  line->State->setText(MovedText(progress) + (left.isEmpty() ? QString() : ", " + left));
}

void TransferList::ShowEnd(const qm::TTransferInfo &info) {
  if (const auto found = FLines.find(info.Id); found != FLines.end()) {
    Line &line = found->second;
    line.Ended = info.State;
    if (info.State == qm::TTransferState::Done)
      line.Bar->setValue(kBarSteps);
    line.State->setText(EndText(info));
    QString tip = line.State->text();
    for (const std::string &skipped : info.Skipped)
      tip += "\nkept as it was: " + FromUtf8(skipped);
    line.State->setToolTip(tip);
    const bool failed = info.State == qm::TTransferState::Failed;
    line.Cancel->setVisible(!failed);
    line.Cancel->setEnabled(false);
    line.Retry->setVisible(failed);
  }
  if (OnFinished)
    OnFinished(info);
  const std::vector<qm::TTransferInfo> all = FQueue.Transfers();
  const bool idle = std::none_of(
      all.begin(), all.end(), [](const qm::TTransferInfo &other) { return UnderWay(other.State); });
  if (idle && OnIdle)
    OnIdle();
}

QProgressBar *TransferList::Bar(int id) const {
  const Line *line = Find(id);
  return line ? line->Bar : nullptr;
}

QPushButton *TransferList::CancelButton(int id) const {
  const Line *line = Find(id);
  return line ? line->Cancel : nullptr;
}

QPushButton *TransferList::RetryButton(int id) const {
  const Line *line = Find(id);
  return line ? line->Retry : nullptr;
}

QWidget *TransferList::Row(int id) const {
  const Line *line = Find(id);
  return line ? line->Row : nullptr;
}

QString TransferList::StateText(int id) const {
  const Line *line = Find(id);
  return line ? line->State->text() : QString();
}

} // namespace ftpbrowse
