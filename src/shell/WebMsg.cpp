/*
 * Seals and opens short "caption|link" messages with libsodium's secretbox, and fetches one such
 * message over HTTP. EncodeWebMsg and DecodeWebMsg both derive the secretbox key from the key text
 * through keyBytes, so the same string opens what it sealed. The sealed form is a random nonce
 * followed by the ciphertext with its tag, written as upper-case hex. WebMsgFetcher issues a GET
 * and passes the body to DecodeWebMsg; it emits received only when the text authenticates.
 */
#include "WebMsg.h"
#include "Outside.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <sodium.h>

namespace qx::shell {

namespace {

// An unkeyed generic hash of the UTF-8 text, sized to exactly crypto_secretbox_KEYBYTES, so a key
// string of any length gives a fixed-size key, and the same string always gives the same key.
QByteArray keyBytes(const QString &key)
{
    const QByteArray text = key.toUtf8();
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(k.data()), size_t(k.size()),
                       reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()), nullptr, 0);
    return k;
}

// sodium_init returns 0 the first time and 1 when already initialised, and both are accepted; a
// negative result makes both callers fail.
bool ready() { return sodium_init() >= 0; }

} // namespace

QByteArray EncodeWebMsg(const QString &plain, const QString &key)
{
    if (!ready())
        return {};
    const QByteArray m = plain.toUtf8();
    const QByteArray k = keyBytes(key);
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    // A fresh random nonce for each message, so sealing the same text twice gives different
    // output; the nonce travels in clear ahead of the ciphertext.
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray c(m.size() + int(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(c.data()), reinterpret_cast<const unsigned char *>(m.constData()),
                          quint64(m.size()), reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(k.constData()));
    // With libsodium's 24-byte nonce and 16-byte tag, an empty plain text becomes 40 bytes, which
    // is 80 hex characters.
    return QByteArray(nonce + c).toHex().toUpper();
}

bool DecodeWebMsg(const QByteArray &reply, const QString &key, WebMessage *out)
{
    if (!ready() || key.isEmpty())
        return false;
    const QByteArray all = QByteArray::fromHex(reply.trimmed());
    // Shorter input cannot hold a nonce and a tag, and would also make the size of m below
    // negative; decoded input over 64 KiB is refused.
    if (all.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) || all.size() > 64 * 1024)
        return false;
    const QByteArray k = keyBytes(key);
    const QByteArray nonce = all.left(crypto_secretbox_NONCEBYTES);
    const QByteArray c = all.mid(crypto_secretbox_NONCEBYTES);
    QByteArray m(c.size() - int(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // The tag is checked before anything is accepted; a wrong key or any changed byte gives a
    // non-zero result.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(m.data()), reinterpret_cast<const unsigned char *>(c.constData()),
                                   quint64(c.size()), reinterpret_cast<const unsigned char *>(nonce.constData()),
                                   reinterpret_cast<const unsigned char *>(k.constData()))
        != 0)
        return false;
    const QString text = QString::fromUtf8(m);
    WebMessage msg;
    // Text before the first '|' is the caption, trimmed and cut to 80 characters; with no '|' the
    // whole text is the caption and the link section is empty.
    msg.caption = text.section(QLatin1Char('|'), 0, 0).trimmed().left(80);
    const QUrl link(text.section(QLatin1Char('|'), 1, 1).trimmed());
    // A link that IsWebAddress rejects is dropped, but the message still counts as decoded.
    if (IsWebAddress(link))
        msg.link = link;
    if (out)
        *out = msg;
    return true;
}

WebMsgFetcher::WebMsgFetcher(QObject *parent)
    : QObject(parent)
    , m_net(new QNetworkAccessManager(this))
{
}

void WebMsgFetcher::fetch(const QUrl &url, const QString &key, int timeoutMs)
{
    // Only one request at a time: the QPointer m_reply clears once the reply is deleted, so a new
    // fetch can start only after that.
    if (m_reply || !IsWebAddress(url) || key.isEmpty())
        return;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
    // Redirects are followed, except those that would go from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(timeoutMs);
    m_reply = m_net->get(req);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        WebMessage msg;
        // At most 256 KiB of the body is read; DecodeWebMsg then applies its own, smaller limit.
        if (DecodeWebMsg(reply->read(256 * 1024), key, &msg))
            emit received(msg);
    });
}

} // namespace qx::shell
