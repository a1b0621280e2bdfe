#include "ftpclient/reply.h"

#include "ftpclient/errors.h"

#include <algorithm>
#include <charconv>

namespace qm {

namespace {

constexpr std::size_t kCodeLength = 3;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "123", "123 text" or "123-text" with a first digit of 1 to 5.
bool StartsReply(const std::string &line) {
  if (line.size() < kCodeLength || line[0] < '1' || line[0] > '5' || !IsDigit(line[1]) ||
      !IsDigit(line[2]))
    return false;
  return line.size() == kCodeLength || line[kCodeLength] == ' ' || line[kCodeLength] == '-';
}

bool IsContinued(const std::string &line) {
  return line.size() > kCodeLength && line[kCodeLength] == '-';
}

// The text after the code and its blank or dash.
std::string_view TextAfterCode(const std::string &line) {
  std::string_view text(line);
  return text.size() > kCodeLength ? text.substr(kCodeLength + 1) : std::string_view();
}

std::string_view FirstLineText(const FTPReply &reply) {
  return reply.Lines.empty() ? std::string_view() : TextAfterCode(reply.Lines.front());
}

[[noreturn]] void Unreadable(const char *what, const FTPReply &reply) {
  throw EFTPError(std::string("Unreadable ") + what + " in reply \"" + reply.Text() + "\"");
}

// Reads a decimal number at text[position...]; advances position past it.
template <typename Number>
bool ReadNumber(std::string_view text, std::size_t &position, Number &value) {
  const char *begin = text.data() + position;
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop == begin)
    return false;
  position = static_cast<std::size_t>(stop - text.data());
  return true;
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
      return false;
  return true;
}

} // namespace

std::string FTPReply::Text() const {
  std::string text;
  for (const std::string &line : Lines) {
    if (!text.empty())
      text += '\n';
    text += line;
  }
  return text;
}

bool ReplyAssembler::Add(std::string line) {
  FBytes += line.size() + 2;
  if (FBytes > kMaxReplyBytes)
    throw EFTPProtocolError("Reply longer than " + std::to_string(kMaxReplyBytes) + " bytes");
  if (!FStarted) {
    if (!StartsReply(line))
      throw EFTPProtocolError("Malformed reply line \"" + line.substr(0, 80) + "\"");
    std::from_chars(line.data(), line.data() + kCodeLength, FReply.Code);
    FStarted = true;
    const bool complete = !IsContinued(line);
    FReply.Lines.push_back(std::move(line));
    return complete;
  }
  const bool complete = StartsReply(line) && !IsContinued(line) &&
                        line.compare(0, kCodeLength, FReply.Lines.front(), 0, kCodeLength) == 0;
  FReply.Lines.push_back(std::move(line));
  return complete;
}

FTPReply ReplyAssembler::Take() {
  FTPReply reply = std::move(FReply);
  FReply = FTPReply();
  FBytes = 0;
  FStarted = false;
  return reply;
}

std::string ParseQuotedPath(const FTPReply &reply) {
  const std::string_view text = FirstLineText(reply);
  std::size_t position = text.find('"');
  if (position == std::string_view::npos)
    Unreadable("directory", reply);
  std::string path;
  for (++position; position < text.size(); ++position) {
    if (text[position] != '"') {
      path += text[position];
    } else if (position + 1 < text.size() && text[position + 1] == '"') {
      path += '"';
      ++position;
    } else {
      if (path.empty())
        Unreadable("directory", reply);
      return path;
    }
  }
  Unreadable("directory", reply); // no closing quote
}

