#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace qx::shell {

// The maker's short message (caption and link) fetched once in the
// background. The page holds hexadecimal text of an authenticated,
// encrypted "caption|link" under the key kept in the settings.
struct WebMessage {
    QString caption;
    QUrl link; // only http/https survive
};

// False when the text was not sealed with this key or is damaged.
bool DecodeWebMsg(const QByteArray &reply, const QString &key, WebMessage *out);
// The maker's side, for the message page and the tests.
QByteArray EncodeWebMsg(const QString &plain, const QString &key);

class WebMsgFetcher : public QObject {
    Q_OBJECT
public:
    explicit WebMsgFetcher(QObject *parent = nullptr);
    // One GET request; never blocks. Nothing is reported on any failure.
    void fetch(const QUrl &url, const QString &key, int timeoutMs = 10000);

signals:
    void received(const qx::shell::WebMessage &message);

private:
    QNetworkAccessManager *m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
};

} // namespace qx::shell

Q_DECLARE_METATYPE(qx::shell::WebMessage)
