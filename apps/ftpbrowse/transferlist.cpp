#include "transferlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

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

QString MovedText(const qm::TTransferProgress &progress) {
  const QLocale locale;
  QString text = locale.formattedDataSize(progress.BytesDone);
  if (progress.BytesExpected >= 0)
    text += " of " + locale.formattedDataSize(progress.BytesExpected);
  if (progress.BytesPerSecond > 0)
    text += ", " + locale.formattedDataSize(static_cast<qint64>(progress.BytesPerSecond)) + "/s";
  return text;
}

QString EndText(const qm::TTransferInfo &info) {
  switch (info.State) {
  case qm::TTransferState::Done:
    return "done, " + MovedText(info.Progress);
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
  header->addWidget(new QLabel("Transfers (drag files between the FTP and the local boxes)"), 1);
  FCancelAll = new QPushButton("Cancel &all", this);
  header->addWidget(FCancelAll);
  column->addLayout(header);

  auto *scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto *lines = new QWidget(scroll);
  FLinesLayout = new QVBoxLayout(lines);
  FLinesLayout->addStretch(1);
  scroll->setWidget(lines);
  column->addWidget(scroll, 1);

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
  layout->addWidget(line.Name, 2);
  layout->addWidget(line.Bar, 2);
  layout->addWidget(line.State, 3);
  layout->addWidget(line.Cancel);
  // Above the stretch, newest last.
  FLinesLayout->insertWidget(FLinesLayout->count() - 1, row);
  connect(line.Cancel, &QPushButton::clicked, this, [this, id] { FQueue.Cancel(id); });
  FLines[id] = line;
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
  line->State->setText(MovedText(progress));
}

void TransferList::ShowEnd(const qm::TTransferInfo &info) {
  if (const Line *line = Find(info.Id)) {
    if (info.State == qm::TTransferState::Done)
      line->Bar->setValue(kBarSteps);
    line->State->setText(EndText(info));
    line->State->setToolTip(line->State->text());
    line->Cancel->setEnabled(false);
  }
  if (OnFinished)
    OnFinished(info);
}

QProgressBar *TransferList::Bar(int id) const {
  const Line *line = Find(id);
  return line ? line->Bar : nullptr;
}

QPushButton *TransferList::CancelButton(int id) const {
  const Line *line = Find(id);
  return line ? line->Cancel : nullptr;
}

QString TransferList::StateText(int id) const {
  const Line *line = Find(id);
  return line ? line->State->text() : QString();
}

} // namespace ftpbrowse
