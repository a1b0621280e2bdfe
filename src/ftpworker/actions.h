#pragma once

#include "platform/object.h"
#include "platform/strings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qm {

// The kinds of request a worker carries out.
enum class TFTPActions : std::uint8_t {
  taList,
  taListDetails,
  taBuildList,
  taChangeServer,
  taResetDir,
  taSetDir,
  taCreateDir,
  taRmDir,
  taRename,
  taDeleteF,
  taExistF,
  taDeleteFileList,
  taIterateAllFiles,
};

// The three-valued answer of the queries; ynDontKnow stands for every case without an answer.
enum class TYesNoDontKnow : std::uint8_t { ynYes, ynNo, ynDontKnow };

// Server details, copied whole. HomeDir is the working directory read right after login, or
// "No Connection" when the login did not succeed.
struct TFTPServerRecord {
  std::string UserName;
  std::string HostName;
  std::string HomeDir;
  std::string Password;
  bool operator==(const TFTPServerRecord &) const = default;
};

inline constexpr char kNoConnectionHomeDir[] = "No Connection";

// The result callback of a request; always called on the user-interface thread with the
// worker's result list, which is refilled for the next request: copy what you need.
using TStringListProcedure = std::function<void(TStringList &TxtList)>;

// Two names travel in one parameter joined by this separator.
inline constexpr char kPairSeparator[] = " >#> ";
std::string JoinPair(const std::string &first, const std::string &second);
// Splits at the first separator; no value when the text carries no pair.
std::optional<std::pair<std::string, std::string>> SplitPair(const std::string &param);

// Line 2 of the answer to an existence request.
inline constexpr char kFileExistsAnswer[] = "Some Other Funny Value ###**$$";
inline constexpr char kFileMissingAnswer[] = "Some funny Value ***##$$#";
// The server could not be asked, or gave no answer that tells.
inline constexpr char kFileExistenceUnknownAnswer[] = "Existence unknown";

// One request, and at the same time one link of the worker's queue: it owns the requests
// behind it and its string-list argument.
class TFTPCompActionList : public TObject {
public:
  TFTPCompActionList() = default;
  explicit TFTPCompActionList(TFTPActions action, std::string param = std::string())
      : FAction(action), FParam(std::move(param)) {}
  // Frees the successor chain without recursing once per request.
  ~TFTPCompActionList() override;

  // Appends a request (with any chain hanging on it) at the end of the chain starting here.
  void AddToList(TFTPCompActionList *request);

  TFTPCompActionList *FNext = nullptr; // owned
  TFTPActions FAction = TFTPActions::taList;
  std::string FParam;
  std::unique_ptr<TStringList> FParamList;
  TStringListProcedure FOnReturn;
  std::int32_t FLevels = 0;
  std::int32_t FMaxFiles = 0;
  // A rename may replace what already has the new name (taRename with its two names in
  // FParamList).
  bool FReplaceExisting = false;
};

} // namespace qm
