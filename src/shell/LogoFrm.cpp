/*
 * Builds the fixed 488 by 300 splash window, frameless and kept on top. A single margin-free label
 * fills the window and scales the logo picture to that size. When a primary screen exists, the
 * window is centred on its available area.
 */
#include "LogoFrm.h"
#include "AppImages.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace qx::shell {

TfrmLogo::TfrmLogo(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfrmLogo"));
    setFixedSize(488, 300);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *img = new QLabel(this);
    img->setObjectName(QStringLiteral("imgLogo"));
    img->setScaledContents(true);
    img->setPixmap(QPixmap::fromImage(LoadPicture(AppPicture::Logo)));
    lay->addWidget(img);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

} // namespace qx::shell