std::uint16_t ParseEpsvPort(const FTPReply &reply) {
  const std::string_view text = FirstLineText(reply);
  std::size_t position = text.find('(');
  // "(" d d d port d ")" with one delimiter character d, normally "|".
  if (position == std::string_view::npos || position + 4 >= text.size())
    Unreadable("passive port", reply);
  const char delimiter = text[position + 1];
  if (delimiter < '!' || delimiter > '~' || IsDigit(delimiter) || text[position + 2] != delimiter ||
      text[position + 3] != delimiter)
    Unreadable("passive port", reply);
  position += 4;
  unsigned port = 0;
  if (!ReadNumber(text, position, port) || port < 1 || port > 65535 ||
      text.substr(position, 2) != std::string{delimiter, ')'})
    Unreadable("passive port", reply);
  return static_cast<std::uint16_t>(port);
}

PasvTarget ParsePasvReply(const FTPReply &reply) {
  const std::string_view text = FirstLineText(reply);
  // Servers differ around the six numbers ("(h1,...,p2)", "=h1,...,p2"): take the first run of
  // six comma-separated numbers.
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (!IsDigit(text[start]) || (start > 0 && IsDigit(text[start - 1])))
      continue;
    unsigned numbers[6] = {};
    std::size_t position = start;
    int count = 0;
    while (count < 6 && ReadNumber(text, position, numbers[count]) && numbers[count] <= 255) {
      ++count;
      if (count < 6) {
        if (position >= text.size() || text[position] != ',')
          break;
        ++position;
      }
    }
    if (count < 6)
      continue;
    PasvTarget target;
    target.Host = std::to_string(numbers[0]) + '.' + std::to_string(numbers[1]) + '.' +
                  std::to_string(numbers[2]) + '.' + std::to_string(numbers[3]);
    target.Port = static_cast<std::uint16_t>(numbers[4] * 256 + numbers[5]);
    if (target.Port == 0)
      break;
    return target;
  }
  Unreadable("passive address", reply);
}

std::int64_t ParseSizeReply(const FTPReply &reply) {
  std::string_view text = FirstLineText(reply);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  std::size_t position = 0;
  std::int64_t size = 0;
  if (text.empty() || !IsDigit(text.front()) || !ReadNumber(text, position, size) ||
      position != text.size())
    Unreadable("size", reply);
  return size;
}

namespace {

// Each feature line of a FEAT reply, its indent removed: the features are the indented lines
// between the first and the last (RFC 2389). Stops when visit answers true; whether it did.
template <typename Visit> bool AnyFeatureLine(const FTPReply &reply, Visit visit) {
  for (std::size_t index = 1; index + 1 < reply.Lines.size(); ++index) {
    std::string_view line = reply.Lines[index];
    const std::size_t first = line.find_first_not_of(' ');
    if (line.empty() || line.front() != ' ' || first == std::string_view::npos)
      continue;
    line.remove_prefix(first);
    if (visit(line))
      return true;
  }
  return false;
}

} // namespace

bool ListsFeature(const FTPReply &reply, std::string_view feature) {
  // A feature with a parameter ("REST STREAM") is matched whole, one without by its name.
  const bool whole = feature.find(' ') != std::string_view::npos;
  return AnyFeatureLine(reply, [&](std::string_view line) {
    const std::size_t end = whole ? line.find_last_not_of(' ') + 1 : line.find(' ');
    return EqualNoCase(line.substr(0, end), feature);
  });
}

std::string FeatureParameters(const FTPReply &reply, std::string_view feature) {
  std::string parameters;
  AnyFeatureLine(reply, [&](std::string_view line) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || !EqualNoCase(line.substr(0, blank), feature))
      return false;
    parameters = line.substr(blank + 1);
    return true;
  });
  return parameters;
}

std::string FirstLineValue(const FTPReply &reply) {
  std::string_view text = FirstLineText(reply);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return std::string(text);
}

std::string ParseDigestReply(const FTPReply &reply, std::size_t hexDigits) {
  const std::string_view text = FirstLineText(reply);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    if (word.size() == hexDigits &&
        word.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
      std::string digest(word);
      for (char &c : digest)
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
      return digest;
    }
    start = end + 1;
  }
  Unreadable("digest", reply);
}

} // namespace qm
