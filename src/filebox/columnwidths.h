#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

// Text widths for laying out the detail columns, equal to what the canvas measures, with few
// measurements: a listing of 100,000 lines has 400,000 fields, and a measurement costs
// microseconds.
//
// A text of printable ASCII is its characters' advances plus each neighbouring pair's kerning,
// both measured once per font; the pair tells how two glyphs sit whatever stands around them.
// That no longer holds where a pair forms a ligature ("fi" in DejaVu Sans: the glyph next to
// it kerns against the ligature, not against the letter), so a text holding such a pair, or
// any other byte, is measured whole. Against the widest so far, a ligature's run with the
// letters on either side, measured once per font, tells closely enough whether the text can
// be wider: a column of names like "Makefile12" holds thousands of ligatures.
class ColumnWidths {
public:
  // The width in pixels of a text (bytes decoded as UTF-8) in the font.
  int Width(const QFont &font, std::string_view text);
  // The width of a text where it may be wider than `least`; else at most `least`, with no
  // measurement of the whole text: a column needs only the width of its widest field.
  int WidthIfWider(const QFont &font, std::string_view text, int least);
  // Texts measured whole since the font was set, for the benchmark's account.
  std::int64_t Measurements() const { return measurements_; }

private:
  static constexpr int kFirst = 0x20; // the printable ASCII range
  static constexpr int kLast = 0x7e;
  static constexpr int kCount = kLast - kFirst + 1;
  struct Pair {
    double kerning = 0; // of a ligature: its width less its letters' advances
    enum State : std::uint8_t { Unknown, Kerned, Ligature } state = Unknown;
  };

  void UseFont(const QFont &font);
  double Advance(unsigned char c);
  const Pair &PairOf(unsigned char first, unsigned char second);
  int Measure(std::string_view text);
  // The text's width where its pairs of printable ASCII sit as they sit alone, and how many of
  // them form ligatures; nothing for other bytes.
  struct Estimate {
    double width = 0;
    int ligatures = 0;
  };
  std::optional<Estimate> EstimateOf(std::string_view text);
  // What a ligature with the letters beside it adds to its letters' advances and kernings, by
  // the four bytes (0 for none at the text's either end).
  double LigatureCorrection(unsigned char before, unsigned char first, unsigned char second,
                            unsigned char after);
  // The text's width with its ligatures in their context, or nothing where two lie so close
  // that their contexts overlap.
  std::optional<double> WidthWithLigatures(std::string_view text, double estimate);

  QFont font_;
  QFontMetricsF metrics_{QFont()};
  QFontMetrics wholeMetrics_{QFont()}; // what the canvas measures with
  // How far a ligature's context can move a text's width at most: the glyphs beside it kern
  // against the ligature, by less than a line's height in any font.
  double ligatureSlack_ = 0;
  bool fontSet_ = false;
  std::array<double, kCount> advances_{};
  std::array<bool, kCount> advanceKnown_{};
  std::vector<Pair> pairs_ = std::vector<Pair>(std::size_t(kCount) * kCount);
  std::unordered_map<std::uint32_t, double> ligatureCorrections_;
  std::int64_t measurements_ = 0;
};

} // namespace qm
