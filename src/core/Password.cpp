/*
 * Stores login passwords as libsodium argon2id hash strings. Secrets that must be recovered are
 * sealed with libsodium's secretbox, under a random key kept as hex in a key file. Every entry
 * point runs initSodium first. SealSecret creates the key file when it is missing and OpenSecret
 * refuses to, so a lost key is reported rather than replaced.
 */
#include "Password.h"
#include "Error.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace qx {

namespace {

void initSodium()
{
    // The static runs sodium_init once per process; if it failed, every later call throws again.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw Error(QStringLiteral("无法初始化加密库。"));
}

// Moderate cost: a login stays well under a tenth of a second while a
// stolen hash still costs an attacker real memory and time per guess.
constexpr unsigned long long kOps = 2;
// Two passes over 19 MiB per hash. A stored hash string carries its own parameters, so changing
// these affects only new hashes.
constexpr size_t kMem = 19u * 1024u * 1024u;

QByteArray loadOrCreateKey(const QString &keyFile, bool create = true)
{
    QFile f(keyFile);
    // Opening needs the key that sealed: a new one would only fail later,
    // and would leave a key file no saved password matches.
    if (!create && !f.exists())
        throw Error(QStringLiteral("密钥文件 %1 不存在，保存的服务器密码无法解开。请把原来的 secret.key 放回数据文件夹，"
                                   "或在链接属性中重新输入数据库用户密码。").arg(keyFile));
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("无法读取密钥文件 %1。").arg(keyFile));
        // Whitespace around the hex is ignored. Any decoded length other than
        // crypto_secretbox_KEYBYTES is refused.
        const QByteArray k = QByteArray::fromHex(f.readAll().trimmed());
        if (k.size() != crypto_secretbox_KEYBYTES)
            throw Error(QStringLiteral("密钥文件 %1 已损坏。").arg(keyFile));
        return k;
    }
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(k.data(), static_cast<size_t>(k.size()));
    // Created 0600 by the call that makes it: no moment where others may read it.
    const int fd = ::open(QFile::encodeName(keyFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes creation fail rather than overwrite a file that appeared after the exists()
    // check. Once open, QFile owns the descriptor; if QFile could not take it, it is closed here.
    if (fd < 0 || !f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        throw Error(QStringLiteral("无法写入密钥文件 %1。").arg(keyFile));
    }
    const QByteArray hex = k.toHex();
    if (f.write(hex) != hex.size() || !f.flush()) {
        // A half-written key file is removed, so the next call creates a new one instead of
        // calling it damaged.
        f.close();
        QFile::remove(keyFile);
        throw Error(QStringLiteral("无法写入密钥文件 %1。").arg(keyFile));
    }
    f.close();
    return k;
}

} // namespace

QString HashPassword(const QString &password)
{
    // The empty password maps to empty text, and CheckPassword matches that only against an empty
    // password.
    if (password.isEmpty())
        return {};
    initSodium();
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, p.constData(), static_cast<unsigned long long>(p.size()), kOps, kMem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("内存不足，无法保存密码。"));
    // The ASCII hash string carries algorithm, parameters and salt, so it can be verified on its
    // own.
    return QString::fromLatin1(out);
}

bool CheckPassword(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return password.isEmpty();
    // An empty attempt never matches a non-empty hash and skips the costly check.
    if (password.isEmpty())
        return false;
    initSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray p = password.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), p.constData(), static_cast<unsigned long long>(p.size())) == 0;
}

QString SealSecret(const QString &plain, const QString &keyFile)
{
    if (plain.isEmpty())
        return {};
    initSodium();
    const QByteArray key = loadOrCreateKey(keyFile);
    const QByteArray m = plain.toUtf8();
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), static_cast<size_t>(nonce.size()));
    // Ciphertext plus authentication tag. A new random nonce on each call means the same secret
    // seals differently every time.
    QByteArray c(m.size() + crypto_secretbox_MACBYTES, Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(c.data()), reinterpret_cast<const unsigned char *>(m.constData()),
                          static_cast<unsigned long long>(m.size()), reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(key.constData()));
    // Stored form: "enc1:" followed by the base64 of nonce and then ciphertext.
    return QStringLiteral("enc1:") + QString::fromLatin1(QByteArray(nonce + c).toBase64());
}

QString OpenSecret(const QString &sealed, const QString &keyFile)
{
    if (sealed.isEmpty())
        return {};
    if (!sealed.startsWith(QLatin1String("enc1:")))
        throw Error(QStringLiteral("保存的密码格式不对，请在链接属性中重新输入。"));
    initSodium();
    const QByteArray key = loadOrCreateKey(keyFile, false);
    const QByteArray all = QByteArray::fromBase64(sealed.mid(5).toLatin1());
    // Shorter input cannot hold nonce and tag, and would make the plaintext size below negative.
    if (all.size() < static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw Error(QStringLiteral("保存的密码已损坏，请在链接属性中重新输入。"));
    const QByteArray nonce = all.left(crypto_secretbox_NONCEBYTES);
    const QByteArray c = all.mid(crypto_secretbox_NONCEBYTES);
    QByteArray m(c.size() - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // Returns nonzero when the tag does not verify, that is, a different key or altered text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(m.data()), reinterpret_cast<const unsigned char *>(c.constData()),
                                   static_cast<unsigned long long>(c.size()), reinterpret_cast<const unsigned char *>(nonce.constData()),
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        throw Error(QStringLiteral("保存的密码无法解开（密钥文件不匹配），请在链接属性中重新输入。"));
    return QString::fromUtf8(m);
}

} // namespace qx
