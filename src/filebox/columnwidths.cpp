#include "filebox/columnwidths.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>

namespace qm {

namespace {

QString Decoded(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whether shaping the two characters gives two glyphs, not one ligature.
bool ShapesApart(const QFont &font, const QString &pair) {
  QTextLayout layout(pair, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  qsizetype glyphs = 0;
  for (const QGlyphRun &run : layout.glyphRuns())
    glyphs += run.glyphIndexes().size();
  return glyphs == pair.size();
}

} // namespace

void ColumnWidths::UseFont(const QFont &font) {
  if (fontSet_ && font == font_)
    return;
  font_ = font;
  metrics_ = QFontMetricsF(font_);
  wholeMetrics_ = QFontMetrics(font_);
  ligatureSlack_ = 2 * metrics_.height() + 1;
  fontSet_ = true;
  advanceKnown_.fill(false);
  std::fill(pairs_.begin(), pairs_.end(), Pair{});
  measurements_ = 0;
}

double ColumnWidths::Advance(unsigned char c) {
  const std::size_t slot = c - kFirst;
  if (!advanceKnown_[slot]) {
    advances_[slot] = metrics_.horizontalAdvance(QString(QChar(c)));
    advanceKnown_[slot] = true;
  }
  return advances_[slot];
}

const ColumnWidths::Pair &ColumnWidths::PairOf(unsigned char first, unsigned char second) {
  Pair &pair = pairs_[std::size_t(first - kFirst) * kCount + std::size_t(second - kFirst)];
  if (pair.state == Pair::Unknown) {
    const QString text = QString(QChar(first)) + QChar(second);
    pair.kerning = metrics_.horizontalAdvance(text) - Advance(first) - Advance(second);
    pair.state = ShapesApart(font_, text) ? Pair::Kerned : Pair::Ligature;
  }
  return pair;
}

int ColumnWidths::Measure(std::string_view text) {
  ++measurements_;
  return wholeMetrics_.horizontalAdvance(Decoded(text));
}

std::optional<ColumnWidths::Estimate> ColumnWidths::EstimateOf(std::string_view text) {
  // The advances are multiples of 1/64 pixel, so the sum is exact in a double.
  Estimate estimate;
  unsigned char previous = 0;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < kFirst || c > kLast)
      return std::nullopt;
    estimate.width += Advance(c);
    if (previous) {
      const Pair &pair = PairOf(previous, c);
      estimate.ligatures += pair.state == Pair::Ligature;
      estimate.width += pair.kerning;
    }
    previous = c;
  }
  return estimate;
}

int ColumnWidths::Width(const QFont &font, std::string_view text) {
  UseFont(font);
  const std::optional<Estimate> estimate = EstimateOf(text);
  if (!estimate || estimate->ligatures > 0)
    return Measure(text);
  return qRound(estimate->width); // as the integer metrics round their sum of the advances
}

int ColumnWidths::WidthIfWider(const QFont &font, std::string_view text, int least) {
  UseFont(font);
  const std::optional<Estimate> estimate = EstimateOf(text);
  if (!estimate)
    return Measure(text);
  if (estimate->ligatures == 0)
    return qRound(estimate->width);
  // A text with ligatures is measured whole only where it might be the wider one.
  if (estimate->width + estimate->ligatures * ligatureSlack_ <= least)
    return least;
  return Measure(text);
}

} // namespace qm
