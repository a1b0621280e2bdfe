#pragma once

#include "ftpclient/errors.h"
#include "ftpworker/actions.h"
#include "ftpworker/listingparser.h"

#include <chrono>
#include <string>

namespace qm {

class TBitmap;
class TDirRecObj;
class TObject;
class TStringList;

// The glyphs a worker's listings and link probes put on entries.
struct TWorkerGlyphs {
  ListingGlyphs Listing;
};

// The lines chosen in a view and its file list, kept across a publication that changes neither.
struct TViewSelection {
  TObject *Dir = nullptr; // compared, never followed: it may be gone
  std::string File;
};

// What a worker's hand-overs do to the view it serves (the directory box, or a stand-in in
// tests). The worker owns this interface so that it depends on nothing above it; the view
// applies what it is handed.
//
// Thread contract: Glyphs is read on any thread (the view makes its glyphs before its worker
// and frees them after it); everything else is called on the user-interface thread, inside a
// hand-over, while the worker waits (a change of server's BeginBusy: while it logs in).
class TWorkerView {
public:
  virtual TWorkerGlyphs Glyphs() const = 0;

  // The outermost busy section of a request begins: busy cursors on the view and its file
  // list. Returns the object of the selected line, nil without one.
  virtual TObject *BeginBusy() = 0;
  // The outermost busy section ends: the cursors as BeginBusy found them.
  virtual void EndBusy() = 0;
  // The outermost busy section's publication: the server record (with its login directory),
  // the current node and its path, and the lines rebuilt from the directory names; the lines
  // are emptied first when the worker holds no tree.
  virtual void Publish(const TFTPServerRecord &server, TDirRecObj *current, const std::string &path,
                       TStringList *dirNames, bool noTree) = 0;
  // After the publication, once the worker has let go of what the old lines pointed into: the
  // file list rereads and the host is told.
  virtual void Published() = 0;
  // Makes part of the next publication's per-entry work ahead, until the deadline, while the
  // view keeps showing what it shows; true once all of it is made.
  virtual bool StageRebuild(TDirRecObj *current,
                            std::chrono::steady_clock::time_point deadline) = 0;

  // The node the view shows as current, nil without one.
  virtual TDirRecObj *ShownDir() const = 0;
  // The view lets go of its current node (its tree is being freed); with lines, of its lines too.
  virtual void ForgetShownDir(bool lines) = 0;

  // The worker's last failure, with its kind, for the host.
  virtual void RecordFailure(const std::string &text, const TFTPFailure &failure) = 0;
  // A failure the user is shown.
  virtual void ReportError(const std::string &text) = 0;
  // Whether a connection failure of this text is shown to the user, or only recorded.
  virtual bool ShowsConnectionFailure(const std::string &text) const = 0;
  // Whether the host agrees to replace an existing file with a rename.
  virtual bool ConfirmReplace(const std::string &existing) = 0;

  virtual TViewSelection Selection() const = 0;
  // Chooses the same lines again; a file found to be a directory now begins with separator.
  virtual void Reselect(const TViewSelection &selection, char separator) = 0;

protected:
  ~TWorkerView() = default;
};

} // namespace qm
