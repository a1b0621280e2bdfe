#include "sftpclient/hostkey.h"

namespace qm {

namespace {

TFTPCertificate CertificateOf(const TSSHHostKey &key, const std::string &message) {
  TFTPCertificate certificate;
  certificate.Subject = key.Type + " host key of " + key.Host;
  certificate.Issuer = certificate.Subject; // a host key signs for itself
  certificate.Fingerprint = key.Fingerprint;
  certificate.Refusal = message;
  certificate.AgainstPin = key.State == TSSHHostKeyState::Changed;
  return certificate;
}

} // namespace

ESSHHostKeyError::ESSHHostKeyError(const std::string &message, TSSHHostKey key)
    : EFTPCertificateError(message, CertificateOf(key, message)), FKey(std::move(key)) {}

} // namespace qm
