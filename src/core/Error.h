#pragma once
#include <QString>
#include <stdexcept>

namespace qx {

// Every failure the kernel cannot handle itself. Windows catch it at the
// command boundary and show what() in an "错误" box; nothing else is done.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A statement the database refused; carries the driver's error code so a
// caller can tell a duplicate key from other failures.
class DbError : public Error {
public:
    DbError(const QString &message, const QString &nativeCode, bool uniqueViolation)
        : Error(message), m_code(nativeCode), m_unique(uniqueViolation) {}
    const QString &nativeCode() const { return m_code; }
    bool isUniqueViolation() const { return m_unique; }

private:
    QString m_code;
    bool m_unique;
};

} // namespace qx
