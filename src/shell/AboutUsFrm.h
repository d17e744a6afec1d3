#pragma once
#include <QDialog>
#include <QImage>
#include <functional>

class QLineEdit;

namespace qx::shell {

// The about window; F12 opens the access check.
class TfrmAboutUs : public QDialog {
    Q_OBJECT
public:
    // `onAccessGranted` runs when the access check succeeds.
    TfrmAboutUs(std::function<void()> onAccessGranted, QWidget *parent = nullptr);
    void openAccessCheck();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onGranted;
};

// Access check: the typed code is compared with the stored hash.
class TfrmCheckSuper : public QDialog {
    Q_OBJECT
public:
    TfrmCheckSuper(std::function<void()> onGranted, QWidget *parent = nullptr);
    void confirm();

private:
    std::function<void()> m_onGranted;
    QLineEdit *m_edit = nullptr;
};

// Contact pictures; a click anywhere or Esc closes it.
class TfrmQRcode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQRcode(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// QR code of a text, `scale` pixels per module with a quiet zone; a null
// image when the text cannot be encoded.
QImage QrImage(const QString &text, int scale = 4);

} // namespace qx::shell
