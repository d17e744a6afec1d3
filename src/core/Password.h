#pragma once
#include <QByteArray>
#include <QString>

namespace qx {

// Stored form of a password: a salted argon2id hash, never reversible.
// The empty password is stored as empty text (the delivered "Admin").
QString HashPassword(const QString &password);
// True when the typed password matches the stored form.
bool CheckPassword(const QString &password, const QString &stored);

// Secrets the program must give back to a peer (a database server's
// password) are sealed with a key kept in the data folder, readable only by
// the operating-system user. Sealed text starts with "enc1:".
QString SealSecret(const QString &plain, const QString &keyFile);
QString OpenSecret(const QString &sealed, const QString &keyFile);

} // namespace qx
