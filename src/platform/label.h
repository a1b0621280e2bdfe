#pragma once

#include "platform/canvas.h"
#include "platform/control.h"

#include <QLabel>
#include <string>

namespace qm {

// A text on a window. The caption is bytes shown as plain text (UTF-8 decoded). With AutoSize
// on (the initial state) the label takes the size of its text whenever text or font change.
class TLabel : public QLabel, public TControl {
public:
  explicit TLabel(TComponent *owner = nullptr, QWidget *parent = nullptr);
  ~TLabel() override;

  const std::string &Caption() const { return caption_; }
  void SetCaption(const std::string &caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

  // Measures with the label's font.
  TCanvas *Canvas() { return &canvas_; }

protected:
  void changeEvent(QEvent *event) override;

private:
  void FitToText();

  std::string caption_;
  bool autoSize_ = true;
  TCanvas canvas_;
};

} // namespace qm
