/*
 * Switches the application's QStyle and palette by skin name and remembers the last name applied.
 * ApplySkin maps "system" to the style recorded on the first call to platformStyle, and "fusion"
 * and "fusion-dark" to Fusion, the latter with a fixed dark palette. CurrentSkin returns the
 * remembered key.
 */
#include "Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace qx::shell {

namespace {

// Function-local static created on first use; it holds the lowercase key of the skin applied last.
QString &current()
{
    static QString c = QStringLiteral("system");
    return c;
}

// The desktop's own style, remembered before Fusion can replace it.
QString platformStyle()
{
    // Evaluated only on the first call; every later call returns that first name, whatever style
    // is active by then.
    static const QString name = QApplication::style() ? QApplication::style()->name() : QStringLiteral("fusion");
    return name;
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2d, 0x31), base(0x1f, 0x21, 0x24), text(0xe6, 0xe6, 0xe6), accent(0x3d, 0x8e, 0xd8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x27, 0x29, 0x2d));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8d, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x33, 0x36, 0x3b));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Link, accent.lighter(120));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x45, 0x48, 0x4e));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x3d, 0x42));
    p.setColor(QPalette::Mid, QColor(0x25, 0x27, 0x2a));
    p.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in these three roles gets a mid grey so it stands apart from the light enabled
    // text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x70, 0x73, 0x78));
    return p;
}

} // namespace

bool ApplySkin(const QString &name)
{
    const QString key = name.trimmed().toLower();
    QString styleName;
    if (key == QLatin1String("system"))
        styleName = platformStyle();
    else if (key == QLatin1String("fusion") || key == QLatin1String("fusion-dark"))
        styleName = QStringLiteral("fusion");
    else
        return false;
    // Called on every path, so the desktop style is recorded before setStyle below replaces it,
    // even when the first skin applied is Fusion.
    platformStyle();
    QStyle *style = QStyleFactory::create(styleName);
    if (!style)
        return false;
    QApplication::setStyle(style);
    // Fusion-dark uses the dark palette; the other keys take the style's standard palette, which
    // replaces any dark colours left from before.
    QApplication::setPalette(key == QLatin1String("fusion-dark") ? darkPalette() : style->standardPalette());
    // Style sheets resolve palette() colours when set: set them again.
    for (QWidget *w : QApplication::allWidgets())
        if (!w->styleSheet().isEmpty())
            w->setStyleSheet(w->styleSheet());
    current() = key;
    return true;
}

QString CurrentSkin() { return current(); }

} // namespace qx::shell
