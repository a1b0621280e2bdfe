#pragma once

#include "platform/control.h"

#include <QLineEdit>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };

// A one-line edit control. Its text is bytes: a text set and not edited since reads back byte
// for byte, even when it was not valid UTF-8. The edit shows a replacement character for each
// such byte; an edited text is the UTF-8 of what is shown, with each replacement character
// that was set given back the byte it stands for, as long as the edit kept all of them.
class TEdit : public QLineEdit, public TControl {
public:
  explicit TEdit(TComponent *owner = nullptr, QWidget *parent = nullptr);
  ~TEdit() override;

  std::string Text() const;
  void SetText(const std::string &text);
  // Whether the edited text lost or gained a replacement character that stands for a byte of
  // the text set, so that Text can no longer give the bytes back where they were.
  bool LostBytes() const;
  void SelectAll() { selectAll(); }
  TBorderStyle BorderStyle() const {
    return hasFrame() ? TBorderStyle::bsSingle : TBorderStyle::bsNone;
  }
  void SetBorderStyle(TBorderStyle style) { setFrame(style == TBorderStyle::bsSingle); }

  // Fired when the focus leaves the edit for another control (or nowhere), not when the
  // whole window loses it.
  TNotifyEvent OnExit;

protected:
  virtual void DoExit();

  void keyPressEvent(QKeyEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  std::string setBytes_;
  QString setShown_;
  std::vector<std::string> standsFor_; // the bytes behind each replacement character set
};

} // namespace qm
