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
  ligatureCorrections_.clear();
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

double ColumnWidths::LigatureCorrection(unsigned char before, unsigned char first,
                                        unsigned char second, unsigned char after) {
  const std::uint32_t key =
      std::uint32_t(before) << 24 | std::uint32_t(first) << 16 | std::uint32_t(second) << 8 | after;
  const auto known = ligatureCorrections_.find(key);
  if (known != ligatureCorrections_.end())
    return known->second;
  QString run;
  double apart = Advance(first) + Advance(second) + PairOf(first, second).kerning;
  if (before) {
    run += QChar(before);
    apart += Advance(before) + PairOf(before, first).kerning;
  }
  run += QChar(first);
  run += QChar(second);
  if (after) {
    run += QChar(after);
    apart += Advance(after) + PairOf(second, after).kerning;
  }
  const double correction = metrics_.horizontalAdvance(run) - apart;
  ligatureCorrections_.emplace(key, correction);
  return correction;
}

std::optional<double> ColumnWidths::WidthWithLigatures(std::string_view text, double estimate) {
  const auto at = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  std::size_t last = std::string_view::npos; // where the previous ligature begins
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (PairOf(at(i), at(i + 1)).state != Pair::Ligature)
      continue;
    // Two ligatures whose runs share a letter sit against each other, not as each alone.
    if (last != std::string_view::npos && i < last + 4)
      return std::nullopt;
    estimate += LigatureCorrection(i > 0 ? at(i - 1) : 0, at(i), at(i + 1), at(i + 2));
    last = i;
  }
  return estimate;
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
  // A text with ligatures is measured whole only where it might be the wider one: within a
  // pixel of the widest by its ligatures' runs, or within their slack where runs overlap.
  const std::optional<double> inContext = WidthWithLigatures(text, estimate->width);
  const double most =
      inContext ? *inContext + 1 : estimate->width + estimate->ligatures * ligatureSlack_;
  if (most <= least)
    return least;
  return Measure(text);
}

} // namespace qm
