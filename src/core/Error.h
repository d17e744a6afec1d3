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

} // namespace qx
