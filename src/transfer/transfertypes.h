#pragma once

#include "ftpclient/errors.h"
#include "ftpclient/remoteclient.h"
#include "ftpclient/tlssettings.h"
#include "ftpworker/actions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

enum class TTransferDirection : std::uint8_t { Download, Upload };
enum class TTransferState : std::uint8_t { Waiting, Running, Done, Failed, Cancelled };

// What becomes of a file whose target exists. Ask leaves it to the host's answer; as an answer
// it means none, and the file fails as one that exists. Resume continues a target shorter than
// the source, Rename takes the first free name "NAME (n).EXT", Skip leaves the target as it is.
enum class TConflictChoice : std::uint8_t { Ask, Overwrite, Resume, Rename, Skip };

// A file of a transfer whose target exists, as the host is asked about it.
struct TTransferConflict {
  int Id = 0; // the transfer
  TTransferDirection Direction = TTransferDirection::Download;
  std::string Source;
  std::string Target;
  std::int64_t SourceSize = -1; // -1 where unknown
  std::int64_t TargetSize = -1; // -1 where unknown or no regular file
  // The target is shorter than the source, and the server can send or take the rest.
  bool CanResume = false;
};

// One wish of the host: a server file or directory into a local folder, or a local file or
// directory into a server directory.
struct TTransferRequest {
  TTransferDirection Direction = TTransferDirection::Download;
  TFTPServerRecord Server;
  TFTPTLSSettings TLS;      // as the browsing connection's
  std::string Source;       // full server path (download) or local path (upload)
  std::string TargetFolder; // local folder (download) or server directory (upload)
  bool Overwrite = false;   // whether a file of the same name at the target may be replaced
  TRemoteProtocol Protocol = TRemoteProtocol::FTP; // as the browsing connection's
  TSSHSettings SSH = {};                           // as the browsing connection's
};

// Bytes moved, of how many (-1 while unknown), and the recent rate.
struct TTransferProgress {
  int Id = 0;
  std::int64_t BytesDone = 0;
  std::int64_t BytesExpected = -1;
  double BytesPerSecond = 0;
};

// A transfer as the queue knows it.
struct TTransferInfo {
  int Id = 0;
  TTransferRequest Request;
  TTransferState State = TTransferState::Waiting;
  TTransferProgress Progress;
  std::string FailureText; // why it failed; empty unless Failed
  TFTPFailure Failure;     // what kind of failure that is (its step Transfer); unset unless Failed
  std::string Warning;     // what went less safe than asked (TLS refused); empty when nothing
  std::vector<std::string> Skipped; // targets that existed and were left as they were
};

} // namespace qm
