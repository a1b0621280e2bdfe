#pragma once

#include <QCursor>
#include <cstdint>

namespace qm {

// A cursor as the controls store it: a small signed number, 0 for "the control's default".
using TCursor = std::int16_t;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crMultiDrag = -16;

// The Qt cursor shape shown for a cursor value; unknown values show the arrow. crDefault has
// no shape of its own (a widget then inherits its parent's cursor) and maps to the arrow here.
Qt::CursorShape CursorShape(TCursor cursor);

} // namespace qm
