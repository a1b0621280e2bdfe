/*
 * Stores, reads and deletes one password per site name under a single service name. Each operation
 * sets up its job on the stack and lets RunJob turn the asynchronous call into a blocking one,
 * with an empty error text meaning success.
 */
#include "secretstore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace ftpbrowse::secretstore {

namespace {

constexpr char kService[] = "ftpbrowse";

// Runs the job to its end; its error text, empty when it succeeded.
std::string RunJob(QKeychain::Job &job) {
  // The jobs live on their callers' stacks, so QtKeychain must not delete them.
  job.setAutoDelete(false);
  job.setInsecureFallback(false); // a password never goes to a plain file
  QEventLoop loop;
  // Connected before start(), so that the finish cannot be missed.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  return job.error() == QKeychain::NoError ? std::string() : job.errorString().toStdString();
}

} // namespace

bool Write(const std::string &site, const std::string &password, std::string &error) {
  QKeychain::WritePasswordJob job(kService);
  job.setKey(QString::fromStdString(site));
  job.setTextData(QString::fromStdString(password));
  error = RunJob(job);
  return error.empty();
}

std::optional<std::string> Read(const std::string &site, std::string &error) {
  QKeychain::ReadPasswordJob job(kService);
  job.setKey(QString::fromStdString(site));
  error = RunJob(job);
  if (!error.empty())
    return std::nullopt;
  return job.textData().toStdString();
}

void Remove(const std::string &site) {
  QKeychain::DeletePasswordJob job(kService);
  job.setKey(QString::fromStdString(site));
  RunJob(job);
}

} // namespace ftpbrowse::secretstore
