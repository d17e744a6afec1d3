#pragma once
#include <QWidget>

namespace qx::shell {

// The splash window shown while the program starts.
class TfrmLogo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLogo(QWidget *parent = nullptr);
};

} // namespace qx::shell
